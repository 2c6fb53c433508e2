#include "io/WriteCalls.h"

#include <unistd.h>

namespace sulvana {

long WriteCalls::write(int fd, const char *data, std::size_t size) const
{
    return long(::write(fd, data, size));
}

int WriteCalls::close(int fd) const
{
    return ::close(fd);
}

const WriteCalls &systemWriteCalls()
{
    static const WriteCalls calls;
    return calls;
}

} // namespace sulvana
