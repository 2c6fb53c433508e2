#pragma once

#include <cstddef>

namespace sulvana {

// The system calls that finish every file written: its writes and its close. Writers take one
// (the system's by default), so that a test can pass a double that fills the disk or fails the
// close, as quota and network file systems do. A close must release the descriptor whatever it
// reports.
class WriteCalls
{
public:
    virtual ~WriteCalls() = default;
    // As ::write and ::close: a count or -1 with errno set; 0 or -1 with errno set.
    virtual long write(int fd, const char *data, std::size_t size) const;
    virtual int close(int fd) const;
};

// The system's own calls, used by every writer unless told otherwise.
const WriteCalls &systemWriteCalls();

} // namespace sulvana
