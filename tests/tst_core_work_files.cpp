// The work files of fixed names against whatever an archive may have put under those names.
#include "TestFiles.h"
#include "commands/ResultFiles.h"
#include "io/Errors.h"
#include "io/FileServices.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace sulvana;

namespace {

template <typename Fn> std::optional<QString> failureOf(Fn &&fn)
{
    try {
        fn();
    } catch (const Error &e) {
        return e.message();
    }
    return std::nullopt;
}

struct stat lstatOf(const QString &path)
{
    struct stat st {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        st.st_mode = 0;
    return st;
}

// A packed file: base64 of the zlib stream of content inside CompressedData.
QByteArray packed(const QByteArray &content)
{
    return "<?xml version=\"1.0\"?>\n<CompressedData>" + qCompress(content).mid(4).toBase64() + "</CompressedData>\n";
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

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QStringList entries(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCwd;
};

void TestWorkFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestWorkFiles::cleanup()
{
    QDir::setCurrent(m_oldCwd);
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
    QVERIFY(writeFile(path(QStringLiteral("inv.xml")), packed(content)));
    QVERIFY(writeFile(path(QStringLiteral("plain.xml")), content));
    const QStringList before = entries(m_dir->path());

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
    QStringList now = entries(m_dir->path());
    now.removeAll(QStringLiteral("inv.xmlt")); // the unpacked copy
    QCOMPARE(now, before);
}

QTEST_GUILESS_MAIN(TestWorkFiles)
#include "tst_core_work_files.moc"
