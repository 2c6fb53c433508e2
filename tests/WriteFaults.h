#pragma once

#include "io/FileServices.h"
#include "io/WriteCalls.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

// Fault doubles for the writers' system calls, passed where a writer takes its WriteCalls. A
// full disk takes room more bytes, then refuses with ENOSPC, and says it has room bytes free; a
// failing close releases the descriptor and reports err, as quota and network file systems do;
// a refusing folder will not make a new file, as a folder without write permission does for
// anyone but root; a size limit is a file-size limit (a quota, `ulimit -f`) with its signal
// ignored.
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

    int fstatvfs(int fd, struct statvfs *info) const override
    {
        if (::fstatvfs(fd, info) != 0)
            return -1;
        info->f_bavail = info->f_bfree = fsblkcnt_t(m_left / info->f_frsize);
        return 0;
    }

private:
    mutable std::size_t m_left;
};

class SizeLimit : public sulvana::WriteCalls
{
public:
    // No file grows past limit bytes: a write takes what fits below it, the next fails with EFBIG.
    explicit SizeLimit(off_t limit)
        : m_limit(limit)
    {
    }

    long write(int fd, const char *data, std::size_t size) const override
    {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at >= m_limit) {
            errno = EFBIG;
            return -1;
        }
        return long(::write(fd, data, std::min(size, std::size_t(m_limit - at))));
    }

private:
    off_t m_limit;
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

class RefusingFolder : public sulvana::WriteCalls
{
public:
    // Everything but the making of a new file goes to rest.
    explicit RefusingFolder(const sulvana::WriteCalls &rest = sulvana::systemWriteCalls())
        : m_rest(rest)
    {
    }

    int open(const char *path, int flags, mode_t mode) const override
    {
        // The program's own cache folder is another folder, which takes new files.
        const bool cache = QFile::decodeName(path).startsWith(sulvana::userCacheFolder() + u'/');
        if (!cache && (flags & O_CREAT) && ((flags & O_EXCL) || ::access(path, F_OK) != 0)) {
            ++m_refused;
            errno = EACCES;
            return -1;
        }
        return m_rest.open(path, flags, mode);
    }
    long write(int fd, const char *data, std::size_t size) const override { return m_rest.write(fd, data, size); }
    int close(int fd) const override { return m_rest.close(fd); }
    int fstatvfs(int fd, struct statvfs *info) const override { return m_rest.fstatvfs(fd, info); }
    int refused() const { return m_refused; }

private:
    const sulvana::WriteCalls &m_rest;
    mutable int m_refused = 0;
};
