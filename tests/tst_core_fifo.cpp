// What the program reads must be a regular file: a FIFO, a device or a link loop, whether the
// user names it or a stylesheet reaches it, is refused with the program's message before
// anything can block on it.
#include "CliRun.h"
#include "TestFiles.h"
#include "commands/TransformPage.h"
#include "io/Errors.h"
#include "io/FileServices.h"
#include "xml/Transform.h"
#include "xml/XmlErrors.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace sulvana;

namespace {

// Checks how files are opened and how endless recursion is reported, at three levels: direct calls
// to the file services and the parser, whole runs of the command-line program, and
// transformPage(). Each data row gets its own temporary folder with one path of every kind, among
// them plain.xml, which holds these bytes. Rows carry bare names that the test bodies resolve
// against that folder, then compare the message that comes back with one built from the expected
// reason. The command runs have a time limit, so a read that blocks ends as a failed row.
const QByteArray kSource = "<r><a>1</a></r>";

} // namespace

// Qt Test calls a _data function before init() has run for its rows. m_dir is null then, so rows
// must hold bare names and leave path() to the test bodies.
class TestFifo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void irregularFileIsRefusedBeforeItBlocks_data();
    void irregularFileIsRefusedBeforeItBlocks();
    void fifoHangsTheCommand_data();
    void fifoHangsTheCommand();
    void missingFileGivesNoSuchFileOrDirectory_data();
    void missingFileGivesNoSuchFileOrDirectory();
    void recursionLimitNamesForeignOption_data();
    void recursionLimitNamesForeignOption();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Destroying the QTemporaryDir deletes the folder with its contents, so the pointer is set and
    // reset once for each row.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs before each data row, so an s.xsl or m.xsl written by one row is never seen by the next.
void TestFifo::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The owner may read and write the FIFO, so a refusal comes from the kind of file and not from
    // its permissions.
    QVERIFY(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0600) == 0);
    // A relative link target is resolved from the link's own folder, so this link points to itself
    // and following it ends in ELOOP.
    QVERIFY(::symlink("loop", QFile::encodeName(path(QStringLiteral("loop"))).constData()) == 0);
    QVERIFY(QDir().mkpath(path(QStringLiteral("folder"))));
    QVERIFY(writeFile(path(QStringLiteral("plain.xml")), kSource));
}

void TestFifo::cleanup()
{
    m_dir.reset();
}

void TestFifo::irregularFileIsRefusedBeforeItBlocks_data()
{
    QTest::addColumn<QString>("name"); // in the test's folder, or absolute
    QTest::addColumn<QString>("reason"); // empty: the file opens

    const QString notRegular = QStringLiteral("Not a regular file");
    QTest::newRow("regular file") << QStringLiteral("plain.xml") << QString();
    QTest::newRow("FIFO no one writes") << QStringLiteral("pipe") << notRegular;
    // Opening this device does not block, but reading it to the end would never finish, so a check
    // against blocking opens alone would not cover it.
    QTest::newRow("device that never ends") << QStringLiteral("/dev/zero") << notRegular;
    QTest::newRow("folder") << QStringLiteral("folder") << systemErrorText(EISDIR);
    QTest::newRow("link loop") << QStringLiteral("loop") << systemErrorText(ELOOP);
    QTest::newRow("missing") << QStringLiteral("none.xml") << systemErrorText(ENOENT);
}

// Puts the same path through openRegularFile(), readWholeFile() and XmlDocument::parseFile(),
// which must agree on whether it can be read.
void TestFifo::irregularFileIsRefusedBeforeItBlocks()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    const QString file = name.startsWith(u'/') ? name : path(name);

    // Carries more than system error numbers: openFailureText() must also turn it into "Not a
    // regular file", for which errno has no code.
    int err = 0;
    const int fd = openRegularFile(file, err);
    // Closed before the checks, because a failing QCOMPARE returns from the function at once and
    // would leave the descriptor open.
    if (fd >= 0)
        ::close(fd);
    QCOMPARE(fd >= 0, reason.isEmpty());
    if (!reason.isEmpty())
        QCOMPARE(openFailureText(err), reason);

    const QString message = reason.isEmpty() ? QString() : cannotOpenMessage(file, reason);
    QString thrown;
    try {
        // For a refused file the call must throw before anything is compared. If it returned
        // instead, thrown would stay empty and the comparison after the catch would fail.
        QCOMPARE(readWholeFile(file), reason.isEmpty() ? kSource : QByteArray());
    } catch (const FileOpenError &e) {
        thrown = e.message();
    }
    QCOMPARE(thrown, message);

    // The source as "Lae XML fail" parses it, and as the packed check reads it first.
    thrown.clear();
    // Catches the base Error, since parseFile() may also report a failure as a ParseError.
    try {
        XmlDocument::parseFile(file);
    } catch (const Error &e) {
        thrown = e.message();
    }
    // The exact message is required just for the irregular files. A folder, a link loop or a
    // missing file need only fail with some text.
    if (reason == u"Not a regular file")
        QCOMPARE(thrown, message);
    else
        QCOMPARE(thrown.isEmpty(), reason.isEmpty());
}

// Each command ends with the program's message instead of waiting for a writer.
void TestFifo::fifoHangsTheCommand_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("stylesheetText"); // written as s.xsl; a module as m.xsl
    QTest::addColumn<QByteArray>("moduleText");
    QTest::addColumn<QString>("refused"); // the file the message names

    const QString pipe = QStringLiteral("pipe");
    const QStringList transform { QStringLiteral("transform"), QStringLiteral("plain.xml"), QStringLiteral("s.xsl") };
    const QByteArray copyAll = "<xsl:template match='/'><xsl:copy-of select='.'/></xsl:template>";

    QTest::newRow("packed source") << QStringList { QStringLiteral("show"), QStringLiteral("--packed"), pipe }
                                   << QByteArray() << QByteArray() << pipe;
    QTest::newRow("plain source") << QStringList { QStringLiteral("show"), pipe } << QByteArray() << QByteArray()
                                  << pipe;
    QTest::newRow("packed tree") << QStringList { QStringLiteral("tree"), QStringLiteral("--packed"), pipe }
                                 << QByteArray() << QByteArray() << pipe;
    QTest::newRow("unpack") << QStringList { QStringLiteral("unpack"), pipe } << QByteArray() << QByteArray() << pipe;
    // The source is a good file here, so the refusal can come only from the stylesheet argument.
    QTest::newRow("stylesheet") << QStringList { QStringLiteral("transform"), QStringLiteral("plain.xml"), pipe }
                                << QByteArray() << QByteArray() << pipe;
    // document() is evaluated while the transformation runs, whereas the import and include rows
    // reach the pipe while the stylesheet is compiled.
    QTest::newRow("document()") << transform
                                << stylesheet("<xsl:template match='/'><xsl:copy-of select=\"document('pipe')\"/>"
                                              "</xsl:template>")
                                << QByteArray() << pipe;
    // xsl:import must precede the other top-level elements, hence copyAll comes after it.
    QTest::newRow("xsl:import") << transform << stylesheet("<xsl:import href='pipe'/>" + copyAll) << QByteArray()
                                << pipe;
    QTest::newRow("xsl:include") << transform << stylesheet("<xsl:include href='pipe'/>" + copyAll) << QByteArray()
                                 << pipe;
    // Reaches the pipe in two steps: s.xsl imports m.xsl, whose DTD declares the entity z, and the
    // reference &z; in the template pulls in the pipe.
    QTest::newRow("module's external entity") << transform << stylesheet("<xsl:import href='m.xsl'/>" + copyAll)
                                              << "<!DOCTYPE xsl:stylesheet [<!ENTITY z SYSTEM 'pipe'>]>"
            + stylesheet("<xsl:template name='t'>&z;</xsl:template>")
                                              << pipe;
}

void TestFifo::fifoHangsTheCommand()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, stylesheetText);
    QFETCH(QByteArray, moduleText);
    QFETCH(QString, refused);
    if (!stylesheetText.isEmpty())
        QVERIFY(writeFile(path(QStringLiteral("s.xsl")), stylesheetText));
    if (!moduleText.isEmpty())
        QVERIFY(writeFile(path(QStringLiteral("m.xsl")), moduleText));

    // A command that blocks on a FIFO never ends on its own: it is killed, and the run says so.
    const CliRun run = runCli(args, m_dir->path(), 60000);
    // Checked before the status, so that a hang is reported as such and not as a wrong exit code.
    QVERIFY2(run.finished, "the command blocked on the FIFO");
    QCOMPARE(run.status, 1);
    // The command gets a bare name, but the expected message is built from the file's full path.
    const QString message = cannotOpenMessage(path(refused), QStringLiteral("Not a regular file"));
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
}

// A name given on the command line that names nothing says so in the program's own words; the
// others say what they are.
void TestFifo::missingFileGivesNoSuchFileOrDirectory_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");

    // The same file gives the system's ENOENT text in the open test above; here the wording is the
    // program's own.
    QTest::newRow("missing") << QStringLiteral("none.xml") << QStringLiteral("File not found");
    QTest::newRow("missing folder") << QStringLiteral("no/none.xml") << QStringLiteral("File not found");
    QTest::newRow("FIFO") << QStringLiteral("pipe") << QStringLiteral("Not a regular file");
    QTest::newRow("device") << QStringLiteral("/dev/null") << QStringLiteral("Not a regular file");
    QTest::newRow("link loop") << QStringLiteral("loop") << systemErrorText(ELOOP);
    QTest::newRow("folder") << QStringLiteral("folder") << systemErrorText(EISDIR);
}

// If throwNoFile() returned without throwing, thrown would stay empty and the comparison would
// fail.
void TestFifo::missingFileGivesNoSuchFileOrDirectory()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    const QString file = name.startsWith(u'/') ? name : path(name);
    QString thrown;
    try {
        throwNoFile(file);
    } catch (const FileOpenError &e) {
        thrown = e.message();
    }
    QCOMPARE(thrown, cannotOpenMessage(file, reason));
}

// The recursion limits are reported in the program's words, at the instruction that hit them,
// not as advice on options of libxslt's own tool.
void TestFifo::recursionLimitNamesForeignOption_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("wording");

    QTest::newRow("nested calls") << QByteArray("<xsl:template match='/'><xsl:call-template name='t'/></xsl:template>"
                                                "<xsl:template name='t'>\n<xsl:call-template name='t'/>"
                                                "</xsl:template>")
                                  << QStringLiteral("Too many nested template calls or variables (the limit is ");
    // Every nested call puts 20 more parameters in use, so 100 calls hold about 2000. The limit on
    // variables is thus met before the one on nesting, which the first row tests.
    QByteArray params;
    QByteArray withParams;
    for (int i = 0; i < 20; ++i) {
        params += "<xsl:param name='p" + QByteArray::number(i) + "'/>";
        withParams += "<xsl:with-param name='p" + QByteArray::number(i) + "' select='1'/>";
    }
    QTest::newRow("variables") << "<xsl:template match='/'><xsl:call-template name='t'/></xsl:template>"
                                  "<xsl:template name='t'>"
            + params + "\n<xsl:call-template name='t'>" + withParams + "</xsl:call-template></xsl:template>"
                               << QStringLiteral("Too many variables and parameters in use at once (the limit is ");
}

void TestFifo::recursionLimitNamesForeignOption()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, wording);
    const QString base = path(QStringLiteral("s.xsl"));
    // A stylesheet that fails is reported through the outcome, with the message in its text, and
    // not as an exception.
    const TransformOutcome outcome = transformPage(kSource, stylesheet(body), base, {});
    QVERIFY(outcome.failed);
    const QString text = QString::fromUtf8(outcome.text);
    QVERIFY2(text.contains(wording), outcome.text.constData());
    // The leading bracket closes "(the limit is ", so the two checks frame the number without
    // fixing its value.
    QVERIFY2(
        text.contains(QStringLiteral("): the stylesheet probably recurses without end")), outcome.text.constData());
    // libxslt's own message suggests raising --maxdepth or --maxvars, options this program's user
    // cannot give it.
    QVERIFY2(!text.contains(QStringLiteral("--max")), outcome.text.constData());
    QVERIFY2(text.contains(QStringLiteral("line ")), outcome.text.constData());
}

QTEST_GUILESS_MAIN(TestFifo)
#include "tst_core_fifo.moc"
