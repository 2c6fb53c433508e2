#pragma once

#include <cstddef>
#include <sys/statvfs.h>
#include <sys/types.h>

namespace sulvana {

// The system calls of every file written: its open, its writes, the free space it is checked
// against and its close. Writers take one (the system's by default), so that a test can pass a
// double that fills the disk, fails the close or refuses a new file, as quota, network and
// read-only-folder cases do. A close must release the descriptor whatever it reports.
class WriteCalls
{
public:
    virtual ~WriteCalls() = default;
    // As ::open (the descriptor or -1 with errno set); flags carry O_CREAT when a file may be made.
    virtual int open(const char *path, int flags, mode_t mode) const;
    // As ::write and ::close: a count or -1 with errno set; 0 or -1 with errno set.
    virtual long write(int fd, const char *data, std::size_t size) const;
    virtual int close(int fd) const;
    // As ::fstatvfs: 0 or -1 with errno set.
    virtual int fstatvfs(int fd, struct statvfs *info) const;
};

// The system's own calls, used by every writer unless told otherwise.
const WriteCalls &systemWriteCalls();

// Writes all size bytes to fd through calls, again after an interrupted or partial write. False
// with errno set when a write fails; a write that takes nothing counts as a full disk (ENOSPC).
bool writeAll(int fd, const char *data, std::size_t size, const WriteCalls &calls = systemWriteCalls());

} // namespace sulvana
