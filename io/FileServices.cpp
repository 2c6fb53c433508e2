#include "io/FileServices.h"

#include "io/Errors.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sulvana {

namespace {

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

int openRetrying(const QByteArray &path, int flags, mode_t mode = 0666)
{
    int fd;
    do {
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes everything or returns false with errno set.
bool writeFully(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

} // namespace

bool fileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    struct stat st;
    if (::stat(nativePath(path).constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode);
}

QString fullPath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString systemErrorText(int err)
{
    QString text = QString::fromLocal8Bit(std::strerror(err));
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'.'))
        text.chop(1);
    return text;
}

int ioErrorCode(int err)
{
    switch (err) {
    case ENOENT:
        return 2;
    case ENAMETOOLONG:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: // a folder where a file should go is an access failure, as on Windows
        return 5;
    case ENOSPC:
    case EDQUOT:
        return 101;
    default:
        // The errno values overlap the legacy codes (EIO is 5, ENETDOWN 100): an unmapped one
        // must not borrow a legacy code's message.
        return 0;
    }
}

QString ioErrorMessage(int err)
{
    switch (ioErrorCode(err)) {
    case 2:
        return QStringLiteral("File not found");
    case 3:
        return QStringLiteral("Invalid filename");
    case 4:
        return QStringLiteral("Too many open files");
    case 5:
        return QStringLiteral("File access denied");
    case 101:
        return QStringLiteral("Disk full");
    default:
        return systemErrorText(err);
    }
}

void throwIoError(int err)
{
    throw IoError(ioErrorCode(err), ioErrorMessage(err));
}

QString cannotOpenMessage(const QString &path, int err)
{
    return QStringLiteral("Cannot open file \"%1\". %2").arg(fullPath(path), systemErrorText(err));
}

QString cannotCreateMessage(const QString &path, int err)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(fullPath(path), systemErrorText(err));
}

void deleteFile(const QString &path)
{
    ::unlink(nativePath(path).constData());
}

QByteArray readWholeFile(const QString &path)
{
    FileStream in = FileStream::openRead(path);
    QByteArray bytes;
    char chunk[65536];
    std::size_t n;
    while ((n = in.read(chunk, sizeof chunk)) > 0)
        bytes.append(chunk, qsizetype(n));
    return bytes;
}

TextFileWriter::TextFileWriter(const QString &path)
{
    m_fd = openRetrying(nativePath(path), O_WRONLY | O_CREAT | O_TRUNC);
    if (m_fd < 0)
        throwIoError(errno);
}

TextFileWriter::~TextFileWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void TextFileWriter::write(const char *data, std::size_t size)
{
    if (!writeFully(m_fd, data, size))
        throwIoError(errno);
}

void TextFileWriter::flush()
{
    // Writes go straight to the descriptor; nothing is buffered here.
}

void TextFileWriter::close()
{
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        throwIoError(errno);
}

void writeTextFile(const QString &path, const QByteArray &bytes)
{
    TextFileWriter file(path);
    file.write(bytes);
    file.flush();
    file.close();
}

FileStream FileStream::openRead(const QString &path)
{
    const int fd = openRetrying(nativePath(path), O_RDONLY);
    if (fd < 0)
        throw FileOpenError(cannotOpenMessage(path, errno));
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw FileOpenError(cannotOpenMessage(path, EISDIR));
    }
    return FileStream(fd);
}

FileStream FileStream::create(const QString &path)
{
    const int fd = openRetrying(nativePath(path), O_RDWR | O_CREAT | O_TRUNC);
    if (fd < 0)
        throw FileCreateError(cannotCreateMessage(path, errno));
    return FileStream(fd);
}

FileStream::FileStream(FileStream &&other) noexcept
    : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

FileStream &FileStream::operator=(FileStream &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

FileStream::~FileStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::size_t FileStream::read(char *buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, size);
        if (n >= 0)
            return std::size_t(n);
        if (errno != EINTR)
            throwIoError(errno);
    }
}

void FileStream::writeAll(const char *data, std::size_t size)
{
    if (!writeFully(m_fd, data, size))
        throw StreamWriteError(QStringLiteral("Stream write error"));
}

void FileStream::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void saveBytesToFile(const QString &path, const QByteArray &bytes)
{
    FileStream out = FileStream::create(path);
    out.writeAll(bytes);
    out.close();
}

} // namespace sulvana
