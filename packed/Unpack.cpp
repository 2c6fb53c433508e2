#include "packed/Unpack.h"

#include "io/Errors.h"
#include "io/FileServices.h"
#include "packed/Base64.h"
#include "packed/Inflater.h"
#include "xml/XmlDocComponent.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <vector>

namespace sulvana {

namespace {

const QString kWorkFile = QStringLiteral("temp.zlb");
constexpr std::size_t kReadPiece = 1024;
constexpr std::size_t kWriteBuffer = 64 * 1024;

// Collects the 1024-byte pieces so that the output file gets large writes.
class BufferedOutput
{
public:
    explicit BufferedOutput(FileStream &out) : m_out(out) { m_buffer.reserve(kWriteBuffer); }

    void write(const char *data, std::size_t size)
    {
        if (m_buffer.size() + size > kWriteBuffer)
            flush();
        m_buffer.insert(m_buffer.end(), data, data + size);
    }

    void flush()
    {
        if (m_buffer.empty())
            return;
        m_out.writeAll(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }

private:
    FileStream &m_out;
    std::vector<char> m_buffer;
};

bool isMarker(const XmlDocument::TopLevelNode &node)
{
    return node.type != XmlNode::Type::Comment && node.name == "CompressedData";
}

// Whether both names lead to one file (hard links and symbolic links included).
bool sameFile(const QString &a, const QString &b)
{
    struct stat sa;
    struct stat sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0
           && ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev
           && sa.st_ino == sb.st_ino;
}

// Decodes the payload into the work file. The file is created (or emptied) before the payload
// is read and is closed on every path.
void writeCompressedBytes(const XmlDocComponent &doc)
{
    TextFileWriter work(kWorkFile);
    QByteArray compressed;
    {
        const QByteArray payload = doc.documentElement().elementText();
        compressed = decodeBase64(payload);
    }
    work.write(compressed);
    work.flush();
    work.close();
}

void inflateInto(const QString &output)
{
    FileStream source = FileStream::openRead(kWorkFile);
    if (fileExists(output))
        deleteFile(output);
    FileStream out = FileStream::create(output);
    Inflater inflater(source);
    BufferedOutput buffered(out);
    char piece[kReadPiece];
    try {
        for (;;) {
            const std::size_t n = inflater.read(piece, sizeof piece);
            if (n == 0)
                break;
            buffered.write(piece, n);
        }
    } catch (const StreamWriteError &) {
        throw;
    } catch (...) {
        // Damaged data or a failed read: what was inflated before it still goes to disk, as
        // it would have unbuffered.
        buffered.flush();
        throw;
    }
    buffered.flush();
    // Leaving the scope releases the inflater, the output and the work file, in that order.
}

} // namespace

QString unpackIfPacked(XmlDocComponent &doc, const QString &chosen)
{
    doc.setActive(false);
    doc.setFileName(chosen);
    doc.setActive(true);

    const auto nodes = doc.topLevelNodes();
    if (nodes.size() < 2 || !isMarker(nodes[1]))
        return chosen;

    // Emptying the work file must never touch the packed file itself (it may be named, or
    // linked as, "temp.zlb" in the current folder).
    if (sameFile(kWorkFile, chosen))
        throwIoError(EACCES);

    writeCompressedBytes(doc);
    const QString output = chosen + u't';
    inflateInto(output);
    return output;
}

} // namespace sulvana
