#pragma once

#include <QByteArray>
#include <QString>

#include "io/WriteCalls.h"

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
// "File access denied", "Disk full", ...) give its message; every other errno n gives
// "I/O error n", and code 0.
int ioErrorCode(int err);
QString ioErrorMessage(int err);
[[noreturn]] void throwIoError(int err);

// "Cannot open file "%s". %s" / "Cannot create file "%s". %s" with the full path.
QString cannotOpenMessage(const QString &path, int err);
QString cannotOpenMessage(const QString &path, const QString &reason);
QString cannotCreateMessage(const QString &path, int err);

// The window's commands end silently when a chosen name is no file; where a name was given
// rather than chosen (sulvana-cli, the window's command line) the user hears of it, in the
// program's own message for a file that cannot be opened (FileOpenError): "File not found" for
// a missing one, "Not a regular file" for a FIFO, a device or a socket.
[[noreturn]] void throwNoFile(const QString &name);

// Every file the program reads (the source, a stylesheet, a packed file, what a stylesheet reads)
// is opened here. Only a regular file is taken: a FIFO would block the open until a writer
// came, a device could block any read, so those are refused before anything can wait. The type
// is read from the open file, so nothing can be swapped in between. The descriptor (close on
// exec, blocking) or -1 with err set: an errno value, or kNotRegularFile.
constexpr int kNotRegularFile = -1;
int openRegularFile(const QString &path, int &err);
int openRegularFile(const QByteArray &nativePath, int &err);
// The reason for messages for an err of openRegularFile.
QString openFailureText(int err);
// Creates the missing folders of path, readable by their owner only; a failure shows when a
// file is made there.
void makePrivateFolder(const QString &path);
// "sulvana" in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), made when missing.
QString userCacheFolder();

// Removes a file by name; the outcome is not looked at.
void deleteFile(const QString &path);

// Reads a whole file. Failure to open raises FileOpenError; a read failure IoError.
QByteArray readWholeFile(const QString &path);

// Work files have fixed names in folders that may hold whatever an archive brought, so one is
// never written through what stands under its name. Nothing there, or a plain file of one name:
// that file is created or emptied. A symbolic link to a file, or a file with other hard links:
// a new file is made beside it and renamed over it, so that the file the link names is left as
// it was. A folder, a FIFO, a device, or a link to anything but a file (or to nothing) is
// refused without being opened. workFileRefusal gives that refusal's errno: 0 where the name may
// be taken, EISDIR for a folder, EACCES for the rest.
int workFileRefusal(const QByteArray &path);

// A new file beside path, ".NAME.TAG-RANDOM" in its folder, made for reading and writing through
// calls, exclusively and never through a link: the descriptor, with its name in name. -1 with
// errno set.
int createBeside(const WriteCalls &calls, const QByteArray &path, const char *tag, QByteArray &name);

// A work file written in one go: create or empty, write, flush, close, testing the error
// after each step and raising IoError with the message for the error code. The file is
// closed on every path. What is refused under the name is "File access denied".
class TextFileWriter
{
public:
    // Create or empty; calls does the open, the writes and the close and must outlive the writer.
    explicit TextFileWriter(const QString &path, const WriteCalls &calls = systemWriteCalls());
    ~TextFileWriter();
    TextFileWriter(const TextFileWriter &) = delete;
    TextFileWriter &operator=(const TextFileWriter &) = delete;

    void write(const char *data, std::size_t size);
    void write(const QByteArray &bytes) { write(bytes.constData(), std::size_t(bytes.size())); }
    void flush();
    void close();

private:
    int m_fd = -1;
    const WriteCalls *m_calls;
};

// Writes a whole file as a text file: create/empty, write, flush, close.
void writeTextFile(const QString &path, const QByteArray &bytes, const WriteCalls &calls = systemWriteCalls());

// A file stream over a descriptor, closed when released.
class FileStream
{
public:
    static FileStream openRead(const QString &path); // FileOpenError
    // A work file, created or emptied as TextFileWriter's is; what is refused under the name is
    // "Cannot create file ..." (FileCreateError). calls does the open, writes and the close and
    // must outlive the stream.
    static FileStream create(const QString &path, const WriteCalls &calls = systemWriteCalls());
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
    // Closes the file; a stream written to raises StreamWriteError when the close reports an
    // error. The destructor closes without a word.
    void close();
    bool isOpen() const { return m_fd >= 0; }

private:
    explicit FileStream(int fd, bool writable = false, const WriteCalls &calls = systemWriteCalls())
        : m_fd(fd)
        , m_writable(writable)
        , m_calls(&calls)
    {
    }
    int m_fd = -1;
    bool m_writable = false;
    const WriteCalls *m_calls;
};

// Saves bytes to a work file as a stream: created or emptied (FileCreateError), written whole
// (StreamWriteError), closed (StreamWriteError).
void saveBytesToFile(const QString &path, const QByteArray &bytes, const WriteCalls &calls = systemWriteCalls());

// A save over a file of the user's: the bytes go to a new file beside it, which replaces the
// old one only when every byte is written and the file closed; until then, and after any
// failure, the old file is as it was. The new file gets the old one's owner, group, ACL and
// mode; a symbolic link keeps standing and the file it names is replaced. Where a new file
// would lose what the user has (a folder that refuses new files, other hard links, an owner or
// ACL that cannot be given), the file is written in place at commit instead, after a check
// that the disk has room and with a copy of the old content in userCacheFolder(), made before
// the file is emptied: a failed write puts the old content back and the copy goes; where even
// that fails the copy stays and the message names it. A device or pipe is written directly. Messages: "Cannot create
// file ..." when the file cannot be made, opened or put in place (FileCreateError), "Stream write error" for a failed
// write or close.
class ReplacingSave
{
public:
    // calls does the opens, writes and the close and must outlive the save.
    explicit ReplacingSave(const QString &path, const WriteCalls &calls = systemWriteCalls());
    // Without commit() the new file is removed and the old one stays.
    ~ReplacingSave();
    ReplacingSave(const ReplacingSave &) = delete;
    ReplacingSave &operator=(const ReplacingSave &) = delete;

    void writeAll(const char *data, std::size_t size);
    void writeAll(const QByteArray &bytes) { writeAll(bytes.constData(), std::size_t(bytes.size())); }
    // Flushes to disk, closes and puts the new file in the old one's place.
    void commit();

private:
    enum class Way { Replace, InPlace, Direct };

    void openInPlace();
    void writeInPlace();

    QString m_path; // as the user named it, for messages
    QByteArray m_target; // where it lands, links followed
    QByteArray m_temporary; // the new file until it is put in place
    QByteArray m_pending; // in place: the bytes, held until commit
    Way m_way = Way::Replace;
    int m_mode = -1; // the old file's permissions, to keep; -1 for a new file
    int m_fd = -1;
    const WriteCalls *m_calls;
};

// Saves bytes over a user's file through ReplacingSave.
void saveUserFile(const QString &path, const QByteArray &bytes, const WriteCalls &calls = systemWriteCalls());

} // namespace sulvana
