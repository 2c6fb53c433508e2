// The main window: start-up state, layout, error text, page dispatch, the transformation page
// and loading the XML and XSL sources, driven through the real controls and handlers.
#include "EncodingCases.h"
#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "app/ErrorReport.h"
#include "app/FilePrompt.h"
#include "app/uXMLMain.h"
#include "memo/view/Memo.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QWindow>

#include <unistd.h>

using namespace sulvana;

namespace {

// A stylesheet as mXSL's text.
QString xslText(const QByteArray &body)
{
    // The tests write stylesheet bodies as UTF-8 bytes while the memo takes UTF-16, so the wrapped
    // sheet is decoded here. importResolvesBesideLoadedStylesheet() calls stylesheet() itself,
    // because files need the bytes.
    return QString::fromUtf8(stylesheet(body));
}

} // namespace

// Qt Test calls init() before and cleanup() after each run of a slot, and runs a slot once per row
// added by the slot of the same name ending in _data. The tests act on the window through m_fx and
// read back the boxes and prompts it recorded. A failed QVERIFY or QCOMPARE returns at once, so
// later checks can rely on earlier ones.
class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startUpState();
    void layout();
    void errorText_data();
    void errorText();
    void dispatchRunsPageWorkEveryVisit();
    void clickedPageWorkWaitsForButtonRelease();
    void failedPageWorkRestoresCursorBeforeBox();
    void pageWorkRestoresTheCursorItFound_data();
    void pageWorkRestoresTheCursorItFound();
    void ctrlTabWrapsAround();
    void transformParseErrors_data();
    void transformParseErrors();
    void transformProcessorErrorGoesToResult();
    void equalResultLeavesMemoAlone();
    void nonAsciiSurvivesMemoToResult();

    void loadXmlEncodings_data();
    void loadXmlEncodings();
    void loadXmlReloadsChangedFile();
    void loadXmlFailureKeepsMemo();
    void cancelAndMissingNamesChangeNothing();
    void loadXslFile_data();
    void loadXslFile();
    void loadXslUnreadable();
    void refreshFromDocument();
    void importResolvesBesideLoadedStylesheet();

private:
    // One fixture object serves the whole class, so start() and stop() have to pair up around a
    // test. Tests that compare the number of boxes or prompts count on these lists being empty
    // when they begin.
    WindowFixture m_fx;
};

void TestWindow::init()
{
    // When this check fails, Qt Test skips the test function, so no test goes on with a window
    // that did not start.
    QVERIFY(m_fx.start());
}

void TestWindow::cleanup()
{
    m_fx.stop();
}

// Looks at the window before any handler has run. Other tests build on this state: the source page
// in front, empty memos, no document and no override cursor.
void TestWindow::startUpState()
{
    QCOMPARE(m_fx.win()->windowTitle(), QStringLiteral("Sulvana :: IT Virelant 2005"));
    // applicationDisplayName() falls back to the application name while no display name is set,
    // which is what this comparison expects.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0.2005.812"));
    QCOMPARE(m_fx.win()->pcLehed->currentIndex(), TfXMLMain::PageSource);
    // The list index is the page number, so the order matters: the other tests turn pages by these
    // numbers.
    const QStringList captions { QString::fromUtf8("XML l\xc3\xa4htefail"), QStringLiteral("XSL fail"),
        QStringLiteral("Tulemus"), QStringLiteral("Vaata tulemust HTMLina"), QStringLiteral("XML puu") };
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(m_fx.win()->pcLehed->tabText(i), captions[i]);
    QCOMPARE(m_fx.win()->bbtnLoadXML->text(), QStringLiteral("Lae XML fail"));
    QCOMPARE(m_fx.win()->bbtnLoadXSL->text(), QStringLiteral("Lae XLS fail"));
    QCOMPARE(m_fx.win()->bbtnSave->text(), QStringLiteral("Salvesta tulemus faili"));
    QCOMPARE(m_fx.win()->btnSaveHtmlTxt->text(), QStringLiteral("Salvesta tekstina"));
    QCOMPARE(m_fx.win()->cbPacked->text(), QStringLiteral("Fail mille avad on pakitud"));
    QCOMPARE(m_fx.win()->cbPacked->toolTip(), QStringLiteral("Tegu on pakitud failiga"));
    QVERIFY(!m_fx.win()->cbPacked->isChecked());
    for (Memo *memo : { m_fx.win()->mXML, m_fx.win()->mXSL, m_fx.win()->mRes })
        QVERIFY(memo->text().isEmpty());
    QCOMPARE(m_fx.win()->TreeView1->model()->rowCount(), 0);
    // A document becomes active by loading a source file. ctrlTabWrapsAround() relies on there
    // being none for its message.
    QVERIFY(!m_fx.win()->XMLDoc.active());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(m_fx.win()->StatusBar1->isSizeGripEnabled());
    QVERIFY(m_fx.win()->StatusBar1->currentMessage().isEmpty());
    // no page work and no work file at start-up
    QVERIFY(QDir(m_fx.folder()).entryList(QDir::Files).isEmpty());
    QVERIFY(m_fx.boxes.isEmpty());
}

void TestWindow::layout()
{
    QCOMPARE(m_fx.win()->size(), QSize(495, 323));
    QCOMPARE(m_fx.win()->pos(), QPoint(0, 0));
    QCOMPARE(m_fx.win()->StatusBar1->height(), 19);
    QCOMPARE(m_fx.win()->bbtnLoadXML->geometry(), QRect(8, 8, 121, 25));
    QCOMPARE(m_fx.win()->cbPacked->pos(), QPoint(136, 16));
    QCOMPARE(m_fx.win()->cbPacked->height(), 17);
    // The width has two lower bounds: 153 pixels and what the caption needs in the current font.
    // With a hint of 120 the box must be at least 153 wide, with a hint of 180 at least 180, so
    // the caption is not cut off.
    QVERIFY(m_fx.win()->cbPacked->width() >= qMax(153, m_fx.win()->cbPacked->sizeHint().width()));
    QCOMPARE(m_fx.win()->bbtnSave->geometry(), QRect(8, 8, 145, 25));
    QCOMPARE(m_fx.win()->bbtnSave->iconSize(), QSize(16, 16));
    for (Memo *memo : { m_fx.win()->mXML, m_fx.win()->mXSL, m_fx.win()->mRes }) {
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // Editable, and a long line stays one line that scrolls sideways.
        const QString line(300, u'x');
        // keyClicks() delivers to the widget it is given, so the memos on pages that are not in
        // front get the text too. 300 characters are wider than the 495-pixel window, which makes
        // the sideways maximum exceed 0.
        QTest::keyClicks(memo, line);
        QCOMPARE(memo->text(), line);
        QCOMPARE(memo->document().lineCount(), 1);
        QVERIFY(memo->horizontalScrollBar()->maximum() > 0);
    }
    QCOMPARE(m_fx.win()->TreeView1->indentation(), 19);

    // Tab order: check box before its button on page 0; the browser before its bar on page 3.
    QCOMPARE(m_fx.win()->cbPacked->nextInFocusChain(), static_cast<QWidget *>(m_fx.win()->bbtnLoadXML));

    // Kept for comparison: in the taller window the panel stays 41 high and the memo takes the
    // extra space. The checks after the resize wait, since the layout may settle later, when
    // events are processed.
    const int memoHeight = m_fx.win()->mXML->height();
    m_fx.win()->resize(800, 600);
    QTRY_COMPARE(m_fx.win()->Panel1->height(), 41);
    QTRY_VERIFY(m_fx.win()->mXML->height() > memoHeight);
    QCOMPARE(m_fx.win()->mXML->width(), m_fx.win()->Panel1->width());
    QCOMPARE(m_fx.win()->bbtnLoadXML->geometry(), QRect(8, 8, 121, 25));
}

// The rows go by the last character. After a letter, digit, colon or slash a period is expected;
// after a period, closing parenthesis, quotation mark, blank or line break the text stays as it
// is.
void TestWindow::errorText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter gains a period")
        << QStringLiteral("No active document") << QStringLiteral("No active document.");
    QTest::newRow("period stays") << QStringLiteral("Done.") << QStringLiteral("Done.");
    QTest::newRow("closing parenthesis") << QStringLiteral("x (uXMLMain, line 245)")
                                         << QStringLiteral("x (uXMLMain, line 245)");
    QTest::newRow("line break") << QStringLiteral("a\r\n") << QStringLiteral("a\r\n");
    QTest::newRow("digit") << QStringLiteral("I/O error 21") << QStringLiteral("I/O error 21.");
    QTest::newRow("colon and slash") << QStringLiteral("a:") << QStringLiteral("a:.");
    QTest::newRow("slash") << QStringLiteral("a/") << QStringLiteral("a/.");
    QTest::newRow("quotation mark") << QStringLiteral("\"x\"") << QStringLiteral("\"x\"");
    QTest::newRow("hyphen, comma, blank") << QStringLiteral("a-, ") << QStringLiteral("a-, ");
    // The two bytes are one letter once decoded, so it gains a period just as an ASCII letter
    // does.
    QTest::newRow("non-ASCII") << QString::fromUtf8("l\xc3\xa4") << QString::fromUtf8("l\xc3\xa4.");
    // An empty message has no last character to look at and must not turn into a lone period.
    QTest::newRow("empty stays empty") << QString() << QString();
}

void TestWindow::errorText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(errorBoxText(message), shown);
}

// The source changes between visits, so a stale result shows up as a wrong text: "one" after the
// first visit, "two" after the second, and still "two" after the click on the active tab, although
// the source then says "three".
void TestWindow::dispatchRunsPageWorkEveryVisit()
{
    m_fx.win()->mXML->setText(QStringLiteral("<r>one</r>"));
    m_fx.win()->mXSL->setText(
        xslText("<xsl:output method='text'/><xsl:template match='/'><xsl:value-of select='r'/></xsl:template>"));
    m_fx.turnTo(TfXMLMain::PageStylesheet);
    QVERIFY(m_fx.win()->mRes->text().isEmpty()); // page 1 has no work
    m_fx.turnTo(TfXMLMain::PageResult);
    QCOMPARE(m_fx.win()->mRes->text(), QStringLiteral("one"));
    // The result page has to be left first, because its work is started by turning to it.
    m_fx.turnTo(TfXMLMain::PageSource);
    m_fx.win()->mXML->setText(QStringLiteral("<r>two</r>"));
    m_fx.turnTo(TfXMLMain::PageResult);
    QCOMPARE(m_fx.win()->mRes->text(), QStringLiteral("two"));
    // clicking the active tab runs nothing
    m_fx.win()->mXML->setText(QStringLiteral("<r>three</r>"));
    const QRect tab = m_fx.win()->pcLehed->tabBar()->tabRect(TfXMLMain::PageResult);
    QTest::mouseClick(m_fx.win()->pcLehed->tabBar(), Qt::LeftButton, {}, tab.center());
    QCOMPARE(m_fx.win()->mRes->text(), QStringLiteral("two"));
    QVERIFY(m_fx.boxes.isEmpty());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

// A tab turns on the press; its page's work (the browser's first page replaces the window's
// native window) must wait until the button is up, or Qt's X11 plugin is left with the old
// window as that of the press and a dialog closing later crashed the program.
void TestWindow::clickedPageWorkWaitsForButtonRelease()
{
    m_fx.win()->mXML->setText(QStringLiteral("<r>one</r>"));
    m_fx.win()->mXSL->setText(
        xslText("<xsl:output method='text'/><xsl:template match='/'><xsl:value-of select='r'/></xsl:template>"));
    QTabBar *tabs = m_fx.win()->pcLehed->tabBar();
    QWindow *window = m_fx.win()->windowHandle();
    // The mouse events go to the native window, so the middle of the tab is needed in window
    // coordinates, not in those of the tab bar.
    const QPoint at = tabs->mapTo(m_fx.win(), tabs->tabRect(TfXMLMain::PageResult).center());
    // Through the window, as the platform delivers it, so that the application sees the button down.
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    QCOMPARE(m_fx.win()->pcLehed->currentIndex(), TfXMLMain::PageResult);
    QCoreApplication::processEvents(); // where the queued page work would run
    // The page is already in front, yet its memo is empty: the work has been put off, not dropped,
    // as the wait after the release shows.
    QVERIFY(m_fx.win()->mRes->text().isEmpty());
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    QTRY_COMPARE(m_fx.win()->mRes->text(), QStringLiteral("one"));
    QVERIFY(m_fx.boxes.isEmpty());
}

// An unclosed element makes the parse fail in the middle of the page work, where a wait cursor
// could be left behind.
void TestWindow::failedPageWorkRestoresCursorBeforeBox()
{
    m_fx.win()->mXML->setText(QStringLiteral("<r>"));
    m_fx.turnTo(TfXMLMain::PageResult);
    QCOMPARE(m_fx.boxes.size(), 1);
    // The fixture noted the cursor when the box appeared: the wait cursor must be off by then, not
    // just after the box is closed.
    QVERIFY(!m_fx.cursorBusyAtBox);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // After the box, the memo that failed is shown.
    QCOMPARE(m_fx.win()->pcLehed->currentIndex(), TfXMLMain::PageSource);
}

// Covers work that succeeds, work that fails while parsing, and the tree page, which fails because
// no document is loaded. The last column tells whether a box is expected.
void TestWindow::pageWorkRestoresTheCursorItFound_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("fails");
    QTest::newRow("Tulemus") << int(TfXMLMain::PageResult) << QStringLiteral("<r>one</r>") << false;
    QTest::newRow("Tulemus, the source does not parse") << int(TfXMLMain::PageResult) << QStringLiteral("<r>") << true;
    QTest::newRow("XML puu without a document") << int(TfXMLMain::PageTree) << QString() << true;
}

// A cursor someone else set before the page's work is still set after it: the page takes off
// its own wait cursor and nothing more.
void TestWindow::pageWorkRestoresTheCursorItFound()
{
    QFETCH(int, page);
    QFETCH(QString, source);
    QFETCH(bool, fails);
    m_fx.win()->mXML->setText(source);
    m_fx.win()->mXSL->setText(xslText("<xsl:template match='/'>ok</xsl:template>"));
    // A shape other than the wait cursor, so that the two can be told apart.
    QApplication::setOverrideCursor(Qt::CrossCursor);
    // The stack of override cursors belongs to the application, not to the window. A failed check
    // returns early, and the guard then empties the stack so that the next test does not inherit a
    // cursor.
    const auto restore = qScopeGuard([] {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    });
    // Stays empty if the work does not start, so the comparison below fails in that case too.
    std::optional<Qt::CursorShape> working; // while the page's long work runs
    m_fx.longWorkStarted = [&](WorkControl &) { working = QApplication::overrideCursor()->shape(); };

    m_fx.turnTo(page);

    QCOMPARE(m_fx.boxes.size(), fails ? 1 : 0);
    QVERIFY(!m_fx.cursorBusyAtBox);
    // This holds for the source that does not parse as well: the wait cursor is set before the
    // parse fails.
    if (page == TfXMLMain::PageResult)
        QCOMPARE(working, std::optional(Qt::WaitCursor));
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    // Taking one cursor off has to empty the stack, which shows that the page left just the cross
    // cursor on it.
    QApplication::restoreOverrideCursor();
    QVERIFY(!QApplication::overrideCursor());
}

// Ctrl+Tab goes from page 1 to page 2 and from the last page to the first; with Shift it goes from
// the first to the last. The key is sent to a control inside the page and has to travel up from
// there.
void TestWindow::ctrlTabWrapsAround()
{
    m_fx.win()->mXML->setText(QStringLiteral("<r>x</r>"));
    m_fx.win()->mXSL->setText(xslText("<xsl:output method='text'/><xsl:template match='/'>ok</xsl:template>"));
    m_fx.turnTo(TfXMLMain::PageStylesheet);
    m_fx.win()->mXSL->setFocus();
    QTest::keyClick(m_fx.win()->mXSL, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(m_fx.win()->pcLehed->currentIndex(), TfXMLMain::PageResult);
    QTRY_COMPARE(m_fx.win()->mRes->text(), QStringLiteral("ok")); // the page work ran

    m_fx.turnTo(TfXMLMain::PageTree);
    m_fx.win()->TreeView1->setFocus();
    QTest::keyClick(m_fx.win()->TreeView1, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(m_fx.win()->pcLehed->currentIndex(), TfXMLMain::PageSource);

    m_fx.win()->cbPacked->setFocus();
    // Qt reports Tab with Shift held as Key_Backtab, so both the key and the modifier are given.
    QTest::keyClick(m_fx.win()->cbPacked, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_fx.win()->pcLehed->currentIndex(), TfXMLMain::PageTree);
    // the tree work ran: there is no document yet
    QTRY_COMPARE(m_fx.boxes.value(m_fx.boxes.size() - 1), QStringLiteral("No active document."));
}

// The rows fix the order of the work: the source is checked before the stylesheet, so with two bad
// texts the box and the page shown are those of the source.
void TestWindow::transformParseErrors_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("xsl");
    QTest::addColumn<QString>("box"); // the box's text, in the window's language
    QTest::addColumn<int>("page"); // shown after the box: the failing memo's

    QTest::newRow("both empty: the source fails first")
        << QString() << QString() << QStringLiteral("XML lähtefail on tühi") << int(TfXMLMain::PageSource);
    QTest::newRow("malformed source, stylesheet never parsed")
        << QStringLiteral("<src>\n<bad></src>") << QStringLiteral("<xsl>\n<worse></xsl>")
        << QStringLiteral("XML lähtefail, rida 2: Algus- ja lõpumärgend ei sobi: bad (rida 2) ja src\r\n<bad></src>.")
        << int(TfXMLMain::PageSource);
    QTest::newRow("white-space-only source") << QStringLiteral("  \n ") << xslText("")
                                             << QStringLiteral("XML lähtefail on tühi") << int(TfXMLMain::PageSource);
    QTest::newRow("empty stylesheet") << QStringLiteral("<r/>") << QString() << QStringLiteral("XSL fail on tühi")
                                      << int(TfXMLMain::PageStylesheet);
    QTest::newRow("malformed stylesheet")
        << QStringLiteral("<r/>") << QStringLiteral("<xsl:stylesheet>\n<oops</xsl:stylesheet>")
        << QStringLiteral("XSL fail, rida 1: Nimeruumi eesliide xsl (element stylesheet) on deklareerimata\r\n"
                          "<xsl:stylesheet>.")
        << int(TfXMLMain::PageStylesheet);
}

void TestWindow::transformParseErrors()
{
    QFETCH(QString, xml);
    QFETCH(QString, xsl);
    QFETCH(QString, box);
    QFETCH(int, page);
    // Stands for the result of an earlier run, which a failed parse must leave in place.
    m_fx.win()->mRes->setText(QStringLiteral("earlier result"));
    m_fx.win()->mXML->setText(xml);
    m_fx.win()->mXSL->setText(xsl);
    m_fx.turnTo(TfXMLMain::PageResult);
    // Rows without a closing period get one here: "XSL fail on tühi" is expected as "XSL fail on
    // tühi.". Comparing the whole list also proves that there was exactly one box.
    QCOMPARE(m_fx.boxes, QStringList { box.endsWith(u'.') ? box : box + u'.' });
    QCOMPARE(m_fx.win()->pcLehed->currentIndex(), page);
    QCOMPARE(m_fx.win()->mRes->text(), QStringLiteral("earlier result"));
}

// Here both texts parse, so no box appears; what the processor reports replaces the earlier result
// in the memo. That is the difference from transformParseErrors().
void TestWindow::transformProcessorErrorGoesToResult()
{
    m_fx.win()->mRes->setText(QStringLiteral("earlier result"));
    m_fx.win()->mXML->setText(QStringLiteral("<r/>"));
    m_fx.win()->mXSL->setText(QStringLiteral("<not-a-stylesheet/>"));
    m_fx.turnTo(TfXMLMain::PageResult);
    QVERIFY(m_fx.boxes.isEmpty());
    QVERIFY(m_fx.win()->mRes->text().contains(QStringLiteral("not a stylesheet")));

    // Turning away and back is what runs the transformation a second time.
    m_fx.turnTo(TfXMLMain::PageSource);
    m_fx.win()->mXSL->setText(
        xslText("<xsl:template match='/'><xsl:message terminate='yes'>halt</xsl:message></xsl:template>"));
    m_fx.turnTo(TfXMLMain::PageResult);
    QVERIFY(m_fx.boxes.isEmpty());
    QCOMPARE(m_fx.win()->mRes->text(), QStringLiteral("halt"));
}

void TestWindow::equalResultLeavesMemoAlone()
{
    m_fx.win()->mXML->setText(QStringLiteral("<r/>"));
    m_fx.win()->mXSL->setText(
        xslText("<xsl:output method='text'/><xsl:template match='/'>line1&#10;line2&#10;line3</xsl:template>"));
    m_fx.turnTo(TfXMLMain::PageResult);
    QCOMPARE(m_fx.win()->mRes->text(), QStringLiteral("line1\nline2\nline3"));
    m_fx.win()->mRes->setCursorPosition({ 1, 2 });
    m_fx.turnTo(TfXMLMain::PageSource);
    m_fx.turnTo(TfXMLMain::PageResult);
    QCOMPARE(m_fx.win()->mRes->cursorPosition(), (MemoPos { 1, 2 }));
}

void TestWindow::nonAsciiSurvivesMemoToResult()
{
    // The declaration names ISO-8859-1, in which the euro sign and the emoji do not exist. The
    // memo holds decoded characters, so the declared encoding must not be applied to them again.
    // The emoji takes four bytes in UTF-8 and a surrogate pair in UTF-16.
    m_fx.win()->mXML->setText(
        QString::fromUtf8("<?xml version='1.0' encoding='ISO-8859-1'?><r>\xc3\xb5\xc3\xa4\xc3\xb6\xc3\xbc "
                          "\xc5\xa1\xc5\xbe \xe2\x82\xac \xf0\x9f\x98\x80</r>"));
    m_fx.win()->mXSL->setText(
        xslText("<xsl:output method='text'/><xsl:template match='/'><xsl:value-of select='r'/></xsl:template>"));
    m_fx.turnTo(TfXMLMain::PageResult);
    QVERIFY(m_fx.boxes.isEmpty());
    QCOMPARE(m_fx.win()->mRes->text(),
        QString::fromUtf8("\xc3\xb5\xc3\xa4\xc3\xb6\xc3\xbc \xc5\xa1\xc5\xbe \xe2\x82\xac \xf0\x9f\x98\x80"));
}

void TestWindow::loadXmlEncodings_data()
{
    addEncodingRows(xmlFileEncodingCases());
}

void TestWindow::loadXmlEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString path = m_fx.path(QStringLiteral("doc.xml"));
    QVERIFY(writeFile(path, bytes));
    // The answer is given beforehand, because the handler asks for the file name while it runs.
    m_fx.answerPrompts({ path });
    m_fx.win()->bbtnLoadXMLClick();
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));
    // Checked before prompts[0] is read: with an empty list the test ends here and does not index
    // past the end.
    QCOMPARE(m_fx.prompts.size(), 1);
    QCOMPARE(m_fx.prompts[0].title, QStringLiteral("Ava XML fail"));
    QCOMPARE(m_fx.prompts[0].filter, QStringLiteral("*.xml"));
    QCOMPARE(m_fx.prompts[0].defaultExtension, QStringLiteral(".xml"));
    QVERIFY(!m_fx.prompts[0].save);
    QCOMPARE(m_fx.win()->mXML->text(), text);
    QVERIFY(m_fx.win()->XMLDoc.active());
    QCOMPARE(m_fx.win()->XMLDoc.fileName(), path);

    // The memo transforms to what the file itself gives.
    m_fx.win()->mXSL->setText(xslText("<xsl:output method='text'/><xsl:template match='/'><xsl:value-of "
                                      "select='r/@a'/>|<xsl:value-of select='r/t'/></xsl:template>"));
    m_fx.turnTo(TfXMLMain::PageResult);
    // The template writes the attribute, a bar and the element, so the result begins with ä, the
    // bar and õ, whatever encoding the row's file has.
    QVERIFY(m_fx.win()->mRes->text().startsWith(QString::fromUtf8("\xc3\xa4|\xc3\xb5")));
    // The source file is untouched by loading, the pages and releasing.
    m_fx.win()->XMLDoc.setActive(false);
    // The document is released first, so a write at release would be noticed too.
    QCOMPARE(readFile(path), bytes);
}

void TestWindow::loadXmlReloadsChangedFile()
{
    const QString path = m_fx.path(QStringLiteral("a.xml"));
    QVERIFY(writeFile(path, "<r>one</r>"));
    // The same path twice: the second load must read the file again and not reuse what was loaded
    // under that name.
    m_fx.answerPrompts({ path, path });
    m_fx.win()->bbtnLoadXMLClick();
    // The file has no line break at its end; the loaded text has CR LF there.
    QCOMPARE(m_fx.win()->mXML->text(), QStringLiteral("<r>one</r>\r\n"));
    QVERIFY(writeFile(path, "<r>two</r>"));
    m_fx.win()->bbtnLoadXMLClick();
    QCOMPARE(m_fx.win()->mXML->text(), QStringLiteral("<r>two</r>\r\n"));
}

// A good file is loaded before the bad one, so that there is a text and an active document for the
// failure to affect: the text stays, the document does not.
void TestWindow::loadXmlFailureKeepsMemo()
{
    const QString good = m_fx.path(QStringLiteral("good.xml"));
    const QString bad = m_fx.path(QStringLiteral("bad.xml"));
    QVERIFY(writeFile(good, "<r/>"));
    QVERIFY(writeFile(bad, "<r>\n<x></r>"));
    m_fx.answerPrompts({ good, bad });
    m_fx.win()->bbtnLoadXMLClick();
    m_fx.win()->bbtnLoadXMLClick();
    QCOMPARE(m_fx.boxes.size(), 1);
    QVERIFY(m_fx.boxes[0].contains(QStringLiteral("\r\nLine: 2\r\n<x></r>")));
    QCOMPARE(m_fx.win()->mXML->text(), QStringLiteral("<r/>\r\n"));
    QVERIFY(!m_fx.win()->XMLDoc.active());
    QCOMPARE(readFile(bad), QByteArray("<r>\n<x></r>"));
}

void TestWindow::cancelAndMissingNamesChangeNothing()
{
    m_fx.win()->mXML->setText(QStringLiteral("keep"));
    m_fx.win()->mXSL->setText(QStringLiteral("keep too"));
    const QString missing = m_fx.path(QStringLiteral("missing.xml"));
    // One answer per click: an empty name stands for a cancelled prompt, then comes a file that
    // does not exist, then a folder in place of a file.
    m_fx.answerPrompts({ QString(), missing, m_fx.folder() });
    m_fx.win()->bbtnLoadXMLClick();
    m_fx.win()->bbtnLoadXMLClick();
    m_fx.win()->bbtnLoadXMLClick();
    m_fx.answerPrompts({ QString(), missing, m_fx.folder() });
    m_fx.win()->bbtnLoadXSLClick();
    m_fx.win()->bbtnLoadXSLClick();
    m_fx.win()->bbtnLoadXSLClick();
    QVERIFY(m_fx.boxes.isEmpty());
    QCOMPARE(m_fx.win()->mXML->text(), QStringLiteral("keep"));
    QCOMPARE(m_fx.win()->mXSL->text(), QStringLiteral("keep too"));
    QVERIFY(!m_fx.win()->XMLDoc.active());
}

void TestWindow::loadXslFile_data()
{
    addEncodingRows(stylesheetFileEncodingCases());
}

void TestWindow::loadXslFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString path = m_fx.path(QStringLiteral("s.xsl"));
    QVERIFY(writeFile(path, bytes));
    m_fx.answerPrompts({ path });
    m_fx.win()->bbtnLoadXSLClick();
    // value(0) gives a default entry when no prompt was recorded, so the comparison fails instead
    // of reading past the end.
    QCOMPARE(m_fx.prompts.value(0).title, QStringLiteral("Ava XSL fail"));
    QCOMPARE(m_fx.prompts.value(0).filter, QStringLiteral("*.xsl *.xslt"));
    QCOMPARE(m_fx.prompts.value(0).defaultExtension, QStringLiteral(".xsl"));
    QVERIFY(m_fx.boxes.isEmpty());
    QCOMPARE(m_fx.win()->mXSL->text(), text);
}

void TestWindow::loadXslUnreadable()
{
    // Root reads every ordinary file; this write-only kernel setting refuses even root.
    QString path = QStringLiteral("/proc/sys/vm/compact_memory");
    // Permission bits are enough to refuse an ordinary user, so a file of the test's own is used
    // then, as it is when the kernel setting is missing.
    if (::geteuid() != 0 || !QFile::exists(path)) {
        path = m_fx.path(QStringLiteral("locked.xsl"));
        QVERIFY(writeFile(path, "<x/>"));
        // WriteOwner as the single flag takes the read permission away from the owner too.
        QFile::setPermissions(path, QFileDevice::WriteOwner);
    }
    m_fx.win()->mXSL->setText(QStringLiteral("keep"));
    m_fx.answerPrompts({ path });
    m_fx.win()->bbtnLoadXSLClick();
    QCOMPARE(m_fx.boxes.value(0), QStringLiteral("Cannot open file \"%1\". Permission denied.").arg(path));
    QCOMPARE(m_fx.win()->mXSL->text(), QStringLiteral("keep"));
}

// bbtnVormindaClick() puts the loaded document's text into the memo. Without a document the memo
// becomes empty; with one, edits give way to the text as it was loaded.
void TestWindow::refreshFromDocument()
{
    m_fx.win()->mXML->setText(QStringLiteral("typed"));
    m_fx.win()->bbtnVormindaClick();
    QCOMPARE(m_fx.win()->mXML->text(), QString());
    const QString path = m_fx.path(QStringLiteral("a.xml"));
    QVERIFY(writeFile(path, "<r><i>1</i></r>"));
    m_fx.answerPrompts({ path });
    m_fx.win()->bbtnLoadXMLClick();
    // Taken from the memo and not from the file, since loading can change the text, as the added
    // line break in loadXmlReloadsChangedFile() shows.
    const QString loaded = m_fx.win()->mXML->text();
    m_fx.win()->mXML->setText(QStringLiteral("edited"));
    m_fx.win()->bbtnVormindaClick();
    QCOMPARE(m_fx.win()->mXML->text(), loaded);
}

void TestWindow::importResolvesBesideLoadedStylesheet()
{
    // A folder below the fixture's own, so that lib.xsl is not in the fixture's folder and the
    // include has to be looked up beside main.xsl.
    QVERIFY(QDir(m_fx.folder()).mkpath(QStringLiteral("sheets")));
    const QString folder = m_fx.path(QStringLiteral("sheets"));
    QVERIFY(
        writeFile(folder + QStringLiteral("/lib.xsl"), stylesheet("<xsl:template name='t'>imported</xsl:template>")));
    QVERIFY(writeFile(folder + QStringLiteral("/main.xsl"),
        stylesheet("<xsl:include href='lib.xsl'/><xsl:output method='text'/><xsl:template match='/'><xsl:call-template "
                   "name='t'/></xsl:template>")));
    m_fx.answerPrompts({ folder + QStringLiteral("/main.xsl") });
    m_fx.win()->bbtnLoadXSLClick();
    // The href is relative, so the transformation needs the folder the sheet was loaded from,
    // which the memo's text alone does not tell.
    m_fx.win()->mXML->setText(QStringLiteral("<r/>"));
    m_fx.turnTo(TfXMLMain::PageResult);
    QVERIFY(m_fx.boxes.isEmpty());
    QCOMPARE(m_fx.win()->mRes->text(), QStringLiteral("imported"));
}

SULVANA_WINDOW_TEST_MAIN(TestWindow)
#include "tst_window_main.moc"
