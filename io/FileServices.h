#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace sulvana {

// A name counts as an existing file only when it names a regular file whose last-write
// time can be read; a missing name or a folder counts as missing.
bool fileExists(const QString &path);

// The absolute, cleaned form of a path, as messages name files.
QString fullPath(const QString &path);

// The system's text for an errno value, trailing blanks and full stops removed.
QString systemErrorText(int err);

// A failed text-file operation: the errno values that have a legacy code ("File not found",
// "File access denied", "Disk full", ...) give its message; every other errno gives the
// system's text for it, and code 0.
int ioErrorCode(int err);
QString ioErrorMessage(int err);
[[noreturn]] void throwIoError(int err);

// "Cannot open file "%s". %s" / "Cannot create file "%s". %s" with the full path.
QString cannotOpenMessage(const QString &path, int err);
QString cannotCreateMessage(const QString &path, int err);

// Removes a file by name; the outcome is not looked at.
void deleteFile(const QString &path);

// Reads a whole file. Failure to open raises FileOpenError; a read failure IoError.
QByteArray readWholeFile(const QString &path);

// A text file written in one go: create or empty, write, flush, close, testing the error
// after each step and raising IoError with the message for the error code. The file is
// closed on every path.
class TextFileWriter
{
public:
    explicit TextFileWriter(const QString &path); // create or empty
    ~TextFileWriter();
    TextFileWriter(const TextFileWriter &) = delete;
    TextFileWriter &operator=(const TextFileWriter &) = delete;

    void write(const char *data, std::size_t size);
    void write(const QByteArray &bytes) { write(bytes.constData(), std::size_t(bytes.size())); }
    void flush();
    void close();

private:
    int m_fd = -1;
};

// Writes a whole file as a text file: create/empty, write, flush, close.
void writeTextFile(const QString &path, const QByteArray &bytes);

// A file stream over a descriptor, closed when released.
class FileStream
{
public:
    static FileStream openRead(const QString &path); // FileOpenError
    static FileStream create(const QString &path); // FileCreateError; created or emptied
    FileStream(FileStream &&other) noexcept;
    FileStream &operator=(FileStream &&other) noexcept;
    ~FileStream();
    FileStream(const FileStream &) = delete;
    FileStream &operator=(const FileStream &) = delete;

    // Up to size bytes; 0 at the end. A failed read raises IoError.
    std::size_t read(char *buffer, std::size_t size);
    // All bytes or StreamWriteError.
    void writeAll(const char *data, std::size_t size);
    void writeAll(const QByteArray &bytes) { writeAll(bytes.constData(), std::size_t(bytes.size())); }
    void close();
    bool isOpen() const { return m_fd >= 0; }

private:
    explicit FileStream(int fd)
        : m_fd(fd)
    {
    }
    int m_fd = -1;
};

// Saves bytes to a file as a stream: created or emptied (FileCreateError), written whole
// (StreamWriteError), closed.
void saveBytesToFile(const QString &path, const QByteArray &bytes);

} // namespace sulvana
