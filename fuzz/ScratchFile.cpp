/*
 * Holds bytes in an anonymous memory file that other code can open by path for as long as the
 * object lives.
 */
#include "fuzz/ScratchFile.h"

#include "fuzz/FuzzInput.h"
#include "io/WriteCalls.h"

#include <sys/mman.h>
#include <unistd.h>

namespace sulvana::fuzz {

MemoryFile::MemoryFile(const QByteArray &bytes)
    : m_fd(::memfd_create("fuzz-input", MFD_CLOEXEC))
{
    if (m_fd < 0)
        fail("memfd_create failed");
    if (!writeAll(m_fd, bytes.constData(), std::size_t(bytes.size())))
        fail("writing the memory file failed");
}

MemoryFile::~MemoryFile()
{
    ::close(m_fd);
}

QString MemoryFile::path() const
{
    // Opening this path starts reading at offset 0, so the constructor need not rewind after
    // writing.
    return QStringLiteral("/proc/self/fd/%1").arg(m_fd);
}

} // namespace sulvana::fuzz
