/*
 * Checks that the main window makes its result again from the files on disk, either when a reload
 * is asked for or when a watched file changes. Each test row starts a fresh window on three small
 * files (a source, a stylesheet and the module it imports), loads them through the buttons, and
 * often scrolls the preview. It then rewrites, replaces or deletes a file and compares the page
 * text or the result memo with the words put into the new version. Page loads, scripts and file
 * notices arrive through the event loop, so the helpers wait for them up to kLoadBound, and signal
 * spies are set up before the action that could fire them.
 */
#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "app/BrowserView.h"
#include "app/SourceWatch.h"
#include "app/uXMLMain.h"
#include "io/StylesheetParams.h"
#include "memo/view/Memo.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileSystemWatcher>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <stdio.h>

using namespace sulvana;

namespace {

// The page's paragraphs: enough to scroll well past the window's height.
constexpr int kLongPage = 200;
// Where a test scrolls the page to, in CSS pixels.
constexpr int kScrolledTo = 900;

const QString kXmlEditedStatus = QStringLiteral("XML l\u00e4htefaili tekst on muudetud \u2013 kettalt ei loetud");

// The source: its title, then numbered paragraphs.
QByteArray sourceXml(const QByteArray &title, int paragraphs = kLongPage)
{
    // The title goes in unescaped, so it must hold no markup characters. With the defaults the
    // paragraphs run from "rida 1" to "rida 200".
    QByteArray xml = "<?xml version='1.0' encoding='UTF-8'?>\n<r><t>" + title + "</t>\n";
    for (int i = 1; i <= paragraphs; ++i)
        xml += "<p>rida " + QByteArray::number(i) + "</p>\n";
    return xml + "</r>\n";
}

// The stylesheet: the heading and the title; its module (mod.xsl) makes the paragraphs.
QByteArray mainXsl(const QByteArray &heading)
{
    // The href is relative, so mod.xsl must lie beside the stylesheet. The h2 joins the title and
    // the parameter with a space: title "Esimene" and no value given for nimi make "Esimene
    // vaikimisi", and the value "antud" makes "Esimene antud". The tests look for these joined
    // strings.
    return stylesheet("<xsl:import href='mod.xsl'/><xsl:output method='html' encoding='UTF-8'/>"
                      "<xsl:param name='nimi' select=\"'vaikimisi'\"/>"
                      "<xsl:template match='/'><html><body><h1>"
        + heading
        + "</h1><h2><xsl:value-of select='r/t'/><xsl:text> </xsl:text><xsl:value-of select='$nimi'/></h2>"
          "<xsl:apply-templates select='r/p'/></body></html></xsl:template>");
}

// The prefix lands before each paragraph's text: "Moodul" turns "rida 1" into "Moodul: rida 1",
// which loadFiles() looks for as proof that the import was followed.
QByteArray moduleXsl(const QByteArray &prefix)
{
    return stylesheet("<xsl:template match='p'><p>" + prefix + ": <xsl:value-of select='.'/></p></xsl:template>");
}

// A script's value in the page's own world, waited for; invalid when none came.
QVariant evaluate(QWebEngineView *view, const QString &script)
{
    // The callback may still arrive after the wait below has given up, so it shares ownership of
    // the answer instead of pointing into this stack frame. The optional tells "no answer yet"
    // from a script that answered with an invalid value.
    auto answer = std::make_shared<std::optional<QVariant>>();
    view->page()->runJavaScript(script, [answer](const QVariant &value) { *answer = value; });
    if (!QTest::qWaitFor([&] { return answer->has_value(); }, kLoadBound))
        return {};
    return **answer;
}

// Replaces path by a new file as editors save: written beside it, then renamed over it.
bool renameOver(const QString &path, const QByteArray &bytes)
{
    // The copy lies in the same folder, so the rename stays within one file system and swaps the
    // file in a single step. ::rename is used because QFile::rename refuses to replace an existing
    // file. The path then names a different file, which is what puts a watch on the old one to the
    // test.
    const QString copy = path + QStringLiteral(".uus");
    return writeFile(copy, bytes)
        && ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) == 0;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name. Qt Test runs init() and
// cleanup() around every row, so no row sees the files or the window of the one before.
class TestWindowReload : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void reloadReadsFilesAgain_data();
    void reloadReadsFilesAgain();
    void reloadKeepsParams();
    void reloadStartsFrom_data();
    void reloadStartsFrom();
    void changedFileRerunsPage_data();
    void changedFileRerunsPage();

private:
    QString file(const char *name) const { return m_fx.path(QString::fromLatin1(name)); }
    // Loads source.xml and style.xsl through their buttons, then shows page "Tulemus".
    bool loadFiles(bool packed = false);
    // Shows the preview and scrolls it to kScrolledTo.
    bool showScrolled();
    QString bodyText() const { return m_fx.win()->wbHTML->document().bodyText; }
    // The preview made again by work the window queued (F5, a file watched): false when no new
    // page loaded within the bound.
    bool pageLoads(const std::function<void()> &start);
    bool scrolledBack() const;

    // Shared by all helpers. It holds the window, the answers prepared for prompts, and the
    // message boxes shown so far, which tests compare with an empty list to prove that nothing was
    // reported.
    WindowFixture m_fx;
};

void TestWindowReload::init()
{
    QVERIFY(m_fx.start());
    m_fx.programFolder = m_fx.path(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(m_fx.programFolder));
    QVERIFY(writeFile(file("source.xml"), sourceXml("Esimene")));
    QVERIFY(writeFile(file("style.xsl"), mainXsl("Pealkiri")));
    QVERIFY(writeFile(file("mod.xsl"), moduleXsl("Moodul")));
}

// Runs after a failed check or an early return as well, so tests need not stop the window
// themselves.
void TestWindowReload::cleanup()
{
    m_fx.stop();
}

bool TestWindowReload::loadFiles(bool packed)
{
    TfXMLMain *win = m_fx.win();
    // Set before the load button is clicked, since the box decides how the source is read.
    win->cbPacked->setChecked(packed);
    // The answers stand in the order of the two clicks below: the source first, then the
    // stylesheet.
    m_fx.answerPrompts({ file(packed ? "packed.xml" : "source.xml"), file("style.xsl") });
    win->bbtnLoadXML->click();
    win->bbtnLoadXSL->click();
    m_fx.turnTo(TfXMLMain::PageResult);
    // "Moodul: rida 1" needs text from the source and from the imported module, so finding it
    // shows that both were read and that the transformation ran.
    return m_fx.boxes.isEmpty() && win->mRes->text().contains(QStringLiteral("Moodul: rida 1"));
}

bool TestWindowReload::showScrolled()
{
    bool ok = false;
    // The call fills ok before the right-hand side reads it, since || evaluates from left to
    // right.
    if (!m_fx.showPreview(&ok) || !ok)
        return false;
    QWebEngineView *view = engineView(m_fx.win()->wbHTML);
    // The script's own value is not used; the wait below decides. The page must be taller than the
    // window by at least kScrolledTo, or the browser would stop the scroll short and the wait
    // would run out.
    evaluate(view, QStringLiteral("window.scrollTo(0, %1)").arg(kScrolledTo));
    // The window reads the engine's report of the scroll, which follows the page's own.
    return QTest::qWaitFor([&] { return m_fx.win()->wbHTML->scrollPosition().y() == kScrolledTo; }, kLoadBound);
}

bool TestWindowReload::pageLoads(const std::function<void()> &start)
{
    // Connected before start() runs, so a load that ends while start() is still working is counted
    // too.
    QSignalSpy loaded(m_fx.win()->wbHTML, &BrowserView::loadFinished);
    start();
    // The first load must have come and its argument must be true: a page that failed to load
    // counts as false, just like a timeout.
    return QTest::qWaitFor([&] { return !loaded.isEmpty(); }, kLoadBound) && loaded.first().first().toBool();
}

bool TestWindowReload::scrolledBack() const
{
    QWebEngineView *view = engineView(m_fx.win()->wbHTML);
    // Polled, because the position may be restored only after the load has been reported. A script
    // that gives no answer yields an invalid value, which toInt() turns into 0, so it reads as
    // "not there yet".
    return QTest::qWaitFor(
        [&] { return evaluate(view, QStringLiteral("window.scrollY")).toInt() == kScrolledTo; }, kLoadBound);
}

// F5 on either page: the files read again unless their memo was edited, the page made again,
// the preview where it was scrolled to; a bad file leaves everything as it was.
void TestWindowReload::reloadReadsFilesAgain_data()
{
    QTest::addColumn<int>("page");
    // A list of words, each looked up with contains(), so they overlap: "editxsl" also matches
    // "xsl" and "edit". A row using it therefore rewrites style.xsl and edits the XML memo as
    // well, which is why the row for both memos spells out all four words.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("expected"); // in the page's text
    QTest::addColumn<QString>("status");

    const int html = TfXMLMain::PageHtml;
    const int result = TfXMLMain::PageResult;
    QTest::newRow("XML changed") << html << QStringLiteral("xml")
                                 << QStringList { QStringLiteral("Teine vaikimisi"), QStringLiteral("Pealkiri") }
                                 << QString();
    QTest::newRow("XSL changed") << html << QStringLiteral("xsl")
                                 << QStringList { QStringLiteral("Esimene"), QStringLiteral("Uus pealkiri") }
                                 << QString();
    QTest::newRow("both changed") << html << QStringLiteral("xml xsl")
                                  << QStringList { QStringLiteral("Teine"), QStringLiteral("Uus pealkiri") }
                                  << QString();
    // The disk says "Teine" and the memo says "Memos": the edited memo must win, while the
    // unedited stylesheet is still taken from disk.
    QTest::newRow("XML memo edited, XSL still read")
        << html << QStringLiteral("xml xsl edit")
        << QStringList { QStringLiteral("Memos"), QStringLiteral("Uus pealkiri") } << kXmlEditedStatus;
    QTest::newRow("both memos edited") << html << QStringLiteral("xml xsl edit editxsl")
                                       << QStringList { QStringLiteral("Memos") }
                                       << kXmlEditedStatus
            + QStringLiteral("; XSL faili tekst on muudetud \u2013 kettalt ei loetud");
    // "packed" contains neither "xml" nor "xsl", so source.xml and style.xsl stay untouched and
    // only the packed file changes.
    QTest::newRow("packed source changed")
        << html << QStringLiteral("packed") << QStringList { QStringLiteral("Pakitud teine") } << QString();
    // These rows look into the result memo, which holds markup, so the tags are part of the
    // expected text. The rows for the preview compare plain page text.
    QTest::newRow("XML changed, page Tulemus")
        << result << QStringLiteral("xml") << QStringList { QStringLiteral("<h2>Teine vaikimisi</h2>") } << QString();
    QTest::newRow("XSL changed, page Tulemus")
        << result << QStringLiteral("xsl") << QStringList { QStringLiteral("<h1>Uus pealkiri</h1>") } << QString();
}

void TestWindowReload::reloadReadsFilesAgain()
{
    QFETCH(int, page);
    QFETCH(QString, change);
    QFETCH(QStringList, expected);
    QFETCH(QString, status);

    TfXMLMain *win = m_fx.win();
    const bool packed = change.contains(QStringLiteral("packed"));
    // Written for every row, but loaded only where the row is packed.
    QVERIFY(writeFile(file("packed.xml"), packedFile(sourceXml("Pakitud"))));
    QVERIFY(loadFiles(packed));
    if (page == TfXMLMain::PageHtml)
        QVERIFY(showScrolled());

    if (change.contains(QStringLiteral("xml")))
        QVERIFY(writeFile(file("source.xml"), sourceXml("Teine")));
    if (change.contains(QStringLiteral("xsl")))
        QVERIFY(writeFile(file("style.xsl"), mainXsl("Uus pealkiri")));
    if (packed) {
        QVERIFY(writeFile(file("packed.xml"), packedFile(sourceXml("Pakitud teine"))));
        win->cbPacked->setChecked(false); // read as it was loaded, whatever the box says now
    }
    const QString xmlMemo = QString::fromUtf8(sourceXml("Memos"));
    if (change.contains(QStringLiteral("edit")))
        win->mXML->setText(xmlMemo);
    // Taken from the memo, which still holds the stylesheet as loaded even when style.xsl has just
    // been rewritten. The newline added below is enough to count as an edit, though it changes
    // nothing in the result.
    const QString xslMemo = win->mXSL->text();
    if (change.contains(QStringLiteral("editxsl")))
        win->mXSL->setText(xslMemo + QStringLiteral("\n"));

    // The action only queues its work on the window. Sending the posted calls runs it before this
    // lambda returns, so the result memo can be checked straight away; the preview still has to
    // load, which pageLoads() waits for.
    const auto reload = [&] {
        win->actReload->trigger();
        QCoreApplication::sendPostedEvents(win, QEvent::MetaCall);
    };
    if (page == TfXMLMain::PageHtml) {
        QVERIFY(pageLoads(reload));
        const QString text = bodyText();
        for (const QString &part : expected)
            QVERIFY2(text.contains(part), qPrintable(text.left(200)));
        QVERIFY(scrolledBack());
    } else {
        reload();
        for (const QString &part : expected)
            QVERIFY2(win->mRes->text().contains(part), qPrintable(win->mRes->text().left(300)));
    }
    QCOMPARE(m_fx.boxes, QStringList());
    // Rows without a notice expect an empty status bar, so a message shown there without need
    // fails them.
    QCOMPARE(win->StatusBar1->currentMessage(), status);
    if (change.contains(QStringLiteral("edit")))
        QCOMPARE(win->mXML->text(), xmlMemo);
    if (change.contains(QStringLiteral("editxsl")))
        QCOMPARE(win->mXSL->text(), xslMemo + QStringLiteral("\n"));
}

// Reading the same stylesheet again is no new stylesheet: the values given in "Parameetrid" hold.
void TestWindowReload::reloadKeepsParams()
{
    TfXMLMain *win = m_fx.win();
    QVERIFY(loadFiles());
    m_fx.paramsAnswer = StylesheetParams { { "nimi", "antud" } };
    win->miParams->trigger();
    QTRY_COMPARE(m_fx.paramsRequests.size(), 1);
    // Leaving the result page and coming back has the result made with the new value, so the check
    // below sets the starting point for the reload.
    m_fx.turnTo(TfXMLMain::PageStylesheet);
    m_fx.turnTo(TfXMLMain::PageResult);
    QVERIFY(win->mRes->text().contains(QStringLiteral("<h2>Esimene antud</h2>")));

    QVERIFY(writeFile(file("style.xsl"), mainXsl("Uus pealkiri")));
    win->actReload->trigger();
    QCoreApplication::sendPostedEvents(win, QEvent::MetaCall);
    QCOMPARE(m_fx.boxes, QStringList());
    // The new heading proves that the stylesheet was read again, and the h2 that the given value
    // outlived it. Either check alone would pass if the reload did nothing or if it dropped the
    // parameter.
    QVERIFY(win->mRes->text().contains(QStringLiteral("<h1>Uus pealkiri</h1>")));
    QVERIFY(win->mRes->text().contains(QStringLiteral("<h2>Esimene antud</h2>")));
}

// However F5 is given: the key, or the menu entry pressed by assistive technology; and what a
// file that went bad does to it (the box, and everything kept).
void TestWindowReload::reloadStartsFrom_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("fault");

    QTest::newRow("F5 key") << QStringLiteral("key") << QString();
    QTest::newRow("menu entry of page Tulemus, accessible press") << QStringLiteral("result menu") << QString();
    QTest::newRow("menu entry of the page, accessible press") << QStringLiteral("page menu") << QString();
    QTest::newRow("XML file deleted") << QStringLiteral("key") << QStringLiteral("deleted");
    QTest::newRow("XML file no longer well-formed") << QStringLiteral("key") << QStringLiteral("broken");
}

void TestWindowReload::reloadStartsFrom()
{
    QFETCH(QString, how);
    QFETCH(QString, fault);

    TfXMLMain *win = m_fx.win();
    QVERIFY(loadFiles());
    QVERIFY(showScrolled());
    // Both are kept before the file is touched, for the fault rows, where page and memo must come
    // through unchanged.
    const QString before = bodyText();
    const QString memo = win->mXML->text();
    if (fault == u"deleted")
        QVERIFY(QFile::remove(file("source.xml")));
    else if (fault == u"broken")
        QVERIFY(writeFile(file("source.xml"), "<r><t>Katki</t>"));
    else
        QVERIFY(writeFile(file("source.xml"), sourceXml("Teine")));

    // Created after the first preview has loaded, so that it counts only loads caused by the
    // reload.
    QSignalSpy loaded(win->wbHTML, &BrowserView::loadFinished);
    // Owns the menu made for the result memo and frees it on every way out. The menu popped up by
    // the page is only borrowed through the plain pointer, which stays null when the key is used.
    std::unique_ptr<QMenu> resultMenu;
    QMenu *menu = nullptr;
    if (how == u"key") {
        // Qt delivers a window's shortcuts only while that window is active, so a key sent earlier
        // could be lost.
        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win));
        QTest::keyClick(win, Qt::Key_F5);
    } else if (how == u"result menu") {
        resultMenu.reset(win->mRes->createContextMenu());
        menu = resultMenu.get();
    } else {
        // The menu the page opens, with what the page's engine adds.
        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win));
        QWebEngineView *view = engineView(win->wbHTML);
        view->setFocus();
        // The web view hands its input to an inner widget, its focus proxy, so the key has to go
        // there to reach the page. Shift+F10 is the keyboard's way to open a context menu.
        QTest::keyClick(view->focusProxy() ? view->focusProxy() : view, Qt::Key_F10, Qt::ShiftModifier);
        // The popup appears some time after the key. The lambda stores it in menu as it tests it,
        // so the wait ends with menu set.
        QVERIFY(
            QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 10000));
    }
    if (menu) {
        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(menu);
        QVERIFY(access);
        QAccessibleInterface *entry = nullptr;
        for (int i = 0; i < access->childCount(); ++i) {
            if (access->child(i)->text(QAccessible::Name) == QStringLiteral("V\u00e4rskenda"))
                entry = access->child(i);
        }
        QVERIFY(entry);
        QVERIFY(entry->actionInterface());
        entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Pressing an entry through accessibility need not close a popup as a click would. The
        // result memo's menu was created but not popped up here, hence the check.
        if (menu->isVisible())
            menu->close();
    }
    QCoreApplication::sendPostedEvents(win, QEvent::MetaCall);

    // The reload has already run in the call above, so the box must be there by now. Memo, file
    // name and page are compared with what they were before.
    if (!fault.isEmpty()) {
        QCOMPARE(m_fx.boxes.size(), 1);
        const QString box = m_fx.boxes.first();
        QVERIFY2(box.contains(file("source.xml")) || fault == u"broken", qPrintable(box));
        QCOMPARE(win->mXML->text(), memo);
        QCOMPARE(win->sourceFile(), file("source.xml"));
        QVERIFY(loaded.isEmpty());
        QCOMPARE(bodyText(), before);
        if (fault == u"broken") {
            // The box the load button gives for the same file.
            m_fx.answerPrompts({ file("source.xml") });
            win->bbtnLoadXML->click();
            QCOMPARE(m_fx.boxes.size(), 2);
            QCOMPARE(m_fx.boxes.at(1), box);
        }
        return;
    }
    QVERIFY(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, kLoadBound));
    QVERIFY(bodyText().contains(QStringLiteral("Teine vaikimisi")));
    QVERIFY(scrolledBack());
    QCOMPARE(m_fx.boxes, QStringList());
}

// A file of the page changed by another program while the page is shown: made again by itself
// as editors save; a notice only where that would lose an edit, take long, or the page is not
// shown.
void TestWindowReload::changedFileRerunsPage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("expected"); // in the page's text; empty: a notice instead

    const int html = TfXMLMain::PageHtml;
    // An empty expected text stands for "a notice, and no new page"; the test branches on
    // expected.isEmpty().
    const QString notice = QString();
    QTest::newRow("XML rewritten in place")
        << html << QStringLiteral("source.xml") << QStringLiteral("write") << QStringLiteral("Teine vaikimisi");
    QTest::newRow("XML replaced by rename")
        << html << QStringLiteral("source.xml") << QStringLiteral("rename") << QStringLiteral("Teine vaikimisi");
    QTest::newRow("XSL deleted, then written anew")
        << html << QStringLiteral("style.xsl") << QStringLiteral("recreate") << QStringLiteral("Uus pealkiri");
    QTest::newRow("XSL renamed over twice")
        << html << QStringLiteral("style.xsl") << QStringLiteral("rename twice") << QStringLiteral("Uus pealkiri");
    // The module is known only through the stylesheet's import, so this row shows that imported
    // files are watched as well.
    QTest::newRow("module changed") << html << QStringLiteral("mod.xsl") << QStringLiteral("write")
                                    << QStringLiteral("Teine moodul: rida 1");
    // The cast matters: the column is declared as int, and Qt Test rejects a value streamed in as
    // the enum's own type.
    QTest::newRow("page Tulemus") << int(TfXMLMain::PageResult) << QStringLiteral("source.xml")
                                  << QStringLiteral("write") << QStringLiteral("<h2>Teine vaikimisi</h2>");
    QTest::newRow("XML memo edited") << html << QStringLiteral("source.xml") << QStringLiteral("edit") << notice;
    QTest::newRow("XML file over 10 MB") << html << QStringLiteral("source.xml") << QStringLiteral("large") << notice;
    QTest::newRow("page not shown") << int(TfXMLMain::PageSource) << QStringLiteral("style.xsl")
                                    << QStringLiteral("write") << notice;
}

void TestWindowReload::changedFileRerunsPage()
{
    QFETCH(int, page);
    QFETCH(QString, file);
    QFETCH(QString, how);
    QFETCH(QString, expected);

    TfXMLMain *win = m_fx.win();
    QVERIFY(loadFiles());
    if (page == TfXMLMain::PageHtml)
        QVERIFY(showScrolled());
    else
        m_fx.turnTo(page);
    const QString before = page == TfXMLMain::PageHtml ? bodyText() : win->mRes->text();
    // The fetched column named file hides the member function file() in this test, so the path is
    // asked from the fixture.
    const QString path = m_fx.path(file);
    // Only the memo is edited here. The file itself is written further down, in the last branch,
    // which "write", "edit" and "large" share.
    if (how == u"edit")
        win->mXML->setText(QString::fromUtf8(sourceXml("Memos")));

    QByteArray bytes = file == u"source.xml" ? sourceXml("Teine")
        : file == u"style.xsl"               ? mainXsl("Uus pealkiri")
                                             : moduleXsl("Teine moodul");
    // 11 * 1024 * 1024 is 11,534,336 bytes, over 10 MB whether a megabyte is counted as 1,000,000
    // or 1,048,576 bytes.
    if (how == u"large")
        bytes = sourceXml(QByteArray(11 * 1024 * 1024, 'x'), 1);
    QSignalSpy loaded(win->wbHTML, &BrowserView::loadFinished);
    if (how == u"rename") {
        QVERIFY(renameOver(path, bytes));
    } else if (how == u"rename twice") {
        // The events processed in between give the watch a chance to notice the first replacement.
        // The check later reads the page after a single load and wants the final heading, so a
        // page made from "Vahepealne" alone would fail it.
        QVERIFY(renameOver(path, mainXsl("Vahepealne")));
        QCoreApplication::processEvents();
        QVERIFY(renameOver(path, bytes));
    } else if (how == u"recreate") {
        QVERIFY(QFile::remove(path));
        // Written anew only once the watch on the file has ended with it and the wait for the
        // files to settle is over: as an editor that takes its time.
        const auto *watch = win->findChild<SourceWatch *>();
        QVERIFY(watch);
        // Both are found by type among the watch's child objects, so the test relies on them
        // staying its descendants. QFileSystemWatcher drops a deleted file from files(), which
        // shows that the watch on it has ended.
        const auto *watcher = watch->findChild<QFileSystemWatcher *>();
        const auto *settle = watch->findChild<QTimer *>();
        QVERIFY(watcher && settle);
        QVERIFY(QTest::qWaitFor([&] { return !watcher->files().contains(path) && !settle->isActive(); }, kLoadBound));
        QVERIFY(writeFile(path, bytes));
    } else {
        QVERIFY(writeFile(path, bytes));
    }

    if (expected.isEmpty()) {
        const QString notice = QStringLiteral("Fail %1 muutus kettal \u2013 F5 v\u00e4rskendab").arg(file);
        // Once the notice is up, the window has dealt with the change, so the two checks below can
        // tell that it loaded no page and left the old text alone.
        QVERIFY(QTest::qWaitFor([&] { return win->StatusBar1->currentMessage() == notice; }, kLoadBound));
        QCOMPARE(loaded.size(), 0);
        QCOMPARE(page == TfXMLMain::PageHtml ? bodyText() : win->mRes->text(), before);
    } else if (page == TfXMLMain::PageHtml) {
        QVERIFY(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, kLoadBound));
        QVERIFY2(bodyText().contains(expected), qPrintable(bodyText().left(300)));
        QVERIFY(scrolledBack());
    } else {
        // The spy follows the preview's loads, so for the result memo the text itself is polled.
        QVERIFY(QTest::qWaitFor([&] { return win->mRes->text().contains(expected); }, kLoadBound));
    }
    QCOMPARE(m_fx.boxes, QStringList());

    // The file is still watched after it was replaced: the next save counts as well.
    if (!expected.isEmpty() && file != u"mod.xsl") {
        const QByteArray again = file == u"source.xml" ? sourceXml("Kolmas") : mainXsl("Kolmas pealkiri");
        QVERIFY(renameOver(path, again));
        const QString third = file == u"source.xml" ? QStringLiteral("Kolmas") : QStringLiteral("Kolmas pealkiri");
        // The spy already holds the load from the first change, so a second one is needed. The
        // text is checked with it, so that the wait goes on until the page shows the third
        // version.
        if (page == TfXMLMain::PageHtml)
            QVERIFY(QTest::qWaitFor([&] { return loaded.size() >= 2 && bodyText().contains(third); }, kLoadBound));
        else
            QVERIFY(QTest::qWaitFor([&] { return win->mRes->text().contains(third); }, kLoadBound));
    }
}

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it,
// at the end.
SULVANA_WINDOW_TEST_MAIN(TestWindowReload)
#include "tst_window_reload.moc"
