// The file services under the failures a user meets: the message an error code gives, and
// (further down) saves that fail half-way and work-file names that are no plain files.
#include "FailureOf.h"
#include "TestFiles.h"
#include "WorkFolder.h"
#include "WriteFaults.h"
#include "commands/TreeLog.h"
#include "commands/XmlDocComponent.h"
#include "io/Errors.h"
#include "io/FileServices.h"
#include "packed/Unpack.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace sulvana;

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

struct stat statOf(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        st.st_ino = 0;
    return st;
}

constexpr char kAccessAcl[] = "system.posix_acl_access";

// An access ACL in the kernel's form (a version, then tag, permissions and id per entry) that
// gives one more user read and write.
QByteArray aclWithUser(quint32 user)
{
    QByteArray acl(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(2, acl.data());
    const auto entry = [&](quint16 tag, quint16 perm, quint32 id) {
        char e[8];
        qToLittleEndian(tag, e);
        qToLittleEndian(perm, e + 2);
        qToLittleEndian(id, e + 4);
        acl.append(e, 8);
    };
    const quint32 none = 0xffffffffu;
    entry(0x01, 6, none); // owner
    entry(0x02, 6, user);
    entry(0x04, 4, none); // group
    entry(0x10, 6, none); // mask
    entry(0x20, 0, none); // others
    return acl;
}

// The file's access ACL; empty when it has none.
QByteArray accessAclOf(const QString &path)
{
    char acl[1024];
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), kAccessAcl, acl, sizeof acl);
    return n > 0 ? QByteArray(acl, n) : QByteArray();
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

class TestCoreIo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void errnoWithoutLegacyCodeNamesRealFailure_data();
    void errnoWithoutLegacyCodeNamesRealFailure();

    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void saveReplacesWholeFile_data();
    void saveReplacesWholeFile();
    void saveThroughSymlinkReplacesTarget();
    void saveWhereReplacingLosesWritesInPlace_data();
    void saveWhereReplacingLosesWritesInPlace();
    void saveKeepsOwnerModeAndAcl_data();
    void saveKeepsOwnerModeAndAcl();
    void saveToDeviceWritesIt();
    void workFileCloseErrorReported_data();
    void workFileCloseErrorReported();
    void workFileNameNotPlainFileRefused_data();
    void workFileNameNotPlainFileRefused();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QStringList files() const { return folderEntries(m_dir->path()); }

    std::optional<WorkFolder> m_dir;
};

void TestCoreIo::init()
{
    QVERIFY(m_dir.emplace().isValid());
}

void TestCoreIo::cleanup()
{
    m_dir.reset();
}

void TestCoreIo::errnoWithoutLegacyCodeNamesRealFailure_data()
{
    QTest::addColumn<int>("err");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message"); // empty: "I/O error n" with err for n

    // Mapped errnos keep their legacy codes and messages.
    QTest::newRow("ENOENT") << ENOENT << 2 << QStringLiteral("File not found");
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << 3 << QStringLiteral("Invalid filename");
    QTest::newRow("EMFILE") << EMFILE << 4 << QStringLiteral("Too many open files");
    QTest::newRow("ENFILE") << ENFILE << 4 << QStringLiteral("Too many open files");
    QTest::newRow("EACCES") << EACCES << 5 << QStringLiteral("File access denied");
    QTest::newRow("EPERM") << EPERM << 5 << QStringLiteral("File access denied");
    QTest::newRow("EROFS") << EROFS << 5 << QStringLiteral("File access denied");
    QTest::newRow("EISDIR") << EISDIR << 5 << QStringLiteral("File access denied");
    QTest::newRow("ENOSPC") << ENOSPC << 101 << QStringLiteral("Disk full");
    QTest::newRow("EDQUOT") << EDQUOT << 101 << QStringLiteral("Disk full");

    // Errnos whose numbers are legacy codes of something else.
    QTest::newRow("EIO is 5") << EIO << 0 << QString();
    QTest::newRow("ESRCH is 3") << ESRCH << 0 << QString();
    QTest::newRow("EINTR is 4") << EINTR << 0 << QString();
    QTest::newRow("ENETDOWN is 100") << ENETDOWN << 0 << QString();
    QTest::newRow("ENETUNREACH is 101") << ENETUNREACH << 0 << QString();
    QTest::newRow("EISCONN is 106") << EISCONN << 0 << QString();
    QTest::newRow("ENXIO is 6") << ENXIO << 0 << QString();
    // Others that a write meets.
    QTest::newRow("EFBIG") << EFBIG << 0 << QString();
    QTest::newRow("ENOTDIR") << ENOTDIR << 0 << QString();
    QTest::newRow("ESTALE") << ESTALE << 0 << QString();
}

void TestCoreIo::errnoWithoutLegacyCodeNamesRealFailure()
{
    QFETCH(int, err);
    QFETCH(int, code);
    QFETCH(QString, message);

    const QString expected = message.isEmpty() ? QStringLiteral("I/O error %1").arg(err) : message;
    QCOMPARE(ioErrorCode(err), code);
    QCOMPARE(ioErrorMessage(err), expected);
    try {
        throwIoError(err);
    } catch (const IoError &e) {
        QCOMPARE(e.code(), code);
        QCOMPARE(e.message(), expected);
    }
}

// A save over the user's file that fails anywhere (disk full at once or half-way, an error that
// only the close reports) gives its message and leaves the old file whole, with no new file
// beside it and no descriptor open.
void TestCoreIo::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("disk full at once") << QStringLiteral("full") << QStringLiteral("Stream write error");
    QTest::newRow("disk full half-way") << QStringLiteral("half") << QStringLiteral("Stream write error");
    QTest::newRow("close reports quota") << QStringLiteral("close") << QStringLiteral("Stream write error");
    QTest::newRow("folder gone") << QStringLiteral("folder")
                                 << QStringLiteral("Cannot create file \"%1\". ") + systemErrorText(ENOENT);
}

void TestCoreIo::failedSaveKeepsOldFile()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);

    QString target = path(QStringLiteral("result.html"));
    const QByteArray old(300000, 'o');
    QVERIFY(writeFile(target, old));
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QStringList before = files();
    if (fault == u"folder")
        target = path(QStringLiteral("gone/result.html"));

    const int descriptors = openDescriptors();
    std::optional<QString> failure;
    {
        std::unique_ptr<WriteCalls> calls = std::make_unique<WriteCalls>();
        if (fault == u"full")
            calls = std::make_unique<FullDisk>(0);
        else if (fault == u"half")
            calls = std::make_unique<FullDisk>(100000);
        else if (fault == u"close")
            calls = std::make_unique<FailingClose>(EDQUOT);
        failure = failureOf([&] { saveUserFile(target, QByteArray(200000, 'n'), *calls); });
    }
    QVERIFY(failure.has_value());
    QCOMPARE(*failure, message.contains(u"%1") ? message.arg(target) : message);
    QCOMPARE(readFile(path(QStringLiteral("result.html"))), old);
    QCOMPARE(modeOf(path(QStringLiteral("result.html"))), mode_t(0640));
    QCOMPARE(files(), before);
    QCOMPARE(openDescriptors(), descriptors);
}

// A save that goes through replaces the whole file: shorter or longer, empty included; the old
// file's permissions stay, a new file gets the usual ones.
void TestCoreIo::saveReplacesWholeFile_data()
{
    QTest::addColumn<QByteArray>("old"); // empty: no file there
    QTest::addColumn<int>("oldMode");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("new file") << QByteArray() << 0 << QByteArrayLiteral("uus");
    QTest::newRow("shorter over longer") << QByteArray(5000, 'o') << 0640 << QByteArrayLiteral("l\xc3\xbchike");
    QTest::newRow("empty over text") << QByteArrayLiteral("vana") << 0600 << QByteArray();
    QTest::newRow("executable kept") << QByteArrayLiteral("#!/bin/sh") << 0755 << QByteArray(70000, 'x');
}

void TestCoreIo::saveReplacesWholeFile()
{
    QFETCH(QByteArray, old);
    QFETCH(int, oldMode);
    QFETCH(QByteArray, bytes);

    const QString target = path(QStringLiteral("out.txt"));
    if (!old.isEmpty()) {
        QVERIFY(writeFile(target, old));
        QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(oldMode)) == 0);
    }
    saveUserFile(target, bytes);
    QCOMPARE(readFile(target), bytes);
    QCOMPARE(modeOf(target), old.isEmpty() ? mode_t(0666 & ~currentUmask()) : mode_t(oldMode));
    QCOMPARE(files(), QStringList { QStringLiteral("out.txt") });
}

// A link to the user's file stays a link; the file it names gets the bytes, in its own folder.
// A link to nothing yet creates the file it names.
void TestCoreIo::saveThroughSymlinkReplacesTarget()
{
    QVERIFY(QDir().mkdir(path(QStringLiteral("real"))));
    const QString real = path(QStringLiteral("real/data.txt"));
    QVERIFY(writeFile(real, QByteArrayLiteral("old")));
    QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(::symlink("real/data.txt", "link.txt") == 0);
    QVERIFY(::symlink("link.txt", "chain.txt") == 0);

    saveUserFile(QStringLiteral("chain.txt"), "new");
    QVERIFY(QFileInfo(path(QStringLiteral("link.txt"))).isSymLink());
    QVERIFY(QFileInfo(path(QStringLiteral("chain.txt"))).isSymLink());
    QCOMPARE(readFile(real), QByteArrayLiteral("new"));
    QCOMPARE(modeOf(real), mode_t(0600));
    QCOMPARE(QDir(path(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("data.txt") });

    QVERIFY(::symlink("real/later.txt", "dangling.txt") == 0);
    saveUserFile(QStringLiteral("dangling.txt"), "later");
    QVERIFY(QFileInfo(path(QStringLiteral("dangling.txt"))).isSymLink());
    QCOMPARE(readFile(path(QStringLiteral("real/later.txt"))), QByteArrayLiteral("later"));

    QVERIFY(::symlink("loop.txt", "loop.txt") == 0);
    QCOMPARE(failureOf([] { saveUserFile(QStringLiteral("loop.txt"), "x"); }),
        QStringLiteral("Cannot create file \"%1\". %2").arg(path(QStringLiteral("loop.txt")), systemErrorText(ELOOP)));
}

// Where a new file in the old one's place would lose what the user has, the file is written in
// place and keeps its identity: other hard links see the new bytes, a folder that refuses new
// files (the refusing double as root, the real permission otherwise) still lets its writable
// file be saved. A full disk is found before the old content goes, and so is one without room
// for the copy of the old content that a failure half-way would put back. No stray file, no descriptor left open, the
// mode kept.
void TestCoreIo::saveWhereReplacingLosesWritesInPlace_data()
{
    QTest::addColumn<QString>("setup"); // links, refusing, locked, symlink to links, plain
    QTest::addColumn<int>("room"); // -1: no full disk
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QString>("message"); // empty: the save goes through
    QTest::addColumn<QByteArray>("expected"); // the file's content after, under each name

    const QByteArray old(3000, 'o');
    const QByteArray bytes(200000, 'n');
    const QString links = QStringLiteral("links");
    const QString refusing = QStringLiteral("refusing");
    const QString failed = QStringLiteral("Stream write error");
    QTest::newRow("two hard links") << links << -1 << old << QString() << bytes;
    QTest::newRow("folder refuses new files") << refusing << -1 << old << QString() << bytes;
    QTest::newRow("folder without write permission") << QStringLiteral("locked") << -1 << old << QString() << bytes;
    QTest::newRow("link to a file with two hard links")
        << QStringLiteral("symlink to links") << -1 << old << QString() << bytes;
    QTest::newRow("plain file, disk full: old file kept") << QStringLiteral("plain") << 0 << old << failed << old;
    QTest::newRow("two hard links, disk full: found before emptying") << links << 0 << old << failed << old;
    QTest::newRow("folder refuses new files, disk full: found before emptying")
        << refusing << 0 << old << failed << old;
    QTest::newRow("two hard links, no room for the old content's copy: file untouched")
        << links << 100000 << QByteArray(300000, 'o') << failed << QByteArray(300000, 'o');
}

void TestCoreIo::saveWhereReplacingLosesWritesInPlace()
{
    QFETCH(QString, setup);
    QFETCH(int, room);
    QFETCH(QByteArray, old);
    QFETCH(QString, message);
    QFETCH(QByteArray, expected);

    const QString folder = path(QStringLiteral("docs"));
    QVERIFY(QDir().mkdir(folder));
    const QString target = path(QStringLiteral("docs/data.txt"));
    QVERIFY(writeFile(target, old));
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
    QString named = target;
    QStringList others;
    if (setup.endsWith(u"links")) {
        others << path(QStringLiteral("docs/other.txt"));
        QVERIFY(::link(QFile::encodeName(target).constData(), QFile::encodeName(others[0]).constData()) == 0);
    }
    if (setup == u"symlink to links") {
        named = path(QStringLiteral("link.txt"));
        QVERIFY(::symlink("docs/data.txt", "link.txt") == 0);
    }
    if (setup == u"locked") {
        if (::geteuid() == 0)
            QSKIP("root writes in any folder: the refusing folder rows stand in");
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    }
    const auto unlock = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const ino_t inode = statOf(target).st_ino;
    const int descriptors = openDescriptors();

    std::optional<QString> failure;
    {
        std::optional<FullDisk> full;
        if (room >= 0)
            full.emplace(std::size_t(room));
        const WriteCalls &rest = full ? *full : systemWriteCalls();
        std::optional<RefusingFolder> refused;
        if (setup == u"refusing")
            refused.emplace(rest);
        failure = failureOf([&] { saveUserFile(named, QByteArray(200000, 'n'), refused ? *refused : rest); });
    }
    QCOMPARE(failure, message.isEmpty() ? std::nullopt : std::optional<QString>(message));
    QCOMPARE(readFile(named), expected);
    for (const QString &other : others)
        QCOMPARE(readFile(other), expected);
    const struct stat after = statOf(target);
    QCOMPARE(after.st_ino, inode);
    QCOMPARE(qsizetype(after.st_nlink), 1 + others.size());
    QCOMPARE(after.st_mode & 07777, mode_t(0640));
    if (named != target)
        QVERIFY(QFileInfo(named).isSymLink());
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    QCOMPARE(openDescriptors(), descriptors);
}

// Whichever way the file is saved, it keeps its owner and group, its mode with the set-id bits,
// and its ACL; a file another user owns and we may only write is written in place, as a new
// file could not be given to its owner.
void TestCoreIo::saveKeepsOwnerModeAndAcl_data()
{
    QTest::addColumn<QString>("setup"); // plain, links, refusing, stranger
    QTest::addColumn<int>("mode");

    QTest::newRow("replaced") << QStringLiteral("plain") << 0640;
    QTest::newRow("replaced, set-id bits") << QStringLiteral("plain") << 06750;
    QTest::newRow("two hard links") << QStringLiteral("links") << 0640;
    QTest::newRow("folder refuses new files") << QStringLiteral("refusing") << 0640;
    QTest::newRow("owner not ours to give") << QStringLiteral("stranger") << 0640;
}

void TestCoreIo::saveKeepsOwnerModeAndAcl()
{
    QFETCH(QString, setup);
    QFETCH(int, mode);

    const bool stranger = setup == u"stranger";
    if (stranger) {
        if (::geteuid() != 0)
            QSKIP("giving the file to another user takes root");
        // The saving user below may make files here, and has a cache folder of their own.
        QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0777) == 0);
        QVERIFY(QDir().mkdir(path(QStringLiteral(".cache"))));
        QVERIFY(::chmod(QFile::encodeName(path(QStringLiteral(".cache"))).constData(), 0777) == 0);
        qputenv("XDG_CACHE_HOME", QFile::encodeName(path(QStringLiteral(".cache"))));
    }
    const auto cacheBack = qScopeGuard([&] {
        if (stranger)
            qunsetenv("XDG_CACHE_HOME");
    });
    const QString target = path(QStringLiteral("data.txt"));
    const QByteArray name = QFile::encodeName(target);
    QVERIFY(writeFile(target, QByteArrayLiteral("vana")));
    if (::geteuid() == 0)
        QVERIFY(::chown(name.constData(), 4242, 4243) == 0);
    QVERIFY(::chmod(name.constData(), mode_t(mode)) == 0);
    // The user who saves a stranger's file may write it through the ACL.
    const QByteArray acl = aclWithUser(stranger ? 65534 : 4244);
    if (::setxattr(name.constData(), kAccessAcl, acl.constData(), std::size_t(acl.size()), 0) != 0) {
        QVERIFY2(errno == ENOTSUP, "the ACL could not be set");
        if (stranger)
            QSKIP("the file system keeps no ACLs");
    }
    if (setup == u"links")
        QVERIFY(::link(name.constData(), "other.txt") == 0);
    const struct stat before = statOf(target);
    const QByteArray aclBefore = accessAclOf(target);

    const RefusingFolder refusing;
    const WriteCalls &calls = setup == u"refusing" ? static_cast<const WriteCalls &>(refusing) : systemWriteCalls();
    std::optional<QString> failure;
    {
        // Root with the file rights of an ordinary user, who may write the file but not give it away.
        if (stranger) {
            ::setfsgid(65534);
            ::setfsuid(65534);
        }
        const auto back = qScopeGuard([&] {
            if (stranger) {
                ::setfsuid(0);
                ::setfsgid(0);
            }
        });
        failure = failureOf([&] { saveUserFile(target, "uus", calls); });
    }
    QCOMPARE(failure, std::nullopt);
    QCOMPARE(readFile(target), QByteArrayLiteral("uus"));
    const struct stat after = statOf(target);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
    QCOMPARE(accessAclOf(target), aclBefore);
}

// A device the user names is written as it stands: nothing is put beside /dev.
void TestCoreIo::saveToDeviceWritesIt()
{
    saveUserFile(QStringLiteral("/dev/null"), "bytes");
    QCOMPARE(
        failureOf([] { saveUserFile(QStringLiteral("/dev/full"), "bytes"); }), QStringLiteral("Stream write error"));
}

// Work files keep their create-then-write order, and an error that only the close reports is
// a failure like any other.
void TestCoreIo::workFileCloseErrorReported_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    const QString eio = QStringLiteral("I/O error %1").arg(EIO);
    QTest::newRow("text file") << QStringLiteral("text file") << eio;
    QTest::newRow("XMLTree.log") << QStringLiteral("tree log") << eio;
    QTest::newRow("temp.res") << QStringLiteral("file stream") << QStringLiteral("Stream write error");
    QTest::newRow("temp.zlb") << QStringLiteral("temp.zlb") << eio;
    QTest::newRow("unpacked copy") << QStringLiteral("unpacked") << QStringLiteral("Stream write error");
}

void TestCoreIo::workFileCloseErrorReported()
{
    QFETCH(QString, file);
    QFETCH(QString, message);

    const QString source = path(QStringLiteral("a.xml"));
    QVERIFY(writeFile(source, packedFile("<r><a>1</a></r>")));
    XmlDocComponent doc;
    doc.setFileName(source);
    doc.setActive(true);

    std::optional<QString> failure;
    if (file == u"unpacked") {
        // The work file "temp.zlb" closes cleanly; the unpacked copy's close fails.
        const FailingClose close(EIO, 1);
        failure = failureOf([&] {
            unpackPayload(
                source, [] { return qCompress("<r/>").mid(4).toBase64(); }, close);
        });
        QCOMPARE(close.closes(), 2);
    } else {
        const FailingClose close(EIO);
        if (file == u"text file")
            failure = failureOf([&] { writeTextFile(QStringLiteral("w.txt"), "text", close); });
        else if (file == u"tree log")
            failure = failureOf([&] { writeTreeLog(doc, kTreeLogFileName, close); });
        else if (file == u"file stream")
            failure = failureOf([&] { saveBytesToFile(QStringLiteral("temp.res"), "<p/>", close); });
        else if (file == u"temp.zlb")
            failure = failureOf([&] {
                unpackPayload(
                    source, [] { return QByteArray("eJwr"); }, close);
            });
    }
    QCOMPARE(failure, std::optional<QString>(message));
}

// A FIFO or a device under a work file's name would block the program on the open (a FIFO no
// one reads) or take the bytes; a link named like the unpacked copy that points nowhere would
// create its target elsewhere. Each is refused with the access message, nothing blocks, and
// nothing is created.
void TestCoreIo::workFileNameNotPlainFileRefused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("what"); // fifo, fifo read, device, dangling link
    QTest::addColumn<QString>("message"); // %1: the full path of the work file

    const QString denied = QStringLiteral("File access denied");
    const QString cannotCreate = QStringLiteral("Cannot create file \"%1\". ") + systemErrorText(EACCES);
    const QString fifo = QStringLiteral("fifo");
    const QString fifoRead = QStringLiteral("fifo being read");
    const QString device = QStringLiteral("device");
    QTest::newRow("temp.zlb: fifo") << QStringLiteral("temp.zlb") << fifo << denied;
    QTest::newRow("temp.zlb: fifo being read") << QStringLiteral("temp.zlb") << fifoRead << denied;
    QTest::newRow("temp.zlb: device") << QStringLiteral("temp.zlb") << device << denied;
    QTest::newRow("XMLTree.log: fifo") << QStringLiteral("XMLTree.log") << fifo << denied;
    QTest::newRow("XMLTree.log: fifo being read") << QStringLiteral("XMLTree.log") << fifoRead << denied;
    QTest::newRow("XMLTree.log: device") << QStringLiteral("XMLTree.log") << device << denied;
    QTest::newRow("temp.res: fifo") << QStringLiteral("temp.res") << fifo << cannotCreate;
    QTest::newRow("temp.res: fifo being read") << QStringLiteral("temp.res") << fifoRead << cannotCreate;
    QTest::newRow("temp.res: device") << QStringLiteral("temp.res") << device << cannotCreate;
    QTest::newRow("unpacked copy: fifo") << QStringLiteral("a.xmlt") << fifo << cannotCreate;
    QTest::newRow("unpacked copy: fifo being read") << QStringLiteral("a.xmlt") << fifoRead << cannotCreate;
    QTest::newRow("unpacked copy: device") << QStringLiteral("a.xmlt") << device << cannotCreate;
    QTest::newRow("unpacked copy: dangling link")
        << QStringLiteral("a.xmlt") << QStringLiteral("dangling link") << cannotCreate;
}

void TestCoreIo::workFileNameNotPlainFileRefused()
{
    QFETCH(QString, file);
    QFETCH(QString, what);
    QFETCH(QString, message);

    const QString source = path(QStringLiteral("a.xml"));
    QVERIFY(writeFile(source, packedFile("<r><a>1</a></r>")));
    const QByteArray name = QFile::encodeName(file);
    const int descriptors = openDescriptors();
    int reader = -1;
    if (what.startsWith(u"fifo")) {
        QVERIFY(::mkfifo(name.constData(), 0644) == 0);
        // Someone reads it (but never gets to it): the open goes through, the bytes would not.
        if (what == u"fifo being read")
            QVERIFY((reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) >= 0);
    } else if (what == u"device") {
        QVERIFY(::symlink("/dev/null", name.constData()) == 0);
    } else {
        QVERIFY(QDir().mkdir(path(QStringLiteral("elsewhere"))));
        QVERIFY(::symlink("elsewhere/carried.xml", name.constData()) == 0);
    }

    std::optional<QString> failure;
    if (file == u"XMLTree.log") {
        XmlDocComponent doc;
        doc.setFileName(source);
        doc.setActive(true);
        failure = failureOf([&] { writeTreeLog(doc, kTreeLogFileName); });
    } else if (file == u"temp.res") {
        failure = failureOf([] { saveBytesToFile(QStringLiteral("temp.res"), "<p/>"); });
    } else {
        failure = failureOf([&] { unpackPayload(source, [] { return qCompress("<r/>").mid(4).toBase64(); }); });
    }
    if (reader >= 0)
        ::close(reader);
    QCOMPARE(failure, std::optional<QString>(message.contains(u"%1") ? message.arg(path(file)) : message));
    QCOMPARE(openDescriptors(), descriptors);
    QVERIFY(!QFileInfo(path(file)).isFile());
    if (what == u"dangling link")
        QCOMPARE(
            QDir(path(QStringLiteral("elsewhere"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(TestCoreIo)
#include "tst_core_io.moc"
