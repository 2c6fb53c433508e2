// The window's command line: the files it opens, the stylesheet a document names, and the
// options answered by the real program.
#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "app/BrowserView.h"
#include "app/ErrorReport.h"
#include "app/WindowArguments.h"
#include "app/uXMLMain.h"
#include "commands/XmlDocComponent.h"
#include "io/FileServices.h"
#include "memo/view/Memo.h"

#include "ZlibFixtures.h"

#include <QCheckBox>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTabWidget>

#include <cerrno>

using namespace sulvana;

namespace {

// The letter outside ASCII is given as its UTF-8 bytes C3 95; the hex escape ends at "u", which is
// no hex digit. A load that took the file for some other encoding would show a different text in
// mXML.
const QByteArray kFruit = "<?xml version=\"1.0\"?>\n<r><i>\xc3\x95un</i><i>pirn</i></r>\n";

// The root and its items are those of kFruit, so only the stylesheet line sets the two documents
// apart. The href is pasted in as it stands: it must already be fit for an attribute in double
// quotes, with no quote or bare ampersand in it.
QByteArray withStylesheetLine(const QByteArray &href)
{
    return "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"" + href
        + "\"?>\n<r><i>\xc3\x95un</i><i>pirn</i></r>\n";
}

// Each i becomes a table row of its position and its text. From kFruit's items come the rows 1,
// Õun and 2, pirn, which linkedStylesheetShowsResult reads back from the rendered page.
const QByteArray kStylesheet = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                               "<xsl:output method='html'/>"
                               "<xsl:template match='/'><html><body><table>"
                               "<xsl:for-each select='r/i'><tr><td><xsl:value-of select='position()'/></td>"
                               "<td><xsl:value-of select='.'/></td></tr></xsl:for-each>"
                               "</table></body></html></xsl:template></xsl:stylesheet>";

// The document is deflated first and then put in Base64, so the wrapper stays plain XML text
// whatever bytes the document holds.
QByteArray packed(const QByteArray &document)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CompressedData>"
        + testfixtures::deflateWith(document, 15).toBase64() + "</CompressedData>\r\n";
}

using Files = QList<QPair<QString, QByteArray>>;

} // namespace

// Qt Test calls init and cleanup around each data row and not just around each function, so a row
// starts with a newly started fixture and depends on no row before it.
class TestWindowCmdline : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openFromArguments_data();
    void openFromArguments();
    void linkedStylesheetShowsResult();
    void parseWindowArguments_data();
    void parseWindowArguments();
    void programOptions_data();
    void programOptions();

private:
    WindowFixture m_fx;
};

void TestWindowCmdline::init()
{
    // When this fails, Qt Test does not run the test itself, so the tests use m_fx.win() without
    // checking the start again.
    QVERIFY(m_fx.start());
}

void TestWindowCmdline::cleanup()
{
    // A failed check returns from the test function at once, so the fixture is stopped here, where
    // it happens after a failure too, and not at the end of each test.
    m_fx.stop();
}

void TestWindowCmdline::openFromArguments_data()
{
    QTest::addColumn<Files>("files"); // written in the test's folder
    QTest::addColumn<QStringList>("arguments"); // names in that folder
    QTest::addColumn<QString>("shownXml"); // the file whose loaded text mXML shows; empty: nothing
    QTest::addColumn<QString>("shownXsl"); // the file mXSL shows; empty: nothing
    QTest::addColumn<bool>("packedTicked");
    QTest::addColumn<QString>("missing"); // the file the error box names; empty: no box

    const QString xml = QStringLiteral("doc.xml");
    const QString xsl = QStringLiteral("view.xsl");
    QTest::newRow("none") << Files {} << QStringList {} << QString() << QString() << false << QString();
    QTest::newRow("XML only") << Files { { xml, kFruit } } << QStringList { xml } << xml << QString() << false
                              << QString();
    // The address is on the loopback host, so even a window that did try to fetch it would not
    // reach beyond this machine. The row expects no error box either: the line is passed over in
    // silence.
    QTest::newRow("network stylesheet line is not fetched")
        << Files { { xml, withStylesheetLine("http://127.0.0.1:9/view.xsl") } } << QStringList { xml } << xml
        << QString() << false << QString();
    // The href is only a fragment, which points into the document itself. There is no file to
    // open, so unlike the row for gone.xsl this one expects no box.
    QTest::newRow("embedded stylesheet line")
        << Files { { xml, withStylesheetLine("#s") } } << QStringList { xml } << xml << QString() << false << QString();
    QTest::newRow("stylesheet only") << Files { { xsl, kStylesheet } } << QStringList { xsl } << QString() << xsl
                                     << false << QString();
    // The second file is the stylesheet, whatever the document names.
    QTest::newRow("both") << Files { { xml, withStylesheetLine("other.xsl") }, { xsl, kStylesheet } }
                          << QStringList { xml, xsl } << xml << xsl << false << QString();
    // The row writes p.xml only, yet the text expected in mXML is that of p.xmlt beside it. The
    // tick comes from the load as well, since nothing here sets cbPacked.
    QTest::newRow("packed") << Files { { QStringLiteral("p.xml"), packed(kFruit) } }
                            << QStringList { QStringLiteral("p.xml") } << QStringLiteral("p.xmlt") << QString() << true
                            << QString();
    QTest::newRow("missing file") << Files {} << QStringList { xml } << QString() << QString() << false << xml;
    // A second file that fails does not undo the first: the document stays loaded and the box
    // names only the stylesheet.
    QTest::newRow("missing second file") << Files { { xml, kFruit } } << QStringList { xml, xsl } << xml << QString()
                                         << false << xsl;
    QTest::newRow("stylesheet the document names is gone")
        << Files { { xml, withStylesheetLine("gone.xsl") } } << QStringList { xml } << xml << QString() << false
        << QStringLiteral("gone.xsl");
}

void TestWindowCmdline::openFromArguments()
{
    QFETCH(Files, files);
    QFETCH(QStringList, arguments);
    QFETCH(QString, shownXml);
    QFETCH(QString, shownXsl);
    QFETCH(bool, packedTicked);
    QFETCH(QString, missing);

    // The files must be in place before the window is asked to open them; a row for a missing file
    // simply leaves it out of this list.
    for (const auto &[name, bytes] : files)
        QVERIFY(writeFile(m_fx.path(name), bytes));
    QStringList paths;
    for (const QString &name : arguments)
        paths << m_fx.path(name);
    TfXMLMain *win = m_fx.win();
    win->openFromArguments(paths);

    // No row turns the page, not even the one that loads only a stylesheet. A stylesheet that the
    // document itself names does turn it, as linkedStylesheetShowsResult checks.
    QCOMPARE(win->pcLehed->currentIndex(), TfXMLMain::PageSource);
    QCOMPARE(win->mXML->text(), shownXml.isEmpty() ? QString() : shownText(m_fx.path(shownXml)));
    // The comparison is always with kStylesheet, so a row that fills shownXsl must write just that
    // text into the file. It goes through Memo::normalized first, to compare with the memo's form
    // of the text rather than the file's bytes.
    QCOMPARE(win->mXSL->text(), shownXsl.isEmpty() ? QString() : Memo::normalized(QString::fromUtf8(kStylesheet)));
    QCOMPARE(win->stylesheetBase(), shownXsl.isEmpty() ? QString() : m_fx.path(shownXsl));
    QCOMPARE(win->cbPacked->isChecked(), packedTicked);
    // The whole list is compared, so a second box fails the row just as a missing one does.
    QCOMPARE(m_fx.boxes,
        missing.isEmpty()
            ? QStringList()
            : QStringList { errorBoxText(cannotOpenMessage(m_fx.path(missing), ioErrorMessage(ENOENT))) });
    // Opening files this way runs no transformation; the result page stays empty even when both a
    // document and a stylesheet came in.
    QVERIFY(win->mRes->text().isEmpty());
}

// The document appears as its stylesheet renders it: pages "Tulemus" and then
// "Vaata tulemust HTMLina", as the user would turn them.
void TestWindowCmdline::linkedStylesheetShowsResult()
{
    QVERIFY(QDir().mkpath(m_fx.path(QStringLiteral("xsl dir"))));
    QVERIFY(writeFile(m_fx.path(QStringLiteral("xsl dir/v\u00f5ti.xsl")), kStylesheet));
    // The href is percent-encoded as in a URL: %20 is the space and %C3%B5 the two UTF-8 bytes of
    // õ. It has to be decoded before it names the file just written, and it is relative to the
    // document's folder.
    QVERIFY(writeFile(m_fx.path(QStringLiteral("doc.xml")), withStylesheetLine("xsl%20dir/v%C3%B5ti.xsl")));
    TfXMLMain *win = m_fx.win();
    // The spy is set before the files are opened, so a load that finishes early is still counted.
    QSignalSpy loaded(win->wbHTML, &BrowserView::loadFinished);
    win->openFromArguments({ m_fx.path(QStringLiteral("doc.xml")) });

    QVERIFY(m_fx.boxes.isEmpty());
    // The page has already been turned when openFromArguments returns, but its content has not
    // arrived yet; hence the waits below.
    QCOMPARE(win->pcLehed->currentIndex(), TfXMLMain::PageHtml);
    QCOMPARE(win->stylesheetBase(), m_fx.path(QStringLiteral("xsl dir/v\u00f5ti.xsl")));
    // Each page's work runs once its turn has been signalled.
    QTRY_VERIFY(win->mRes->text().contains(QStringLiteral("<td>\u00d5un</td>")));
    // loadFinished comes through the event loop, which qWaitFor keeps running until the signal is
    // there or kLoadBound has passed.
    QVERIFY(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, kLoadBound));
    // The first argument of the first signal tells whether the page loaded; the signal by itself
    // is sent for a failed load too.
    QVERIFY(loaded.first().first().toBool());
    QCOMPARE(win->wbHTML->document().bodyText, QStringLiteral("1\t\u00d5un\n2\tpirn"));
}

void TestWindowCmdline::parseWindowArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("files");

    using A = WindowArguments::Action;
    const QString x = QStringLiteral("a.xml");
    const QString s = QStringLiteral("b.xsl");
    QTest::newRow("none") << QStringList {} << int(A::Open) << QStringList {};
    QTest::newRow("one") << QStringList { x } << int(A::Open) << QStringList { x };
    QTest::newRow("two") << QStringList { x, s } << int(A::Open) << QStringList { x, s };
    // The third name is a misuse although the first two would do alone. The files column is not
    // looked at here, since it is compared for Open only.
    QTest::newRow("three") << QStringList { x, s, x } << int(A::Misuse) << QStringList {};
    // Help wins over a file named before it, so nothing is opened.
    QTest::newRow("help") << QStringList { x, QStringLiteral("--help") } << int(A::Help) << QStringList {};
    QTest::newRow("-h") << QStringList { QStringLiteral("-h") } << int(A::Help) << QStringList {};
    QTest::newRow("version") << QStringList { QStringLiteral("--version") } << int(A::Version) << QStringList {};
    QTest::newRow("unknown") << QStringList { QStringLiteral("--packed"), x } << int(A::Misuse) << QStringList {};
    QTest::newRow("single dash is a name")
        << QStringList { QStringLiteral("-") } << int(A::Open) << QStringList { QStringLiteral("-") };
    // The first "--" is dropped and what follows is taken as names: of three arguments two files
    // remain, though both look like options.
    QTest::newRow("-- ends options") << QStringList { QStringLiteral("--"), QStringLiteral("--help"),
        QStringLiteral("-x") } << int(A::Open)
                                     << QStringList { QStringLiteral("--help"), QStringLiteral("-x") };
    QTest::newRow("second -- is a name") << QStringList { QStringLiteral("--"), QStringLiteral("--") } << int(A::Open)
                                         << QStringList { QStringLiteral("--") };
}

void TestWindowCmdline::parseWindowArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QStringList, files);

    // The leading colons are needed: inside this method the bare name finds the test slot itself,
    // which takes no arguments.
    const WindowArguments parsed = ::parseWindowArguments(arguments);
    QCOMPARE(int(parsed.action), action);
    if (parsed.action == WindowArguments::Action::Open)
        QCOMPARE(parsed.files, files);
    // The problem text goes with Misuse and with nothing else: it must be there for a misuse and
    // empty for the other actions.
    QCOMPARE(parsed.problem.isEmpty(), parsed.action != WindowArguments::Action::Misuse);
}

void TestWindowCmdline::programOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("errStart");
    QTest::addColumn<QString>("platform");

    const QString offscreen = QStringLiteral("offscreen");
    QTest::newRow("--version") << QStringList { QStringLiteral("--version") } << 0
                               << QByteArray("sulvana 1.0.2005.812\n") << QByteArray() << offscreen;
    // The expected text comes from windowUsage itself, so a change of wording needs no change
    // here; what is checked is that all of it goes to standard output as UTF-8.
    QTest::newRow("--help") << QStringList { QStringLiteral("--help") } << 0 << windowUsage().toUtf8() << QByteArray()
                            << offscreen;
    // Qt takes -platform and its value out of the arguments before the program reads them. Were
    // they left in, the message would not name '--bogus' as the unknown option.
    QTest::newRow("Qt's own option taken by Qt")
        << QStringList { QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--bogus") } << 2
        << QByteArray() << QByteArray("sulvana: unknown option '--bogus'\nUsage: sulvana ") << offscreen;
    QTest::newRow("unknown option") << QStringList { QStringLiteral("--bogus") } << 2 << QByteArray()
                                    << QByteArray("sulvana: unknown option '--bogus'\nUsage: sulvana ") << offscreen;
    // None of the three names exists, and still the complaint is about their number: they are
    // counted before any is opened.
    QTest::newRow("three files") << QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") } << 2
                                 << QByteArray() << QByteArray("sulvana: too many files\nUsage: sulvana ") << offscreen;
    // On a terminal without a display the window's platform cannot start; these answer first.
    QTest::newRow("--version without a display")
        << QStringList { QStringLiteral("--version") } << 0 << QByteArray("sulvana 1.0.2005.812\n") << QByteArray()
        << QStringLiteral("xcb");
    QTest::newRow("--help without a display")
        << QStringList { QStringLiteral("-h") } << 0 << windowUsage().toUtf8() << QByteArray() << QStringLiteral("xcb");
}

void TestWindowCmdline::programOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, errStart);
    QFETCH(QString, platform);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // Without these two variables a platform plugin finds no display, even when the tests run on a
    // desktop. The xcb rows depend on it.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(SULVANA_WINDOW), arguments);
    // The wait also fails when the program could not be started, or when it opens its window and
    // stays instead of answering.
    QVERIFY(program.waitForFinished(kLoadBound));
    // The exit code means something only after a normal exit, so this check must come before the
    // next.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    QCOMPARE(program.readAllStandardOutput(), out);
    // Qt may warn about its runtime folder first; ours is the last thing said.
    const QByteArray err = program.readAllStandardError();
    // Where no message is expected, Qt's own warnings are still let through; only the program's
    // name gives away a message of its own.
    if (errStart.isEmpty())
        QVERIFY(!err.contains("sulvana"));
    else
        QVERIFY2(err.indexOf(errStart) >= 0, err.constData());
}

SULVANA_WINDOW_TEST_MAIN(TestWindowCmdline)
#include "tst_window_cmdline.moc"
