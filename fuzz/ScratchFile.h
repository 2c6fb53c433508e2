#pragma once

#include <QByteArray>
#include <QString>

namespace sulvana::fuzz {

// An anonymous in-memory file with a path (/proc/self/fd/N), for code that reads files by name.
class MemoryFile
{
public:
    explicit MemoryFile(const QByteArray &bytes);
    ~MemoryFile();
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;
    QString path() const;

private:
    int m_fd = -1;
};

} // namespace sulvana::fuzz
