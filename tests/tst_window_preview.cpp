/*
 * Drives a real program window through a shared fixture and checks how the result text in mRes
 * reaches the temp.res work file, the web engine view and the user's saved files. A test sets up
 * mRes or the source and stylesheet, turns the pages, then compares the page's body text, the
 * bytes on disk and the message boxes and prompts the fixture recorded. Answers to file prompts
 * must be set before a button is clicked, because the click runs the whole save. Write faults are
 * put in by pointing the fixture's writeCalls.target at a failing object for one block. Signal
 * spies are made before the page is turned, so that a quick load is not missed.
 */
#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"
#include "WriteFaults.h"

#include "app/BrowserView.h"
#include "app/ErrorReport.h"
#include "app/FilePrompt.h"
#include "app/NoticeBar.h"
#include "app/uXMLMain.h"
#include "io/Errors.h"
#include "memo/view/Memo.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <memory>
#include <optional>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sulvana;

namespace {

// An expected message, with the file's path put in where it names one.
QString expectedMessage(const QString &format, const QString &path)
{
    // arg() on a text without a place marker logs a warning, so a message such as "Stream write
    // error." is passed through untouched.
    return format.contains(QStringLiteral("%1")) ? format.arg(path) : format;
}

// The title is not part of the body, so "Tulemus" is missing from the expected body text. With no
// charset declared, the letters outside ASCII come out right only if the browser learns the
// encoding some other way.
const QString kTablePage = QStringLiteral("<html><head><title>Tulemus</title></head><body>"
                                          "<h1>\u00d5unad ja p\u00e4ike</h1>"
                                          "<table border=\"1\"><tr><th>Nimi</th><th>Hind</th></tr>"
                                          "<tr><td>\u00d5un</td><td>0,50 \u20ac</td></tr></table>"
                                          "<p>K\u00f5ik \u2014 \u65e5\u672c</p>"
                                          "</body></html>");

// A page for what the snippet after its script answers: answer(text) puts the text in the body,
// read(name) puts there what a script's read of the file gives.
const QString kAnswerPage
    = QStringLiteral("<html><body><p id=\"o\"></p><script>var o = document.getElementById('o');"
                     "function answer(text) { o.textContent = text; }"
                     "function read(name) {"
                     "    try { var x = new XMLHttpRequest(); x.open('GET', name, false); x.send();"
                     "          answer('loetud ' + x.responseText); }"
                     "    catch (e) { answer('keelatud'); } }"
                     "</script>%1</body></html>");

// What a page answers in its body's text, once it has answered (a script's promise may settle
// after the load).
QString pageAnswer(BrowserView *browser)
{
    // Filled by reference inside the wait, so after a success it holds the very text that ended
    // the wait, with no second read of the page.
    QString text;
    const bool answered = QTest::qWaitFor(
        [&] {
            // The paragraph for the answer starts out empty and scripts are not shown as text, so
            // the first text that is not empty is the answer. A page answering with an empty
            // string would count as silent.
            text = browser->document().bodyText;
            return !text.isEmpty();
        },
        kLoadBound);
    return answered ? text : QStringLiteral("(no answer)");
}

// A listener on the loopback that counts the connections made to it and answers every request
// with an empty "not found".
class LoopbackListener
{
public:
    LoopbackListener()
    {
        // No port is given, so the system picks a free one and tests can run side by side; url()
        // reads it back. Whether this succeeded is asked through listening().
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied until it gives null.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Counted on accepting, before any request arrives: a connection that is opened
                // and then left silent is still network use.
                ++connections;
                // The request is read only to empty the buffer; every path gets the same answer.
                // disconnectFromHost() still sends what is buffered before it closes, so the
                // answer is not cut off.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                    socket->disconnectFromHost();
                });
                // A socket belongs to the server and would otherwise live as long as it does; this
                // frees each one when its connection ends.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    bool listening() const { return m_server.isListening(); }
    // Uses the number of the IPv4 loopback, the one the server listens on; a host name could lead
    // to the IPv6 loopback instead. The port is 0 unless the server is listening.
    QString url(const QString &name) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(name);
    }

    // Grows only while the event loop runs, so a test has to wait for a change instead of reading
    // it once. It stands before m_server and is therefore destroyed after it, while the server's
    // handler may still refer to it.
    int connections = 0;

private:
    QTcpServer m_server;
};

} // namespace

// Qt Test runs the private slots in the order declared here. Where a slot has a partner ending in
// _data, the partner fills a table first and the slot then runs once for each row, with init() and
// cleanup() around every run.
class TestWindowPreview : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void previewShowsResult_data();
    void previewShowsResult();
    void transformedResultPreviews();
    void workFileHoldsMemoBytes_data();
    void workFileHoldsMemoBytes();
    void programFolderWithBlankAndEveryVisitRewrites();
    void failedWorkFileKeepsEarlierPage_data();
    void failedWorkFileKeepsEarlierPage();
    void readOnlyProgramFolderUsesUserFolder_data();
    void readOnlyProgramFolderUsesUserFolder();
    void largeResultPreviews();
    void pageLoadsOnlyUnderItsFolder_data();
    void pageLoadsOnlyUnderItsFolder();
    void saveResult_data();
    void saveResult();
    void savePageTextWithoutPageGivesAssertion();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void savePageTextPromptAndCancel();
    void savePageTextFailures_data();
    void savePageTextFailures();
    void failedLoadCountsAsPage();
    void savePageTextWhileLoading_data();
    void savePageTextWhileLoading();
    void silentRendererWaitStopsOnEsc();
    void preloadedModuleShowsPage();
    void unloadableBrowserModule_data();
    void unloadableBrowserModule();
    void buttonPicturesKeyedTransparent();
    void secondWindowLeavesFirstWindowsPage();
    void relativeReferencesResolveAgainstSource_data();
    void relativeReferencesResolveAgainstSource();
    void scriptErrorsOnlyFromOwnScripts();
    void networkWaitsForConsent_data();
    void networkWaitsForConsent();

private:
    // One object serves all tests; start() and stop() bound what belongs to a single run.
    WindowFixture m_fx;
    // The program folder of the running test, where temp.res is expected. A test that moves the
    // program folder for good has to set both this and m_fx.programFolder.
    QString m_folder;
};

// Runs before every test row. If a check fails here, Qt Test does not run the test itself, so the
// tests can count on the window and the folder being there.
void TestWindowPreview::init()
{
    QVERIFY(m_fx.start());
    m_folder = m_fx.path(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(m_folder));
    // A subfolder of the temp folder, not the temp folder itself: tests that list the files of the
    // temp folder then see only saved files, not temp.res.
    m_fx.programFolder = m_folder;
}

// Also runs after a failed row, so one failure does not leave its window to the next test.
void TestWindowPreview::cleanup()
{
    m_fx.stop();
}

// What the browser shows, read back from the page and through "Salvesta tekstina".
void TestWindowPreview::previewShowsResult_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("bodyText");

    // Cells are expected to be parted by a tab and rows by a line break, with an empty line before
    // the paragraph that follows the table.
    QTest::newRow("table and text outside ASCII, no charset declared")
        << kTablePage
        << QStringLiteral(
               "\u00d5unad ja p\u00e4ike\nNimi\tHind\n\u00d5un\t0,50 \u20ac\n\nK\u00f5ik \u2014 \u65e5\u672c");
    // The work file is always UTF-8, whatever the text declares.
    QTest::newRow("page declaring another charset") << QStringLiteral(
        "<html><head><meta charset=\"windows-1257\"></head><body><p>\u0160okolaad \u00f5</p></body></html>")
                                                    << QStringLiteral("\u0160okolaad \u00f5");
    // In HTML a "<" or "&" followed by a blank starts neither a tag nor an entity, so this text
    // survives being read as a page.
    QTest::newRow("plain text result") << QStringLiteral("Lihtne tekst: 5 < 6 & \u00e4ra")
                                       << QStringLiteral("Lihtne tekst: 5 < 6 & \u00e4ra");
    // A line break in HTML is only white space, so the two lines are expected as one, joined by a
    // blank.
    QTest::newRow("error message in the memo") << QStringLiteral("Parse error at line 3\nunexpected end")
                                               << QStringLiteral("Parse error at line 3 unexpected end");
    // The parser makes html and body elements even for an empty file, so the checks for an HTML
    // document with a body hold for this row too.
    QTest::newRow("empty memo") << QString() << QString();
    QTest::newRow("body without text") << QStringLiteral("<html><body><img alt=\"\"></body></html>") << QString();
}

// Checks the same expected text twice: once as the browser reports it, once as the bytes the save
// button writes.
void TestWindowPreview::previewShowsResult()
{
    QFETCH(QString, memo);
    QFETCH(QString, bodyText);

    m_fx.win()->mRes->setText(memo);
    // Starts as false, so the check after the preview passes only if showPreview() has reported a
    // good load.
    bool ok = false;
    QVERIFY(m_fx.showPreview(&ok));
    QVERIFY(ok);
    QVERIFY(m_fx.boxes.isEmpty());
    QVERIFY(m_fx.win()->wbHTML->hasDocument());

    // Read once and kept, so that the three checks speak of the same answer from the page.
    const BrowserDocument doc = m_fx.win()->wbHTML->document();
    QVERIFY(doc.isHtml);
    QVERIFY(doc.hasBody);
    QCOMPARE(doc.bodyText, bodyText);

    // This is what the file prompt will answer. The click returns after the file is written, so
    // the file can be read straight afterwards.
    m_fx.standingAnswer = m_fx.folder() + QStringLiteral("/page.txt");
    m_fx.win()->btnSaveHtmlTxt->click();
    QVERIFY(m_fx.boxes.isEmpty());
    // The saved text is UTF-8 without a byte order mark and without an added line break at the
    // end.
    QCOMPARE(readFile(m_fx.standingAnswer), bodyText.toUtf8());
}

// The whole way: source and stylesheet, the result page, then the preview.
void TestWindowPreview::transformedResultPreviews()
{
    m_fx.win()->mXML->setText(QStringLiteral("<r><i>\u00d5un</i><i>P\u00e4\u00e4suke</i></r>"));
    m_fx.win()->mXSL->setText(
        QStringLiteral("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                       "<xsl:output method='html'/>"
                       "<xsl:template match='/'><html><body><table>"
                       "<xsl:for-each select='r/i'><tr><td><xsl:value-of select='position()'/></td>"
                       "<td><xsl:value-of select='.'/></td></tr></xsl:for-each>"
                       "</table></body></html></xsl:template></xsl:stylesheet>"));
    // Turning to the result page is what runs the transformation; mRes is read right after it
    // without a wait.
    turnPage(m_fx.win(), TfXMLMain::PageResult);
    QVERIFY(m_fx.boxes.isEmpty());
    // Checked before the preview, so that a wrong transformation is not mistaken for a fault of
    // the browser.
    QVERIFY(m_fx.win()->mRes->text().contains(QStringLiteral("<td>\u00d5un</td>")));

    bool ok = false;
    QVERIFY(m_fx.showPreview(&ok));
    QVERIFY(ok);
    QVERIFY(m_fx.boxes.isEmpty());
    // position() numbers the two items, giving cells "1" and "Õun", then "2" and "Pääsuke", with a
    // tab inside a row and a line break between rows.
    QCOMPARE(m_fx.win()->wbHTML->document().bodyText, QStringLiteral("1\t\u00d5un\n2\tP\u00e4\u00e4suke"));
}

void TestWindowPreview::workFileHoldsMemoBytes_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QByteArray>("bytes");

    // An empty memo must still replace the earlier work file with an empty one, or the page would
    // show the old result.
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("no line break at the end")
        << QStringLiteral("<p>a</p>\n<p>b</p>") << QByteArrayLiteral("<p>a</p>\n<p>b</p>");
    QTest::newRow("line break at the end") << QStringLiteral("rida\n") << QByteArrayLiteral("rida\n");
    // The three characters take 2, 3 and 3 bytes in UTF-8, eight in all, so a byte order mark or
    // another encoding would show at once.
    QTest::newRow("outside ASCII") << QStringLiteral("\u00e4\u20ac\u65e5")
                                   << QByteArrayLiteral("\xc3\xa4\xe2\x82\xac\xe6\x97\xa5");
}

// Compares the raw bytes on disk, where a line break added or lost would not be visible in the
// page's text.
void TestWindowPreview::workFileHoldsMemoBytes()
{
    QFETCH(QString, memo);
    QFETCH(QByteArray, bytes);

    const QString workFile = m_folder + QStringLiteral("/temp.res");
    // These 43 bytes are longer than the longest row of 17, so writing over the file without
    // cutting it short would leave a tail behind.
    QVERIFY(writeFile(workFile, QByteArrayLiteral("earlier and longer content of the work file")));
    m_fx.win()->mRes->setText(memo);
    QVERIFY(m_fx.showPreview());
    QVERIFY(m_fx.boxes.isEmpty());
    QCOMPARE(readFile(workFile), bytes);
    QCOMPARE(m_fx.win()->wbHTML->address(), QStringLiteral("file://") + workFile);
}

void TestWindowPreview::programFolderWithBlankAndEveryVisitRewrites()
{
    // Each odd part of the name breaks a path pasted into an address unescaped: "#" would start a
    // fragment, "%20" would be decoded to a blank, and the blank and "õ" need escaping themselves.
    m_folder = m_fx.folder() + QStringLiteral("/program folder \u00f5%20#1");
    QVERIFY(QDir().mkpath(m_folder));
    m_fx.programFolder = m_folder;
    const QString workFile = m_folder + QStringLiteral("/temp.res");

    m_fx.win()->mRes->setText(QStringLiteral("<p>Esimene</p>"));
    bool ok = false;
    QVERIFY(m_fx.showPreview(&ok));
    QVERIFY(ok);
    // The address is expected in readable form, with the name as it is on disk and not
    // percent-encoded.
    QCOMPARE(m_fx.win()->wbHTML->address(), QStringLiteral("file://") + workFile);
    QCOMPARE(m_fx.win()->wbHTML->document().bodyText, QStringLiteral("Esimene"));

    // The same page again, with a new result: written and shown anew.
    m_fx.win()->mRes->setText(QStringLiteral("<p>Teine</p>"));
    QVERIFY(m_fx.showPreview(&ok));
    QVERIFY(ok);
    QVERIFY(m_fx.boxes.isEmpty());
    // The file and the page are checked separately: a rewritten file with the old page still on
    // screen would pass the first check alone.
    QCOMPARE(readFile(workFile), QByteArrayLiteral("<p>Teine</p>"));
    QCOMPARE(m_fx.win()->wbHTML->document().bodyText, QStringLiteral("Teine"));
}

void TestWindowPreview::failedWorkFileKeepsEarlierPage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");

    // The place marker takes the full path of the temp.res that could not be made; the last
    // sentence is the system's text for the error.
    QTest::newRow("program folder cannot hold files")
        << QStringLiteral("not a folder") << QStringLiteral("Cannot create file \"%1\". Not a directory.");
    // Here the file can be created and only writing to it fails, so the message carries no path.
    QTest::newRow("disk full") << QStringLiteral("full") << QStringLiteral("Stream write error.");
}

// Shows one result, moves the program folder to a place where writing fails, and turns to the
// preview again. The second visit must give one box and leave the browser alone.
void TestWindowPreview::failedWorkFileKeepsEarlierPage()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);

    m_fx.win()->mRes->setText(QStringLiteral("<p>Esimene</p>"));
    QVERIFY(m_fx.showPreview());
    // Kept for the comparison below, since the failed visit must not change the address to the bad
    // folder.
    const QString firstAddress = m_fx.win()->wbHTML->address();

    QString badFolder;
    if (kind == QStringLiteral("not a folder")) {
        // A plain file where the folder should be: even root cannot create inside it.
        badFolder = m_fx.folder() + QStringLiteral("/plain file");
        QVERIFY(writeFile(badFolder, QByteArrayLiteral("x")));
    } else {
        badFolder = m_fx.folder() + QStringLiteral("/full");
        QVERIFY(QDir().mkpath(badFolder));
    }
    // Set after a page has already been shown, so the test counts on the window asking for the
    // program folder at each visit instead of keeping the first one.
    m_fx.programFolder = badFolder;
    m_fx.win()->mRes->setText(QStringLiteral("<p>Teine</p>"));

    // Made after the first load, so whatever it records belongs to the second visit.
    QSignalSpy started(engineView(m_fx.win()->wbHTML), &QWebEngineView::loadStarted);
    {
        const FullDisk full(3);
        // The other row keeps the system's own calls, because there the error comes from the real
        // file system.
        if (kind == u"full")
            m_fx.writeCalls.target = &full;
        // Declared after the faulty object and therefore run before that object is destroyed, so
        // the fixture is not left with a pointer to something gone.
        const auto restore = qScopeGuard([&] { m_fx.writeCalls.target = &systemWriteCalls(); });
        // Turns the page without waiting for a load, as none is expected.
        m_fx.turnToPreview();
    }
    QCOMPARE(m_fx.boxes, QStringList { expectedMessage(error, badFolder + QStringLiteral("/temp.res")) });
    // The tab changes in spite of the error; only its content stays as it was.
    QCOMPARE(m_fx.win()->pcLehed->currentIndex(), TfXMLMain::PageHtml);
    QCOMPARE(m_fx.win()->wbHTML->address(), firstAddress);
    // The browser still shows the earlier page; a navigation would have replaced it.
    QCOMPARE(m_fx.win()->wbHTML->document().bodyText, QStringLiteral("Esimene"));
    QVERIFY(started.isEmpty());
}

void TestWindowPreview::readOnlyProgramFolderUsesUserFolder_data()
{
    QTest::addColumn<bool>("runtimeFolder");
    QTest::addColumn<QString>("expectedFolder"); // relative to the temp folder

    QTest::newRow("runtime folder") << true << QStringLiteral("run/sulvana");
    // The cache variable points at cache/new, which nobody has made, so both it and the folder
    // below it have to be created.
    QTest::newRow("no runtime folder: cache folder, made on the way") << false << QStringLiteral("cache/new/sulvana");
}

// An installed program's folder belongs to root. Root writes anywhere, so as root the page work
// runs with the file rights of an ordinary user (the file-system user id of this thread).
void TestWindowPreview::readOnlyProgramFolderUsesUserFolder()
{
    QFETCH(bool, runtimeFolder);
    QFETCH(QString, expectedFolder);

    const bool root = ::geteuid() == 0;
    // File rights compare bare numbers, so no account with this id needs to exist.
    const uid_t user = 65534;
    const QString run = m_fx.path(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(run));
    // To reach run and cache another user must be able to pass through the temp folder. 0711
    // allows that without letting others list it.
    QVERIFY(::chmod(QFile::encodeName(m_fx.folder()).constData(), 0711) == 0);
    // A runtime folder is meant to be open to its owner alone, as the XDG base directory
    // specification asks.
    QVERIFY(::chmod(QFile::encodeName(run).constData(), 0700) == 0);
    // Without a write bit no file can be created here by an ordinary user, which is what drives
    // the window to the user's own folder.
    QVERIFY(::chmod(QFile::encodeName(m_folder).constData(), 0555) == 0);
    const QString cache = m_fx.path(QStringLiteral("cache"));
    QVERIFY(QDir().mkpath(cache));
    // Only root may give folders away. Run by an ordinary user, the test already owns both.
    if (root) {
        QVERIFY(::chown(QFile::encodeName(run).constData(), user, user) == 0);
        QVERIFY(::chown(QFile::encodeName(cache).constData(), user, user) == 0);
    }
    // qgetenv() gives a null array for a variable that is not set and an empty one for a variable
    // set to nothing; the guard below relies on that difference.
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    // The environment belongs to the whole process, so it has to be put back even when a check
    // fails and returns early, or later tests would run with these folders.
    const auto restore = qScopeGuard([&] {
        for (const auto &[name, value] :
            { std::pair { "XDG_RUNTIME_DIR", oldRuntime }, { "XDG_CACHE_HOME", oldCache } }) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    });
    if (runtimeFolder)
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
    else
        qunsetenv("XDG_RUNTIME_DIR");
    // Set in both rows, so the row with a runtime folder also shows that the runtime folder is
    // preferred to the cache.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache + QStringLiteral("/new")));

    const QString folder = m_fx.path(expectedFolder);
    m_fx.win()->mRes->setText(QStringLiteral("<p>Kasutaja \u00f5ige kaust</p>"));
    bool ok = false;
    // The first visit has to make the folder, the second has to accept the one already there.
    for (int visit = 0; visit < 2; ++visit) {
        // Made anew for each visit and before the page is turned, so first() below is the load of
        // this visit.
        QSignalSpy loaded(m_fx.win()->wbHTML, &BrowserView::loadFinished);
        // Changes the rights of this thread for file access only; the process stays root and can
        // change back. No check may stand between here and the call that restores it, since a
        // failed check would return with the user's id still in force.
        if (root)
            ::setfsuid(user);
        m_fx.turnToPreview();
        if (root)
            ::setfsuid(0);
        QCOMPARE(m_fx.boxes, QStringList());
        QVERIFY(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, kLoadBound));
        // The last visit's result is what the check after the loop sees.
        ok = loaded.first().first().toBool();
    }
    QVERIFY(ok);
    // Shows that the work file really went elsewhere, and that the missing write right was not got
    // around.
    QVERIFY(!QFile::exists(m_folder + QStringLiteral("/temp.res")));
    QCOMPARE(readFile(folder + QStringLiteral("/temp.res")), QByteArrayLiteral("<p>Kasutaja \xc3\xb5ige kaust</p>"));
    QCOMPARE(m_fx.win()->wbHTML->address(), QStringLiteral("file://") + folder + QStringLiteral("/temp.res"));
    QCOMPARE(m_fx.win()->wbHTML->document().bodyText, QStringLiteral("Kasutaja \u00f5ige kaust"));
    // Only its owner may look into the folder.
    struct stat info = {};
    QVERIFY(::stat(QFile::encodeName(folder).constData(), &info) == 0);
    // The mask drops the file type and keeps the permission bits: a folder's 040700 becomes 0700.
    QCOMPARE(info.st_mode & 07777, mode_t(0700));
}

// Far beyond what the engine takes as an in-memory page (2 MB).
void TestWindowPreview::largeResultPreviews()
{
    QString memo = QStringLiteral("<html><body>\n");
    // 15 characters repeated 100 times, so 1500 for each row.
    const QString filler = QStringLiteral(" ja veel teksti").repeated(100);
    // A row takes 1521 bytes in UTF-8: 1500 of filler, 16 before it and 5 after. 1500 rows make
    // 2281500 bytes, above the limit of 2097152 checked below.
    const int rows = 1500;
    // The number is padded with zeros to five digits, so the first row reads "rida 00000" and the
    // last "rida 01499".
    for (int i = 0; i < rows; ++i)
        memo += QStringLiteral("<p>rida %1 \u00f5%2</p>\n").arg(i, 5, 10, QLatin1Char('0')).arg(filler);
    memo += QStringLiteral("<p>L\u00d5PP</p></body></html>");
    QVERIFY(memo.toUtf8().size() > 2 * 1024 * 1024);

    m_fx.win()->mRes->setText(memo);
    bool ok = false;
    QVERIFY(m_fx.showPreview(&ok));
    QVERIFY(ok);
    QVERIFY(m_fx.boxes.isEmpty());
    // Compared in bytes, not characters, as each "õ" takes two.
    QCOMPARE(readFile(m_folder + QStringLiteral("/temp.res")).size(), memo.toUtf8().size());

    const QString text = m_fx.win()->wbHTML->document().bodyText;
    // The start, the last numbered row and the closing word together show that the page was not
    // cut off at either end.
    QVERIFY(text.startsWith(QStringLiteral("rida 00000 \u00f5") + filler + u'\n'));
    QVERIFY(text.contains(QStringLiteral("rida %1 \u00f5").arg(rows - 1, 5, 10, QLatin1Char('0')) + filler));
    QVERIFY(text.endsWith(QStringLiteral("L\u00d5PP")));
}

// What a result page may load: what lies in its folder, and below it; nothing outside, however
// the reference gets there. %OUT% stands for the folder above the page's.
void TestWindowPreview::pageLoadsOnlyUnderItsFolder_data()
{
    QTest::addColumn<QString>("snippet");
    QTest::addColumn<QString>("answer");

    // The picture answers whichever way its load ends, so a refusal is a definite answer and not a
    // wait that runs out.
    const QString picture = QStringLiteral("<img src=\"%1\" onload=\"answer('pilt')\" onerror=\"answer('pildita')\">");
    const QString read = QStringLiteral("<script>read('%1')</script>");
    QTest::newRow("picture beside") << picture.arg(QStringLiteral("pilt.png")) << QStringLiteral("pilt");
    QTest::newRow("picture in a subfolder") << picture.arg(QStringLiteral("alam/pilt.png")) << QStringLiteral("pilt");
    // The same picture does lie in the folder above, so "pildita" comes from a refusal and not
    // from a missing file.
    QTest::newRow("picture above through ..")
        << picture.arg(QStringLiteral("../pilt.png")) << QStringLiteral("pildita");
    QTest::newRow("picture by a file: address")
        << picture.arg(QStringLiteral("file://%OUT%/pilt.png")) << QStringLiteral("pildita");
    // Answers with the computed colour and not just with the load event, which shows that the
    // sheet was applied as well.
    QTest::newRow("style sheet beside") << QStringLiteral(
        "<link rel=\"stylesheet\" href=\"s.css\" onload=\"answer(getComputedStyle(o).color)\""
        " onerror=\"answer('laadita')\">")
                                        << QStringLiteral("rgb(1, 2, 3)");
    // On success the script file gives the answer itself, so "skript" means that it ran, not only
    // that it was fetched.
    QTest::newRow("script beside") << QStringLiteral("<script src=\"s.js\" onerror=\"answer('skriptita')\"></script>")
                                   << QStringLiteral("skript");
    // v.js exists and would answer with a word of its own if it were run.
    QTest::newRow("script by absolute path outside")
        << QStringLiteral("<script src=\"%OUT%/v.js\" onerror=\"answer('skriptita')\"></script>")
        << QStringLiteral("skriptita");
    QTest::newRow("font beside") << QStringLiteral("<script>new FontFace('f', 'url(f.ttf)').load().then("
                                                   "f => answer(f.status), e => answer('fondita'))</script>")
                                 << QStringLiteral("loaded");
    QTest::newRow("script reads a file beside")
        << read.arg(QStringLiteral("saladus.txt")) << QStringLiteral("loetud salajane");
    QTest::newRow("script reads below") << read.arg(QStringLiteral("alam/all.txt")) << QStringLiteral("loetud all");
    // A symbolic link whose target is in the same folder stays readable.
    QTest::newRow("link beside to a file beside")
        << read.arg(QStringLiteral("sees.txt")) << QStringLiteral("loetud salajane");
    QTest::newRow("script reads above through ..")
        << read.arg(QStringLiteral("../valjas.txt")) << QStringLiteral("keelatud");
    QTest::newRow("script reads an absolute path outside")
        << read.arg(QStringLiteral("%OUT%/valjas.txt")) << QStringLiteral("keelatud");
    QTest::newRow("script reads /etc/passwd") << read.arg(QStringLiteral("/etc/passwd")) << QStringLiteral("keelatud");
    // The link itself lies inside the folder but its target does not, so judging by the name alone
    // would let this through.
    QTest::newRow("link beside pointing outside") << read.arg(QStringLiteral("viit.txt")) << QStringLiteral("keelatud");
    // Gives the same answer as a refused file, because read() catches the exception of either and
    // a page sees no difference.
    QTest::newRow("script reads a missing file") << read.arg(QStringLiteral("puudu.txt")) << QStringLiteral("keelatud");
    QTest::newRow("fetch beside") << QStringLiteral("<script>fetch('saladus.txt').then(r => r.text()).then("
                                                    "t => answer('loetud ' + t), e => answer('keelatud'))</script>")
                                  << QStringLiteral("loetud salajane");
}

// Lays out files inside the page's folder, below it and above it, puts one snippet into the
// answering page and waits for what it says.
void TestWindowPreview::pageLoadsOnlyUnderItsFolder()
{
    QFETCH(QString, snippet);
    QFETCH(QString, answer);
#if QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
    // Ends only the rows that use fetch(); the others run with every Qt version.
    if (snippet.contains(QStringLiteral("fetch(")))
        QSKIP("this Qt gives fetch() no way into a scheme of a program's own");
#endif

    // The temp folder, which is the parent of the program folder, so ".." from the page leads
    // here.
    const QString outside = m_fx.folder();
    // It has to be a picture that can be decoded, since onload fires only then.
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/alam")));
    for (const QString &at : QStringList { m_folder, m_folder + QStringLiteral("/alam"), outside })
        QVERIFY(picture.save(at + QStringLiteral("/pilt.png")));
    QVERIFY(writeFile(m_folder + QStringLiteral("/s.css"), QByteArrayLiteral("#o { color: rgb(1, 2, 3) }")));
    QVERIFY(writeFile(m_folder + QStringLiteral("/s.js"), QByteArrayLiteral("answer('skript');")));
    QVERIFY(writeFile(outside + QStringLiteral("/v.js"), QByteArrayLiteral("answer('v\xc3\xb5\xc3\xb5ras');")));
    // Needs this font installed on the test machine. copy() gives false if it is absent, which
    // fails the row here rather than later at the page's answer.
    QVERIFY(QFile::copy(
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), m_folder + QStringLiteral("/f.ttf")));
    QVERIFY(writeFile(m_folder + QStringLiteral("/saladus.txt"), QByteArrayLiteral("salajane")));
    QVERIFY(writeFile(m_folder + QStringLiteral("/alam/all.txt"), QByteArrayLiteral("all")));
    QVERIFY(writeFile(outside + QStringLiteral("/valjas.txt"), QByteArrayLiteral("v\xc3\xa4ljas")));
    // A relative target is resolved from the folder of the link itself, so this one points at the
    // file beside it.
    QVERIFY(QFile::link(QStringLiteral("saladus.txt"), m_folder + QStringLiteral("/sees.txt")));
    QVERIFY(QFile::link(outside + QStringLiteral("/valjas.txt"), m_folder + QStringLiteral("/viit.txt")));

    // The copy leaves the fetched snippet as it was, since replace() works in place. The page's
    // functions are defined ahead of the place marker, so a snippet can call them at once.
    m_fx.win()->mRes->setText(kAnswerPage.arg(QString(snippet).replace(QStringLiteral("%OUT%"), outside)));
    bool ok = false;
    QVERIFY(m_fx.showPreview(&ok));
    QVERIFY(ok);
    QCOMPARE(pageAnswer(m_fx.win()->wbHTML), answer);
}

void TestWindowPreview::saveResult_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("target"); // relative to the temp folder, or absolute
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    QTest::newRow("empty memo") << QString() << QStringLiteral("out.html") << QByteArray() << QString();
    QTest::newRow("no line break added") << QStringLiteral("<b>a</b>\nb") << QStringLiteral("out.html")
                                         << QByteArrayLiteral("<b>a</b>\nb") << QString();
    // A name without an extension must stay as chosen, in line with the empty default extension
    // checked below.
    QTest::newRow("outside ASCII") << QStringLiteral("\u00f5\u20ac") << QStringLiteral("out")
                                   << QByteArrayLiteral("\xc3\xb5\xe2\x82\xac") << QString();
    // Seven bytes replace a hundred, so anything left of the old file would be seen.
    QTest::newRow("existing longer file replaced") << QStringLiteral("lühike") << QStringLiteral("existing.txt")
                                                   << QByteArrayLiteral("l\xc3\xbchike") << QString();
    QTest::newRow("folder missing") << QStringLiteral("x") << QStringLiteral("no folder/out.html") << QByteArray()
                                    << QStringLiteral("Cannot create file \"%1\". No such file or directory.");
    // On Linux this device can be opened, but each write to it fails as on a full disk.
    QTest::newRow("disk full") << QStringLiteral("x") << QStringLiteral("/dev/full") << QByteArray()
                               << QStringLiteral("Stream write error.");
    // An empty target makes the prompt answer with an empty name, which is how a cancelled prompt
    // looks here.
    QTest::newRow("cancelled") << QStringLiteral("x") << QString() << QByteArray() << QString();
}

void TestWindowPreview::saveResult()
{
    QFETCH(QString, memo);
    QFETCH(QString, target);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);

    // An empty name must stay empty to mean a cancel, and an absolute one must not be put below
    // the temp folder.
    const QString path = target.isEmpty() || target.startsWith(u'/') ? target : m_fx.path(target);
    // Made in every row: it is the file to replace in one of them, and the only file allowed to be
    // there after a cancel.
    QVERIFY(writeFile(m_fx.path(QStringLiteral("existing.txt")), QByteArray(100, 'z')));
    m_fx.win()->mRes->setText(memo);
    m_fx.standingAnswer = path;
    m_fx.win()->bbtnSave->click();

    // One click may ask only once, also when the save then fails.
    QCOMPARE(m_fx.prompts.size(), 1);
    QCOMPARE(m_fx.prompts.first().title, QStringLiteral("Salvesta tulemus faili"));
    QCOMPARE(m_fx.prompts.first().filter, QStringLiteral("*.*"));
    QCOMPARE(m_fx.prompts.first().defaultExtension, QString());
    QVERIFY(m_fx.prompts.first().save);
    QCOMPARE(m_fx.boxes, error.isEmpty() ? QStringList() : QStringList { expectedMessage(error, path) });
    // After a cancel the folder may hold nothing new. The listing takes files only, so the program
    // subfolder does not appear in it.
    if (target.isEmpty())
        QCOMPARE(QDir(m_fx.folder()).entryList(QDir::Files), QStringList { QStringLiteral("existing.txt") });
    else if (error.isEmpty())
        QCOMPARE(readFile(path), bytes);
}

// A failed save leaves the chosen file as it was.
void TestWindowPreview::savePageTextWithoutPageGivesAssertion()
{
    // The file is given content first, so the check can tell an untouched file from one emptied
    // before the failure.
    m_fx.standingAnswer = m_fx.path(QStringLiteral("page.txt"));
    QVERIFY(writeFile(m_fx.standingAnswer, QByteArrayLiteral("earlier content")));
    // States the condition the test rests on: a fresh window has shown no page yet.
    QVERIFY(!m_fx.win()->wbHTML->hasDocument());
    m_fx.win()->btnSaveHtmlTxt->click();
    QCOMPARE(m_fx.boxes, QStringList { QStringLiteral("Assertion failure (uXMLMain, line 245)") });
    QCOMPARE(readFile(m_fx.standingAnswer), QByteArrayLiteral("earlier content"));
    // Hidden files are listed too, so a leftover under a name with a leading dot would be found.
    QCOMPARE(QDir(m_fx.folder()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("page.txt") });
}

// Both saves over a file the user has: a disk that fills up half-way or a close that reports
// an error gives "Stream write error" and leaves the old file whole, with nothing beside it.
void TestWindowPreview::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<bool>("pageText");
    QTest::addColumn<QString>("fault");
    QTest::newRow("result: disk full") << false << QStringLiteral("full");
    QTest::newRow("result: close fails") << false << QStringLiteral("close");
    QTest::newRow("page text: disk full") << true << QStringLiteral("full");
    QTest::newRow("page text: close fails") << true << QStringLiteral("close");
}

// Runs the same fault through either save button over an existing file, then checks the box, the
// old bytes and the folder.
void TestWindowPreview::failedSaveKeepsOldFile()
{
    QFETCH(bool, pageText);
    QFETCH(QString, fault);

    // 50000 letters of two bytes each are 100000 bytes, more than the 70000 of the old file, and
    // share no byte value with it.
    const QString text = QString(50000, u'\u00f5');
    m_fx.win()->mRes->setText(QStringLiteral("<p>") + text + QStringLiteral("</p>"));
    // Only the page text needs a shown page; the result is saved straight from the memo.
    if (pageText)
        QVERIFY(m_fx.showPreview());
    m_fx.standingAnswer = m_fx.path(QStringLiteral("kept.txt"));
    const QByteArray old(70000, 'v');
    QVERIFY(writeFile(m_fx.standingAnswer, old));
    {
        const FullDisk full(4096);
        // Some file systems report a used-up quota only on closing, after every write has seemed
        // to succeed, so the result of close has to be looked at as well.
        const FailingClose close(EDQUOT);
        // The two addresses have different pointer types; the cast to the common base gives the
        // conditional expression one type.
        m_fx.writeCalls.target = fault == u"full" ? static_cast<const WriteCalls *>(&full) : &close;
        // Runs before the two fault objects above are destroyed, as it was declared after them.
        const auto restore = qScopeGuard([&] { m_fx.writeCalls.target = &systemWriteCalls(); });
        (pageText ? m_fx.win()->btnSaveHtmlTxt : m_fx.win()->bbtnSave)->click();
    }
    QCOMPARE(m_fx.boxes, QStringList { QStringLiteral("Stream write error.") });
    QCOMPARE(readFile(m_fx.standingAnswer), old);
    QCOMPARE(QDir(m_fx.folder()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("kept.txt") });
}

void TestWindowPreview::savePageTextPromptAndCancel()
{
    // No page has been shown and no answer is set, yet no box appears: the prompt comes before the
    // check for a page, and cancelling ends the save there.
    m_fx.win()->btnSaveHtmlTxt->click();
    QCOMPARE(m_fx.prompts.size(), 1);
    QCOMPARE(m_fx.prompts.first().title, QStringLiteral("Salvesta tulemus faili"));
    QCOMPARE(m_fx.prompts.first().filter, QStringLiteral("*.txt"));
    QCOMPARE(m_fx.prompts.first().defaultExtension, QStringLiteral(".txt"));
    QVERIFY(m_fx.prompts.first().save);
    QVERIFY(m_fx.boxes.isEmpty());
    QVERIFY(QDir(m_fx.folder()).entryList(QDir::Files).isEmpty());
}

void TestWindowPreview::savePageTextFailures_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("error");

    QTest::newRow("disk full") << QStringLiteral("/dev/full") << QStringLiteral("Stream write error.");
    QTest::newRow("folder missing") << QStringLiteral("no folder/page.txt")
                                    << QStringLiteral("Cannot create file \"%1\". No such file or directory.");
}

// The page is shown first with working writes, so the error can only come from the save itself.
void TestWindowPreview::savePageTextFailures()
{
    QFETCH(QString, target);
    QFETCH(QString, error);

    m_fx.win()->mRes->setText(QStringLiteral("<p>tekst</p>"));
    QVERIFY(m_fx.showPreview());
    m_fx.standingAnswer = target.startsWith(u'/') ? target : m_fx.path(target);
    m_fx.win()->btnSaveHtmlTxt->click();
    QCOMPARE(m_fx.boxes, QStringList { expectedMessage(error, m_fx.standingAnswer) });
}

// A page whose load ends failed, cut short by its own move to a file that is not there (a move
// the page never makes): it is still the page shown, and its text is what gets saved.
void TestWindowPreview::failedLoadCountsAsPage()
{
    // Made before the page is turned, to catch every load that ends from the start of the visit.
    QSignalSpy loaded(m_fx.win()->wbHTML, &BrowserView::loadFinished);
    m_fx.win()->mRes->setText(QStringLiteral("<p>alguses</p><script>location.replace('missing.res')</script>"));
    m_fx.turnToPreview();
    // Looks through all loads recorded so far for a failed one, so neither their number nor their
    // order matters.
    QVERIFY(QTest::qWaitFor(
        [&] { return std::any_of(loaded.cbegin(), loaded.cend(), [](const auto &args) { return !args[0].toBool(); }); },
        kLoadBound));
    QVERIFY(m_fx.win()->wbHTML->hasDocument());

    m_fx.standingAnswer = m_fx.path(QStringLiteral("page.txt"));
    m_fx.win()->btnSaveHtmlTxt->click();
    QVERIFY(m_fx.boxes.isEmpty());
    // Looks only for the text from before the move; the rest of the saved file is left open.
    QVERIFY(readFile(m_fx.standingAnswer).contains("alguses"));
}

// "Salvesta tekstina" right after the navigation has begun: the page counts as a document at
// once; the save waits for the load and then for the text, and writes the whole page.
void TestWindowPreview::savePageTextWhileLoading_data()
{
    QTest::addColumn<int>("lines");
    QTest::newRow("small page") << 1;
    QTest::newRow("large page") << 60000;
}

void TestWindowPreview::savePageTextWhileLoading()
{
    // Both rows take the same path; the large one makes it more likely that the click really comes
    // in the middle of the load.
    QFETCH(int, lines);

    QStringList rows;
    QString page;
    // Page and expected text grow together. Each div becomes a line of its own, so two lines would
    // give "rida 1" and "rida 2" with a line break between.
    for (int i = 1; i <= lines; ++i) {
        rows << QStringLiteral("rida %1").arg(i);
        page += QStringLiteral("<div>rida %1</div>").arg(i);
    }
    m_fx.win()->mRes->setText(page);
    m_fx.standingAnswer = m_fx.path(QStringLiteral("page.txt"));
    m_fx.turnToPreview();
    // Must hold right after the turn, or the rest of the test would only repeat a save from a
    // finished page.
    QVERIFY(m_fx.win()->wbHTML->loading());
    QVERIFY(m_fx.win()->wbHTML->hasDocument());
    // Returns only when the waiting and the writing are over, so the file is read without a
    // further wait.
    m_fx.win()->btnSaveHtmlTxt->click();
    QCOMPARE(m_fx.boxes, QStringList());
    QCOMPARE(readFile(m_fx.standingAnswer), rows.join(u'\n').toUtf8());
}

// A renderer that does not answer: the save waits as long work, says so in the status bar, and
// Esc stops it with nothing written and no box. The page answers again afterwards.
void TestWindowPreview::silentRendererWaitStopsOnEsc()
{
    m_fx.win()->mRes->setText(QStringLiteral("<p>tekst</p>"));
    QVERIFY(m_fx.showPreview());
    const qint64 pid = engineView(m_fx.win()->wbHTML)->page()->renderProcessPid();
    QVERIFY(pid > 0);
    // SIGSTOP freezes the process without ending it, so it gives no answers but is not gone as
    // after a crash.
    QVERIFY(::kill(pid_t(pid), SIGSTOP) == 0);
    // A frozen process would outlast a failed check, so it is woken on every way out. A second
    // SIGCONT to a running process has no effect.
    const auto resume = qScopeGuard([&] { ::kill(pid_t(pid), SIGCONT); });

    QString status;
    // The click below does not return while the save waits, so Esc has to come from a timer that
    // fires inside that wait.
    QTimer watch;
    watch.setInterval(50);
    connect(&watch, &QTimer::timeout, this, [&] {
        // Searched for again at each tick, because the label with the message is there only while
        // the wait lasts.
        for (const QLabel *label : m_fx.win()->StatusBar1->findChildren<QLabel *>()) {
            if (label->text().startsWith(QStringLiteral("Ootan brauserit\u2026"))) {
                status = label->text();
                // Stopped before the key is sent: events handled during the key press could
                // otherwise bring another tick and a second Esc.
                watch.stop();
                QTest::keyClick(m_fx.win()->btnSaveHtmlTxt, Qt::Key_Escape);
                return;
            }
        }
    });
    watch.start();
    m_fx.standingAnswer = m_fx.path(QStringLiteral("page.txt"));
    m_fx.win()->btnSaveHtmlTxt->click();

    // What follows the opening bracket is left out of the comparison. An empty status would mean
    // that the message was not seen.
    QCOMPARE(status.left(status.indexOf(u'(')), QStringLiteral("Ootan brauserit\u2026 "));
    QCOMPARE(m_fx.boxes, QStringList());
    QCOMPARE(QDir(m_fx.folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    // The wait has to take its message away again when it is stopped.
    QVERIFY(m_fx.win()->StatusBar1->findChildren<QLabel *>().isEmpty());

    // The late answer to the abandoned question does no harm, and the page answers again.
    QVERIFY(::kill(pid_t(pid), SIGCONT) == 0);
    // Asks a new question after the abandoned one; a late answer taken for this one would show
    // here.
    QCOMPARE(m_fx.win()->wbHTML->document().bodyText, QStringLiteral("tekst"));
}

// The program preloads the module on a thread as its window shows; the page waits for that
// load and then shows as ever.
void TestWindowPreview::preloadedModuleShowsPage()
{
    // Nothing waits for the thread here, so the preview is asked for while the module may still be
    // loading.
    m_fx.win()->wbHTML->preloadModule();
    m_fx.win()->mRes->setText(QStringLiteral("<p>tekst</p>"));
    bool ok = false;
    QVERIFY(m_fx.showPreview(&ok));
    QVERIFY(ok);
    QCOMPARE(m_fx.boxes, QStringList());
    QCOMPARE(m_fx.win()->wbHTML->document().bodyText, QStringLiteral("tekst"));
}

// A browser module that cannot be loaded: the page and a box say why, nothing crashes, and the
// page has no document to save.
void TestWindowPreview::unloadableBrowserModule_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("reason");
    // No file is made for this row, so the reason is the system's own text for a missing file.
    QTest::newRow("missing") << QStringLiteral("missing.so") << QStringLiteral("No such file or directory");
    QTest::newRow("not a library") << QStringLiteral("text.so") << QStringLiteral("file too short");
    // A real library that loads well but is not a browser module, so the refusal has to come from
    // the program and not from the loader.
    QTest::newRow("another library") << QStringLiteral("libz.so") << QStringLiteral("ei ole brauserimoodul");
}

void TestWindowPreview::unloadableBrowserModule()
{
    QFETCH(QString, module);
    QFETCH(QString, reason);

    // The row's name serves as a file in the temp folder, except for the other library, whose path
    // is given at build time.
    QString path = m_fx.path(module);
    if (module == u"text.so")
        QVERIFY(writeFile(path, QByteArrayLiteral("x")));
    else if (module == u"libz.so")
        path = QStringLiteral(SULVANA_ZLIB_LIBRARY);
    // The module's path is handed over with the services when a window is made, so the window has
    // to be opened again for it to count.
    QVERIFY(m_fx.reopen([&](WindowServices &services) { services.browserModule = path; }));

    m_fx.win()->mRes->setText(QStringLiteral("<p>tekst</p>"));
    // The second visit must tell the user again: one box after the first, two after the second.
    for (int visit = 1; visit <= 2; ++visit) {
        m_fx.turnToPreview();
        QCOMPARE(m_fx.boxes.size(), visit);
        QVERIFY2(m_fx.boxes.last().startsWith(QStringLiteral("Brauserit ei \u00f5nnestunud laadida: ")),
            qPrintable(m_fx.boxes.last()));
        QVERIFY2(m_fx.boxes.last().contains(reason), qPrintable(m_fx.boxes.last()));
    }
    const QLabel *shown = m_fx.win()->wbHTML->findChild<QLabel *>();
    QVERIFY(shown && shown->isVisible());
    // The page shows the same sentence as its stored failure text, so the two cannot drift apart.
    QCOMPARE(QStringLiteral("Brauserit ei \u00f5nnestunud laadida: ") + m_fx.win()->wbHTML->failure(), shown->text());
    QVERIFY(!m_fx.win()->wbHTML->view());
    QVERIFY(!m_fx.win()->wbHTML->hasDocument());

    // Emptied so that the comparison below sees only what the save itself reports.
    m_fx.boxes.clear();
    m_fx.standingAnswer = m_fx.path(QStringLiteral("page.txt"));
    m_fx.win()->btnSaveHtmlTxt->click();
    QCOMPARE(m_fx.boxes, QStringList { QStringLiteral("Assertion failure (uXMLMain, line 245)") });
    QVERIFY(!QFileInfo::exists(m_fx.standingAnswer));
}

// The pictures come from the program's resources; the key colour (bottom-left, magenta) shows
// the panel behind it, the drawing itself is opaque.
void TestWindowPreview::buttonPicturesKeyedTransparent()
{
    const QList<QPushButton *> buttons
        = { m_fx.win()->bbtnLoadXML, m_fx.win()->bbtnLoadXSL, m_fx.win()->bbtnSave, m_fx.win()->btnSaveHtmlTxt };
    for (QPushButton *button : buttons) {
        const QImage picture = button->icon().pixmap(QSize(16, 16)).toImage();
        QCOMPARE(picture.size(), QSize(16, 16));
        // Rows count from the top, so (0, 15) is the bottom-left corner of a 16 by 16 picture.
        // Alpha 0 there means that the key colour was removed.
        QCOMPARE(qAlpha(picture.pixel(0, 15)), 0);
        QCOMPARE(qAlpha(picture.pixel(6, 14)), 255); // the folder's lower edge, the shutter
    }
    // Both load buttons share one picture while the save button has another, which would show a
    // mixed-up resource.
    QCOMPARE(m_fx.win()->bbtnLoadXML->icon().pixmap(QSize(16, 16)).toImage(),
        m_fx.win()->bbtnLoadXSL->icon().pixmap(QSize(16, 16)).toImage());
    QVERIFY(m_fx.win()->bbtnLoadXML->icon().pixmap(QSize(16, 16)).toImage()
        != m_fx.win()->bbtnSave->icon().pixmap(QSize(16, 16)).toImage());
    // The window icon follows the same rule at its own size: (0, 31) is its bottom-left corner and
    // (16, 16) lies in the middle.
    const QImage icon = m_fx.win()->windowIcon().pixmap(QSize(32, 32)).toImage();
    QCOMPARE(icon.size(), QSize(32, 32));
    QCOMPARE(qAlpha(icon.pixel(0, 31)), 0);
    QCOMPARE(qAlpha(icon.pixel(16, 16)), 255);
}

// Two windows of one program folder write the same temp.res. The engine asks for the page's
// document again on a reload (and when its renderer comes back); the first window must still
// show its own result then, not what the second one wrote last.
void TestWindowPreview::secondWindowLeavesFirstWindowsPage()
{
    m_fx.win()->mRes->setText(QStringLiteral("<p>Esimene</p>"));
    QVERIFY(m_fx.showPreview());
    QCOMPARE(m_fx.win()->wbHTML->document().bodyText, QStringLiteral("Esimene"));

    // Gets the same services and so the same program folder. It is destroyed when the test
    // returns, before cleanup() stops the fixture.
    TfXMLMain second(m_fx.services());
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    second.mRes->setText(QStringLiteral("<p>Teine</p>"));
    {
        QSignalSpy loaded(second.wbHTML, &BrowserView::loadFinished);
        // The window is named here because the fixture's own page turns act on the first window.
        turnPage(&second, TfXMLMain::PageHtml);
        QVERIFY(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, kLoadBound));
    }
    QCOMPARE(second.wbHTML->document().bodyText, QStringLiteral("Teine"));
    // Makes sure that the file really holds the other window's result, or the reload below would
    // prove nothing.
    QCOMPARE(readFile(m_folder + QStringLiteral("/temp.res")), QByteArrayLiteral("<p>Teine</p>"));

    QSignalSpy loaded(m_fx.win()->wbHTML, &BrowserView::loadFinished);
    // Reloads in the engine itself, without turning a page, so the window gets no chance to write
    // the file again.
    engineView(m_fx.win()->wbHTML)->page()->triggerAction(QWebEnginePage::Reload);
    QVERIFY(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, kLoadBound));
    QCOMPARE(m_fx.win()->wbHTML->document().bodyText, QStringLiteral("Esimene"));
    QCOMPARE(m_fx.boxes, QStringList());
}

// A page made from a file loaded into mXML finds the files beside that file, whichever way the
// file came in; the work file stays where it was.
void TestWindowPreview::relativeReferencesResolveAgainstSource_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("loaded with the button") << QStringLiteral("button");
    QTest::newRow("packed file") << QStringLiteral("packed");
    QTest::newRow("command line") << QStringLiteral("command line");
}

void TestWindowPreview::relativeReferencesResolveAgainstSource()
{
    QFETCH(QString, way);

    // A folder apart from the program folder, so the files beside the source cannot be found by
    // looking beside temp.res.
    const QString docs = m_fx.path(QStringLiteral("docs"));
    QVERIFY(QDir().mkpath(docs));
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(docs + QStringLiteral("/pilt.png")));
    QVERIFY(writeFile(docs + QStringLiteral("/s.css"), QByteArrayLiteral("#o { color: rgb(1, 2, 3) }")));
    QVERIFY(writeFile(docs + QStringLiteral("/s.js"), QByteArrayLiteral("parts.push('skript');")));
    const QString xml = docs + QStringLiteral("/a.xml");
    const QString xsl = docs + QStringLiteral("/a.xsl");
    // The stylesheet instruction names a.xsl beside the source; the command line way passes only
    // the XML file and depends on it.
    const QByteArray source
        = "<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/xsl\" href=\"a.xsl\"?><r>allikas</r>";
    QVERIFY(writeFile(xml,
        way == u"packed"
            // qCompress's zlib stream, after its four bytes of length.
            ? "<?xml version=\"1.0\"?>\n<CompressedData>" + qCompress(source).mid(4).toBase64() + "</CompressedData>\n"
            : source));
    // The order of the answer is fixed by the page: s.js holds up the parser and pushes first, the
    // picture is created after it, and window.onload waits for both before adding the colour.
    QVERIFY(writeFile(xsl,
        "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        "<xsl:output method='html'/><xsl:template match='/'><html><head>"
        "<link rel='stylesheet' href='s.css'/></head><body><p id='o'></p>"
        "<script>var parts = [];</script><script src='s.js'></script>"
        "<img src='pilt.png' onload=\"parts.push('pilt')\" onerror=\"parts.push('pildita')\"/>"
        "<script>window.onload = function () { parts.push(getComputedStyle(document.getElementById('o')).color);"
        " document.getElementById('o').textContent = parts.join(';'); };</script>"
        "</body></html></xsl:template></xsl:stylesheet>"));

    QSignalSpy loaded(m_fx.win()->wbHTML, &BrowserView::loadFinished);
    if (way == u"command line") {
        // No page is turned in this branch, so opening from the arguments has to get as far as the
        // preview by itself.
        m_fx.win()->openFromArguments({ xml });
    } else {
        // Has to be set before the load, as it tells whether the file is to be unpacked.
        m_fx.win()->cbPacked->setChecked(way == u"packed");
        // Used up in order: the first prompt gets the XML file, the second the stylesheet.
        m_fx.answers = { xml, xsl };
        m_fx.win()->bbtnLoadXMLClick();
        m_fx.win()->bbtnLoadXSLClick();
        m_fx.turnTo(TfXMLMain::PageResult);
        m_fx.turnTo(TfXMLMain::PageHtml);
    }
    QVERIFY(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, kLoadBound));
    QCOMPARE(m_fx.boxes, QStringList());
    QCOMPARE(m_fx.win()->sourceFile(), xml);
    QCOMPARE(pageAnswer(m_fx.win()->wbHTML), QStringLiteral("skript;pilt;rgb(1, 2, 3)"));
    // The address names a temp.res beside the source, which is what relative references are
    // resolved against. The checks below show that the file itself is in the program folder and
    // not here.
    QCOMPARE(m_fx.win()->wbHTML->address(), QStringLiteral("file://") + docs + QStringLiteral("/temp.res"));
    QCOMPARE(readFile(m_folder + QStringLiteral("/temp.res")), m_fx.win()->mRes->text().toUtf8());
    QVERIFY(!QFileInfo::exists(docs + QStringLiteral("/temp.res")));
}

// What a script of the page or beside it says on the console reaches the log; what a script
// from elsewhere says (its errors may carry what it read) goes nowhere.
void TestWindowPreview::scriptErrorsOnlyFromOwnScripts()
{
    // A Qt message handler is a plain function pointer and so a lambda that captures nothing; it
    // can reach the list and the previous handler only through statics.
    static QStringList *recorded = nullptr;
    static QtMessageHandler previous = nullptr;
    QStringList messages;
    recorded = &messages;
    // Turns on the debug level of this category, so that its messages get as far as the handler.
    QLoggingCategory::setFilterRules(QStringLiteral("sulvana.page.debug=true"));
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        recorded->append(QString::fromLatin1(context.category) + QStringLiteral(": ") + message);
        // Passed on as well, so the test's log still shows every message.
        previous(type, context, message);
    });
    // The handler is put back before the pointer is cleared, so no message can reach a handler
    // with nowhere to store it.
    const auto restore = qScopeGuard([] {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        recorded = nullptr;
    });

    // Thrown and not caught, so the engine itself reports it on the console.
    QVERIFY(writeFile(m_folder + QStringLiteral("/s.js"), "throw new Error('oma viga');"));
    // The foreign script first: its message would come before the page's own.
    m_fx.win()->mRes->setText(QStringLiteral(
        "<html><body><script>"
        "var s = document.createElement('script');"
        "s.src = URL.createObjectURL(new Blob([\"throw new Error('v\u00f5\u00f5ras viga')\"],"
        "                                     { type: 'text/javascript' }));"
        "s.onload = s.onerror = function () {"
        "    var own = document.createElement('script'); own.src = 's.js'; document.body.appendChild(own); };"
        "document.body.appendChild(s);"
        "</script></body></html>"));
    QVERIFY(m_fx.showPreview());
    // The page's own script is added only once the foreign one is over, so when this message is
    // here the foreign one would be here too. Without the wait, the check that it is absent would
    // pass too early.
    QVERIFY(QTest::qWaitFor([&] { return messages.filter(QStringLiteral("oma viga")).size() == 1; }, kLoadBound));
    // The handler puts the category in front, so this also checks which category the message came
    // by.
    QVERIFY2(messages.filter(QStringLiteral("oma viga")).first().startsWith(QStringLiteral("sulvana.page: ")),
        qPrintable(messages.join(u'\n')));
    QVERIFY2(messages.filter(QStringLiteral("v\u00f5\u00f5ras")).isEmpty(), qPrintable(messages.join(u'\n')));
}

// The network waits for the user: a listener on the loopback sees no connection until "Luba" is
// pressed (through its accessible action). "Luba" holds for the document's source and its
// re-renders; "Luba alati selles kaustas" for every document of the folder, and is remembered.
void TestWindowPreview::networkWaitsForConsent_data()
{
    // The index into the bar's buttons, in the order the captions are checked in below.
    QTest::addColumn<int>("button"); // -1: none pressed
    QTest::newRow("nothing allowed") << -1;
    QTest::newRow("Luba") << 0;
    QTest::newRow("Luba alati selles kaustas") << 1;
}

void TestWindowPreview::networkWaitsForConsent()
{
    QFETCH(int, button);

    // Set up first, as the port it was given goes into the stylesheet's picture addresses.
    LoopbackListener listener;
    QVERIFY(listener.listening());
    const QString docs = m_fx.path(QStringLiteral("docs"));
    const QString other = m_fx.path(QStringLiteral("other"));
    // The same two names in both folders, so a consent kept by file name alone would show up as a
    // wrong permission.
    for (const QString &folder : { docs, other }) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(folder + QStringLiteral("/a.xml"), "<r>a</r>"));
        QVERIFY(writeFile(folder + QStringLiteral("/b.xml"), "<r>b</r>"));
    }
    // Two pictures from the network, and whether the page could open a WebRTC connection.
    m_fx.win()->mXSL->setText(
        QStringLiteral("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                       "<xsl:output method='html'/><xsl:template match='/'><html><body><p id='o'></p>"
                       "<img src='%1'/><img src='%2'/>"
                       "<script>document.getElementById('o').textContent = typeof RTCPeerConnection;</script>"
                       "</body></html></xsl:template></xsl:stylesheet>")
            .arg(listener.url(QStringLiteral("a.png")), listener.url(QStringLiteral("b.png"))));
    // Fetched once and used for the whole test, across all the pages shown.
    NoticeBar *bar = m_fx.win()->wbHTML->networkNotice();
    // Takes a source through loading, transforming and showing, and returns whether the preview
    // came up.
    const auto showSource = [&](const QString &file) {
        m_fx.answers = { file };
        m_fx.win()->bbtnLoadXMLClick();
        m_fx.turnTo(TfXMLMain::PageResult);
        return m_fx.showPreview();
    };
    const auto asks = [&] {
        // The notice may appear after the first picture's request with a lower count, so the wait
        // goes on until it speaks of 2.
        return QTest::qWaitFor([&] { return !bar->isHidden() && bar->message()->text().contains(u'2'); }, kLoadBound);
    };
    // Whether the listener sees a connection after those it saw at seen.
    int seen = 0;
    // Compares with seen at the time of the call, so seen has to be brought up to date before each
    // new page.
    const auto connects = [&] { return QTest::qWaitFor([&] { return listener.connections > seen; }, kLoadBound); };

    QVERIFY(showSource(docs + QStringLiteral("/a.xml")));
    QVERIFY(asks());
    QCOMPARE(bar->message()->text(), QStringLiteral("Leht soovib laadida sisu v\u00f5rgust (2 p\u00f6\u00f6rdumist)."));
    QCOMPARE(bar->message()->accessibleName(), QStringLiteral("V\u00f5rguteade"));
    QStringList captions;
    for (const QPushButton *answer : bar->buttons())
        captions << answer->accessibleName();
    QCOMPARE(captions, (QStringList { QStringLiteral("Luba"), QStringLiteral("Luba alati selles kaustas") }));
    // Checked after the notice has counted both requests, so they were made by the page and held
    // back, not merely late.
    QCOMPARE(listener.connections, 0);
    // Without consent the page does not even have the WebRTC class, which could open connections
    // by a way other than loading a file.
    QCOMPARE(m_fx.win()->wbHTML->document().bodyText, QStringLiteral("undefined"));
    // With nothing pressed there is nothing more to see, and the waits below would only run out.
    if (button < 0)
        return;

    // Made after the first load has ended, so it records only the load that the consent brings
    // about.
    QSignalSpy loaded(m_fx.win()->wbHTML, &BrowserView::loadFinished);
    QAccessibleInterface *pressed = QAccessible::queryAccessibleInterface(bar->buttons().at(button));
    QVERIFY(pressed && pressed->actionInterface());
    pressed->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(connects());
    // The page loads again without being turned. That is how the script, which had found no
    // WebRTC, can now answer "function".
    QVERIFY(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, kLoadBound));
    QVERIFY(bar->isHidden());
    QCOMPARE(m_fx.win()->wbHTML->document().bodyText, QStringLiteral("function"));
    // A plain "Luba" stores nothing. The folder is stored by its canonical path, so a symbolic
    // link on the way to it makes no difference.
    QCOMPARE(m_fx.networkFolders, button == 1 ? QStringList { QFileInfo(docs).canonicalFilePath() } : QStringList());

    // The same source shown again: still allowed. The load waited for the pictures.
    seen = listener.connections;
    // Leaving the preview and coming back writes and loads the page anew, which is the re-render
    // that has to stay allowed.
    m_fx.turnTo(TfXMLMain::PageResult);
    QVERIFY(m_fx.showPreview());
    QVERIFY(connects());
    QVERIFY(bar->isHidden());
    // Taken again before another document is shown, so its connections are not mixed up with those
    // of the re-render.
    seen = listener.connections;

    // Another document of the folder: allowed only where the folder is.
    QVERIFY(showSource(docs + QStringLiteral("/b.xml")));
    if (button == 1) {
        QVERIFY(connects());
        QVERIFY(bar->isHidden());
    } else {
        // The consent was for a.xml alone, so its neighbour has to ask for itself.
        QVERIFY(asks());
    }
    // A folder not allowed asks.
    seen = listener.connections;
    // Has the same file name as the allowed a.xml but lies in another folder, so neither kind of
    // consent covers it.
    QVERIFY(showSource(other + QStringLiteral("/a.xml")));
    QVERIFY(asks());
    // Compared only after the notice has shown, when both requests are known to have been held
    // back.
    QCOMPARE(listener.connections, seen);
}

// Supplies main(). The generated moc file has to be included after the class, because the class
// with Q_OBJECT is defined in a source file and not in a header.
SULVANA_WINDOW_TEST_MAIN(TestWindowPreview)
#include "tst_window_preview.moc"
