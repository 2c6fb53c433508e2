// sulvana-cli against the core path of each window command: the same bytes on one fixture,
// the memo text rules it relies on, and the failures (message on standard error, status).
#include "CliRun.h"
#include "TestFiles.h"
#include "WebServer.h"
#include "WorkFolder.h"
#include "cli/ProgressLine.h"
#include "cli/RenderCommand.h"
#include "cli/TerminalText.h"
#include "commands/MessageLog.h"
#include "commands/TransformPage.h"
#include "commands/TreeLog.h"
#include "commands/XmlDocComponent.h"
#include "commands/XmlLoad.h"
#include "commands/XslLoad.h"
#include "io/Errors.h"
#include "io/FileServices.h"
#include "memo/text/MemoTextRule.h"
#include "packed/Unpack.h"
#include "tree/TreeData.h"
#include "tree/TreeErrors.h"
#include "xml/XmlErrors.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTest>

#include <cerrno>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace sulvana;

namespace {

// SULVANA_TEST_DATA is a string literal set by the build, so the compiler joins it with "/cli"
// into one constant path. The tests read source.xml and report.xsl from there and write their own
// files into the work folder, so these two stay the same for all rows.
const QString kData = QStringLiteral(SULVANA_TEST_DATA "/cli");

// sulvana-cli with its standard error (and output) on a pseudo-terminal, which passes the bytes
// as they are written (no line end conversion).
CliRun runCliOnTerminal(const QStringList &args, const QString &folder)
{
    // The child has its standard output and standard error on the same terminal, so both arrive in
    // run.err and run.out stays empty. Callers that want only messages in run.err must send the
    // result to a file with -o.
    CliRun run;
    // words owns the argument bytes and argv holds pointers into them. words is therefore filled
    // completely before the first pointer is taken, and it must live until execv has run. data()
    // is used because execv wants writable char pointers.
    std::vector<QByteArray> words { QByteArrayLiteral(SULVANA_CLI) };
    for (const QString &arg : args)
        words.push_back(QFile::encodeName(arg));
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    // execv finds the end of the arguments by this null pointer; without it the call would read
    // past the vector.
    argv.push_back(nullptr);
    // The folder name is encoded before the fork, like the arguments, so that the child has
    // nothing left to build and goes straight to system calls on data that is ready.
    const QByteArray dir = QFile::encodeName(folder);
    int terminal = -1;
    // forkpty opens a pseudo-terminal and makes its far side the child's standard input, output
    // and error, so a check for a terminal in the program says yes. The parent gets the near side
    // in terminal. A negative pid means no child exists, and run goes back as it was made.
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0)
        return run;
    if (pid == 0) {
        // Raw mode has to be set before the program starts. By default a terminal turns "\n" into
        // "\r\n" on output, and hasRawControl() counts "\r" as a control, so without this any
        // message of one line would fail the terminal test.
        termios mode {};
        if (::tcgetattr(STDERR_FILENO, &mode) == 0) {
            ::cfmakeraw(&mode);
            ::tcsetattr(STDERR_FILENO, TCSANOW, &mode);
        }
        // execv returns only when it fails, so reaching the line below means that the folder or
        // the program could not be used. _exit ends the child with 127 without running the exit
        // handlers or flushing the stdio buffers it inherited from the test process.
        if (::chdir(dir.constData()) == 0)
            ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    char buffer[4096];
    // The output is read to its end before waitpid. A terminal holds a limited amount of unread
    // bytes, so a child with much to say would block in its write, and a parent already waiting
    // for it would never return.
    for (;;) {
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n > 0)
            run.err.append(buffer, n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // EIO: the program has ended and closed its side
    }
    // waitpid also clears the ended child from the process table. run.status is set only after a
    // normal exit; a child killed by a signal leaves the value that CliRun started with.
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    ::close(terminal);
    return run;
}

// A control character a terminal would act on: C0 but tab and line end, DEL, C1 in UTF-8.
bool hasRawControl(const QByteArray &bytes)
{
    // The scan works on bytes, not characters, which is enough here: in UTF-8 the bytes below 0x80
    // stand only for themselves, and the C1 controls are exactly the pairs C2 80 to C2 9F.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7f)
            return true;
        // The mask keeps the top three bits, so 0x80 to 0x9F match and nothing above does: 0x9B &
        // 0xE0 is 0x80, a C1 control, while 0xA0 & 0xE0 is 0xA0, the no-break space, which is
        // allowed. A C2 as the last byte has no partner and is let through.
        if (c == 0xc2 && i + 1 < bytes.size() && (static_cast<unsigned char>(bytes[i + 1]) & 0xe0) == 0x80)
            return true;
    }
    return false;
}

// What the window's result memo holds after page "Tulemus", following the window's own
// conversions: memo texts through QString, the stylesheet's full path as base.
QByteArray windowResult(const QString &source, const QString &xsl, const StylesheetParams &params = {})
{
    // An empty result stands for a document that did not load. It could equal the empty output of
    // a failed command, so a caller should also check that the expected text has content, as
    // transformGivesSavedResult() does.
    XmlDocComponent doc;
    if (!swapIn(doc, loadXml(source, false)))
        return {};
    // The source and the stylesheet both pass through memoText() on their way in, and the result
    // passes through it on its way out. Leaving out one of these steps would compare the command
    // with something the window never holds.
    const QString xmlMemo = memoText(QString::fromUtf8(doc.xml()));
    const QString xslMemo = memoText(stylesheetFileText(xsl));
    // The full path serves as the base address, so a relative import in the stylesheet is looked
    // for beside the stylesheet and not in the current folder.
    const TransformOutcome outcome = transformPage(xmlMemo.toUtf8(), xslMemo.toUtf8(), fullPath(xsl), params);
    return memoText(QString::fromUtf8(outcome.text)).toUtf8();
}

// A packed file: base64 (76 columns) of the zlib stream of content inside CompressedData.
QByteArray packed(const QByteArray &content)
{
    // qCompress() puts four bytes with the uncompressed length in front of the zlib stream. They
    // are Qt's own and no part of the zlib format, so a plain zlib reader would fail on them.
    const QByteArray zlib = qCompress(content).mid(4); // without Qt's length prefix
    QByteArray base64 = zlib.toBase64();
    // The step is 77 because each inserted line end moves the rest by one. With 152 characters of
    // base64, one line end goes in at 76 and the size becomes 153; the next i is 153, which ends
    // the loop, so full last lines get no empty line after them.
    for (qsizetype i = 76; i < base64.size(); i += 77)
        base64.insert(i, '\n');
    return "<?xml version=\"1.0\"?>\n<CompressedData>" + base64 + "</CompressedData>\n";
}

// What the command prints for a failure: the message with CR LF turned into LF and one line end
// added, so "a\r\nb" becomes "a\nb\n". A CR that stands alone is kept.
QString stderrText(const QString &message)
{
    QString text = message;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text + u'\n';
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// of the test named before it. init() and cleanup() run around every row, so rows share no files:
// what one writes into m_dir is gone before the next begins.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showGivesLoadedText();
    void transformGivesSavedResult_data();
    void transformGivesSavedResult();
    void transformToFileLeavesSourcesAlone();
    void failedSaveKeepsOldFile();
    void treeWritesTheLog();
    void treeValueSpanningLinesIsOneNode();
    void unpackWritesTheWindowsFiles();
    void unpackOfPlainFileNamesIt();
    void failures_data();
    void failures();
    void helpListsCommands();
    void messages_data();
    void messages();
    void messageFlood();
    void messageValues_data();
    void messageValues();
    void runtimeErrorPlace_data();
    void runtimeErrorPlace();
    void errorLostBehindMessages();
    void messagesPrintedTwiceOnTerminate_data();
    void messagesPrintedTwiceOnTerminate();
    void inputTextReachesTerminalRaw_data();
    void inputTextReachesTerminalRaw();
    void terminalText_data();
    void terminalText();
    void progressLineText_data();
    void progressLineText();
    void progressLine_data();
    void progressLine();
    void renderProgressText_data();
    void renderProgressText();
    void renderFolder_data();
    void renderFolder();
    void renderBesideNeverOverSource();
    void renderFailedSaveKeepsOldOutput();
    void renderOutputNameOfTwoDocuments();
    void renderOutputFolderInsideFolder_data();
    void renderOutputFolderInsideFolder();
    void renderNetworkStylesheet_data();
    void renderNetworkStylesheet();
    void renderNetworkFailure_data();
    void renderNetworkFailure();

private:
    // Optional, because the folder must exist only while a row runs: init() builds it and
    // cleanup() destroys it. The _data slots run outside that time and must not touch it.
    std::optional<WorkFolder> m_dir;
};

// Relative names in the messages resolve in the test's own folder, and so does a stylesheet
// module named without an address.
void TestCli::init()
{
    // emplace() makes a new folder in place for each row. Tests such as failures() then open files
    // by bare name in this process, so they depend on this folder being the current one, just as
    // the command depends on the folder passed to runCli().
    QVERIFY(m_dir.emplace().isValid());
}

void TestCli::cleanup()
{
    // Qt Test calls cleanup() also after a row that failed half-way, so the folder goes away in
    // that case too.
    m_dir.reset();
}

// The expected bytes come from loading the same file in this process, so the test holds the
// command to the loader's result and not to a copy written down here.
void TestCli::showGivesLoadedText()
{
    const QString source = kData + QStringLiteral("/source.xml");
    XmlDocComponent doc;
    QVERIFY(swapIn(doc, loadXml(source, false)));
    const CliRun run = runCli({ QStringLiteral("show"), source }, m_dir->path());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, doc.xml());
    // The two sides could agree and still both have lost their carriage returns. This line settles
    // it: the loaded text ends its lines with CR LF, and the command passes them through
    // unchanged.
    QVERIFY(run.out.endsWith("</orders>\r\n"));
}

void TestCli::transformGivesSavedResult_data()
{
    // params is a flat list of names and values in turn, as they stand on the command line after
    // --param. firstLine is what the report starts with: its own default title, or the title
    // given.
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QByteArray>("firstLine");
    QTest::newRow("default parameter") << QStringList() << QByteArray("Tellimused\r\n");
    // The value holds an apostrophe and a double quote. An XPath 1.0 string literal cannot hold
    // both kinds, so a value pasted into an expression between quotes would break; it has to reach
    // the stylesheet as a plain string. The first letter is outside ASCII and checks the encoding
    // of arguments too.
    QTest::newRow("string parameter with quotes") << QStringList { QStringLiteral("title"),
        QStringLiteral("\u00dcle'vaade\"") } << QByteArray("\xc3\x9cle'vaade\"\r\n");
}

void TestCli::transformGivesSavedResult()
{
    QFETCH(QStringList, params);
    QFETCH(QByteArray, firstLine);
    const QString source = kData + QStringLiteral("/source.xml");
    const QString xsl = kData + QStringLiteral("/report.xsl");
    StylesheetParams coreParams;
    QStringList args { QStringLiteral("transform"), source, xsl };
    // One pass fills both sides from the same pairs, so the core call and the command line cannot
    // drift apart. The bound i + 1 keeps the last read inside the list.
    for (qsizetype i = 0; i + 1 < params.size(); i += 2) {
        coreParams.append({ params[i].toUtf8(), params[i + 1].toUtf8() });
        args << QStringLiteral("--param") << params[i] << params[i + 1];
    }
    const QByteArray expected = windowResult(source, xsl, coreParams);
    // Checked before the command runs, so an empty or wrong expectation shows up as such and
    // cannot match an equally wrong output.
    QVERIFY(expected.startsWith(firstLine));
    // The import beside the stylesheet resolved, the CR LF and the lone CR written by the
    // stylesheet kept, the no-break space survived.
    QVERIFY(expected.contains("P\xc3\xb5hi: 2\xc2\xa0/ \xf0\x9f\x98\x80 emoji\r\n"));
    QVERIFY(expected.endsWith("end\r"));

    const CliRun run = runCli(args, m_dir->path());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, expected);
}

// The source is copied into the work folder and named relatively, and so is the output. Both names
// must resolve in the folder the command runs in, while the stylesheet is named by its path in the
// fixtures.
void TestCli::transformToFileLeavesSourcesAlone()
{
    const QString source = m_dir->filePath(QStringLiteral("source.xml"));
    QVERIFY(QFile::copy(kData + QStringLiteral("/source.xml"), source));
    const QString xsl = kData + QStringLiteral("/report.xsl");
    const QByteArray before = readFile(source);
    const CliRun run = runCli({ QStringLiteral("transform"), QStringLiteral("source.xml"), xsl, QStringLiteral("-o"),
                                  QStringLiteral("out.txt") },
        m_dir->path());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("out.txt"))), windowResult(source, xsl));
    QCOMPARE(readFile(source), before);
    // Two files are left, source.xml and out.txt. A third would be something the save had put
    // beside the output and not removed.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 2);
}

// Owner, group and others, without the current user's (which repeat the owner's here).
constexpr QFile::Permissions kModeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
    | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// -o over a file that is there: a write that fails half-way (the file-size limit stands in for a
// full disk, as the kernel refuses the write the same way) gives "Stream write error" and leaves
// the old file whole; a link to it stays a link and its permissions stay.
void TestCli::failedSaveKeepsOldFile()
{
    // 2000 items of 18 fixed characters plus their number come to about 43 KB, far over the limit
    // of 1 KiB set below, so the write of the result must fail while the much smaller messages
    // still get through.
    QByteArray source = "<r>";
    for (int i = 0; i < 2000; ++i)
        source += "<item>rida " + QByteArray::number(i) + "</item>";
    source += "</r>";
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("big.xml")), source));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("copy.xsl")),
        "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        "<xsl:template match='/'><xsl:copy-of select='.'/></xsl:template></xsl:stylesheet>"));
    const QString out = m_dir->filePath(QStringLiteral("out.txt"));
    // 900 bytes fit below the limit, so the old content could be there under the same rules. Its
    // single repeated letter makes any mixture with the new output plain to see.
    const QByteArray old(900, 'v');
    QVERIFY(writeFile(out, old));
    // The mode differs between owner, group and others on purpose, read and write, read, and
    // nothing, so a save that made a new file with default permissions would be noticed.
    QVERIFY(QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // The link holds the bare name out.txt, which resolves in the link's own folder. The command
    // is given the link, so a save that renamed a new file over the name it was given would
    // replace the link with a plain file.
    QVERIFY(QFile::link(QStringLiteral("out.txt"), m_dir->filePath(QStringLiteral("link.txt"))));

    // 1 KiB of file size at most; the signal the limit raises is ignored, so the write fails.
    QProcess process;
    // QProcess is used directly here because the limit has to be set in a shell first. The
    // relative names on the command line resolve in this folder.
    process.setWorkingDirectory(m_dir->path());
    // After -c and the script, the shell takes the next word as $0 and the rest as "$@", so exec
    // starts the command with its arguments intact. The limit and the ignored signal both survive
    // exec. Without the trap the signal would kill the process and no error message could be seen.
    process.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\""),
            QStringLiteral(SULVANA_CLI), QStringLiteral("transform"), QStringLiteral("big.xml"),
            QStringLiteral("copy.xsl"), QStringLiteral("-o"), QStringLiteral("link.txt") });
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(process.readAllStandardError(), QByteArray("Stream write error\n"));
    QCOMPARE(readFile(out), old);
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("link.txt"))).isSymLink());
    QCOMPARE(QFileInfo(out).permissions() & kModeBits, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // Four entries: big.xml, copy.xsl, out.txt and link.txt. Hidden and system entries are counted
    // as well, so a half-written temporary file under a dotted name or a link left pointing
    // nowhere would raise the number.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 4);

    // Without the limit the same save goes through, over the file the link names.
    const CliRun run = runCli({ QStringLiteral("transform"), QStringLiteral("big.xml"), QStringLiteral("copy.xsl"),
                                  QStringLiteral("-o"), QStringLiteral("link.txt") },
        m_dir->path());
    QCOMPARE(run.status, 0);
    const QByteArray saved = readFile(out);
    // The first and the last item show that the output is complete. The "<" after each number is
    // part of the search, so "rida 0<" cannot be found inside "rida 10<".
    QVERIFY(saved.size() > 1024 && saved.contains("rida 0<") && saved.contains("rida 1999<"));
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("link.txt"))).isSymLink());
    QCOMPARE(QFileInfo(out).permissions() & kModeBits, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

void TestCli::treeWritesTheLog()
{
    const QString source = kData + QStringLiteral("/source.xml");
    XmlDocComponent doc;
    QVERIFY(swapIn(doc, loadXml(source, false)));
    // The expected log gets a name of its own because the command writes kTreeLogFileName into the
    // same folder; with one name the file would be compared with itself.
    const QString expectedLog = m_dir->filePath(QStringLiteral("expected.log"));
    writeTreeLog(doc, expectedLog);
    const CliRun run = runCli({ QStringLiteral("tree"), source }, m_dir->path());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, QByteArray());
    const QByteArray log = readFile(m_dir->filePath(kTreeLogFileName));
    // Fixes the form of the log beside the comparison: an element line starts with "*", its
    // attributes follow one tab deeper in brackets, and lines end with CR LF.
    QVERIFY(log.startsWith("*orders\r\n\t[xmlns:x = urn:x]\r\n"));
    QCOMPARE(log, readFile(expectedLog));
}

// A text value with a line break and indentation is one node of the tree, as in the window: the
// command succeeds, and the log keeps the value's break as the document has it.
void TestCli::treeValueSpanningLinesIsOneNode()
{
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("lines.xml")), "<r><a>x\n    y</a></r>"));
    const CliRun run = runCli({ QStringLiteral("tree"), QStringLiteral("lines.xml") }, m_dir->path());
    QCOMPARE(QString::fromUtf8(run.err), QString());
    QCOMPARE(run.status, 0);
    // Two kinds of line end meet here. The log ends its own lines with CR LF, while the break
    // inside the value stays the single LF of the document, followed by its four spaces.
    QCOMPARE(readFile(m_dir->filePath(kTreeLogFileName)), QByteArray("*r\r\n\ta = x\n    y\r\n"));
}

void TestCli::unpackWritesTheWindowsFiles()
{
    const QByteArray content = readFile(kData + QStringLiteral("/source.xml"));
    // Unpacking writes beside the packed file, so the window's step and the command each get a
    // folder with the same p.xml. Otherwise the second would write over the first one's files and
    // nothing would be left to compare.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("window")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("cli")));
    const QString windowDir = m_dir->filePath(QStringLiteral("window"));
    const QString cliDir = m_dir->filePath(QStringLiteral("cli"));
    QVERIFY(writeFile(windowDir + QStringLiteral("/p.xml"), packed(content)));
    QVERIFY(writeFile(cliDir + QStringLiteral("/p.xml"), packed(content)));

    // The window's step, in its own folder.
    QVERIFY(QDir::setCurrent(windowDir));
    XmlDocComponent doc;
    // unpackIfPacked() returns the name of the file to load next: for a packed p.xml that is
    // p.xmlt beside it.
    QCOMPARE(unpackIfPacked(doc, QStringLiteral("p.xml")), QStringLiteral("p.xmlt"));
    QVERIFY(swapIn(doc, loadXml(QStringLiteral("p.xmlt"), false)));
    QVERIFY(QDir::setCurrent(m_dir->path()));

    const CliRun run = runCli({ QStringLiteral("unpack"), QStringLiteral("p.xml") }, cliDir);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("p.xmlt\n"));
    QCOMPARE(readFile(cliDir + QStringLiteral("/p.xmlt")), content);
    // Besides the unpacked document the step leaves temp.zlb, and the command has to leave the
    // same one. p.xml is compared too, which shows that the packed source has not been changed on
    // one side.
    for (const QString &name : { QStringLiteral("p.xmlt"), QStringLiteral("temp.zlb"), QStringLiteral("p.xml") })
        QCOMPARE(readFile(cliDir + u'/' + name), readFile(windowDir + u'/' + name));

    // show with the check box ticked: the unpacked document's text.
    const CliRun shown
        = runCli({ QStringLiteral("show"), QStringLiteral("--packed"), QStringLiteral("p.xml") }, cliDir);
    QCOMPARE(shown.status, 0);
    QCOMPARE(shown.out, doc.xml());
}

void TestCli::unpackOfPlainFileNamesIt()
{
    const QString source = kData + QStringLiteral("/source.xml");
    const CliRun run = runCli({ QStringLiteral("unpack"), source }, m_dir->path());
    QCOMPARE(run.status, 0);
    // For a file that is not packed the name printed is the one given, so a script can pass the
    // output of unpack on in both cases. The empty folder below shows that no copy was made.
    QCOMPARE(run.out, QFile::encodeName(source) + '\n');
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());
}

// Rows are set up before init() makes a folder, so a message that depends on files there can only
// be named here and is made in failures(). Status 1 stands for work that failed, status 2 for a
// command line that could not be understood.
void TestCli::failures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    // Empty: a usage hint. "@kind name": the program's message of that kind, made in the
    // folder the command runs in.
    QTest::addColumn<QString>("message");

    const QString source = kData + QStringLiteral("/source.xml");
    const QString xsl = kData + QStringLiteral("/report.xsl");
    QTest::newRow("missing source") << QStringList { QStringLiteral("show"), QStringLiteral("nothing.xml") } << 1
                                    << QStringLiteral("@open nothing.xml");
    QTest::newRow("source is a folder") << QStringList { QStringLiteral("show"), QStringLiteral(".") } << 1
                                        << QStringLiteral("@folder .");
    QTest::newRow("malformed source") << QStringList { QStringLiteral("show"), QStringLiteral("bad.xml") } << 1
                                      << QStringLiteral("@parse bad.xml");
    QTest::newRow("malformed source to transform") << QStringList { QStringLiteral("transform"),
        QStringLiteral("bad.xml"), xsl } << 1 << QStringLiteral("@parse bad.xml");
    QTest::newRow("missing stylesheet") << QStringList { QStringLiteral("transform"), source,
        QStringLiteral("none.xsl") } << 1
                                        << QStringLiteral("@open none.xsl");
    QTest::newRow("stylesheet stops") << QStringList { QStringLiteral("transform"), source, QStringLiteral("stop.xsl") }
                                      << 1 << QStringLiteral("@transform");
    QTest::newRow("output folder missing")
        << QStringList { QStringLiteral("transform"), source, xsl, QStringLiteral("-o"), QStringLiteral("no/out.txt") }
        << 1 << QStringLiteral("@create no/out.txt");
    QTest::newRow("damaged packed file") << QStringList { QStringLiteral("unpack"), QStringLiteral("gzip.xml") } << 1
                                         << QStringLiteral("Error");
    // From here on the command line itself is at fault. The message stays empty, which makes
    // failures() look for the hint at --help instead of comparing the whole text.
    QTest::newRow("no command") << QStringList() << 2 << QString();
    QTest::newRow("unknown command") << QStringList { QStringLiteral("format") } << 2 << QString();
    QTest::newRow("unknown option") << QStringList { QStringLiteral("show"), QStringLiteral("-x"), source } << 2
                                    << QString();
    QTest::newRow("param without value") << QStringList { QStringLiteral("transform"), source, xsl,
        QStringLiteral("--param"), QStringLiteral("a") }
                                         << 2 << QString();
    QTest::newRow("too many files") << QStringList { QStringLiteral("show"), source, source } << 2 << QString();
    QTest::newRow("render without files") << QStringList { QStringLiteral("render") } << 2 << QString();
    QTest::newRow("render with no jobs") << QStringList { QStringLiteral("render"), QStringLiteral("-j"),
        QStringLiteral("0"), QStringLiteral(".") }
                                         << 2 << QString();
    QTest::newRow("render with a job count that is no number")
        << QStringList { QStringLiteral("render"), QStringLiteral("."), QStringLiteral("-j"), QStringLiteral("x") } << 2
        << QString();
    QTest::newRow("render -o without folder")
        << QStringList { QStringLiteral("render"), QStringLiteral("."), QStringLiteral("-o") } << 2 << QString();
}

void TestCli::failures()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("bad.xml")), "<r><a></r>"));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("gzip.xml")),
        "<?xml version='1.0'?><CompressedData>H4sIAAAAAAAAA8tIzcnJBwCGphA2BQAAAA==</CompressedData>"));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("stop.xsl")),
        "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        "<xsl:template match='/'><xsl:message terminate='yes'>halt here</xsl:message></xsl:template>"
        "</xsl:stylesheet>"));
    // The part after the first space: "nothing.xml" from "@open nothing.xml", and an empty string
    // for "@transform". Texts that match no branch below, such as "Error" or the empty one, are
    // used as they stand.
    const QString name = message.section(u' ', 1);
    if (message.startsWith(u"@open")) {
        message = cannotOpenMessage(name, ioErrorMessage(ENOENT));
    } else if (message.startsWith(u"@folder")) {
        message = cannotOpenMessage(name, EISDIR);
    } else if (message.startsWith(u"@create")) {
        message = cannotCreateMessage(name, ENOENT);
    } else if (message.startsWith(u"@parse")) {
        // The real loader makes the expected text, from the same bad.xml under the same relative
        // name, so any place or name in the message agrees. If nothing were thrown, message would
        // keep its "@parse" form and the comparison below would fail.
        try {
            XmlDocComponent doc;
            swapIn(doc, loadXml(name, false));
        } catch (const ParseError &e) {
            message = e.message();
        }
    } else if (message == u"@transform") {
        // The stopping text is checked in the core first, then expected from the command. stop.xsl
        // is read by bare name from the work folder; it imports nothing, so an empty base address
        // will do.
        const TransformOutcome outcome = transformPage(
            readFile(kData + QStringLiteral("/source.xml")), readFile(QStringLiteral("stop.xsl")), QString());
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.text, QByteArray("halt here"));
        message = QString::fromUtf8(outcome.text);
    }

    const CliRun run = runCli(args, m_dir->path());
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, QByteArray());
    // For a usage error only the pointer to the help is fixed, not the wording around it. The
    // other failures are compared whole, so an extra line on standard error would be caught.
    if (message.isEmpty())
        QVERIFY(run.err.contains("sulvana-cli --help"));
    else // a stopping message is the failure's text, printed once as it came
        QCOMPARE(QString::fromUtf8(run.err), stderrText(message));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("out.txt"))));
}

void TestCli::helpListsCommands()
{
    const CliRun run = runCli({ QStringLiteral("--help") }, m_dir->path());
    QCOMPARE(run.status, 0);
    // The word searched for is also the message of QVERIFY2, so a failure says which command or
    // option the help has left out.
    for (const char *command :
        { "show", "transform", "tree", "unpack", "render", "--param", "-o OUT", "-j N", "--allow-network" })
        QVERIFY2(run.out.contains(command), command);
}

// A total of 0 means that the size is not known, and the text then gives no total and no
// percentage. 3 * mb / 2 is 1572864 bytes, shown as 1.5 MB. The zeros are written qint64(0)
// because a value streamed into a row must have exactly the type of its column.
void TestCli::progressLineText_data()
{
    QTest::addColumn<WorkControl::Phase>("phase");
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QByteArray>("text");
    const qint64 mb = 1024 * 1024;
    QTest::newRow("reading a file") << WorkControl::Phase::Reading << 45 * mb << 100 * mb
                                    << QByteArray("sulvana-cli: reading 45.0 MB of 100.0 MB (45 %), 3 s");
    QTest::newRow("reading, size unknown")
        << WorkControl::Phase::Reading << 3 * mb / 2 << qint64(0) << QByteArray("sulvana-cli: reading 1.5 MB, 3 s");
    QTest::newRow("transforming") << WorkControl::Phase::Transforming << qint64(0) << qint64(0)
                                  << QByteArray("sulvana-cli: transforming, 3 s");
    QTest::newRow("writing") << WorkControl::Phase::Writing << qint64(0) << qint64(0)
                             << QByteArray("sulvana-cli: writing the result, 3 s");
}

void TestCli::progressLineText()
{
    QFETCH(WorkControl::Phase, phase);
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(QByteArray, text);
    // The work is set by hand and the 3 seconds are passed in, so the text depends on no clock and
    // can be compared to the letter.
    WorkControl work;
    work.enter(phase);
    work.setTotal(total);
    work.setDone(done);
    QCOMPARE(cli::progressLineText(work, 3), text);
}

void TestCli::progressLine_data()
{
    // quietMs is how long the line waits before it first appears. With 0 it comes at once; 3600 *
    // 1000 is an hour, which the test never reaches, so nothing may be written.
    QTest::addColumn<int>("quietMs");
    QTest::addColumn<bool>("shown");
    QTest::newRow("work longer than the quiet time") << 0 << true;
    QTest::newRow("work that ends within it") << 3600 * 1000 << false;
}

// The line on its own, written into a pipe in place of the terminal: once shown it is rewritten
// in place and wiped at the end; work that ends early writes nothing.
void TestCli::progressLine()
{
    QFETCH(int, quietMs);
    QFETCH(bool, shown);
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    WorkControl work;
    work.enter(WorkControl::Phase::Reading);
    work.setTotal(100);
    work.setDone(45);
    QByteArray screen;
    // Takes what the pipe holds now and adds it to screen. poll with a timeout of 0 asks before
    // each read, because the write end is still open and a read from an empty pipe would block the
    // test for good.
    auto readAll = [&] {
        char buffer[4096];
        pollfd ready { ends[0], POLLIN, 0 };
        while (::poll(&ready, 1, 0) > 0) {
            const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            screen.append(buffer, n);
        }
    };
    {
        // The inner block sets the lifetime of the line: leaving it runs the destructor, which
        // wipes what was shown. That has to happen before the last readAll(), or the wiping would
        // not be in screen, and before the pipe is closed under the line.
        cli::ProgressLine line(ends[1], work, std::chrono::milliseconds(quietMs));
        // The macro evaluates its argument again and again for up to 20 seconds, so each try first
        // empties the pipe and then looks for the text. The extra parentheses keep the comma
        // inside one macro argument.
        if (shown)
            QTRY_VERIFY_WITH_TIMEOUT((readAll(), screen.contains("(45 %)")), 20000);
    }
    readAll();
    ::close(ends[0]);
    ::close(ends[1]);
    if (shown) {
        // The leading "\r" puts the text at the start of the row, over the one before. The ending
        // is "\r" and the sequence that clears from the cursor to the end of the row, which leaves
        // the row empty for whatever is printed next.
        QVERIFY2(screen.startsWith("\rsulvana-cli: reading "), screen.constData());
        QVERIFY2(screen.endsWith("\r\033[K"), screen.constData());
    } else {
        QCOMPARE(screen, QByteArray());
    }
}

namespace {

const QByteArray kModule
    = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
      "<xsl:template match='i'><xsl:message>in module <xsl:value-of select='.'/></xsl:message>"
      "</xsl:template>\n"
      "<xsl:template name='fails'><xsl:value-of select='f:none()' xmlns:f='urn:f'/></xsl:template>\n"
      "</xsl:stylesheet>\n";

const QByteArray kItems = "<r><i>a</i><i>b</i><i>c</i></r>";

// "text@main:line" or "text@mod.xsl:line" for each message.
QStringList describe(const QList<StylesheetMessage> &messages, const QString &base)
{
    // A module is named by its file name alone, because its full address contains the work folder,
    // which is different for every row. The main stylesheet becomes "main" for the same reason.
    QStringList out;
    for (const StylesheetMessage &m : messages)
        out << QStringLiteral("%1@%2:%3")
                   .arg(m.text, inMainStylesheet(m.uri, base) ? QStringLiteral("main") : QFileInfo(m.uri).fileName())
                   .arg(m.line);
    return out;
}

} // namespace

void TestCli::messages_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("imports");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("status");

    QTest::newRow("none") << QByteArray("<out/>") << false << QStringList() << 0;
    QTest::newRow("one") << QByteArray("<xsl:message>hello</xsl:message><out/>") << false
                         << QStringList { QStringLiteral("hello@main:4") } << 0;
    // The text of each message ends with a line end of its own. It is expected here without it,
    // and the command adds exactly one, so "a" gives one line and no empty line after it. The
    // xsl:message is on the second line of the body, hence 5.
    QTest::newRow("one per node, its own line end not doubled")
        << QByteArray("<xsl:for-each select='//i'>\n<xsl:message><xsl:value-of select='.'/>&#10;</xsl:message>\n"
                      "</xsl:for-each>")
        << false << QStringList { QStringLiteral("a@main:5"), QStringLiteral("b@main:5"), QStringLiteral("c@main:5") }
        << 0;
    // The messages before the stop are kept and the stopping one is among them; what follows it in
    // the stylesheet is never run.
    QTest::newRow("terminate") << QByteArray("<xsl:message>first</xsl:message>\n<xsl:message terminate='yes'>last"
                                             "</xsl:message>\n<xsl:message>never</xsl:message>")
                               << false << QStringList { QStringLiteral("first@main:4"), QStringLiteral("last@main:5") }
                               << 1;
    // The error raised at the xsl:message itself is no message; its text still is.
    QTest::newRow("bad terminate value") << QByteArray("<xsl:message terminate='maybe'>said</xsl:message>") << false
                                         << QStringList { QStringLiteral("said@main:4") } << 1;
    QTest::newRow("inside an imported module")
        << QByteArray("<xsl:message>main</xsl:message>\n<xsl:apply-templates select='//i'/>") << true
        << QStringList { QStringLiteral("main@main:4"), QStringLiteral("in module a@mod.xsl:2"),
               QStringLiteral("in module b@mod.xsl:2"), QStringLiteral("in module c@mod.xsl:2") }
        << 0;
    // What a message's text is made of: the context position and size, the stylesheet's
    // namespaces, variables, numbers, CDATA, xsl:text, comments; empty ones.
    QTest::newRow("position, size and a prefixed name in a loop")
        << QByteArray("<xsl:for-each select='//i' xmlns:p='urn:p'>\n<xsl:message><xsl:value-of select='position()'/>/"
                      "<xsl:value-of select='last()'/>:<xsl:value-of select='count(p:x)'/></xsl:message>\n"
                      "</xsl:for-each>")
        << false
        << QStringList { QStringLiteral("1/3:0@main:5"), QStringLiteral("2/3:0@main:5"),
               QStringLiteral("3/3:0@main:5") }
        << 0;
    QTest::newRow("variable, number, comment, CDATA and xsl:text")
        << QByteArray("<xsl:variable name='n' select='count(//i) * 1.5'/>\n<xsl:message>n=<xsl:value-of select='$n'/>"
                      "<!-- note --> <![CDATA[<cdata>]]><xsl:text>  spaced  </xsl:text><xsl:value-of select='//none'/>"
                      "</xsl:message>")
        << false << QStringList { QStringLiteral("n=4.5<cdata>  spaced  @main:5") } << 0;
    QTest::newRow("empty, and only a comment")
        << QByteArray("<xsl:message/>\n<xsl:message><!-- nothing --></xsl:message>\n<xsl:message>x</xsl:message>")
        << false << QStringList { QStringLiteral("x@main:6") } << 0;
    // The content of xsl:comment is collected apart from the normal output. The message inside it
    // must still come out as a message, with the name of the root element read from the source.
    QTest::newRow("inside a comment's content")
        << QByteArray("<out><xsl:comment>c<xsl:message>inner <xsl:value-of select='name(/*)'/></xsl:message>"
                      "</xsl:comment></out>")
        << false << QStringList { QStringLiteral("inner r@main:4") } << 0;
    // Entities are resolved and characters arrive as themselves: the text is not escaped again as
    // it would be in XML output.
    QTest::newRow("message text with markup characters and non-ASCII")
        << QByteArray("<xsl:message>&lt;\xc3\xb5&amp;\xe2\x82\xac&gt;</xsl:message>") << false
        << QStringList { QString::fromUtf8("<\xc3\xb5&\xe2\x82\xac>@main:4") } << 0;
}

// The messages reach the sink with their places and the CLI's standard error one a line; a
// message alone changes no exit status.
void TestCli::messages()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, imports);
    QFETCH(QStringList, expected);
    QFETCH(int, status);
    // mod.xsl is written for all rows, though only those with imports set refer to it. The
    // stylesheet is then read back, so the core and the command work on the same bytes.
    const QString xsl = m_dir->filePath(QStringLiteral("main.xsl"));
    QVERIFY(writeFile(xsl, numberedStylesheet(body, imports)));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("mod.xsl")), kModule));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("items.xml")), kItems));

    // The sink is called while the transformation runs. toMessage() makes from each view a
    // StylesheetMessage that can be kept, and got holds them in the order in which they came.
    QList<StylesheetMessage> got;
    const TransformOutcome outcome = transformPage(kItems, readFile(xsl), xsl, {}, nullptr,
        [&](const StylesheetMessageView &message) { got.append(message.toMessage()); });
    QCOMPARE(describe(got, xsl), expected);
    QCOMPARE(outcome.failed, status != 0);

    const CliRun run = runCli({ QStringLiteral("transform"), QStringLiteral("items.xml"), xsl }, m_dir->path());
    QCOMPARE(run.status, status);
    QByteArray lines;
    // Built from what the core reported and not from the expected column, so the command is
    // compared with the texts themselves, one line end after each.
    for (const StylesheetMessage &message : got)
        lines += message.text.toUtf8() + '\n';
    if (status == 0 || outcome.terminated) // the message that stopped the run is out already
        QCOMPARE(run.err, lines);
    else // then the failure, as before
        QCOMPARE(run.err, lines + stderrText(QString::fromUtf8(outcome.text)).toUtf8());
}

// Far more messages than the window keeps: the CLI writes every one in order, the window's log
// keeps the first ones and counts the rest.
void TestCli::messageFlood()
{
    // The items are the numbers 0 to 24999, so the text of each message is also its position. That
    // lets the checks below find a lost, doubled or swapped message by its number.
    constexpr int count = 25000;
    QByteArray source = "<r>";
    for (int i = 0; i < count; ++i)
        source += "<i>" + QByteArray::number(i) + "</i>";
    source += "</r>";
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("many.xml")), source));
    const QString xsl = m_dir->filePath(QStringLiteral("flood.xsl"));
    QVERIFY(writeFile(xsl,
        numberedStylesheet("<xsl:for-each select='//i'><xsl:message><xsl:value-of select='.'/></xsl:message>"
                           "</xsl:for-each><done/>",
            false)));

    MessageLog log;
    const TransformOutcome outcome = transformPage(
        source, readFile(xsl), xsl, {}, nullptr, [&](const StylesheetMessageView &message) { log.add(message); });
    QVERIFY(!outcome.failed);
    // The log keeps the first kLimit messages, numbered 0 to kLimit - 1, and counts the others.
    // Kept and dropped together give back all 25000, so none goes uncounted.
    QCOMPARE(log.kept().size(), MessageLog::kLimit);
    QCOMPARE(log.dropped(), count - MessageLog::kLimit);
    QCOMPARE(log.kept().last().text, QString::number(MessageLog::kLimit - 1));

    const CliRun run = runCli({ QStringLiteral("transform"), QStringLiteral("many.xml"), xsl }, m_dir->path());
    QCOMPARE(run.status, 0);
    const QList<QByteArray> lines = run.err.split('\n');
    // split() returns one more piece than there are line ends, so 25000 ended lines give 25001
    // pieces with an empty last one.
    QCOMPARE(lines.size(), count + 1); // the last line ended too
    // 26 samples, from 0 to 24925, are enough beside the count: one message out of order or
    // missing before a sample would put a different number there. The step shares no round number
    // with the buffers or limits in use.
    for (int i = 0; i < count; i += 997)
        QCOMPARE(lines[i], QByteArray::number(i));
    QVERIFY(run.out.contains("<done/>"));
}

void TestCli::messageValues_data()
{
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<QByteArray>("value");
    // Six contexts and fourteen expressions give 84 rows. Among the contexts are the document
    // node, a text node and an attribute, which have no attributes or children of the usual kind,
    // and among the expressions are names in a namespace, a name with spaces around it, and names
    // that match nothing.
    const QList<QByteArray> contexts { "/", "/*", "//n", "/*/n[2]/text()[1]", "/*/@a", "//e" };
    const QList<QByteArray> values { ".", "n", " n ", "@a", "@p:a", "p:n", "b", "missing", "@missing", "e", "n/b",
        "string(@a)", "@a2", "n2" };
    for (const QByteArray &context : contexts) {
        for (const QByteArray &value : values)
            QTest::addRow("%s at %s", value.constData(), context.constData()) << context << value;
    }
}

// A message's value-of reads the same text as libxslt's own evaluation, which a message with
// more than text and value-of in it still gets: namespaced and missing names, mixed content,
// CDATA, contexts that are no element.
void TestCli::messageValues()
{
    QFETCH(QByteArray, context);
    QFETCH(QByteArray, value);
    // The first plain n mixes text, an element and a CDATA section with an entity-like tail, and
    // the second holds a nested element. There is a p:n beside n and a p:a beside a, so a lookup
    // that ignored the namespace would return the wrong text.
    const QByteArray source = "<r xmlns:p='urn:p' a='1' p:a='2' a2='x&amp;y'><p:n>ns</p:n><n>first <b>bold</b>"
                              "<![CDATA[ <cd> ]]>tail</n><n>second<n2>deep</n2></n><e/></r>";
    // For each context node the stylesheet sends the same value twice. The first message holds a
    // value-of alone. The second also has an xsl:if that is false: it adds no text but takes the
    // message off the quick path, so libxslt evaluates it.
    const QByteArray xsl = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'"
                           " xmlns:p='urn:p'><xsl:template match='/'><xsl:for-each select='"
        + context + "'><xsl:message><xsl:value-of select='" + value
        + "'/></xsl:message><xsl:message><xsl:value-of select='" + value
        + "'/><xsl:if test='false()'/></xsl:message></xsl:for-each></xsl:template></xsl:stylesheet>";
    QList<StylesheetMessage> got;
    const TransformOutcome outcome = transformPage(
        source, xsl, {}, {}, nullptr, [&](const StylesheetMessageView &message) { got.append(message.toMessage()); });
    QVERIFY2(!outcome.failed, outcome.text.constData());
    QVERIFY(!got.isEmpty());
    // The messages come in pairs, so an odd number would mean that one of the two ways had sent
    // nothing, and from there on the loop would compare texts of different nodes.
    QCOMPARE(got.size() % 2, 0);
    for (qsizetype i = 0; i < got.size(); i += 2)
        QCOMPARE(got[i].text, got[i + 1].text);
}

void TestCli::runtimeErrorPlace_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("withAddress"); // the memo read with its file's address, or none
    QTest::addColumn<qint64>("line"); // the main stylesheet's line, 0: in the module
    QTest::addColumn<QString>("names"); // what the text must name

    const QByteArray unknown = "<out>\n<xsl:value-of select='f:none()' xmlns:f='urn:f'/>\n</out>";
    QTest::newRow("unknown function") << unknown << true << qint64(5) << QStringLiteral("Unregistered function");
    QTest::newRow("unknown function, memo without address")
        << unknown << false << qint64(5) << QStringLiteral("Unregistered function");
    QTest::newRow("undeclared variable") << QByteArray("<a/>\n<b/>\n<xsl:copy-of select='$nowhere'/>") << true
                                         << qint64(6) << QStringLiteral("nowhere");
    // names is empty here, and every text contains the empty string, so this row fixes only the
    // line and leaves the wording open.
    QTest::newRow("expression not a node-set")
        << QByteArray("<xsl:apply-templates select='string(.)'/>") << true << qint64(4) << QString();
    // The empty line counts: the note is on 4 and the stop on 6. The failure must name the
    // instruction that stopped the run and not the last one that printed something.
    QTest::newRow("terminate after a message")
        << QByteArray("<xsl:message>note</xsl:message>\n\n<xsl:message terminate='yes'>bye</xsl:message>") << true
        << qint64(6) << QStringLiteral("bye");
    QTest::newRow("expression inside a message")
        << QByteArray("<xsl:message>before\n<xsl:value-of select='$nowhere'/></xsl:message>") << true << qint64(5)
        << QStringLiteral("nowhere");
    QTest::newRow("in an imported module")
        << QByteArray("<xsl:call-template name='fails'/>") << true << qint64(0) << QStringLiteral("mod.xsl line 3");
}

// A failure while running names its instruction: in the main stylesheet as a line for the
// caret, in a module in the text.
void TestCli::runtimeErrorPlace()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, withAddress);
    QFETCH(qint64, line);
    QFETCH(QString, names);
    const QString xsl = m_dir->filePath(QStringLiteral("main.xsl"));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("mod.xsl")), kModule));
    const QByteArray text = numberedStylesheet(body, withAddress);
    // Without an address the module is looked for in the current folder, the test's own.
    const TransformOutcome outcome = transformPage(kItems, text, withAddress ? xsl : QString());
    QVERIFY(outcome.failed);
    QCOMPARE(outcome.failedLine, line);
    QVERIFY2(outcome.text.contains(names.toUtf8()), outcome.text.constData());
}

// A failure after a flood of messages: the result memo held the messages up to 64 KB and never
// the error. It holds the processor's description alone now; the messages went their own way.
void TestCli::errorLostBehindMessages()
{
    // The messages are the numbers 0 to 19999, so "19999" in the failure's text would show that
    // messages had got into it.
    constexpr int count = 20000;
    QByteArray source = "<r>";
    for (int i = 0; i < count; ++i)
        source += "<i>" + QByteArray::number(i) + "</i>";
    source += "</r>";
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("many.xml")), source));
    const QString xsl = m_dir->filePath(QStringLiteral("fails.xsl"));
    QVERIFY(writeFile(xsl,
        numberedStylesheet("<xsl:for-each select='//i'><xsl:message><xsl:value-of select='.'/></xsl:message>"
                           "</xsl:for-each>\n<xsl:value-of select='f:none()' xmlns:f='urn:f'/>",
            false)));

    int messages = 0;
    const TransformOutcome outcome
        = transformPage(source, readFile(xsl), xsl, {}, nullptr, [&](const StylesheetMessageView &) { ++messages; });
    // All messages come before the failure. The run failed but was not stopped by a message, and
    // the two flags keep these cases apart: only the second allows the command to leave the
    // failure's text out.
    QCOMPARE(messages, count);
    QVERIFY(outcome.failed);
    QVERIFY(!outcome.terminated);
    QCOMPARE(outcome.failedLine, qint64(5));
    QVERIFY2(outcome.text.contains("Unregistered function"), outcome.text.constData());
    // The last message must not be in the text, and the size must stay that of one description.
    // Both are needed, since the first alone would pass if the messages had been cut off before
    // the end.
    QVERIFY2(!outcome.text.contains("19999") && outcome.text.size() < 1024, outcome.text.constData());
    // As without any message.
    const TransformOutcome alone = transformPage(source,
        readFile(xsl).replace("<xsl:message>", "<xsl:if test='0'>").replace("</xsl:message>", "</xsl:if>"), xsl);
    QCOMPARE(outcome.text, alone.text);

    const CliRun run = runCli({ QStringLiteral("transform"), QStringLiteral("many.xml"), xsl }, m_dir->path());
    QCOMPARE(run.status, 1);
    QByteArray lines;
    // Standard error in full: all the messages in order, then the failure once. A comparison of
    // the whole text also catches a failure printed among the messages.
    for (int i = 0; i < count; ++i)
        lines += QByteArray::number(i) + '\n';
    QCOMPARE(run.err, lines + stderrText(QString::fromUtf8(outcome.text)).toUtf8());
}

// printed and failure differ by design. Standard error has all the messages with the stopping one
// as its last, and the outcome's text has the stopping one alone, since the window shows it in
// place of a result.
void TestCli::messagesPrintedTwiceOnTerminate_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("printed"); // standard error, whole
    QTest::addColumn<QByteArray>("failure"); // the outcome's text, as mRes shows it

    QTest::newRow("after messages") << QByteArray("<xsl:message>first</xsl:message>\n<xsl:message>second</xsl:message>"
                                                  "\n<xsl:message terminate='yes'>last</xsl:message>")
                                    << QByteArray("first\nsecond\nlast\n") << QByteArray("last");
    // With no message before it, and with a break inside its text, the stopping message is still
    // printed whole and once, with a single line end added.
    QTest::newRow("alone, text of several lines")
        << QByteArray("<xsl:message terminate='yes'>one&#10;two</xsl:message>") << QByteArray("one\ntwo\n")
        << QByteArray("one\ntwo");
    // The quick path takes the messages that cannot stop the run; libxslt the one that does.
    QTest::newRow("after many quick ones")
        << QByteArray("<xsl:for-each select='//i'><xsl:message><xsl:value-of select='.'/></xsl:message>"
                      "</xsl:for-each>\n<xsl:message terminate='yes'>end <xsl:value-of select='count(//i)'/>"
                      "</xsl:message>")
        << QByteArray("a\nb\nc\nend 3\n") << QByteArray("end 3");
}

// The messages went to standard error as they came, and the failure's text (all of them again,
// then only the last) after them. The stopping message is printed once; the status still says
// the run failed, and the window's mRes still shows it.
void TestCli::messagesPrintedTwiceOnTerminate()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, printed);
    QFETCH(QByteArray, failure);
    const QString xsl = m_dir->filePath(QStringLiteral("main.xsl"));
    QVERIFY(writeFile(xsl, numberedStylesheet(body, false)));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("items.xml")), kItems));

    // The core is run without a sink here, and the text of the outcome must still be the stopping
    // message alone.
    const TransformOutcome outcome = transformPage(kItems, readFile(xsl), xsl);
    QVERIFY(outcome.failed);
    QVERIFY(outcome.terminated);
    QCOMPARE(outcome.text, failure);

    const CliRun run = runCli({ QStringLiteral("transform"), QStringLiteral("items.xml"), xsl }, m_dir->path());
    QCOMPARE(run.status, 1);
    // The whole of standard error is compared, because a search for the text would also succeed if
    // it had been printed twice.
    QCOMPARE(run.err, printed);
    QVERIFY(run.out.isEmpty());
}

void TestCli::inputTextReachesTerminalRaw_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("stylesheet"); // empty: "show" of the source
    QTest::addColumn<QByteArray>("asWritten"); // in standard error through a pipe
    QTest::addColumn<QByteArray>("asShown"); // on a terminal

    // The parser quotes the line it stopped on, bytes the document may not hold included.
    QTest::newRow("escape sequence and bell in a parse error's excerpt")
        << QByteArray("<r>\n<a>say\x1b[31mred\x1b]0;title\x07</a>\n</r>") << QByteArray()
        << QByteArray("<a>say\x1b[31mred\x1b]0;title\x07</a>")
        << QByteArray("<a>say\\x1b[31mred\\x1b]0;title\\x07</a>");
    // The literals are split after \x08 because a hex escape takes in all the hex digits that
    // follow, and "c" and "d" are such digits. The part expected ends before the carriage return
    // of the source.
    QTest::newRow("backspace and carriage return in a parse error's excerpt") << QByteArray("<r>ab\x08\x08"
                                                                                            "cd\rx\x01</r>")
                                                                              << QByteArray()
                                                                              << QByteArray("ab\x08\x08"
                                                                                            "cd")
                                                                              << QByteArray("ab\\x08\\x08cd");
    // XML allows DEL and the C1 controls in text; U+009B is a one-character ESC [.
    const QByteArray message
        = numberedStylesheet("<xsl:message><xsl:value-of select='/r'/>&#9;tab</xsl:message><o/>", false);
    // The literals are split after escapes for the same reason: "2" and "c" would be read into
    // them. U+009B is two bytes in UTF-8 but is shown as the one escape \x9b, by its code point.
    // The no-break space, the letter after it and the tab are no controls of this kind and pass
    // unchanged.
    QTest::newRow("C1 controls and DEL in a message") << QByteArray("<r>a\xc2\x9b"
                                                                    "2Jb\x7f\xc2\x85"
                                                                    "c \xc2\xa0\xc3\xb5</r>")
                                                      << message
                                                      << QByteArray("a\xc2\x9b"
                                                                    "2Jb\x7f\xc2\x85"
                                                                    "c \xc2\xa0\xc3\xb5\ttab\n")
                                                      << QByteArray("a\\x9b2Jb\\x7f\\x85c \xc2\xa0\xc3\xb5\ttab\n");
}

// Text of the input in a failure's message or an xsl:message reached the terminal as it was: an
// escape sequence could recolour it, retitle the window or move the cursor. On a terminal its
// controls are shown escaped; tab, line end and other characters stay. A pipe or a log file
// still gets the bytes.
void TestCli::inputTextReachesTerminalRaw()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, stylesheet);
    QFETCH(QByteArray, asWritten);
    QFETCH(QByteArray, asShown);
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("input.xml")), source));
    QStringList args { QStringLiteral("show"), QStringLiteral("input.xml") };
    // With a stylesheet the result goes to out.txt. On the terminal both outputs share one stream,
    // and a result there would mix with the messages that are to be compared.
    if (!stylesheet.isEmpty()) {
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("main.xsl")), stylesheet));
        args = QStringList { QStringLiteral("transform"), QStringLiteral("input.xml"), QStringLiteral("main.xsl"),
            QStringLiteral("-o"), QStringLiteral("out.txt") };
    }

    // The same command runs twice, first with pipes and then on a terminal, so the destination is
    // the only difference between the two outputs.
    const CliRun piped = runCli(args, m_dir->path());
    QVERIFY2(piped.err.contains(asWritten), piped.err.constData());

    const CliRun shown = runCliOnTerminal(args, m_dir->path());
    QCOMPARE(shown.status, piped.status);
    QVERIFY2(shown.err.contains(asShown), shown.err.constData());
    // The text itself holds what the check is about, so on failure it is printed percent-encoded,
    // with spaces, angle brackets, slashes and line ends left readable.
    QVERIFY2(!hasRawControl(shown.err), shown.err.toPercentEncoding(" <>/\\\n").constData());
    // Escaping works within lines: the same number of line ends shows that none was escaped, added
    // or lost.
    QCOMPARE(shown.err.count('\n'), piped.err.count('\n'));
}

void TestCli::terminalText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("shown");

    // A backslash already in the text is not doubled. "\x" in the input and an escaped control can
    // therefore look alike; the text is made for reading and cannot be turned back.
    QTest::newRow("plain, tab and line end") << QByteArray("a\tb\nc \\x") << QByteArray("a\tb\nc \\x");
    // The length 6 is given because the text begins with a zero byte, at which a QByteArray made
    // from a plain literal would end. A carriage return counts as a control here, unlike tab and
    // line end.
    QTest::newRow("C0 and DEL") << QByteArray("\x00\x01\x1b\r\x1f\x7f", 6)
                                << QByteArray("\\x00\\x01\\x1b\\x0d\\x1f\\x7f");
    QTest::newRow("C1, first and last") << QByteArray("\xc2\x80\xc2\x9f") << QByteArray("\\x80\\x9f");
    // The neighbours of the range: C2 A0 lies just above it; in C2 7F the 7F is a DEL of its own
    // and is escaped while the C2 stays; C3 80 and E2 80 9B have bytes of the right value after a
    // different lead.
    QTest::newRow("characters beside C1 stay")
        << QByteArray("\xc2\xa0\xc2\x7f\xc3\x80\xe2\x80\x9b") << QByteArray("\xc2\xa0\xc2\\x7f\xc3\x80\xe2\x80\x9b");
    // A C2 with nothing after it is passed on as it is, and no byte past the end is looked at.
    QTest::newRow("lead byte at the end") << QByteArray("x\xc2") << QByteArray("x\xc2");
}

void TestCli::terminalText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, shown);
    QCOMPARE(cli::terminalText(text), shown);
}

namespace {

// A site as published for browsers: documents that name their stylesheets, in folders.
const QByteArray kPageXsl = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                            "<xsl:output method='html'/>"
                            "<xsl:template match='/'><html><body><p><xsl:value-of select='doc'/></p></body></html>"
                            "</xsl:template></xsl:stylesheet>";
// Served as ISO-8859-1: the meta tag names it, \u00f5 is one byte, the euro sign a reference.
const QByteArray kLatinXsl = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                             "<xsl:output method='html' encoding='ISO-8859-1'/>"
                             "<xsl:template match='/'><html><head><title>t</title></head><body>"
                             "<xsl:value-of select='doc'/></body></html></xsl:template></xsl:stylesheet>";
// Method xml gives an output that ends in ".xml", the same ending as the documents have.
// renderBesideNeverOverSource() and renderOutputFolderInsideFolder() use this to make an output
// meet its own source.
const QByteArray kCopyXsl = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                            "<xsl:output method='xml' encoding='ISO-8859-1'/>"
                            "<xsl:template match='/'><copy><xsl:copy-of select='doc'/></copy></xsl:template>"
                            "</xsl:stylesheet>";
// The document that uses this one succeeds and still has a line on standard error, because of the
// message. Lines on standard error are therefore more than the documents that failed.
const QByteArray kTextXsl = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                            "<xsl:output method='text'/>"
                            "<xsl:template match='/'><xsl:message>kokkuv\xc3\xb5te</xsl:message>"
                            "<xsl:value-of select='doc'/><xsl:text>&#10;</xsl:text></xsl:template>"
                            "</xsl:stylesheet>";
// This one compiles and fails only when it runs, at a function nobody has registered. The one in
// writeSite() named broken.xsl fails earlier, while it is compiled.
const QByteArray kFailingXsl = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                               "<xsl:template match='/'><xsl:value-of select='f:none()' xmlns:f='urn:f'/>"
                               "</xsl:template></xsl:stylesheet>";

// text goes in as markup, not escaped, and callers use that: "<n>\xc3\xb5</n>" becomes an element,
// and "<open>" leaves a tag unclosed, which makes the document malformed. href is read relative to
// the place where the document is saved.
QByteArray linked(const QByteArray &href, const QByteArray &text)
{
    return "<?xml version='1.0' encoding='UTF-8'?>\n<?xml-stylesheet type='text/xsl' href='" + href + "'?>\n<doc>"
        + text + "</doc>\n";
}

// The site in folder: its documents (path, content) and stylesheets.
bool writeSite(const QString &folder)
{
    // 17 documents come out of this list and the loop after it. Five can be rendered and twelve
    // cannot, each for a reason that renderFolder() expects by its text. A change here changes the
    // counts and the lists there.
    const QList<QPair<QString, QByteArray>> files {
        { QStringLiteral("xsl/page.xsl"), kPageXsl },
        { QStringLiteral("xsl/latin.xsl"), kLatinXsl },
        { QStringLiteral("xsl/copy.xsl"), kCopyXsl },
        { QStringLiteral("xsl/text.xsl"), kTextXsl },
        { QStringLiteral("xsl/failing.xsl"), kFailingXsl },
        { QStringLiteral("xsl/broken.xsl"),
            "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
            "<xsl:template match='/'><xsl:value-of/></xsl:template></xsl:stylesheet>" },
        { QStringLiteral("good.xml"), linked("xsl/page.xsl", "Tere, \xc3\xb5ues") },
        { QStringLiteral("sub/deep/latin.xml"), linked("../../xsl/latin.xsl", "s\xc3\xb5na 5 \xe2\x82\xac") },
        { QStringLiteral("sub/data.xml"), linked("../xsl/copy.xsl", "<n>\xc3\xb5</n>") },
        { QStringLiteral("sub/notes.xml"), linked("/SITE/xsl/text.xsl", "m\xc3\xa4rkmed") },
        { QStringLiteral("plain.xml"), "<?xml version='1.0'?>\n<doc>no line</doc>\n" },
        { QStringLiteral("bad.xml"), linked("xsl/page.xsl", "<open>") },
        { QStringLiteral("remote.xml"), linked("https://example.org/s.xsl", "far") },
        { QStringLiteral("fails.xml"), linked("xsl/failing.xsl", "x") },
        { QStringLiteral("missing.xml"), linked("xsl/none.xsl", "x") },
        { QStringLiteral("dup.XML"), linked("xsl/page.xsl", "upper") },
        { QStringLiteral("dup.xml"), linked("xsl/page.xsl", "lower") },
        // Not documents of the folder: a hidden file, and one of another extension.
        { QStringLiteral(".draft.xml"), linked("xsl/page.xsl", "hidden") },
        { QStringLiteral("readme.txt"), linked("xsl/page.xsl", "text") },
    };
    QList<QPair<QString, QByteArray>> all = files;
    // Several at once whose stylesheet does not compile: libxslt reports that through its one
    // process-wide handler, and each document must get its own report.
    for (int i = 1; i <= 6; ++i)
        all.append({ QStringLiteral("broken%1.xml").arg(i), linked("xsl/broken.xsl", "x") });
    for (const auto &[name, content] : all) {
        const QString path = folder + u'/' + name;
        QByteArray bytes = content;
        // "/SITE" stands for the folder itself, known only at run time, so that one document can
        // name its stylesheet by an absolute path: "/SITE/xsl/text.xsl" becomes the folder
        // followed by "/xsl/text.xsl".
        bytes.replace("/SITE", QFile::encodeName(folder));
        if (!QDir().mkpath(QFileInfo(path).path()) || !writeFile(path, bytes))
            return false;
    }
    return true;
}

// Every file below folder with its bytes, by relative path.
QMap<QString, QByteArray> filesBelow(const QString &folder)
{
    // A QMap keeps its keys sorted, so keys() can be compared with a list in order, and two maps
    // are equal only if names and bytes agree. Hidden files are included, which brings temporary
    // files left behind into the comparison.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return files;
}

QStringList sortedLines(const QByteArray &text)
{
    // Documents rendered at the same time may report in any order, so lines are compared sorted.
    // Empty lines are dropped.
    QStringList lines = QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

} // namespace

void TestCli::renderFolder_data()
{
    // All rows share one expectation: the number of jobs may change the order of the lines but no
    // file and no text.
    QTest::addColumn<QStringList>("options");
    QTest::newRow("one at a time") << QStringList { QStringLiteral("-j"), QStringLiteral("1") };
    QTest::newRow("four at once") << QStringList { QStringLiteral("-j"), QStringLiteral("4") };
    QTest::newRow("as many as the cores") << QStringList();
}

// A folder and a file of it named too: each document once, its output under -o at its path
// below the folder, in its stylesheet's method and encoding, the same bytes however many run at
// once; each document that cannot be done has its line, and the site is only read.
void TestCli::renderFolder()
{
    QFETCH(QStringList, options);
    const QString site = m_dir->filePath(QStringLiteral("site"));
    QVERIFY(writeSite(site));
    const QMap<QString, QByteArray> before = filesBelow(site);
    // good.xml is named twice, through the folder and by itself, and must still be done once: a
    // second time would report a clash of output names. The file comes after -o OUT, so options
    // and files may be mixed.
    const CliRun run = runCli(QStringList { QStringLiteral("render"), QStringLiteral("site"), QStringLiteral("-o"),
                                  QStringLiteral("out"), QStringLiteral("site/good.xml") }
            + options,
        m_dir->path());
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray());

    QString parseError;
    try {
        XmlDocComponent doc;
        swapIn(doc, loadXml(site + QStringLiteral("/bad.xml"), false));
    } catch (const ParseError &e) {
        // A message of several lines is printed as one, its parts joined by " | ". The first line
        // alone is taken here, and the expectation built from it ends with that joint.
        parseError = e.message().section(u'\n', 0, 0).trimmed(); // its excerpt follows on the same line
    }
    QVERIFY(!parseError.isEmpty());
    // dup.XML comes before dup.xml, as "X" sorts before "x", so it gets dup.html and the other one
    // is refused. Entries that end with a space are beginnings: what follows them is the
    // processor's own wording or an excerpt.
    QStringList expected {
        QStringLiteral("site/bad.xml: %1 | ").arg(parseError),
        QStringLiteral("site/dup.xml: its output would have the name of the output of site/dup.XML; nothing was "
                       "written"),
        QStringLiteral("site/fails.xml: "), // the processor's words follow
        QStringLiteral("site/missing.xml: ")
            + cannotOpenMessage(site + QStringLiteral("/xsl/none.xsl"), ioErrorMessage(ENOENT)),
        QStringLiteral("site/plain.xml: no xml-stylesheet line names an XSLT stylesheet for the screen"),
        QStringLiteral("site/remote.xml: the stylesheet https://example.org/s.xsl is on the network and was not "
                       "fetched; --allow-network fetches it"),
        QStringLiteral("site/sub/notes.xml: xsl:message: kokkuv\u00f5te"),
    };
    // The six compile at the same time when several jobs run, and each line must hold its own
    // report, once and whole. They differ only in the document's name.
    for (int i = 1; i <= 6; ++i)
        expected.append(QStringLiteral("site/broken%1.xml: compilation error: file %2/xsl/broken.xsl line 1 element "
                                       "value-of | xsl:value-of : select is missing")
                            .arg(i)
                            .arg(site));
    expected.sort();
    const QStringList lines = sortedLines(run.err);
    // Thirteen lines: one for each of the twelve documents that cannot be done, and one for the
    // message of sub/notes.xml, which is done.
    QCOMPARE(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY2(expected[i].endsWith(u' ') ? lines[i].startsWith(expected[i]) : lines[i] == expected[i],
            qPrintable(lines[i] + QStringLiteral(" / expected: ") + expected[i]));
    // In sorted order bad is 0, broken1 to broken6 are 1 to 6, dup.xml is 7 and fails.xml is 8.
    // Its text is compared above only at the beginning, and here it must also name the unknown
    // function.
    QVERIFY(lines[8].contains(QStringLiteral("none")));

    const QMap<QString, QByteArray> written = filesBelow(m_dir->filePath(QStringLiteral("out")));
    // The five names show several rules at once: the ending follows the output method and not the
    // source, folders below the site are kept, and hidden files, other endings and failed
    // documents leave nothing.
    QCOMPARE(written.keys(),
        QStringList({ QStringLiteral("dup.html"), QStringLiteral("good.html"), QStringLiteral("sub/data.xml"),
            QStringLiteral("sub/deep/latin.html"), QStringLiteral("sub/notes.txt") }));
    QCOMPARE(written[QStringLiteral("good.html")], QByteArray("<html><body><p>Tere, \xc3\xb5ues</p></body></html>\n"));
    QCOMPARE(written[QStringLiteral("dup.html")], QByteArray("<html><body><p>upper</p></body></html>\n"));
    // The output is in bytes of ISO-8859-1: the letter U+00F5 is the one byte F5, and the euro
    // sign, which that encoding lacks, is written as the reference &#8364;. Text carried through
    // UTF-8 on the way to the file would show two bytes here.
    QCOMPARE(written[QStringLiteral("sub/deep/latin.html")],
        QByteArray("<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\n"
                   "<title>t</title>\n</head>\n<body>s\xf5na 5 &#8364;</body>\n</html>\n"));
    QCOMPARE(written[QStringLiteral("sub/data.xml")],
        QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<copy><doc><n>\xf5</n></doc></copy>\n"));
    QCOMPARE(written[QStringLiteral("sub/notes.txt")], QByteArray("m\xc3\xa4rkmed\n"));
    QCOMPARE(filesBelow(site), before);
}

// Beside the documents: an output that would take a document's own name (method xml for a
// ".xml" file, method html for an ".html" one) is refused and the document stays as it was.
void TestCli::renderBesideNeverOverSource()
{
    const QString site = m_dir->filePath(QStringLiteral("site"));
    QVERIFY(writeSite(site));
    // An HTML file that names a stylesheet with method html would be written to page.html, which
    // is itself. It is named directly, since a folder is searched only for XML documents.
    const QByteArray page = linked("xsl/page.xsl", "page");
    QVERIFY(writeFile(site + QStringLiteral("/page.html"), page));
    const QMap<QString, QByteArray> before = filesBelow(site);
    const CliRun run = runCli({ QStringLiteral("render"), QStringLiteral("site/good.xml"),
                                  QStringLiteral("site/sub/data.xml"), QStringLiteral("site/page.html") },
        m_dir->path());
    QCOMPARE(run.status, 1);
    QCOMPARE(sortedLines(run.err),
        QStringList({ QStringLiteral("site/page.html: its output site/page.html would replace a file that is read; "
                                     "nothing was written"),
            QStringLiteral("site/sub/data.xml: its output site/sub/data.xml would replace a file that is read; "
                           "nothing was written") }));
    // good.html is taken out of the map and checked by itself; what is left must equal the site as
    // it was, including the two documents that were refused.
    QMap<QString, QByteArray> after = filesBelow(site);
    QCOMPARE(
        after.take(QStringLiteral("good.html")), QByteArray("<html><body><p>Tere, \xc3\xb5ues</p></body></html>\n"));
    QCOMPARE(after, before);

    // Again, all of them doable: status 0, the output replaced.
    QVERIFY(writeFile(site + QStringLiteral("/good.html"), "old"));
    // Replacing an earlier output is allowed: good.html held "old" and is not one of the files
    // this run reads.
    const CliRun again = runCli({ QStringLiteral("render"), QStringLiteral("site/good.xml") }, m_dir->path());
    QCOMPARE(again.status, 0);
    QCOMPARE(again.err, QByteArray());
    QCOMPARE(readFile(site + QStringLiteral("/good.html")),
        QByteArray("<html><body><p>Tere, \xc3\xb5ues</p></body></html>\n"));
}

// An output there already and a write that fails half-way (the file-size limit stands in for a
// full disk): the old output stays whole, the document's line names the output, status 1.
void TestCli::renderFailedSaveKeepsOldOutput()
{
    // 400 numbers with "rida " and a space make 3490 bytes, over three times the limit, so the
    // page cannot be written in full.
    QByteArray text;
    for (int i = 0; i < 400; ++i)
        text += "rida " + QByteArray::number(i) + ' ';
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("page.xsl")), kPageXsl));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("big.xml")), linked("page.xsl", text)));
    const QByteArray old(900, 'v');
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("big.html")), old));
    QProcess process;
    process.setWorkingDirectory(m_dir->path());
    process.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\""),
            QStringLiteral(SULVANA_CLI), QStringLiteral("render"), QStringLiteral("big.xml") });
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitCode(), 1);
    // The line names the document and then the output, since it is the output that could not be
    // written.
    QCOMPARE(process.readAllStandardError(), QByteArray("big.xml: big.html: Stream write error\n"));
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("big.html"))), old);
    // Three entries: page.xsl, big.xml and big.html. The unfinished output has not been left
    // beside them.
    QCOMPARE(folderEntries(m_dir->path()).size(), 3);
}

void TestCli::renderOutputFolderInsideFolder_data()
{
    QTest::addColumn<QString>("outFolder");
    QTest::addColumn<QStringList>("written"); // after two runs
    QTest::addColumn<QByteArray>("err"); // of each run
    // The second run is what matters here. site/out/sub/copy.xml then lies below the folder named
    // and has a document's ending, yet names no stylesheet; if it were taken for a document,
    // standard error would have a line about it.
    QTest::newRow("below it: an earlier run's outputs are no documents")
        << QStringLiteral("site/out")
        << QStringList { QStringLiteral("site/out/page.html"), QStringLiteral("site/out/sub/copy.xml") }
        << QByteArray();
    // The output of sub/copy.xml would be the document itself, so it is refused in both runs,
    // while page.html is written in both.
    QTest::newRow("the folder itself: as beside the documents")
        << QStringLiteral("site") << QStringList { QStringLiteral("site/page.html") }
        << QByteArray("site/sub/copy.xml: its output site/sub/copy.xml would replace a file that is read; nothing "
                      "was written\n");
    QTest::newRow("around it") << QStringLiteral(".")
                               << QStringList { QStringLiteral("page.html"), QStringLiteral("sub/copy.xml") }
                               << QByteArray();
}

// Where the output folder lies against the folder named decides what counts as a document.
void TestCli::renderOutputFolderInsideFolder()
{
    QFETCH(QString, outFolder);
    QFETCH(QStringList, written);
    QFETCH(QByteArray, err);
    const QString site = m_dir->filePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(site + QStringLiteral("/sub")));
    QVERIFY(writeFile(site + QStringLiteral("/page.xsl"), kPageXsl));
    QVERIFY(writeFile(site + QStringLiteral("/copy.xsl"), kCopyXsl));
    QVERIFY(writeFile(site + QStringLiteral("/page.xml"), linked("page.xsl", "a")));
    QVERIFY(writeFile(site + QStringLiteral("/sub/copy.xml"), linked("../copy.xsl", "b")));
    // The files there before the first run. They are taken from the later listing, so what remains
    // is exactly what the two runs made, in sorted order as written has it.
    const QStringList sources = filesBelow(m_dir->path()).keys();
    // Two runs with the same arguments must report the same and leave the same files: the first
    // one's outputs must not change what the second does.
    for (int run = 0; run < 2; ++run) {
        const CliRun done = runCli(
            { QStringLiteral("render"), QStringLiteral("site"), QStringLiteral("-o"), outFolder }, m_dir->path());
        QCOMPARE(done.err, err);
        QCOMPARE(done.status, err.isEmpty() ? 0 : 1);
    }
    QStringList made = filesBelow(m_dir->path()).keys();
    for (const QString &source : sources)
        made.removeOne(source);
    QCOMPARE(made, written);
}

void TestCli::renderProgressText_data()
{
    // The part in brackets appears only when something has failed. The total of 1000 and the 7
    // seconds are fixed in the test.
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("none failed") << 120 << 0 << QByteArray("sulvana-cli: rendering, 120 of 1000 done, 7 s");
    QTest::newRow("some failed") << 120 << 3 << QByteArray("sulvana-cli: rendering, 120 of 1000 done (3 failed), 7 s");
}

// The line is asked for its text on its own thread: the text must be whole bytes of its own.
void TestCli::renderProgressText()
{
    QFETCH(int, done);
    QFETCH(int, failed);
    QFETCH(QByteArray, text);
    cli::RenderProgress progress;
    progress.total = 1000;
    progress.done = done;
    progress.failed = failed;
    QCOMPARE(cli::renderProgressText(progress, 7), text);
}

// Two documents named in different ways whose outputs share a name: the later one is not done,
// so the first one's output is not replaced by it.
void TestCli::renderOutputNameOfTwoDocuments()
{
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("page.xsl")), kPageXsl));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("a.xml")), linked("page.xsl", "first")));
    // Both endings are replaced by ".html", so a.xml and a.htm want the same a.html. One is named
    // relatively and one by its full path, so the clash must be found on the resolved names; the
    // message repeats each name as it was given.
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("a.htm")), linked("page.xsl", "second")));
    const QString second = m_dir->filePath(QStringLiteral("a.htm"));
    const CliRun run = runCli({ QStringLiteral("render"), QStringLiteral("a.xml"), second }, m_dir->path());
    QCOMPARE(QString::fromUtf8(run.err),
        QStringLiteral("%1: its output would have the name of the output of a.xml; nothing was written\n").arg(second));
    QCOMPARE(run.status, 1);
    QCOMPARE(
        readFile(m_dir->filePath(QStringLiteral("a.html"))), QByteArray("<html><body><p>first</p></body></html>\n"));
}

namespace {

// A view on the network that imports lib/imp.xsl, which includes ../inc.xsl.
const QByteArray kWebView = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                            "<xsl:import href='lib/imp.xsl'/><xsl:output method='text'/>"
                            "<xsl:template match='/'><xsl:call-template name='imp'/>-<xsl:call-template name='inc'/>: "
                            "<xsl:value-of select='doc'/></xsl:template></xsl:stylesheet>";
// The include is resolved against the address of this module, not of the view: "../inc.xsl" from
// /lib/imp.xsl is /inc.xsl, where the server has it. Resolved against the view it would be a
// different request.
const QByteArray kWebImp = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                           "<xsl:include href='../inc.xsl'/><xsl:template name='imp'>imporditud</xsl:template>"
                           "</xsl:stylesheet>";
// The last of the three: with all of them in place a document "a" gives "imporditud-kaasatud: a",
// one word from each module.
const QByteArray kWebInc = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                           "<xsl:template name='inc'>kaasatud</xsl:template></xsl:stylesheet>";

// sulvana-cli run while this thread serves the test's servers, with a cache folder of the test's
// own ($XDG_CACHE_HOME). A run that does not end within two minutes is killed, status -1.
CliRun runCliServing(const QStringList &args, const QString &folder, const QString &cacheHome)
{
    // QProcess is driven here by qWaitFor(), which keeps the event loop running. The server lives
    // in this thread, so a blocking wait would keep it from answering while the command waited for
    // the answer.
    QProcess process;
    process.setWorkingDirectory(folder);
    // The variable is added to a copy of the test's own environment, so the command still finds
    // everything else it needs. The cache goes into the work folder and the user's real one stays
    // untouched.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(SULVANA_CLI), args);
    CliRun run;
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // A crash also ends the process, so the exit kind is read first: an exit code means something
    // only after a normal exit.
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.status = run.finished ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// The copies kept in the cache folder under cacheHome.
QStringList keptCopies(const QString &cacheHome)
{
    QStringList files;
    QDirIterator it(cacheHome, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // Keeps the first two parts of each relative path, so "a/b/c" becomes "a/b". The list has one
    // entry per file and shows where it lies, and the file names, which the tests do not fix, are
    // left out.
    while (it.hasNext())
        files << QDir(cacheHome).relativeFilePath(it.next()).section(u'/', 0, 1);
    return files;
}

} // namespace

void TestCli::renderNetworkStylesheet_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("not allowed") << false << QStringList { QStringLiteral("-j"), QStringLiteral("4") };
    QTest::newRow("allowed, one at a time") << true << QStringList { QStringLiteral("-j"), QStringLiteral("1") };
    QTest::newRow("allowed, four at once") << true << QStringList { QStringLiteral("-j"), QStringLiteral("4") };
}

// Documents naming a stylesheet on the network among local ones: without --allow-network the
// server hears nothing and each such document has its line; with it, each address is fetched
// once a run with its modules, kept where the window keeps it, and serves every document
// naming it; the next run fetches it again.
void TestCli::renderNetworkStylesheet()
{
    QFETCH(bool, allowed);
    QFETCH(QStringList, options);
    FixedServer server;
    QVERIFY(server.listen());
    server.replies = { { "/view.xsl", ok(kWebView) }, { "/lib/imp.xsl", ok(kWebImp) }, { "/inc.xsl", ok(kWebInc) } };
    // The address is asked for after listen(), when the server has its port. It goes into the
    // documents and into the expected lines, so both use the same spelling.
    const QByteArray view = server.address(QStringLiteral("/view.xsl")).toUtf8();
    const QString site = m_dir->filePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(site));
    QVERIFY(writeFile(site + QStringLiteral("/page.xsl"), kPageXsl));
    QVERIFY(writeFile(site + QStringLiteral("/local.xml"), linked("page.xsl", "kohalik")));
    for (const char *name : { "a", "b", "c", "d", "e", "f" })
        QVERIFY(writeFile(site + u'/' + QLatin1String(name) + QStringLiteral(".xml"), linked(view, name)));
    // The same address spelt another way.
    const QString spelt = server.address(QStringLiteral("/x/../view.xsl"));
    QVERIFY(writeFile(site + QStringLiteral("/g.xml"), linked(spelt.toUtf8(), "g")));
    const QString cache = m_dir->filePath(QStringLiteral("cache"));
    QStringList args { QStringLiteral("render"), QStringLiteral("site") };
    if (allowed)
        args << QStringLiteral("--allow-network");

    // The second run finds the copies of the first in the cache, and that is what it tests: they
    // must not take the place of a new request.
    for (int run = 1; run <= 2; ++run) {
        const CliRun done = runCliServing(args + options, m_dir->path(), cache);
        QVERIFY(done.finished);
        QCOMPARE(done.out, QByteArray());
        QCOMPARE(
            readFile(site + QStringLiteral("/local.html")), QByteArray("<html><body><p>kohalik</p></body></html>\n"));
        if (!allowed) {
            QCOMPARE(done.status, 1);
            QStringList expected;
            for (const char *name : { "a", "b", "c", "d", "e", "f" })
                expected << QStringLiteral("site/%1.xml: the stylesheet %2 is on the network and was not fetched; "
                                           "--allow-network fetches it")
                                .arg(QLatin1String(name), QString::fromUtf8(view));
            expected << QStringLiteral("site/g.xml: the stylesheet %1 is on the network and was not fetched; "
                                       "--allow-network fetches it")
                            .arg(spelt);
            // The lines are compared sorted, and g follows a to f, so expected is already in
            // order. No request and no kept copy go with them: the refusal comes before any
            // connection.
            QCOMPARE(sortedLines(done.err), expected);
            QVERIFY(server.asked.isEmpty());
            QCOMPARE(keptCopies(cache), QStringList());
            continue;
        }
        QCOMPARE(QString::fromUtf8(done.err), QString());
        QCOMPARE(done.status, 0);
        QByteArrayList asked;
        // asked grows over both runs, so after the first run three requests are expected and after
        // the second six: the view, its import, then what that one includes. Seven documents with
        // four jobs must not raise the number.
        for (int i = 0; i < run; ++i)
            asked << "/view.xsl"
                  << "/lib/imp.xsl"
                  << "/inc.xsl";
        for (const char *name : { "a", "b", "c", "d", "e", "f", "g" })
            QCOMPARE(readFile(site + u'/' + QLatin1String(name) + QStringLiteral(".txt")),
                QByteArray("imporditud-kaasatud: ") + name);
        QCOMPARE(server.asked, asked);
        // The request is looked through as it was sent, in lower case because header names ignore
        // case. The line end before the name keeps the match to the start of a header.
        for (const QByteArray &head : server.heads)
            QVERIFY2(!head.toLower().contains("\r\ncookie:"), head.constData());
        // Three copies, one for each address, also after the second run: new copies take the place
        // of the old ones and do not pile up.
        QCOMPARE(keptCopies(cache).size(), 3);
        QCOMPARE(keptCopies(cache).first(), QStringLiteral("XML->XSL->Tulemus/laaditabelid"));
    }
}

void TestCli::renderNetworkFailure_data()
{
    QTest::addColumn<Replies>("replies");
    QTest::addColumn<QString>("server"); // "http", "https" (self-signed), "none" (nothing listens)
    QTest::addColumn<QString>("reason"); // %1 the stylesheet's address, %2 the server's

    // With no replies set the server answers 404 to whatever it is asked.
    QTest::newRow("not found") << Replies {} << QStringLiteral("http")
                               << QStringLiteral("no stylesheet at %1: the server answered 404 Not Found");
    // The view itself arrives, and the failure names the module's address instead, since that is
    // the one the reader has to look for.
    QTest::newRow("module not found") << Replies { { "/view.xsl", ok(kWebView) } } << QStringLiteral("http")
                                      << QStringLiteral(
                                             "no stylesheet at %2/lib/imp.xsl: the server answered 404 Not Found");
    // 5242881 is 5 * 1024 * 1024 + 1, one byte over the limit. The body is cut short after a few
    // bytes, so the decision must come from the announced length.
    QTest::newRow("too large") << Replies { { "/view.xsl",
        { "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 5242881\r\nConnection: close\r\n\r\n"
          "<xsl:stylesheet" } } }
                               << QStringLiteral("http")
                               << QStringLiteral("the stylesheet %1 is larger than 5 MB and was not fetched");
    QTest::newRow("a page, not a stylesheet")
        << Replies { { "/view.xsl", ok("<html><body>Tere</body></html>", "text/html") } } << QStringLiteral("http")
        << QStringLiteral("what came from %1 is no XSL stylesheet");
    QTest::newRow("module on another server")
        << Replies { { "/view.xsl",
               ok("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                  "<xsl:import href='http://localhost/imp.xsl'/></xsl:stylesheet>") } }
        << QStringLiteral("http")
        << QStringLiteral("the stylesheet %1 wants a module from another server, http://localhost/imp.xsl, which is "
                          "not fetched");
    QTest::newRow("no connection") << Replies {} << QStringLiteral("none")
                                   << QStringLiteral("no connection to server 127.0.0.1 (no network?), so the "
                                                     "stylesheet %1 was not fetched: Connection refused");
    QTest::newRow("self-signed certificate")
        << Replies { { "/view.xsl", ok(kWebView) } } << QStringLiteral("https")
        << QStringLiteral("the certificate of server 127.0.0.1 is not trusted, so the stylesheet %1 was not fetched: "
                          "The certificate is self-signed, and untrusted");
}

// A fetch that fails is the line of each document naming it, in English; the local documents
// are written all the same, and nothing is kept.
void TestCli::renderNetworkFailure()
{
    QFETCH(Replies, replies);
    QFETCH(QString, server);
    QFETCH(QString, reason);
    // The folder for the key and the certificate is declared at the top of the function, so its
    // files last until the server and the command are done with them. For the rows without TLS it
    // stays unused.
    QTemporaryDir keys;
    std::optional<QSslConfiguration> tls;
    if (server == u"https") {
        QVERIFY(keys.isValid());
        tls = selfSigned(keys.path());
        QVERIFY2(tls, "openssl made no certificate");
    }
    FixedServer web;
    QVERIFY(web.listen(tls ? &*tls : nullptr));
    web.replies = replies;
    // Both addresses are taken while the server listens. For "none" it is then closed, so the
    // documents name a port that was real a moment ago and now refuses the connection.
    const QString address = web.address(QStringLiteral("/view.xsl"));
    const QString root = web.address({});
    if (server == u"none")
        web.close();
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("page.xsl")), kPageXsl));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("first.xml")), linked("page.xsl", "esimene")));
    // The failing document stands between two local ones in the command line, so the second local
    // one shows that work goes on after a failure.
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("remote.xml")), linked(address.toUtf8(), "kaug")));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("second.xml")), linked("page.xsl", "teine")));
    const QString cache = m_dir->filePath(QStringLiteral("cache"));
    const CliRun run
        = runCliServing({ QStringLiteral("render"), QStringLiteral("--allow-network"), QStringLiteral("first.xml"),
                            QStringLiteral("remote.xml"), QStringLiteral("second.xml") },
            m_dir->path(), cache);
    QCOMPARE(run.status, 1);
    const QString line = QString::fromUtf8(run.err);
    // Filled in with replace(), because not all reasons use both places; a text without %2 simply
    // stays as it is.
    const QString expected = QStringLiteral("remote.xml: ")
        + QString(reason).replace(QStringLiteral("%1"), address).replace(QStringLiteral("%2"), root);
    // Only the beginning is fixed, since words of the network library may follow. The single line
    // end shows that nothing else was reported, and the local documents have no line.
    QVERIFY2(line.startsWith(expected) && line.endsWith(u'\n') && line.count(u'\n') == 1,
        qPrintable(line + QStringLiteral(" / expected: ") + expected));
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("first.html"))),
        QByteArray("<html><body><p>esimene</p></body></html>\n"));
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("second.html"))),
        QByteArray("<html><body><p>teine</p></body></html>\n"));
    // Both endings are looked for, because a page that failed could have been saved under the html
    // default, and the view itself asks for text.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("remote.html"))));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("remote.txt"))));
    // Holds for the rows too where the view arrived and a module did not: a stylesheet that is not
    // complete leaves no copy behind.
    QCOMPARE(keptCopies(cache), QStringList());
}

// Gives the test a core application without a display, which is enough for the event loop that
// QProcess and the server need. The moc output is included below because the class with Q_OBJECT
// is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_core_cli.moc"
