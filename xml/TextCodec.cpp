#include "xml/TextCodec.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace sulvana {

namespace {

enum class Family { Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE, Ebcdic };

struct Detected {
    Family family;
    int bomSize;
};

Detected detect(const QByteArray &b)
{
    auto at = [&](qsizetype i) { return i < b.size() ? uchar(b[i]) : 0x100u; };
    if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF)
        return { Family::Utf8, 3 };
    if (at(0) == 0x00 && at(1) == 0x00 && at(2) == 0xFE && at(3) == 0xFF)
        return { Family::Utf32BE, 4 };
    if (at(0) == 0xFF && at(1) == 0xFE && at(2) == 0x00 && at(3) == 0x00)
        return { Family::Utf32LE, 4 };
    if (at(0) == 0xFE && at(1) == 0xFF)
        return { Family::Utf16BE, 2 };
    if (at(0) == 0xFF && at(1) == 0xFE)
        return { Family::Utf16LE, 2 };
    if (at(0) == 0x3C && at(1) == 0x00 && at(2) == 0x00 && at(3) == 0x00)
        return { Family::Utf32LE, 0 };
    if (at(0) == 0x00 && at(1) == 0x00 && at(2) == 0x00 && at(3) == 0x3C)
        return { Family::Utf32BE, 0 };
    if (at(0) == 0x3C && at(1) == 0x00 && at(2) == 0x3F && at(3) == 0x00)
        return { Family::Utf16LE, 0 };
    if (at(0) == 0x00 && at(1) == 0x3C && at(2) == 0x00 && at(3) == 0x3F)
        return { Family::Utf16BE, 0 };
    if (at(0) == 0x4C && at(1) == 0x6F && at(2) == 0xA7 && at(3) == 0x94)
        return { Family::Ebcdic, 0 };
    return { Family::Utf8, 0 };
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

struct IconvClose {
    void operator()(void *cd) const noexcept { iconv_close(static_cast<iconv_t>(cd)); }
};

// Converts with iconv; a byte sequence invalid in the encoding becomes U+FFFD. Returns a null
// string when the encoding is unknown.
QString decodeWithIconv(const QByteArray &name, QByteArrayView bytes)
{
    iconv_t cd = iconv_open("UTF-8", name.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::unique_ptr<void, IconvClose> owner(cd);
    QByteArray out;
    out.reserve(bytes.size() * 2 + 16);
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char buffer[16384];
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        if (rc == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            // EILSEQ or a sequence cut short at the end: replace one byte and go on.
            out.append("\xEF\xBF\xBD");
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return QString::fromUtf8(out);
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
        const QString text = decodeWithIconv("IBM037", body);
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
            const QString text = decodeWithIconv(name, body);
            if (!text.isNull())
                return text;
        }
    }
    return decodeUnicode(Family::Utf8, body);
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
