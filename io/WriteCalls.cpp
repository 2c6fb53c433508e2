/*
 * Passes calls straight to the system functions of the same names, and builds on them a loop that
 * writes a whole buffer, with errno telling why it failed.
 */
#include "io/WriteCalls.h"

#include <cerrno>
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

bool writeAll(int fd, const char *data, std::size_t size, const WriteCalls &calls)
{
    while (size > 0) {
        const long n = calls.write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            // A result of zero sets no errno, and trying again could loop forever.
            errno = ENOSPC;
            return false;
        }
        // After 4096 of 10000 bytes, the next call is given the remaining 5904.
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

} // namespace sulvana
