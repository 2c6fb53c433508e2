#pragma once

#include "io/WriteCalls.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <unistd.h>

// Fault doubles for the writers' system calls, passed where a writer takes its WriteCalls. A
// full disk takes room more bytes, then refuses with ENOSPC; a failing close releases the
// descriptor and reports err, as quota and network file systems do.
class FullDisk : public sulvana::WriteCalls
{
public:
    explicit FullDisk(std::size_t room = 0)
        : m_left(room)
    {
    }

    long write(int fd, const char *data, std::size_t size) const override
    {
        const std::size_t n = std::min(size, m_left);
        if (n == 0) {
            errno = ENOSPC;
            return -1;
        }
        const ssize_t written = ::write(fd, data, n);
        if (written > 0)
            m_left -= std::size_t(written);
        return long(written);
    }

private:
    mutable std::size_t m_left;
};

class FailingClose : public sulvana::WriteCalls
{
public:
    // The first closes of fine closes succeed; every later one fails with err.
    explicit FailingClose(int err = EIO, int fine = 0)
        : m_err(err)
        , m_fine(fine)
    {
    }

    int close(int fd) const override
    {
        ::close(fd);
        if (++m_closes <= m_fine)
            return 0;
        errno = m_err;
        return -1;
    }
    int closes() const { return m_closes; }

private:
    int m_err;
    int m_fine;
    mutable int m_closes = 0;
};
