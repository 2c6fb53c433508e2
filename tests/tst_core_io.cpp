// The file services under the failures a user meets: the message an error code gives, and
// (further down) saves that fail half-way and work-file names that are no plain files.
#include "TestFiles.h"
#include "WriteFaults.h"
#include "commands/TreeLog.h"
#include "commands/XmlDocComponent.h"
#include "io/Errors.h"
#include "io/FileServices.h"
#include "packed/Unpack.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace sulvana;

namespace {

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The message of whatever the operation raised, or nothing when it went through.
template <typename Fn> std::optional<QString> failureOf(Fn &&fn)
{
    try {
        fn();
    } catch (const Error &e) {
        return e.message();
    }
    return std::nullopt;
}

// A packed file carrying content, for the unpacked copy's path.
QByteArray packedFile(const QByteArray &content)
{
    return "<?xml version=\"1.0\"?>\n<CompressedData>" + qCompress(content).mid(4).toBase64() + "</CompressedData>\n";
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
    void saveToDeviceWritesIt();
    void workFileCloseErrorReported_data();
    void workFileCloseErrorReported();
    void workFileNameNotPlainFileRefused_data();
    void workFileNameNotPlainFileRefused();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QStringList files() const
    {
        return QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCwd;
};

void TestCoreIo::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestCoreIo::cleanup()
{
    QDir::setCurrent(m_oldCwd);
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
