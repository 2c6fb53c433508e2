#pragma once

#include "io/WriteCalls.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace sulvana {

// How large an unpacked copy may grow. XML deflates about 5 to 200 times, one record repeated
// about 400 times, and deflate itself stops near 1032: a copy more than ratio times its zlib
// stream is a bomb, not a document. Below the floor any ratio passes. While the copy is written,
// its disk keeps a reserve free: the smaller of reservePercent of the file system and
// reserveMost.
struct UnpackBound {
    std::uint64_t ratio = 1000;
    std::uint64_t floor = std::uint64_t(64) << 20;
    std::uint64_t reservePercent = 5;
    std::uint64_t reserveMost = std::uint64_t(256) << 20;

    // The most bytes a zlib stream of compressed bytes may unpack to.
    std::uint64_t largestFor(std::uint64_t compressed) const;
};

// The unpacked copy, written under a new name beside output and put in its place by commit: until
// then, and after any failure, a file already named output stays as it was, and the new one is
// removed. Whatever stands under the name is replaced, not followed, as deleting it and creating
// the copy afresh would: a symbolic link to a file gives way to the copy. A folder, a FIFO, a
// device or a link to anything but a file is refused (FileCreateError, "Cannot create file ...").
// A write past largest bytes, or one that would leave the disk less than the bound's reserve,
// raises UnpackBoundError; a failed write or close "Stream write error". calls does the open,
// the writes, the free-space look-ups and the close, and must outlive the file.
class UnpackedFile
{
public:
    UnpackedFile(const QString &output, std::uint64_t largest, const UnpackBound &bound,
        const WriteCalls &calls = systemWriteCalls());
    ~UnpackedFile();
    UnpackedFile(const UnpackedFile &) = delete;
    UnpackedFile &operator=(const UnpackedFile &) = delete;

    void writeAll(const char *data, std::size_t size);
    // Closes the new file and renames it over output.
    void commit();

private:
    [[noreturn]] void refuse(const QString &reason) const;
    void keepReserve(std::size_t size) const;

    QString m_output; // as the caller named it, for messages
    QByteArray m_target;
    QByteArray m_temporary; // the new file until it is put in place
    std::uint64_t m_largest;
    std::uint64_t m_written = 0;
    UnpackBound m_bound;
    int m_fd = -1;
    const WriteCalls *m_calls;
};

} // namespace sulvana
