#include "packed/Unpack.h"

#include "io/Errors.h"
#include "io/FileServices.h"
#include "packed/Base64.h"
#include "packed/Inflater.h"
#include "packed/UnpackedFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>
#include <sys/stat.h>
#include <vector>

namespace sulvana {

namespace {

constexpr std::size_t kReadPiece = 1024;
constexpr std::size_t kWriteBuffer = 64 * 1024;

// Whether both names lead to one file (hard links and symbolic links included).
bool sameFile(const QString &a, const QString &b)
{
    struct stat sa;
    struct stat sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

QString unpackWorkFileName()
{
    return QStringLiteral("temp.zlb");
}

void decodeToWorkFile(TextFileWriter &work, QByteArray payload)
{
    // The decoded bytes take the payload's own room: no second buffer of the carried size.
    const std::size_t n = decodeBase64(payload.data(), std::size_t(payload.size()), payload.data());
    work.write(payload.constData(), n);
    work.flush();
    work.close();
}

void inflateWorkFile(const QString &output, const WriteCalls &calls, const UnpackBound &bound)
{
    FileStream source = FileStream::openRead(unpackWorkFileName());
    const std::uint64_t compressed = std::uint64_t(std::max<qint64>(QFileInfo(unpackWorkFileName()).size(), 0));
    UnpackedFile out(output, bound.largestFor(compressed), bound, calls);
    Inflater inflater(source);

    // The pieces of at most 1024 bytes are read straight into a larger buffer, so that the
    // output file gets few, large writes.
    std::vector<char> buffer(kWriteBuffer);
    std::size_t used = 0;
    for (;;) {
        const std::size_t n = inflater.read(buffer.data() + used, kReadPiece);
        if (n == 0)
            break;
        used += n;
        if (buffer.size() - used < kReadPiece) {
            out.writeAll(buffer.data(), used);
            used = 0;
        }
    }
    out.writeAll(buffer.data(), used);
    out.commit();
    // Leaving the scope releases the inflater and the work file.
}

namespace {

// The work file, created (or emptied) and then filled by fill, which closes it; then inflated.
template <typename Fill, typename Inflate>
QString unpackThroughWorkFile(const QString &chosen, Fill fill, Inflate inflateInto, const WriteCalls &calls)
{
    // Emptying the work file must never touch the packed file itself (it may be named, or
    // linked as, "temp.zlb" in the current folder).
    const QString workFile = unpackWorkFileName();
    if (sameFile(workFile, chosen))
        throwIoError(EACCES);

    {
        // Created (or emptied) before the payload is taken; closed on every path.
        TextFileWriter work(workFile, calls);
        fill(work);
    }
    const QString output = chosen + u't';
    inflateInto(output);
    return output;
}

} // namespace

QString unpackPayload(const QString &chosen, const std::function<QByteArray()> &payload, const WriteCalls &calls,
    const UnpackBound &bound)
{
    return unpackThroughWorkFile(
        chosen, [&](TextFileWriter &work) { decodeToWorkFile(work, payload()); },
        [&](const QString &output) { inflateWorkFile(output, calls, bound); }, calls);
}

QString unpackDecoded(const QString &chosen, const char *decoded, std::size_t size,
    const std::function<void(const QString &output)> &inflateInto, const WriteCalls &calls)
{
    return unpackThroughWorkFile(
        chosen,
        [&](TextFileWriter &work) {
            work.write(decoded, size);
            work.flush();
            work.close();
        },
        inflateInto, calls);
}

} // namespace sulvana
