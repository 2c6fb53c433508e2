#include "io/FileServices.h"

#include "io/Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace sulvana {

namespace {

// Closes the descriptor; false with errno set when the close reported an error. Linux has
// released the descriptor either way, and an interrupted close has lost nothing.
bool closeReporting(const WriteCalls &calls, int fd)
{
    return calls.close(fd) == 0 || errno == EINTR;
}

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

// A file opened to be written goes through the writer's calls.
int openRetrying(const WriteCalls &calls, const QByteArray &path, int flags, mode_t mode = 0666)
{
    int fd;
    do {
        fd = calls.open(path.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens a file the user chose for writing in place, links followed. A FIFO would block the
// open (or the first write) for good and a device would swallow the bytes: both are refused as
// an access failure. -1 with errno set.
int openPlainFile(const WriteCalls &calls, const QByteArray &path, int flags)
{
    const int fd = openRetrying(calls, path, flags | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENXIO) // a FIFO that no one reads
            errno = EACCES;
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    // A plain file never blocks; the flag only served the open.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A new file of our own in the place of whatever file or link stands under path.
int replaceWorkFile(const WriteCalls &calls, const QByteArray &path)
{
    QByteArray name;
    const int fd = createBeside(calls, path, "work", name);
    if (fd < 0)
        return -1;
    if (::rename(name.constData(), path.constData()) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(name.constData());
        errno = err;
        return -1;
    }
    return fd;
}

// Opens a work file as workFileRefusal describes, empty, for accessMode (O_WRONLY or O_RDWR).
// The name is looked at before any open, and the open itself takes no link and waits for no
// FIFO, so that nothing changed in between is followed either. -1 with errno set.
int openWorkFile(const WriteCalls &calls, const QByteArray &path, int accessMode)
{
    // A name that keeps changing under us is left alone after a few looks.
    for (int look = 0; look < 3; ++look) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0) {
            if (errno != ENOENT)
                return -1;
            const int fd = openRetrying(calls, path, accessMode | O_CREAT | O_EXCL | O_NOFOLLOW);
            if (fd >= 0 || errno != EEXIST)
                return fd;
            continue;
        }
        if (const int err = workFileRefusal(path)) {
            errno = err;
            return -1;
        }
        if (!S_ISREG(st.st_mode) || st.st_nlink > 1)
            return replaceWorkFile(calls, path);
        // Not truncated by the open: the file may have gained a second name in the meantime.
        const int fd = openRetrying(calls, path, accessMode | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ELOOP || errno == ENOENT || errno == ENXIO)
                continue;
            return -1;
        }
        struct stat opened;
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_nlink > 1) {
            ::close(fd);
            continue;
        }
        int truncated;
        do {
            truncated = ::ftruncate(fd, 0);
        } while (truncated != 0 && errno == EINTR);
        if (truncated != 0) {
            const int err = errno;
            ::close(fd);
            errno = err;
            return -1;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    errno = EACCES;
    return -1;
}

} // namespace

void makePrivateFolder(const QString &path)
{
    const QByteArray native = nativePath(QDir::cleanPath(path));
    for (qsizetype i = 1; i <= native.size(); ++i) {
        if (i == native.size() || native.at(i) == '/')
            ::mkdir(native.left(i).constData(), 0700);
    }
}

QString userCacheFolder()
{
    const QString folder
        = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/sulvana");
    makePrivateFolder(folder);
    return folder;
}

int workFileRefusal(const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || S_ISREG(st.st_mode))
        return 0;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISLNK(st.st_mode))
        return EACCES; // a FIFO would block, a device would take the bytes
    // A link to nothing is refused too: a program that follows it would create its target
    // elsewhere.
    struct stat target;
    return ::stat(path.constData(), &target) == 0 && S_ISREG(target.st_mode) ? 0 : EACCES;
}

int createBeside(const WriteCalls &calls, const QByteArray &path, const char *tag, QByteArray &name)
{
    // Beside the file, so that putting the new one in its place is one rename on one file system.
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : path.left(slash + 1);
    const QByteArray base = path.mid(slash + 1).left(200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate
            = folder + '.' + base + '.' + tag + '-' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        // Created with the usual mode under the umask, as a file written in place would be.
        const int fd = openRetrying(calls, candidate, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW);
        if (fd >= 0) {
            name = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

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
        return QStringLiteral("I/O error %1").arg(err);
    }
}

void throwIoError(int err)
{
    throw IoError(ioErrorCode(err), ioErrorMessage(err));
}

QString cannotOpenMessage(const QString &path, int err)
{
    return cannotOpenMessage(path, systemErrorText(err));
}

QString cannotOpenMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot open file \"%1\". %2").arg(fullPath(path), reason);
}

QString cannotCreateMessage(const QString &path, int err)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(fullPath(path), systemErrorText(err));
}

void throwNoFile(const QString &name)
{
    struct stat st;
    if (name.isEmpty() || ::stat(nativePath(name).constData(), &st) != 0) {
        const int err = name.isEmpty() ? ENOENT : errno;
        throw FileOpenError(cannotOpenMessage(name, err == ENOENT ? ioErrorMessage(err) : systemErrorText(err)));
    }
    if (S_ISDIR(st.st_mode))
        throw FileOpenError(cannotOpenMessage(name, EISDIR));
    throw FileOpenError(cannotOpenMessage(name, openFailureText(kNotRegularFile)));
}

int openRegularFile(const QByteArray &path, int &err)
{
    // O_NONBLOCK: a FIFO that no one writes would hold the open itself.
    const int fd = openRetrying(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
    else
        err = 0;
    if (err != 0) {
        ::close(fd);
        return -1;
    }
    // A regular file never blocks; the flag only served the open.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int openRegularFile(const QString &path, int &err)
{
    return openRegularFile(nativePath(path), err);
}

QString openFailureText(int err)
{
    return err == kNotRegularFile ? QStringLiteral("Not a regular file") : systemErrorText(err);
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

TextFileWriter::TextFileWriter(const QString &path, const WriteCalls &calls)
    : m_calls(&calls)
{
    m_fd = openWorkFile(calls, nativePath(path), O_WRONLY);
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
    if (!sulvana::writeAll(m_fd, data, size, *m_calls))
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
    if (!closeReporting(*m_calls, fd))
        throwIoError(errno);
}

void writeTextFile(const QString &path, const QByteArray &bytes, const WriteCalls &calls)
{
    TextFileWriter file(path, calls);
    file.write(bytes);
    file.flush();
    file.close();
}

FileStream FileStream::openRead(const QString &path)
{
    int err = 0;
    const int fd = openRegularFile(path, err);
    if (fd < 0)
        throw FileOpenError(cannotOpenMessage(path, openFailureText(err)));
    return FileStream(fd);
}

FileStream FileStream::create(const QString &path, const WriteCalls &calls)
{
    const int fd = openWorkFile(calls, nativePath(path), O_RDWR);
    if (fd < 0)
        throw FileCreateError(cannotCreateMessage(path, errno));
    return FileStream(fd, true, calls);
}

FileStream::FileStream(FileStream &&other) noexcept
    : m_fd(other.m_fd)
    , m_writable(other.m_writable)
    , m_calls(other.m_calls)
{
    other.m_fd = -1;
}

FileStream &FileStream::operator=(FileStream &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_writable = other.m_writable;
        m_calls = other.m_calls;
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
    if (!sulvana::writeAll(m_fd, data, size, *m_calls))
        throw StreamWriteError();
}

void FileStream::close()
{
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    m_fd = -1;
    // Some file systems (quota, network) only report a failed write at close.
    if (!closeReporting(*m_calls, fd) && m_writable)
        throw StreamWriteError();
}

void saveBytesToFile(const QString &path, const QByteArray &bytes, const WriteCalls &calls)
{
    FileStream out = FileStream::create(path, calls);
    out.writeAll(bytes);
    out.close();
}

namespace {

// Where a save through path lands: a symbolic link is followed to its end, so that the file it
// names is replaced and the link stays. A link to nothing yet names the file to create. Empty
// with errno set when the links go round in circles.
QByteArray resolveLinks(const QByteArray &path)
{
    QByteArray current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(current.constData(), target.data(), std::size_t(target.size()));
        if (n < 0 || n >= target.size())
            return current; // let the open report what is wrong
        target.truncate(n);
        if (!target.startsWith('/')) {
            const qsizetype slash = current.lastIndexOf('/');
            target.prepend(slash < 0 ? QByteArray() : current.left(slash + 1));
        }
        current = target;
    }
    errno = ELOOP;
    return {};
}

// Errors with which a folder refuses a new file while the file already in it may be writable.
bool folderRefuses(int err)
{
    return err == EACCES || err == EPERM || err == EROFS;
}

constexpr char kAccessAcl[] = "system.posix_acl_access";

// Gives the new file fd the old file's owner, group, ACL and mode. False when the owner or the
// ACL cannot be kept: the file is then better written in place than replaced by a stranger.
bool takeAttributes(int fd, const struct stat &old, const QByteArray &oldPath)
{
    struct stat now;
    if (::fstat(fd, &now) != 0)
        return false;
    // The owner first, as changing it clears the set-id bits that the mode puts back.
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    const ssize_t size = ::getxattr(oldPath.constData(), kAccessAcl, nullptr, 0);
    if (size > 0) {
        QByteArray acl(size, Qt::Uninitialized);
        const ssize_t n = ::getxattr(oldPath.constData(), kAccessAcl, acl.data(), std::size_t(size));
        if (n < 0 || (::fsetxattr(fd, kAccessAcl, acl.constData(), std::size_t(n), 0) != 0 && errno != ENOTSUP))
            return false;
    } else if (size < 0 && errno != ENODATA && errno != ENOTSUP) {
        return false;
    } else if (::fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) {
        // One the folder's default ACL gave the new file, which the old one did not have.
        return false;
    }
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

} // namespace

ReplacingSave::ReplacingSave(const QString &path, const WriteCalls &calls)
    : m_path(path)
    , m_calls(&calls)
{
    // Nothing is held when this throws: the destructor does not run for a half-made save.
    const auto fail = [&](int err) { throw FileCreateError(cannotCreateMessage(path, err)); };
    m_target = resolveLinks(nativePath(path));
    if (m_target.isEmpty())
        fail(errno);

    struct stat old;
    const bool exists = ::stat(m_target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        fail(EISDIR);
    if (exists && !S_ISREG(old.st_mode)) {
        // A device or a pipe the user chose is written as it stands: there is nothing to replace.
        m_fd = openRetrying(calls, m_target, O_WRONLY | O_TRUNC | O_NONBLOCK);
        if (m_fd < 0)
            fail(errno);
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
        m_way = Way::Direct;
        return;
    }
    // Replacing is a matter of the folder; a file the user may not write stays refused.
    if (exists && ::access(m_target.constData(), W_OK) != 0)
        fail(errno);
    // A new file in its place would leave the file's other names with the old content.
    if (exists && old.st_nlink > 1) {
        openInPlace();
        return;
    }

    m_fd = createBeside(calls, m_target, "save", m_temporary);
    if (m_fd < 0) {
        // A folder the user may not write, holding a file the user may: that file is written.
        if (exists && folderRefuses(errno)) {
            openInPlace();
            return;
        }
        fail(errno);
    }
    if (exists)
        m_mode = int(old.st_mode & 07777);
    if (exists && !takeAttributes(m_fd, old, m_target)) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(m_temporary.constData());
        m_temporary.clear();
        openInPlace();
    }
}

void ReplacingSave::openInPlace()
{
    // The file is emptied only at commit, when every byte is at hand; until then it is as it was.
    // It is read as well, for the copy of its old content.
    m_fd = openPlainFile(*m_calls, m_target, O_RDWR);
    if (m_fd < 0)
        throw FileCreateError(cannotCreateMessage(m_path, errno));
    struct stat st;
    if (::fstat(m_fd, &st) == 0)
        m_mode = int(st.st_mode & 07777);
    m_way = Way::InPlace;
}

ReplacingSave::~ReplacingSave()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
}

void ReplacingSave::writeAll(const char *data, std::size_t size)
{
    if (m_way == Way::InPlace) {
        m_pending.append(data, qsizetype(size));
        return;
    }
    if (!sulvana::writeAll(m_fd, data, size, *m_calls))
        throw StreamWriteError();
}

namespace {

// The old content of a file written in place, copied aside before the file is emptied, so that a
// failure (a full disk, a file-size limit, the program killed) can be undone. Removed when the
// copy is no longer needed, kept on disk otherwise.
class KeptContent
{
public:
    ~KeptContent()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Copies all of from into a new file in the user's cache folder. False with errno set.
    bool keep(const WriteCalls &calls, int from, const QByteArray &target)
    {
        const QByteArray folder = nativePath(userCacheFolder());
        m_fd = createBeside(calls, folder + '/' + target.mid(target.lastIndexOf('/') + 1), "old", m_name);
        if (m_fd < 0)
            return false;
        if (copyContent(calls, from, m_fd) && ::fsync(m_fd) == 0)
            return true;
        const int err = errno;
        remove();
        errno = err;
        return false;
    }
    // Writes the old content back over to, emptied first. False with errno set.
    bool putBack(const WriteCalls &calls, int to) const
    {
        int truncated;
        do {
            truncated = ::ftruncate(to, 0);
        } while (truncated != 0 && errno == EINTR);
        return truncated == 0 && ::lseek(to, 0, SEEK_SET) == 0 && copyContent(calls, m_fd, to) && ::fsync(to) == 0;
    }
    void remove()
    {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(m_name.constData());
        m_name.clear();
    }
    QString name() const { return QFile::decodeName(m_name); }

private:
    static bool copyContent(const WriteCalls &calls, int from, int to)
    {
        char chunk[65536];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(from, chunk, sizeof chunk, at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            if (!sulvana::writeAll(to, chunk, std::size_t(n), calls))
                return false;
            at += n;
        }
    }

    QByteArray m_name;
    int m_fd = -1;
};

} // namespace

void ReplacingSave::writeInPlace()
{
    const auto fail = [] { throw StreamWriteError(); };
    // A disk that cannot take the bytes is found first, where that is cheap. The old content's
    // blocks come free.
    struct stat st;
    struct statvfs disk;
    if (::fstat(m_fd, &st) == 0 && m_calls->fstatvfs(m_fd, &disk) == 0) {
        const unsigned long long blocks = ::geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
        const unsigned long long room = blocks * disk.f_frsize + static_cast<unsigned long long>(st.st_blocks) * 512;
        if (static_cast<unsigned long long>(m_pending.size()) > room)
            fail();
    }
    // Without a copy of the old content the file is not emptied: a failure would lose it.
    KeptContent old;
    if (!old.keep(*m_calls, m_fd, m_target))
        fail();
    int truncated;
    do {
        truncated = ::ftruncate(m_fd, 0);
    } while (truncated != 0 && errno == EINTR);
    if (truncated != 0 || !sulvana::writeAll(m_fd, m_pending.constData(), std::size_t(m_pending.size()), *m_calls)
        || ::fsync(m_fd) != 0) {
        if (!old.putBack(*m_calls, m_fd))
            throw Error(QStringLiteral("Stream write error. The old content of \"%1\" is kept in \"%2\"")
                            .arg(fullPath(m_path), old.name()));
        old.remove();
        fail();
    }
    old.remove();
    m_pending.clear();
}

void ReplacingSave::commit()
{
    if (m_way == Way::InPlace)
        writeInPlace();
    // A write by anyone but root clears the set-id bits; the file's owner may put them back.
    struct stat st;
    if (m_mode >= 0 && ::fstat(m_fd, &st) == 0 && int(st.st_mode & 07777) != m_mode)
        (void)::fchmod(m_fd, mode_t(m_mode));
    // Every byte on disk and the close clean before the old file goes (written in place, they
    // are on disk already).
    if (m_way == Way::Replace && ::fsync(m_fd) != 0)
        throw StreamWriteError();
    const int fd = m_fd;
    m_fd = -1;
    if (!closeReporting(*m_calls, fd))
        throw StreamWriteError();
    if (m_way != Way::Replace)
        return;
    if (::rename(m_temporary.constData(), m_target.constData()) != 0)
        throw FileCreateError(cannotCreateMessage(m_path, errno));
    m_temporary.clear();
}

void saveUserFile(const QString &path, const QByteArray &bytes, const WriteCalls &calls)
{
    ReplacingSave out(path, calls);
    out.writeAll(bytes);
    out.commit();
}

} // namespace sulvana
