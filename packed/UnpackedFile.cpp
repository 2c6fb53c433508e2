#include "packed/UnpackedFile.h"

#include "io/Errors.h"
#include "io/FileServices.h"
#include "packed/PackedErrors.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace sulvana {

namespace {

constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;

// Sizes as a person reads them: whole MiB from one MiB up.
QString sizeText(std::uint64_t bytes)
{
    return bytes >= kMiB ? QStringLiteral("%1 MiB").arg(bytes / kMiB) : QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace

std::uint64_t UnpackBound::largestFor(std::uint64_t compressed) const
{
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t byRatio = ratio != 0 && compressed > most / ratio ? most : compressed * ratio;
    return std::max(floor, byRatio);
}

UnpackedFile::UnpackedFile(
    const QString &output, std::uint64_t largest, const UnpackBound &bound, const WriteCalls &calls)
    : m_output(output)
    , m_target(QFile::encodeName(output))
    , m_largest(largest)
    , m_bound(bound)
    , m_calls(&calls)
{
    if (const int err = workFileRefusal(m_target))
        throw FileCreateError(cannotCreateMessage(output, err));
    m_fd = createBeside(calls, m_target, "unpack", m_temporary);
    if (m_fd < 0)
        throw FileCreateError(cannotCreateMessage(output, errno));
}

UnpackedFile::~UnpackedFile()
{
    if (m_fd >= 0)
        m_calls->close(m_fd);
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
}

void UnpackedFile::refuse(const QString &reason) const
{
    throw UnpackBoundError(QStringLiteral("Cannot create file \"%1\". %2").arg(fullPath(m_output), reason));
}

void UnpackedFile::keepReserve(std::size_t size) const
{
    struct statvfs disk;
    if (m_calls->fstatvfs(m_fd, &disk) != 0)
        return; // nothing to go by: the write itself reports a full disk
    const std::uint64_t total = std::uint64_t(disk.f_blocks) * disk.f_frsize;
    const std::uint64_t reserve = std::min(total / 100 * m_bound.reservePercent, m_bound.reserveMost);
    // Root may fill the blocks kept for it, and would.
    const std::uint64_t free = std::uint64_t(::geteuid() == 0 ? disk.f_bfree : disk.f_bavail) * disk.f_frsize;
    // Without a reserve a disk too full shows as the write's own failure.
    if (reserve > 0 && (free < reserve || free - reserve < size))
        refuse(QStringLiteral("Unpacking would leave less than %1 free on its disk").arg(sizeText(reserve)));
}

void UnpackedFile::writeAll(const char *data, std::size_t size)
{
    if (size > m_largest - m_written)
        refuse(QStringLiteral("The unpacked data would exceed %1").arg(sizeText(m_largest)));
    keepReserve(size);
    m_written += size;
    if (!sulvana::writeAll(m_fd, data, size, *m_calls))
        throw StreamWriteError();
}

void UnpackedFile::commit()
{
    const int fd = std::exchange(m_fd, -1);
    // Some file systems (quota, network) only report a failed write at close; Linux has released
    // the descriptor either way.
    if (m_calls->close(fd) != 0 && errno != EINTR)
        throw StreamWriteError();
    if (::rename(m_temporary.constData(), m_target.constData()) != 0)
        throw FileCreateError(cannotCreateMessage(m_output, errno));
    m_temporary.clear();
}

} // namespace sulvana
