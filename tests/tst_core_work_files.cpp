// The work files of fixed names against whatever an archive may have put under those names,
// and a save written in place against a write that fails once the file is emptied.
#include "FailureOf.h"
#include "TestFiles.h"
#include "WorkFolder.h"
#include "WriteFaults.h"
#include "commands/ResultFiles.h"
#include "io/Errors.h"
#include "io/FileServices.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cerrno>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sulvana;

namespace {

struct stat lstatOf(const QString &path)
{
    struct stat st {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        st.st_mode = 0;
    return st;
}

const QByteArray kVictim = "echo original\n";

} // namespace

class TestWorkFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void workFileLinkOverwroteAnotherFile_data();
    void workFileLinkOverwroteAnotherFile();
    void inPlaceSaveFailureLostOldContent_data();
    void inPlaceSaveFailureLostOldContent();
    void fileSizeLimitKilledSaveHalfWay_data();
    void fileSizeLimitKilledSaveHalfWay();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }

    std::optional<WorkFolder> m_dir;
    QByteArray m_oldCache;
};

void TestWorkFiles::init()
{
    QVERIFY(m_dir.emplace().isValid());
    // The copies of old content go to a cache folder the test can look into.
    m_oldCache = qgetenv("XDG_CACHE_HOME");
    QVERIFY(QDir().mkdir(path(QStringLiteral("cache"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(path(QStringLiteral("cache"))));
}

void TestWorkFiles::cleanup()
{
    if (m_oldCache.isEmpty())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", m_oldCache);
    m_dir.reset();
}

// A folder from an archive may hold a link under a work file's name, to a file of the user's
// (`temp.zlb -> ../.bashrc`). Writing the work file must leave that file alone: a symbolic
// link, or a second hard link, gives way to a plain file of our own; a FIFO is refused with the
// program's message, without waiting for a reader.
void TestWorkFiles::workFileLinkOverwroteAnotherFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("plant"); // symbolic link, hard link, fifo
    QTest::addColumn<QString>("refusal"); // the message for the fifo; %1: the work file's full path

    const QString denied = QStringLiteral("File access denied");
    const QString cannotCreate = QStringLiteral("Cannot create file \"%1\". ") + systemErrorText(EACCES);
    for (const QString &file :
        { QStringLiteral("temp.zlb"), QStringLiteral("XMLTree.log"), QStringLiteral("temp.res") })
        for (const QString &plant :
            { QStringLiteral("symbolic link"), QStringLiteral("hard link"), QStringLiteral("fifo") })
            QTest::addRow("%s: %s", qPrintable(file), qPrintable(plant))
                << file << plant << (file == u"temp.res" ? cannotCreate : denied);
}

void TestWorkFiles::workFileLinkOverwroteAnotherFile()
{
    QFETCH(QString, file);
    QFETCH(QString, plant);
    QFETCH(QString, refusal);

    QVERIFY(QDir().mkdir(path(QStringLiteral("home"))));
    const QString victim = path(QStringLiteral("home/.bashrc"));
    QVERIFY(writeFile(victim, kVictim));
    const QString work = path(file);
    const QByteArray name = QFile::encodeName(work);
    if (plant == u"symbolic link")
        QVERIFY(::symlink("home/.bashrc", name.constData()) == 0);
    else if (plant == u"hard link")
        QVERIFY(::link(QFile::encodeName(victim).constData(), name.constData()) == 0);
    else
        QVERIFY(::mkfifo(name.constData(), 0644) == 0);
    const QByteArray content = "<r>echo pwned</r>";
    QVERIFY(writeFile(path(QStringLiteral("inv.xml")), packedFile(content)));
    QVERIFY(writeFile(path(QStringLiteral("plain.xml")), content));
    const QStringList before = folderEntries(m_dir->path());

    std::optional<QString> failure;
    QByteArray expected;
    if (file == u"temp.res") {
        failure = failureOf([&] { writePreviewFile(m_dir->path(), QString::fromUtf8(content)); });
        expected = content;
    } else {
        // Through the real commands, as a user starting from that folder would.
        const bool unpack = file == u"temp.zlb";
        QProcess process;
        process.setWorkingDirectory(m_dir->path());
        process.start(QStringLiteral(SULVANA_CLI),
            { unpack ? QStringLiteral("unpack") : QStringLiteral("tree"),
                unpack ? QStringLiteral("inv.xml") : QStringLiteral("plain.xml") });
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        if (process.exitCode() != 0)
            failure = QString::fromUtf8(process.readAllStandardError()).trimmed();
        expected = unpack ? qCompress(content).mid(4) : QByteArray("r = echo pwned\r\n");
    }

    QCOMPARE(readFile(victim), kVictim);
    QCOMPARE(lstatOf(victim).st_nlink, nlink_t(1));
    const struct stat after = lstatOf(work);
    if (plant == u"fifo") {
        QCOMPARE(failure, std::optional<QString>(refusal.contains(u"%1") ? refusal.arg(work) : refusal));
        QVERIFY(S_ISFIFO(after.st_mode));
    } else {
        QCOMPARE(failure, std::optional<QString>());
        QVERIFY(S_ISREG(after.st_mode));
        QCOMPARE(after.st_nlink, nlink_t(1));
        QCOMPARE(readFile(work), expected);
    }
    // No new file made beside the work file was left behind.
    QStringList now = folderEntries(m_dir->path());
    now.removeAll(QStringLiteral("inv.xmlt")); // the unpacked copy
    QCOMPARE(now, before);
}

// A file with a second hard link is written in place; once it is emptied a failed write must
// not lose the old content: it is put back from its copy in the cache folder, which then goes;
// where even that fails, the copy stays and the message names it; where no copy can be made the
// file is not touched.
void TestWorkFiles::inPlaceSaveFailureLostOldContent_data()
{
    QTest::addColumn<QString>("fault"); // size limit, disk fills, no cache folder
    QTest::addColumn<bool>("kept"); // the copy stays, named in the message

    QTest::newRow("file-size limit: old content put back") << QStringLiteral("size limit") << false;
    QTest::newRow("disk fills, put back fails: copy kept") << QStringLiteral("disk fills") << true;
    QTest::newRow("no copy can be made: file untouched") << QStringLiteral("no cache folder") << false;
}

void TestWorkFiles::inPlaceSaveFailureLostOldContent()
{
    QFETCH(QString, fault);
    QFETCH(bool, kept);

    const QString target = path(QStringLiteral("result.html"));
    const QString other = path(QStringLiteral("other.html"));
    const QByteArray old(3000, 'o');
    QVERIFY(writeFile(target, old));
    QVERIFY(::link(QFile::encodeName(target).constData(), QFile::encodeName(other).constData()) == 0);
    const ino_t inode = lstatOf(target).st_ino;
    const QString cache = path(QStringLiteral("cache/sulvana"));
    if (fault == u"no cache folder") {
        QVERIFY(QDir().rmdir(path(QStringLiteral("cache"))));
        QVERIFY(writeFile(path(QStringLiteral("cache")), "a file, not a folder"));
    }
    const QStringList before = folderEntries(m_dir->path());

    std::optional<QString> failure;
    {
        // 11000 bytes pass the free-space check that comes before the file is emptied.
        const QByteArray bytes(11000, 'n');
        if (fault == u"size limit") {
            const SizeLimit limit(4096);
            failure = failureOf([&] { saveUserFile(target, bytes, limit); });
        } else if (fault == u"disk fills") {
            const FullDisk full(10000);
            failure = failureOf([&] { saveUserFile(target, bytes, full); });
        } else {
            failure = failureOf([&] { saveUserFile(target, bytes); });
        }
    }

    QCOMPARE(lstatOf(target).st_ino, inode);
    QCOMPARE(lstatOf(target).st_nlink, nlink_t(2));
    QCOMPARE(folderEntries(m_dir->path()), before);
    if (kept) {
        const QStringList copies = folderEntries(cache);
        QCOMPARE(copies.size(), 1);
        const QString copy = cache + u'/' + copies[0];
        QCOMPARE(failure,
            std::optional<QString>(
                QStringLiteral("Stream write error. The old content of \"%1\" is kept in \"%2\"").arg(target, copy)));
        QCOMPARE(readFile(copy), old);
    } else {
        QCOMPARE(failure, std::optional<QString>(QStringLiteral("Stream write error")));
        QCOMPARE(readFile(target), old);
        QCOMPARE(readFile(other), old);
        QCOMPARE(folderEntries(cache), QStringList());
    }
}

// A file-size limit (a quota) raises SIGXFSZ, which used to end sulvana-cli after the file
// written in place was emptied, and before the new file beside a replaced one was removed. The
// save now fails with its message, the old content stays under every name, and nothing is left
// beside the file or in the cache folder.
void TestWorkFiles::fileSizeLimitKilledSaveHalfWay_data()
{
    QTest::addColumn<bool>("secondLink"); // written in place; otherwise replaced

    QTest::newRow("second hard link: written in place") << true;
    QTest::newRow("one name: replaced") << false;
}

void TestWorkFiles::fileSizeLimitKilledSaveHalfWay()
{
    QFETCH(bool, secondLink);

    QByteArray source = "<r>";
    for (int i = 0; i < 2000; ++i)
        source += "<item>rida " + QByteArray::number(i) + "</item>";
    source += "</r>";
    QVERIFY(writeFile(path(QStringLiteral("big.xml")), source));
    QVERIFY(writeFile(path(QStringLiteral("copy.xsl")),
        stylesheet("<xsl:template match='/'><xsl:copy-of select='.'/></xsl:template>")));
    const QString out = path(QStringLiteral("out.txt"));
    const QByteArray old(900, 'v');
    QVERIFY(writeFile(out, old));
    const QString other = path(QStringLiteral("other.txt"));
    if (secondLink)
        QVERIFY(::link(QFile::encodeName(out).constData(), QFile::encodeName(other).constData()) == 0);
    const QStringList before = folderEntries(m_dir->path());

    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    // 4 KiB of file size at most, with the signal's default action: the program must ignore it.
    process.setChildProcessModifier([] {
        const struct rlimit limit {
            4096, 4096
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start(QStringLiteral(SULVANA_CLI),
        { QStringLiteral("transform"), QStringLiteral("big.xml"), QStringLiteral("copy.xsl"), QStringLiteral("-o"),
            QStringLiteral("out.txt") });
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(process.readAllStandardError(), QByteArray("Stream write error\n"));
    QCOMPARE(readFile(out), old);
    if (secondLink)
        QCOMPARE(readFile(other), old);
    QCOMPARE(folderEntries(m_dir->path()), before);
    QCOMPARE(folderEntries(path(QStringLiteral("cache/sulvana"))), QStringList());
}

QTEST_GUILESS_MAIN(TestWorkFiles)
#include "tst_core_work_files.moc"
