// Links in the rendered page, and back and forward over the pages they led to.
#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "app/BrowserView.h"
#include "app/MessageStrip.h"
#include "app/PageHistory.h"
#include "app/uXMLMain.h"
#include "memo/view/Memo.h"

#include "ZlibFixtures.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace sulvana;

namespace {

// The page's own stylesheet: the document is the page.
const QByteArray kCopyStylesheet
    = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
      "<xsl:output method='html'/><xsl:template match='/'><xsl:copy-of select='.'/></xsl:template>"
      "</xsl:stylesheet>";

// A stylesheet whose page says word, then the value of its parameter p.
QByteArray wordStylesheet(const QByteArray &word)
{
    // The link's address is taken from the first a element of the document, so the document
    // decides where its page leads. Without a value for p the text is the word and a space; with
    // one, "kaks" and "väärtus" give "kaks väärtus".
    return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
           "<xsl:output method='html'/><xsl:param name='p'/><xsl:template match='/'><html><body>"
           "<p>"
        + word
        + " <xsl:value-of select='$p'/></p><a id='l' href='{//a/@href}'>edasi</a></body></html>"
          "</xsl:template></xsl:stylesheet>";
}

// Both addresses are written as given, so bare file names are relative to the document's own
// folder. The default link "x" is for documents whose link is not followed.
QByteArray withStylesheetLine(const QByteArray &href, const QByteArray &link = "x")
{
    return "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"" + href + "\"?>\n<r><a href=\"" + link
        + "\"/></r>\n";
}

// Deflates the document, writes it in base64 and wraps it in a CompressedData element, the form
// for which the window is expected to tick cbPacked by itself.
QByteArray packed(const QByteArray &document)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CompressedData>"
        + testfixtures::deflateWith(document, 15).toBase64() + "</CompressedData>\r\n";
}

// A start page with one link, id "l".
QByteArray linkPage(const QByteArray &href, const QByteArray &target = {}, const QByteArray &rest = {})
{
    // The attribute is left out altogether when no target is given. The block style below gives
    // the link a fixed size of 200 by 40 pixels, so that a mouse click at its middle has something
    // to hit.
    const QByteArray targetAttribute = target.isEmpty() ? QByteArray() : " target=\"" + target + "\"";
    return "<html><body><a id=\"l\" href=\"" + href + "\"" + targetAttribute
        + " style=\"display:block;width:200px;height:40px\">link</a>" + rest + "</body></html>";
}

// The engine answers later, through a callback, so events are run until the answer is there. On a
// timeout the result is an invalid QVariant, which callers read as 0 or as an empty list.
QVariant runScript(QWebEngineView *view, const QString &script)
{
    QVariant result;
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, kLoadBound))
        return {};
    return result;
}

// The link's middle, in the view's coordinates.
QPoint linkCentre(QWebEngineView *view)
{
    // The rectangle is relative to the visible part of the page, so scrolling is already accounted
    // for. Anything but a list of two numbers yields the null point.
    const QVariantList box = runScript(view,
        QStringLiteral("(function () { var r = document.getElementById('l').getBoundingClientRect();"
                       " return [r.left + r.width / 2, r.top + r.height / 2]; })()"))
                                 .toList();
    return box.size() == 2 ? QPoint(box[0].toInt(), box[1].toInt()) : QPoint();
}

// What a link led to: a page made anew with a stylesheet, a file the browser shows as it is, an
// address handed out of the window, or a refusal told in the status bar. The data table carries it
// as an int.
enum class Outcome { Rendered, Shown, Opened, Status };

} // namespace

// Each test writes its files to the fixture's folder, shows a start page through showStart, then
// activates the link with id "l" and waits for the load. What it checks afterwards is the page
// text, the memos and whether back and forward are enabled.
class TestWindowLinks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void linkOpensByKind_data();
    void linkOpensByKind();
    void fragmentLinkScrollsWithoutVisit();
    void scriptNavigationGoesToBrowserOnce();
    void historyRestoresEachVisit_data();
    void historyRestoresEachVisit();
    void newVisitDropsForward();
    void historyKeepsNearDocumentsAndCaps();
    void historyVisitOfDeletedDocument();
    void historyRestoresTheMessages();

private:
    // Renders page as start.xml with the copying stylesheet, the page shown (and its load gone
    // through, unless ok is given to tell).
    bool showStart(const QByteArray &page, bool *ok = nullptr);
    // Follows the start page's link and waits for the page to load: false when none loaded.
    bool follow(bool byMouse = false);
    bool waitForLoad(QSignalSpy &loaded);
    QString bodyText() { return m_fx.win()->wbHTML->document().bodyText; }
    QWebEngineView *view() { return engineView(m_fx.win()->wbHTML); }

    WindowFixture m_fx;
};

void TestWindowLinks::init()
{
    QVERIFY(m_fx.start());
    // The program's folder is kept apart from the one with the documents, so its own files do not
    // mix with those the links name. It has to be created here.
    m_fx.programFolder = m_fx.path(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(m_fx.programFolder));
}

void TestWindowLinks::cleanup()
{
    m_fx.stop();
}

// Writes both files, opens them as if named on the command line, runs the stylesheet by turning to
// the result page and then shows the preview. False when a file can't be written or the preview
// can't be shown.
bool TestWindowLinks::showStart(const QByteArray &page, bool *ok)
{
    if (!writeFile(m_fx.path(QStringLiteral("start.xml")), page)
        || !writeFile(m_fx.path(QStringLiteral("start.xsl")), kCopyStylesheet))
        return false;
    m_fx.win()->openFromArguments({ m_fx.path(QStringLiteral("start.xml")), m_fx.path(QStringLiteral("start.xsl")) });
    m_fx.turnTo(TfXMLMain::PageResult);
    bool loaded = false;
    if (!m_fx.showPreview(&loaded))
        return false;
    if (ok)
        *ok = loaded;
    // With ok given the return value says only that the preview was shown, and the caller judges
    // the load. Without it a failed load makes the whole call fail.
    return ok || loaded;
}

bool TestWindowLinks::waitForLoad(QSignalSpy &loaded)
{
    // Asks only whether the signal came, not whether the load succeeded. The spy has to exist
    // before the action that starts the load, or a quick signal would be missed.
    return QTest::qWaitFor([&] { return !loaded.isEmpty(); }, kLoadBound);
}

bool TestWindowLinks::follow(bool byMouse)
{
    QSignalSpy loaded(m_fx.win()->wbHTML, &BrowserView::loadFinished);
    if (byMouse) {
        // The engine draws the page in a child widget, the focus proxy, and takes mouse input
        // there. A click on the view itself would not reach the page, so the point is mapped to
        // the child.
        QWidget *surface = view()->focusProxy();
        QTest::mouseClick(surface, Qt::LeftButton, {}, surface->mapFrom(view(), linkCentre(view())));
    } else {
        runScript(view(), QStringLiteral("document.getElementById('l').click()"));
    }
    return waitForLoad(loaded);
}

// One row for each kind of target. Rows with no file name write nothing beside the start page, and
// byMouse is set where the engine asks for a real click.
void TestWindowLinks::linkOpensByKind_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("file"); // written beside start.xml, with bytes
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("byMouse");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("expected"); // body text, address opened (%1 the folder) or status

    // The document does not contain the word "teine", so a page that shows it must have been made
    // with other.xsl.
    const QByteArray other = withStylesheetLine("other.xsl");
    const int rendered = int(Outcome::Rendered), shown = int(Outcome::Shown), opened = int(Outcome::Opened),
              status = int(Outcome::Status);
    QTest::newRow("XML with a stylesheet line")
        << linkPage("other.xml") << "other.xml" << other << false << false << rendered << "teine";
    QTest::newRow("packed XML") << linkPage("p.xml") << "p.xml" << packed(other) << false << false << rendered
                                << "teine";
    // No file is listed, because the test writes other.xsl for every row. The link names the
    // stylesheet itself, and the start document must remain the source.
    QTest::newRow("stylesheet: the page again with it")
        << linkPage("other.xsl") << "" << QByteArray() << false << false << rendered << "teine";
    // The bytes are UTF-8 and the page declares no character set, so the expected letter also
    // checks how the file is decoded.
    QTest::newRow("html") << linkPage("page.html") << "page.html"
                          << QByteArray("<html><body><p>leht \xc3\xb5un</p></body></html>") << false << false << shown
                          << "leht \u00f5un";
    // A picture has no body text to compare, so the empty expectation leaves only its address to
    // be checked.
    QTest::newRow("picture") << linkPage("pic.png") << "pic.png" << pngPicture(4, Qt::red) << false << false << shown
                             << "";
    QTest::newRow("text") << linkPage("notes.txt") << "notes.txt" << QByteArray("m\xc3\xa4rkmed\n") << false << false
                          << shown << "m\u00e4rkmed";
    QTest::newRow("another type to the desktop")
        << linkPage("data.pdf") << "data.pdf" << QByteArray("%PDF-1.4\n%%EOF\n") << false << false << opened
        << "file://%1/data.pdf";
    // The literal is split because E is a hexadecimal digit: written in one piece, the escape
    // would go on into the letters ELF.
    QTest::newRow("executable refused") << linkPage("tool") << "tool"
                                        << QByteArray("\x7f"
                                                      "ELF\x02\x01\x01")
                                        << true << false << status
                                        << "Faili \u201etool\u201c ei avata: see on programm";
    // The executable bit is not set here, so the refusal can't come from the file's permissions.
    QTest::newRow("desktop entry refused")
        << linkPage("run.desktop") << "run.desktop" << QByteArray("[Desktop Entry]\nExec=true\n") << false << false
        << status << "Faili \u201erun.desktop\u201c ei avata: see on programm";
    QTest::newRow("missing file") << linkPage("gone.xml") << "" << QByteArray() << false << false << status
                                  << "Faili \u201egone.xml\u201c ei ole";
    QTest::newRow("http") << linkPage("http://example.invalid/a?b=1") << "" << QByteArray() << false << false << opened
                          << "http://example.invalid/a?b=1";
    QTest::newRow("https") << linkPage("https://example.invalid/") << "" << QByteArray() << false << false << opened
                           << "https://example.invalid/";
    // The engine hands other schemes on only when the user clicked.
    QTest::newRow("mailto clicked") << linkPage("mailto:keegi@example.invalid") << "" << QByteArray() << false << true
                                    << opened << "mailto:keegi@example.invalid";
    // The link asks for a new window. It is expected to go out like any other web address, with
    // the start page left in place.
    QTest::newRow("target=_blank clicked") << linkPage("https://example.invalid/uus", "_blank") << "" << QByteArray()
                                           << false << true << opened << "https://example.invalid/uus";
}

void TestWindowLinks::linkOpensByKind()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, executable);
    QFETCH(bool, byMouse);
    QFETCH(int, outcome);
    QFETCH(QString, expected);

    QVERIFY(writeFile(m_fx.path(QStringLiteral("other.xsl")), wordStylesheet("teine")));
    if (!file.isEmpty()) {
        QVERIFY(writeFile(m_fx.path(file), bytes));
        if (executable)
            QVERIFY(QFile::setPermissions(m_fx.path(file), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QVERIFY(showStart(page));
    TfXMLMain *win = m_fx.win();
    // Noted before the link is followed, to tell later whether the page or the document changed.
    const QString startAddress = win->wbHTML->address();
    const QString startXml = win->mXML->text();

    switch (Outcome(outcome)) {
    case Outcome::Rendered:
        QVERIFY(follow(byMouse));
        // The load signal does not promise that the text has already been fetched, so the text is
        // polled instead of compared once.
        QVERIFY(QTest::qWaitFor([&] { return bodyText().contains(expected); }, kLoadBound));
        QCOMPARE(win->stylesheetBase(), m_fx.path(QStringLiteral("other.xsl")));
        QCOMPARE(win->actBack->isEnabled(), true);
        if (file == u"p.xml")
            QVERIFY(win->cbPacked->isChecked());
        // With only a stylesheet linked, mXML must be the same to the letter. Otherwise the linked
        // file becomes the source.
        if (file.isEmpty()) // the stylesheet alone: the document stays
            QCOMPARE(win->mXML->text(), startXml);
        else
            QCOMPARE(win->sourceFile(), m_fx.path(file));
        break;
    case Outcome::Shown:
        QVERIFY(follow(byMouse));
        QCOMPARE(win->wbHTML->address(), QStringLiteral("file://") + m_fx.path(file));
        if (!expected.isEmpty())
            QVERIFY(QTest::qWaitFor([&] { return bodyText().contains(expected); }, kLoadBound));
        QCOMPARE(win->actBack->isEnabled(), true);
        // Showing a plain file is a visit, so back is enabled, but it does not touch the document
        // in the memo.
        QCOMPARE(win->mXML->text(), startXml);
        break;
    case Outcome::Opened:
    case Outcome::Status:
        // The helper follow is not used here: it waits for a load, and none may come, so it would
        // run into its time limit.
        if (byMouse) {
            QWidget *surface = view()->focusProxy();
            QTest::mouseClick(surface, Qt::LeftButton, {}, surface->mapFrom(view(), linkCentre(view())));
        } else {
            runScript(view(), QStringLiteral("document.getElementById('l').click()"));
        }
        if (Outcome(outcome) == Outcome::Opened) {
            QVERIFY(QTest::qWaitFor([&] { return !m_fx.opened.isEmpty(); }, kLoadBound));
            // The whole list is compared, so an address handed out twice fails as well. Only the
            // file row has a %1 to fill in; the other addresses go through unchanged.
            QCOMPARE(m_fx.opened, QList<QUrl> { QUrl(expected.arg(m_fx.folder())) });
        } else {
            QVERIFY(QTest::qWaitFor([&] { return !win->StatusBar1->currentMessage().isEmpty(); }, kLoadBound));
            QCOMPARE(win->StatusBar1->currentMessage(), expected);
            QVERIFY(m_fx.opened.isEmpty());
        }
        // Neither an address handed out nor a refusal may count as a visit: the start page stays
        // and there is nothing to go back to.
        QCOMPARE(win->wbHTML->address(), startAddress);
        QCOMPARE(win->actBack->isEnabled(), false);
        QVERIFY(m_fx.boxes.isEmpty());
        break;
    }
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'\n')));
}

void TestWindowLinks::fragmentLinkScrollsWithoutVisit()
{
    QVERIFY(showStart(linkPage("#end", {}, "<div style=\"height:5000px\"></div><p id=\"end\">l\xc3\xb5pp</p>")));
    // The spy is made after the start page has loaded, so it would record only a load caused by
    // the fragment.
    QSignalSpy loaded(m_fx.win()->wbHTML, &BrowserView::loadFinished);
    runScript(view(), QStringLiteral("document.getElementById('l').click()"));
    // The tall block puts the target some 5000 pixels down, so a position beyond 1000 shows that
    // the jump took place. The page is asked again on each poll.
    QVERIFY(QTest::qWaitFor(
        [&] { return runScript(view(), QStringLiteral("window.scrollY")).toInt() > 1000; }, kLoadBound));
    QVERIFY(loaded.isEmpty());
    QVERIFY(!m_fx.win()->actBack->isEnabled());
    QVERIFY(m_fx.opened.isEmpty());
}

void TestWindowLinks::scriptNavigationGoesToBrowserOnce()
{
    // Each render of the page runs its script again; only a new document may go out again.
    const auto going
        = [](const QByteArray &url) { return linkPage("x", {}, "<script>location.href = '" + url + "';</script>"); };
    // The page's own load is cut short by its move.
    bool ok = false;
    // The flag is passed so that the interrupted load is not taken for a failure; its value isn't
    // looked at.
    QVERIFY(showStart(going("https://example.invalid/yks"), &ok));
    QVERIFY(QTest::qWaitFor([&] { return !m_fx.opened.isEmpty(); }, kLoadBound));
    QVERIFY(m_fx.showPreview());
    QVERIFY(m_fx.showPreview());
    QVERIFY(showStart(going("https://example.invalid/kaks"), &ok));
    // Waits for two addresses or more. Had either repeated preview sent the first one again, the
    // list would start with it twice and the comparison below would fail.
    QVERIFY(QTest::qWaitFor([&] { return m_fx.opened.size() >= 2; }, kLoadBound));
    QCOMPARE(m_fx.opened,
        (QList<QUrl> { QUrl(QStringLiteral("https://example.invalid/yks")),
            QUrl(QStringLiteral("https://example.invalid/kaks")) }));
    QVERIFY(m_fx.boxes.isEmpty());
}

void TestWindowLinks::historyRestoresEachVisit_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("keys") << "keys";
    QTest::newRow("mouse buttons") << "mouse";
    QTest::newRow("menu actions") << "menu";
}

// Builds three visits that differ in what has to be kept: an edited document, a stylesheet
// parameter and a scroll position. Then it goes back over them and forward again, checking at each
// stop that the visit's own state has returned.
void TestWindowLinks::historyRestoresEachVisit()
{
    QFETCH(QString, command);
    TfXMLMain *win = m_fx.win();
    // The page made from two.xml takes its link from this document, so following it leads on to
    // three.html.
    QVERIFY(writeFile(m_fx.path(QStringLiteral("two.xml")), withStylesheetLine("two.xsl", "three.html")));
    QVERIFY(writeFile(m_fx.path(QStringLiteral("two.xsl")), wordStylesheet("kaks")));
    QVERIFY(writeFile(m_fx.path(QStringLiteral("three.html")),
        "<html><body><div style=\"height:5000px\">kolm</div><p>l\xc3\xb5pp</p></body></html>"));

    // First: its document edited in mXML before it was rendered.
    QVERIFY(showStart(linkPage("two.xml")));
    // The added comment is in the memo only, not in start.xml. A step back that simply read the
    // file again would lose it and fail the comparison further down.
    const QString firstXml = win->mXML->text() + QStringLiteral("<!-- muudetud -->");
    win->mXML->setText(firstXml);
    m_fx.turnTo(TfXMLMain::PageResult);
    QVERIFY(m_fx.showPreview());
    // Second: a parameter given for its stylesheet.
    QVERIFY(follow());
    QVERIFY(QTest::qWaitFor([&] { return bodyText().contains(QStringLiteral("kaks")); }, kLoadBound));
    const QString secondXml = win->mXML->text();
    m_fx.paramsAnswer = StylesheetParams { { "p", "v\xc3\xa4\xc3\xa4rtus" } };
    win->miParamsClick();
    // Going to the result page runs the stylesheet again, now with the parameter. The preview then
    // has to show the word followed by the value.
    m_fx.turnTo(TfXMLMain::PageResult);
    QVERIFY(m_fx.showPreview());
    QVERIFY(QTest::qWaitFor([&] { return bodyText().contains(QStringLiteral("kaks v\u00e4\u00e4rtus")); }, kLoadBound));
    // Third: a page scrolled down.
    QVERIFY(follow());
    QCOMPARE(win->wbHTML->address(), QStringLiteral("file://") + m_fx.path(QStringLiteral("three.html")));
    // Scrolled once it has loaded, as a user scrolls: a scroll sent while it loads may come before
    // its layout.
    QVERIFY(QTest::qWaitFor([&] { return bodyText().contains(QStringLiteral("kolm")); }, kLoadBound));
    runScript(view(), QStringLiteral("window.scrollTo(0, 1200)"));
    // The engine reports fractions of a pixel, so a difference below 2 counts as the same place.
    QVERIFY(QTest::qWaitFor([&] { return qAbs(win->wbHTML->scrollPosition().y() - 1200) < 2; }, kLoadBound));

    // A negative step goes back, any other forward. Keys and mouse buttons are sent to the
    // engine's child widget, which would get them from a user, and the keys need the focus there
    // first.
    const auto runStep = [&](int step) {
        QWidget *surface = view()->focusProxy();
        if (command == u"keys") {
            surface->setFocus();
            QTest::keyClick(surface, step < 0 ? Qt::Key_Left : Qt::Key_Right, Qt::AltModifier);
        } else if (command == u"mouse") {
            QTest::mouseClick(surface, step < 0 ? Qt::BackButton : Qt::ForwardButton, {}, QPoint(20, 20));
        } else {
            (step < 0 ? win->actBack : win->actForward)->trigger();
        }
    };
    // The spy is made before the step, so that a page which loads at once is not missed. True when
    // a load finished within the limit.
    const auto go = [&](int step) {
        QSignalSpy loaded(win->wbHTML, &BrowserView::loadFinished);
        runStep(step);
        return waitForLoad(loaded);
    };

    QVERIFY(go(-1));
    QVERIFY(QTest::qWaitFor([&] { return bodyText().contains(QStringLiteral("kaks v\u00e4\u00e4rtus")); }, kLoadBound));
    QCOMPARE(win->mXML->text(), secondXml);
    QCOMPARE(win->stylesheetBase(), m_fx.path(QStringLiteral("two.xsl")));
    // In the middle of three visits both directions are open.
    QVERIFY(win->actBack->isEnabled());
    QVERIFY(win->actForward->isEnabled());

    QVERIFY(go(-1));
    QCOMPARE(win->mXML->text(), firstXml);
    QCOMPARE(win->stylesheetBase(), m_fx.path(QStringLiteral("start.xsl")));
    QCOMPARE(win->sourceFile(), m_fx.path(QStringLiteral("start.xml")));
    QVERIFY(!win->actBack->isEnabled());
    // Nowhere further back: nothing happens.
    QSignalSpy loaded(win->wbHTML, &BrowserView::loadFinished);
    // Called directly, because triggering a disabled action does nothing and would not test this
    // limit.
    win->goInHistory(-1);
    QCOMPARE(win->mXML->text(), firstXml);
    QVERIFY(loaded.isEmpty());

    QVERIFY(go(1));
    QCOMPARE(win->mXML->text(), secondXml);
    // The parameter is back with its visit: rendered again, the page says it.
    m_fx.turnTo(TfXMLMain::PageResult);
    QVERIFY(m_fx.showPreview());
    QVERIFY(QTest::qWaitFor([&] { return bodyText().contains(QStringLiteral("kaks v\u00e4\u00e4rtus")); }, kLoadBound));

    QVERIFY(go(1));
    QCOMPARE(win->wbHTML->address(), QStringLiteral("file://") + m_fx.path(QStringLiteral("three.html")));
    // The scroll position belongs to the visit: the page is loaded again and must come back to
    // 1200, not to its top.
    QVERIFY(QTest::qWaitFor([&] { return qAbs(win->wbHTML->scrollPosition().y() - 1200) < 2; }, kLoadBound));
    QVERIFY(!win->actForward->isEnabled());
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'\n')));
}

// Two visits are made, one step is taken back and the link is followed again. The visit that lay
// ahead must be gone, although the new one leads to the same file.
void TestWindowLinks::newVisitDropsForward()
{
    TfXMLMain *win = m_fx.win();
    QVERIFY(writeFile(m_fx.path(QStringLiteral("page.html")), "<html><body>leht</body></html>"));
    QVERIFY(showStart(linkPage("page.html")));
    QVERIFY(follow());
    QSignalSpy loaded(win->wbHTML, &BrowserView::loadFinished);
    win->actBack->trigger();
    QVERIFY(waitForLoad(loaded));
    QVERIFY(win->actForward->isEnabled());
    // The same link followed again is a new visit: nothing is ahead of it.
    QVERIFY(follow());
    QVERIFY(!win->actForward->isEnabled());
    QVERIFY(win->actBack->isEnabled());
}

// Fifty visits at most, the oldest going first; a loaded document only for the three nearest on
// each side, the others read again when reached.
void TestWindowLinks::historyKeepsNearDocumentsAndCaps()
{
    // The number goes into the text and the file name, so a visit can be recognised whichever way
    // it is reached. The document is filled in merely to see later whether the history still holds
    // it.
    const auto visitNumbered = [](int n) {
        PageVisit visit;
        visit.xmlText = QByteArray::number(n);
        visit.documentFile = QStringLiteral("/nowhere/%1.xml").arg(n);
        visit.document.emplace(visit.documentFile);
        return visit;
    };
    PageHistory history;
    // Ten more than fit. With a cap of fifty, visits 0 to 59 are added and 0 to 9 must drop out,
    // leaving 10 to 59.
    const int count = int(PageHistory::kVisits) + 10;
    for (int n = 0; n < count; ++n)
        history.visit(visitNumbered(n));
    QVERIFY(history.canGoBack());
    QVERIFY(!history.canGoForward());

    // Now at "now"; back over all of them, noting each.
    QList<QByteArray> texts;
    QList<bool> documents;
    PageVisit now = visitNumbered(count);
    // What peek points to is read before step is called, since step changes the history. Each step
    // takes in the visit being left and hands out the one reached, so none is lost on the way.
    while (const PageVisit *next = history.peek(-1)) {
        texts << next->xmlText;
        documents << next->document.has_value();
        std::optional<PageVisit> there = history.step(-1, std::move(now));
        QVERIFY(there);
        QCOMPARE(there->xmlText, texts.constLast());
        now = std::move(*there);
    }
    QCOMPARE(texts.size(), int(PageHistory::kVisits));
    // With a cap of fifty the first step back reaches 59, the last one added, and the final one
    // reaches 60 - 50 = 10.
    QCOMPARE(texts.constFirst(), QByteArray::number(count - 1));
    QCOMPARE(texts.constLast(), QByteArray::number(count - int(PageHistory::kVisits)));
    QCOMPARE(documents.mid(0, 3), (QList<bool> { true, true, true }));
    QVERIFY(!documents.mid(3).contains(true));
    // Past the oldest visit step returns an empty optional.
    QVERIFY(!history.step(-1, std::move(now)));
    // All of them ahead now; stepping through them keeps both sides within the cap.
    int ahead = 0;
    while (history.peek(1)) {
        // An empty visit stands for the place being left. Only the number of steps matters here,
        // and the cap must hold for what gathers behind as well.
        QVERIFY(history.step(1, PageVisit()));
        ++ahead;
    }
    QCOMPARE(ahead, int(PageHistory::kVisits));
}

// A visit far enough back has let its document go; its file deleted meanwhile, the step back still
// shows what was there, says the file is gone, and the page can be made again from mXML.
void TestWindowLinks::historyVisitOfDeletedDocument()
{
    TfXMLMain *win = m_fx.win();
    // With three documents kept on each side this makes five pages. Seen from the fifth, the first
    // is four steps back, so its document has been let go.
    const int pages = int(PageHistory::kDocuments) + 2;
    for (int n = 1; n <= pages; ++n) {
        // Each document links to the next one. The last names a file that is never written, and
        // its link is not followed.
        const QByteArray next = "p" + QByteArray::number(n + 1) + ".xml";
        QVERIFY(writeFile(m_fx.path(QStringLiteral("p%1.xml").arg(n)),
            withStylesheetLine("w" + QByteArray::number(n) + ".xsl", next)));
        QVERIFY(writeFile(m_fx.path(QStringLiteral("w%1.xsl").arg(n)), wordStylesheet("leht" + QByteArray::number(n))));
    }
    QVERIFY(showStart(linkPage("p1.xml")));
    QString firstXml;
    for (int n = 1; n <= pages; ++n) {
        QVERIFY(follow());
        QVERIFY(QTest::qWaitFor([&] { return bodyText().contains(QStringLiteral("leht%1").arg(n)); }, kLoadBound));
        if (n == 1)
            firstXml = win->mXML->text();
    }
    // Removed only after every page has been visited, so the text in the memo was read while the
    // file still existed.
    QVERIFY(QFile::remove(m_fx.path(QStringLiteral("p1.xml"))));
    // Four steps back when there are five pages, ending at the deleted one. The page text is
    // awaited at every stop, the last included.
    for (int n = pages - 1; n >= 1; --n) {
        QSignalSpy loaded(win->wbHTML, &BrowserView::loadFinished);
        win->actBack->trigger();
        QVERIFY(waitForLoad(loaded));
        QVERIFY(QTest::qWaitFor([&] { return bodyText().contains(QStringLiteral("leht%1").arg(n)); }, kLoadBound));
    }
    QCOMPARE(win->mXML->text(), firstXml);
    // A single box over all the steps: documents that had to be read again from existing files
    // raise none.
    QCOMPARE(m_fx.boxes.size(), 1);
    QVERIFY2(m_fx.boxes[0].contains(m_fx.path(QStringLiteral("p1.xml"))), qPrintable(m_fx.boxes[0]));
    // Made again from what mXML holds.
    win->mRes->setText(QString());
    m_fx.turnTo(TfXMLMain::PageResult);
    QVERIFY(win->mRes->text().contains(QStringLiteral("leht1")));
    QCOMPARE(m_fx.boxes.size(), 1);
    QVERIFY(m_fx.showPreview());
    QVERIFY(QTest::qWaitFor([&] { return bodyText().contains(QStringLiteral("leht1")); }, kLoadBound));
}

// The strip under mRes tells of the run that made the page a step brings back, not of the last run.
void TestWindowLinks::historyRestoresTheMessages()
{
    TfXMLMain *win = m_fx.win();
    // The message and the page carry the same word, so the strip can be matched with the page it
    // belongs to.
    const auto saying = [](const QByteArray &word) -> QByteArray {
        return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
               "<xsl:output method='html'/><xsl:template match='/'><xsl:message>"
            + word + "</xsl:message><html><body><p>" + word
            + "</p><a id='l' href='{//a/@href}'>edasi</a></body></html></xsl:template></xsl:stylesheet>";
    };
    // The two documents link to each other, so one more follow from the first page leads to the
    // second.
    QVERIFY(writeFile(m_fx.path(QStringLiteral("one.xml")), withStylesheetLine("one.xsl", "two.xml")));
    QVERIFY(writeFile(m_fx.path(QStringLiteral("one.xsl")), saying("esimene")));
    QVERIFY(writeFile(m_fx.path(QStringLiteral("two.xml")), withStylesheetLine("two.xsl", "one.xml")));
    QVERIFY(writeFile(m_fx.path(QStringLiteral("two.xsl")), saying("teine")));
    QVERIFY(showStart(linkPage("one.xml")));
    const auto strip = [&] {
        QStringList entries;
        for (int row = 0; row < win->MessageStrip1->list()->count(); ++row)
            entries << win->MessageStrip1->list()->item(row)->text();
        return entries.join(u'|');
    };
    // The copying stylesheet sends no message, so the start page has an empty strip. That makes it
    // the visit with nothing to show in the steps below.
    QVERIFY(strip().isEmpty());
    QVERIFY(follow());
    QVERIFY(QTest::qWaitFor([&] { return bodyText().contains(QStringLiteral("esimene")); }, kLoadBound));
    // Only the start is compared, since an entry may say more after the word.
    QVERIFY2(strip().startsWith(QStringLiteral("esimene")), qPrintable(strip()));
    QVERIFY(follow());
    QVERIFY(QTest::qWaitFor([&] { return bodyText().contains(QStringLiteral("teine")); }, kLoadBound));
    QVERIFY2(strip().startsWith(QStringLiteral("teine")), qPrintable(strip()));

    // The second page is showing at first. Two steps back pass the first page and end at the start
    // page, whose strip is empty; two steps forward return to the second.
    for (const auto &[step, expected] :
        { std::pair { -1, "esimene" }, std::pair { -1, "" }, std::pair { 1, "esimene" }, std::pair { 1, "teine" } }) {
        QSignalSpy loaded(win->wbHTML, &BrowserView::loadFinished);
        (step < 0 ? win->actBack : win->actForward)->trigger();
        QVERIFY(waitForLoad(loaded));
        const QString shown = strip();
        // An empty expectation demands an empty strip; otherwise every text would pass, as each
        // one starts with the empty string.
        QVERIFY2(*expected ? shown.startsWith(QString::fromLatin1(expected)) : shown.isEmpty(), qPrintable(shown));
        // The strip is hidden exactly when the visit has no message, so it has to reappear on the
        // way forward.
        QCOMPARE(win->MessageStrip1->isHidden(), QByteArray(expected).isEmpty());
    }
}

SULVANA_WINDOW_TEST_MAIN(TestWindowLinks)
#include "tst_window_links.moc"
