// Unpacking as "Lae XML fail" with the packed box ticked, in a scratch folder that is the current
// folder (temp.zlb lands there), then loading what was unpacked. The first input byte chooses
// what the rest becomes:
//   0: the packed file's bytes as they are
//   1: a packed file carrying the rest, base64-encoded, as its zlib stream (damaged streams)
//   2: a packed file carrying the rest zlib-compressed (well-formed streams of any content)
//   3: as 2, cut short or with one byte changed
// Invariants: the chosen file is never changed; "temp.zlb" holds what the payload of the document
// parsed whole decodes to (and is left alone when that document does not parse or is not
// packed), whether or not the unpacking streamed the payload; XMLDoc holds a document exactly
// when the file parses, except after a successful unpacking.
#include "commands/XmlDocComponent.h"
#include "commands/XmlLoad.h"
#include "fuzz/FuzzInput.h"
#include "io/Errors.h"
#include "packed/Base64.h"
#include "packed/PackedErrors.h"
#include "packed/Unpack.h"
#include "xml/XmlDocument.h"
#include "xml/XmlErrors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zlib.h>

#include <optional>

using namespace sulvana;

namespace {

// A private folder under the temporary folder, made current once for the whole run and removed
// at its end.
void enterScratchFolder()
{
    static QTemporaryDir scratch;
    static bool entered = false;
    if (entered)
        return;
    if (!scratch.isValid() || !QDir::setCurrent(scratch.path()))
        fuzz::fail("no scratch folder");
    entered = true;
}

QByteArray compressed(const QByteArray &bytes)
{
    uLongf size = compressBound(uLong(bytes.size()));
    QByteArray out(qsizetype(size), '\0');
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(bytes.constData()),
            uLong(bytes.size()), Z_DEFAULT_COMPRESSION)
        != Z_OK)
        fuzz::fail("compress2 failed");
    out.resize(qsizetype(size));
    return out;
}

QByteArray packed(const QByteArray &stream)
{
    return "<?xml version=\"1.0\"?>\n<CompressedData>" + stream.toBase64() + "</CompressedData>\n";
}

QByteArray packedFile(const std::uint8_t *data, std::size_t size)
{
    const QByteArray rest = fuzz::bytesOf(data + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        return rest;
    case 1:
        return packed(rest);
    case 2:
        return packed(compressed(rest));
    default: {
        QByteArray stream = compressed(rest);
        const int at = rest.isEmpty() ? 0 : std::uint8_t(rest.back()) % int(stream.size());
        if (data[0] & 4)
            stream.truncate(at);
        else
            stream[at] = char(stream[at] ^ (data[0] | 1));
        return packed(stream);
    }
    }
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the unpacking must leave in "temp.zlb", worked out on the document parsed whole.
std::optional<QByteArray> expectedWorkFile(const QString &chosen, bool &parses)
{
    parses = false;
    try {
        const XmlDocument document = XmlDocument::parseFile(chosen);
        parses = true;
        const auto nodes = document.topLevelNodes();
        if (nodes.size() < 2 || nodes[1].type == XmlNode::Type::Comment || nodes[1].name != "CompressedData")
            return std::nullopt;
        try {
            return decodeBase64(document.documentElement().elementText());
        } catch (const DocError &) {
            return QByteArray(); // emptied before the payload is found wanting
        } catch (const InflateError &) {
            return QByteArray(); // the same when it is not base64
        }
    } catch (const ParseError &) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    enterScratchFolder();
    const QString chosen = QStringLiteral("chosen.xml");
    const QByteArray bytes = packedFile(data, size);
    QFile::remove(chosen + u't');
    {
        QFile file(chosen);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            fuzz::fail("cannot write the chosen file");
    }
    const QString workFile = QStringLiteral("temp.zlb");
    const QByteArray untouched = "left alone";
    {
        QFile file(workFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(untouched) != untouched.size())
            fuzz::fail("cannot write the work file");
    }
    bool parses = false;
    const std::optional<QByteArray> expected = expectedWorkFile(chosen, parses);

    XmlDocComponent doc;
    bool unpacked = false;
    try {
        const QString next = unpackIfPacked(doc, chosen);
        unpacked = next != chosen;
        if (doc.active() != (parses && !unpacked))
            fuzz::fail("XMLDoc holds the wrong document after the unpacking", bytes);
        if (next != chosen) { // loaded as the program goes on to do
            doc.setActive(false);
            doc.setFileName(next);
            doc.setActive(true);
            (void)doc.xml();
        }
    } catch (const Error &) {
        if (!unpacked && doc.active() != parses)
            fuzz::fail("XMLDoc holds the wrong document after a failure", bytes);
    }
    if (contents(workFile) != expected.value_or(untouched))
        fuzz::fail("the work file differs from the whole document's payload", bytes);
    if (contents(chosen) != bytes)
        fuzz::fail("the chosen file was changed", bytes);
    return 0;
}
