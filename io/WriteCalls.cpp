#include "io/WriteCalls.h"

#include <fcntl.h>
#include <unistd.h>

namespace sulvana {

int WriteCalls::open(const char *path, int flags, mode_t mode) const
{
    return ::open(path, flags, mode);
}

long WriteCalls::write(int fd, const char *data, std::size_t size) const
{
    return long(::write(fd, data, size));
}

int WriteCalls::close(int fd) const
{
    return ::close(fd);
}

int WriteCalls::fstatvfs(int fd, struct statvfs *info) const
{
    return ::fstatvfs(fd, info);
}

const WriteCalls &systemWriteCalls()
{
    static const WriteCalls calls;
    return calls;
}

} // namespace sulvana
