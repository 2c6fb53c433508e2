#pragma once

#include "io/FileServices.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <unistd.h>

// Fault doubles over the writers' system calls (the seam in io/FileServices.h), each in force
// for the life of the object. A full disk takes room more bytes, then refuses with ENOSPC; a
// failing close releases the descriptor and reports err, as quota and network file systems do.
class FullDisk
{
public:
    explicit FullDisk(std::size_t room = 0)
        : m_room(std::make_shared<std::size_t>(room))
    {
        sulvana::setWriteCallsSeam({ [left = m_room](int fd, const char *data, std::size_t size) -> long {
                                        const std::size_t n = std::min(size, *left);
                                        if (n == 0) {
                                            errno = ENOSPC;
                                            return -1;
                                        }
                                        const ssize_t written = ::write(fd, data, n);
                                        if (written > 0)
                                            *left -= std::size_t(written);
                                        return long(written);
                                    },
            {} });
    }
    ~FullDisk() { sulvana::setWriteCallsSeam({}); }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

private:
    std::shared_ptr<std::size_t> m_room;
};

class FailingClose
{
public:
    explicit FailingClose(int err = EIO)
    {
        sulvana::setWriteCallsSeam({ {}, [err](int fd) {
                                        ::close(fd);
                                        errno = err;
                                        return -1;
                                    } });
    }
    ~FailingClose() { sulvana::setWriteCallsSeam({}); }
    FailingClose(const FailingClose &) = delete;
    FailingClose &operator=(const FailingClose &) = delete;
};
