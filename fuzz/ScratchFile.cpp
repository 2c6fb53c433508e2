#include "fuzz/ScratchFile.h"

#include "fuzz/FuzzInput.h"

#include <sys/mman.h>
#include <unistd.h>

namespace sulvana::fuzz {

MemoryFile::MemoryFile(const QByteArray &bytes)
    : m_fd(::memfd_create("fuzz-input", MFD_CLOEXEC))
{
    if (m_fd < 0)
        fail("memfd_create failed");
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n <= 0)
            fail("writing the memory file failed");
        done += n;
    }
}

MemoryFile::~MemoryFile()
{
    ::close(m_fd);
}

QString MemoryFile::path() const
{
    return QStringLiteral("/proc/self/fd/%1").arg(m_fd);
}

} // namespace sulvana::fuzz
