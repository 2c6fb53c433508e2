#include "xml/TextCodec.h"

#include "xml/ParseInternals.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <libxml/encoding.h>
#include <libxml/globals.h>
#include <libxml/tree.h>

#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace sulvana {

namespace {

enum class Family { Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE, Ebcdic };

struct Detected {
    Family family;
    int bomSize;
};

// The parser's own detection from the first four bytes (byte-order mark or the shape of "<?xml").
Detected detect(const QByteArray &b)
{
    unsigned char head[4] = { 0xFF, 0xFF, 0xFF, 0xFF }; // no byte of a known start
    std::memcpy(head, b.constData(), std::size_t(qMin<qsizetype>(b.size(), 4)));
    const bool shortInput = b.size() < 4;
    switch (xmlDetectCharEncoding(head, 4)) {
    case XML_CHAR_ENCODING_UTF8: // also "<?xm" of any ASCII-compatible encoding
        return { Family::Utf8, head[0] == 0xEF ? 3 : 0 };
    case XML_CHAR_ENCODING_UTF16LE:
        return { Family::Utf16LE, head[0] == 0xFF ? 2 : 0 };
    case XML_CHAR_ENCODING_UTF16BE:
        return { Family::Utf16BE, head[0] == 0xFE ? 2 : 0 };
    case XML_CHAR_ENCODING_UCS4LE:
        return { Family::Utf32LE, head[0] == 0xFF ? 4 : 0 };
    case XML_CHAR_ENCODING_UCS4BE:
        return { Family::Utf32BE, head[0] == 0x00 && head[2] == 0xFE ? 4 : 0 };
    case XML_CHAR_ENCODING_EBCDIC:
        return { shortInput ? Family::Utf8 : Family::Ebcdic, 0 };
    default:
        return { Family::Utf8, 0 };
    }
}

QString decodeUnicode(Family family, QByteArrayView bytes)
{
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    switch (family) {
    case Family::Utf16LE:
        encoding = QStringConverter::Utf16LE;
        break;
    case Family::Utf16BE:
        encoding = QStringConverter::Utf16BE;
        break;
    case Family::Utf32LE:
        encoding = QStringConverter::Utf32LE;
        break;
    case Family::Utf32BE:
        encoding = QStringConverter::Utf32BE;
        break;
    default:
        break;
    }
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

struct HandlerClose {
    void operator()(xmlCharEncodingHandler *handler) const noexcept { xmlCharEncCloseFunc(handler); }
};
struct BufferFree {
    void operator()(xmlBuffer *buffer) const noexcept { xmlBufferFree(buffer); }
};

// Converts with the handler the parser would use for the encoding name; a byte sequence
// invalid in the encoding becomes U+FFFD. Returns a null string when the parser knows no
// such encoding.
QString decodeWithParserHandler(const QByteArray &name, QByteArrayView bytes)
{
    std::unique_ptr<xmlCharEncodingHandler, HandlerClose> handler(xmlFindCharEncodingHandler(name.constData()));
    if (!handler)
        return {};
    std::unique_ptr<xmlBuffer, BufferFree> in(xmlBufferCreateSize(std::size_t(bytes.size()) + 1));
    std::unique_ptr<xmlBuffer, BufferFree> out(xmlBufferCreateSize(std::size_t(bytes.size()) * 2 + 16));
    if (!in || !out || bytes.size() > std::numeric_limits<int>::max()
        || xmlBufferAdd(in.get(), reinterpret_cast<const xmlChar *>(bytes.data()), int(bytes.size())) != 0)
        throw std::bad_alloc();
    const parsing::QuietLibxml2 quiet; // a byte it cannot convert is replaced below, not reported
    QByteArray text;
    text.reserve(bytes.size() * 2 + 16);
    while (xmlBufferLength(in.get()) > 0) {
        const int before = xmlBufferLength(in.get());
        const int rc = xmlCharEncInFunc(handler.get(), out.get(), in.get());
        text.append(reinterpret_cast<const char *>(xmlBufferContent(out.get())), xmlBufferLength(out.get()));
        xmlBufferEmpty(out.get());
        if (rc == -2 || (rc < 0 && xmlBufferLength(in.get()) == before)) {
            // An invalid or cut-short sequence: replace one byte and go on.
            text.append("\xEF\xBF\xBD");
// libxml2 2.15 marks it deprecated; 2.9 (Debian 12 and 13) has nothing to replace it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
            xmlBufferShrink(in.get(), 1);
#pragma GCC diagnostic pop
        } else if (rc < 0 || xmlBufferLength(in.get()) == before) {
            break;
        }
    }
    return QString::fromUtf8(text);
}

// The encoding named in an XML declaration written in ASCII-compatible bytes.
QByteArray declaredEncoding(QByteArrayView bytes)
{
    const QByteArrayView head = bytes.first(qMin<qsizetype>(bytes.size(), 1024));
    if (!head.startsWith("<?xml"))
        return {};
    const qsizetype close = head.indexOf("?>");
    const QString decl = QString::fromLatin1(close < 0 ? head : head.first(close));
    static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*([\"'])([A-Za-z][A-Za-z0-9._:-]*)\\1"));
    const QRegularExpressionMatch m = re.match(decl);
    return m.hasMatch() ? m.captured(2).toLatin1() : QByteArray();
}

bool isUnicodeName(const QByteArray &name, const char *prefix)
{
    return name.toUpper().replace('-', "").replace('_', "").startsWith(prefix);
}

} // namespace

QString decodeXmlFileText(const QByteArray &bytes)
{
    const Detected d = detect(bytes);
    const QByteArrayView body = QByteArrayView(bytes).sliced(d.bomSize);
    switch (d.family) {
    case Family::Utf8:
        break;
    case Family::Ebcdic: {
        const QString text = decodeWithParserHandler("IBM037", body);
        return text.isNull() ? decodeUnicode(Family::Utf8, body) : text;
    }
    default:
        return decodeUnicode(d.family, body);
    }
    if (d.bomSize == 0) {
        const QByteArray name = declaredEncoding(body);
        // A declaration naming a 16- or 32-bit encoding over 8-bit bytes is read as UTF-8,
        // as a parser would.
        if (!name.isEmpty() && !isUnicodeName(name, "UTF") && !isUnicodeName(name, "UCS")) {
            const QString text = decodeWithParserHandler(name, body);
            if (!text.isNull())
                return text;
        }
    }
    return decodeUnicode(Family::Utf8, body);
}

std::optional<QByteArray> encodeXmlFileText(const QByteArray &utf8)
{
    const QByteArray name = declaredEncoding(utf8);
    if (name.isEmpty() || isUnicodeName(name, "UTF") || isUnicodeName(name, "UCS"))
        return utf8;
    std::unique_ptr<xmlCharEncodingHandler, HandlerClose> handler(xmlFindCharEncodingHandler(name.constData()));
    if (!handler || !handler->output)
        return utf8; // read back as UTF-8 too (decodeXmlFileText)
    std::unique_ptr<xmlBuffer, BufferFree> in(xmlBufferCreateSize(std::size_t(utf8.size()) + 1));
    std::unique_ptr<xmlBuffer, BufferFree> out(xmlBufferCreateSize(std::size_t(utf8.size()) + 16));
    if (!in || !out || utf8.size() > std::numeric_limits<int>::max()
        || xmlBufferAdd(in.get(), reinterpret_cast<const xmlChar *>(utf8.constData()), int(utf8.size())) != 0)
        throw std::bad_alloc();
    const parsing::QuietLibxml2 quiet;
    QByteArray bytes;
    while (xmlBufferLength(in.get()) > 0) {
        const int before = xmlBufferLength(in.get());
        const int rc = xmlCharEncOutFunc(handler.get(), out.get(), in.get());
        bytes.append(reinterpret_cast<const char *>(xmlBufferContent(out.get())), xmlBufferLength(out.get()));
        xmlBufferEmpty(out.get());
        if (rc < 0 || xmlBufferLength(in.get()) == before)
            break;
    }
    // The converter writes a character it cannot hold as a character reference, which is no
    // such character in a comment, an attribute's text or a script: the text must read back whole.
    if (xmlBufferLength(in.get()) > 0 || decodeWithParserHandler(name, bytes).toUtf8() != utf8)
        return std::nullopt;
    return bytes;
}

bool startsWithXmlDeclaration(const QByteArray &head)
{
    const Detected d = detect(head);
    QString start;
    const QByteArrayView body = QByteArrayView(head).sliced(d.bomSize);
    if (d.family == Family::Ebcdic) {
        // "<?xml" then a blank, tab, CR or LF (0x40, 0x05, 0x0D, 0x25 in EBCDIC)
        static const char decl[] = "\x4C\x6F\xA7\x94\x93";
        if (!body.startsWith(QByteArrayView(decl, 5)) || body.size() < 6)
            return false;
        const uchar c = uchar(body[5]);
        return c == 0x40 || c == 0x05 || c == 0x0D || c == 0x25;
    }
    start = decodeUnicode(d.family, body.first(qMin<qsizetype>(body.size(), 64)));
    if (!start.startsWith(QStringLiteral("<?xml")) || start.size() < 6)
        return false;
    const QChar c = start.at(5);
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace sulvana
