// The memos of the real window as editors: what assistive technology reads and writes through
// them, the result's bytes from the processor to mRes, the saved file, "temp.res" and the
// command line, finding text and going to a line, and the caret on a parse error's line.
#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "app/BrowserView.h"
#include "app/ErrorReport.h"
#include "app/FilePrompt.h"
#include "app/uXMLMain.h"
#include "memo/view/LinePrompt.h"
#include "memo/view/Memo.h"
#include "memo/view/MemoFindBar.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <memory>

using namespace sulvana;

namespace {

// The body is pasted in as it stands, so it has to be well-formed XML, and a %1 in it would
// survive for a later arg(). The wrapper adds no line break of its own.
QString stylesheet(const QString &body)
{
    return QStringLiteral("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>") + body
        + QStringLiteral("</xsl:stylesheet>");
}

// The text ends with a CR LF, so a memo shows count + 1 lines, the last one empty:
// numberedLines(5000) has its last line at index 5000. It is pure ASCII, so byte counts and UTF-16
// offsets in it are equal.
QByteArray numberedLines(int count)
{
    QByteArray out;
    for (int i = 1; i <= count; ++i)
        out += "line " + QByteArray::number(i) + "\r\n";
    return out;
}

// The notifications a screen reader would get, taken by Qt's update handler instead of a bridge.
struct Notice {
    QAccessible::Event type;
    QObject *object;
    int position;
    QString removed;
    QString inserted;
};
// Global because Qt's update handler is a plain function pointer with no room for an object.
// Events of any widget land here in order of arrival, so readers have to filter by object where it
// matters.
QList<Notice> g_notices;

// The event's type decides which subclass it may be cast to, so a new case needs the class that Qt
// pairs with that type. Types without a case are still recorded, with their type and object alone.
void recordNotice(QAccessibleEvent *event)
{
    Notice notice { event->type(), event->object(), -1, {}, {} };
    switch (event->type()) {
    case QAccessible::TextInserted: {
        auto *e = static_cast<QAccessibleTextInsertEvent *>(event);
        notice.position = e->changePosition();
        notice.inserted = e->textInserted();
        break;
    }
    case QAccessible::TextRemoved: {
        auto *e = static_cast<QAccessibleTextRemoveEvent *>(event);
        notice.position = e->changePosition();
        notice.removed = e->textRemoved();
        break;
    }
    case QAccessible::TextUpdated: {
        auto *e = static_cast<QAccessibleTextUpdateEvent *>(event);
        notice.position = e->changePosition();
        notice.removed = e->textRemoved();
        notice.inserted = e->textInserted();
        break;
    }
    case QAccessible::TextCaretMoved:
        notice.position = static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition();
        break;
    default:
        break;
    }
    g_notices << notice;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test row, so a test starts with a fresh
// window and an empty list of notices. A slot ending in _data fills the table for the slot of the
// same name.
class TestMemoEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void memosAreNamedEditableTexts_data();
    void memosAreNamedEditableTexts();
    void readWriteAndOffsets();
    void boundaries_data();
    void boundaries();
    void notifications();
    void largeTextNotificationsAreBounded();
    void treeAndBrowserNamed();

    void resultBytes_data();
    void resultBytes();
    void enterTypesLf();

    void findBar();
    void goToLine();
    void caretOnParseErrorLine_data();
    void caretOnParseErrorLine();

private:
    // The interface belongs to Qt's accessibility cache and must not be deleted here. Qt returns
    // null for an object that it can make no interface for.
    QAccessibleInterface *access(QWidget *widget) { return QAccessible::queryAccessibleInterface(widget); }

    WindowFixture m_fx;
    // The answer that the go-to-line prompt gives in place of a dialog; without a value it counts
    // as cancelled. init() does not reset it.
    std::optional<qint64> m_line;
};

void TestMemoEditor::initTestCase()
{
    // As with a screen reader running (the way Qt's own tests switch accessibility on): the
    // notifications are made, and recorded here.
    QAccessible::installUpdateHandler(recordNotice);
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    QVERIFY(QAccessible::isActive());
}

// Accessibility is switched off before the handler is removed, so that no notification is sent on
// to the platform's bridge in between.
void TestMemoEditor::cleanupTestCase()
{
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
    QAccessible::installUpdateHandler(nullptr);
}

void TestMemoEditor::init()
{
    QVERIFY(m_fx.start());
    m_fx.programFolder = m_fx.folder();
    // The lambda reads m_line at the moment of the prompt, so a test sets the member before it
    // presses Ctrl+G. The parent and the two numbers passed in are ignored.
    m_fx.linePrompt = [this](QWidget *, qint64, qint64) { return m_line; };
    m_fx.win()->activateWindow();
    // A widget reports hasFocus() only in an active window, so the focus checks in the tests below
    // depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(m_fx.win()));
    // Last in the order, so that what the window sent while starting up is not taken for a test's
    // own notices.
    g_notices.clear();
}

void TestMemoEditor::cleanup()
{
    m_fx.stop();
}

void TestMemoEditor::memosAreNamedEditableTexts_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    QTest::newRow("mXML") << int(TfXMLMain::PageSource) << QStringLiteral("XML l\u00e4htefail");
    QTest::newRow("mXSL") << int(TfXMLMain::PageStylesheet) << QStringLiteral("XSL fail");
    QTest::newRow("mRes") << int(TfXMLMain::PageResult) << QStringLiteral("Tulemus");
}

void TestMemoEditor::memosAreNamedEditableTexts()
{
    QFETCH(int, page);
    QFETCH(QString, name);
    // The page number doubles as the index into this array, so the three page constants have to be
    // 0, 1 and 2 in the order mXML, mXSL, mRes.
    Memo *memo = std::array { m_fx.win()->mXML, m_fx.win()->mXSL, m_fx.win()->mRes }[size_t(page)];
    // The page is turned before the focus is set, because a widget on a hidden page cannot take
    // the focus, and the state checked below includes focused.
    m_fx.turnTo(page);
    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    QAccessibleInterface *iface = access(memo);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QCOMPARE(iface->text(QAccessible::Name), name);
    const QAccessible::State state = iface->state();
    QVERIFY(state.multiLine && state.editable && state.focusable && state.focused);
    QVERIFY(iface->textInterface());
    QVERIFY(iface->editableTextInterface());
    // Setting the whole text through the interface, as automation does.
    const QString text = QStringLiteral("<r>\r\n  \u00f5\r\n</r>");
    iface->editableTextInterface()->replaceText(0, iface->textInterface()->characterCount(), text);
    // The memo has to hold the CR LFs unchanged and õ as its two UTF-8 bytes, while the interface
    // gives the same text back in UTF-16.
    QCOMPARE(memo->utf8Text(), text.toUtf8());
    QCOMPARE(iface->textInterface()->text(0, iface->textInterface()->characterCount()), text);
}

void TestMemoEditor::readWriteAndOffsets()
{
    Memo *memo = m_fx.win()->mXML;
    // õ is one unit and two bytes, the astral character two units and four bytes, CR LF two.
    memo->setUtf8Text("a\xc3\xb5\xf0\x9f\x98\x80z\r\nb\rc");
    QAccessibleTextInterface *text = access(memo)->textInterface();
    // The offsets are a 0, õ 1, the astral character 2 and 3, z 4, CR 5, LF 6, b 7, the lone CR 8
    // and c 9, which makes 10 units in three lines.
    QCOMPARE(text->characterCount(), 10);
    QCOMPARE(text->text(0, 10), QString::fromUtf8("a\xc3\xb5\xf0\x9f\x98\x80z\r\nb\rc"));
    QCOMPARE(text->text(2, 5), QString::fromUtf8("\xf0\x9f\x98\x80z"));

    // The caret both ways; an offset inside the surrogate pair stands at the pair's start.
    text->setCursorPosition(4);
    // A MemoPos holds a line and a byte in that line, both from 0. Offset 4 lies after 1 + 2 + 4
    // bytes, hence byte 7.
    QCOMPARE(memo->cursorPosition(), (MemoPos { 0, 7 }));
    QCOMPARE(text->cursorPosition(), 4);
    text->setCursorPosition(3);
    // Offset 3 would split the surrogate pair, so the caret goes to byte 3, before the astral
    // character, and reads back as offset 2.
    QCOMPARE(memo->cursorPosition(), (MemoPos { 0, 3 }));
    QCOMPARE(text->cursorPosition(), 2);
    memo->setCursorPosition({ 1, 1 });
    QCOMPARE(text->cursorPosition(), 8);
    memo->setCursorPosition({ 2, 1 });
    QCOMPARE(text->cursorPosition(), 10);

    // Selections.
    text->setSelection(0, 1, 5);
    QCOMPARE(memo->selectedText(), QString::fromUtf8("\xc3\xb5\xf0\x9f\x98\x80z"));
    int start = -1;
    int end = -1;
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(start, 1);
    QCOMPARE(end, 5);
    text->removeSelection(0);
    QCOMPARE(text->selectionCount(), 0);

    // Writing: insert, delete, replace, each one step of the memo's undo.
    QAccessibleEditableTextInterface *edit = access(memo)->editableTextInterface();
    edit->insertText(5, QString::fromUtf8("\xc3\xa4"));
    QCOMPARE(memo->utf8Text(), QByteArray("a\xc3\xb5\xf0\x9f\x98\x80z\xc3\xa4\r\nb\rc"));
    edit->deleteText(2, 4);
    QCOMPARE(memo->utf8Text(), QByteArray("a\xc3\xb5z\xc3\xa4\r\nb\rc"));
    // By now the text is a, õ, z, ä, CR, LF, b, CR, c: the insertion added one unit and the
    // deletion took the two of the pair, so b is at offset 6. End offsets are exclusive.
    edit->replaceText(6, 7, QStringLiteral("BB"));
    QCOMPARE(memo->utf8Text(), QByteArray("a\xc3\xb5z\xc3\xa4\r\nBB\rc"));
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    // Three undo steps lead back to the first text, so a call that made two steps, or shared one
    // with its neighbour, would fail here.
    QCOMPARE(memo->utf8Text(), QByteArray("a\xc3\xb5\xf0\x9f\x98\x80z\r\nb\rc"));

    // Where a character stands on screen, and back.
    m_fx.turnTo(TfXMLMain::PageSource);
    // Offset 8 is the lone CR that ends the second line: a line break needs a valid rectangle of
    // its own too.
    for (int offset : { 0, 1, 4, 8, 9 }) {
        const QRect rect = text->characterRect(offset);
        QVERIFY2(rect.isValid(), qPrintable(QString::number(offset)));
        // The point is one pixel in from the left edge and at half height, well inside the
        // character, so rounding at an edge cannot give its neighbour.
        QCOMPARE(text->offsetAtPoint(rect.topLeft() + QPoint(1, rect.height() / 2)), offset);
    }
}

void TestMemoEditor::boundaries_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    // The text: "\u00fcks kaks\r\nkolm \U0001F600\rviis"
    QTest::newRow("character") << 1 << int(QAccessible::CharBoundary) << QStringLiteral("k") << QStringLiteral("\u00fc")
                               << QStringLiteral("s");
    QTest::newRow("astral character") << 15 << int(QAccessible::CharBoundary) << QStringLiteral("\U0001F600")
                                      << QStringLiteral(" ") << QStringLiteral("\r");
    // Offset 6 is inside kaks, which spans 4 to 8. The space before it and the CR LF after it
    // count as pieces of their own and are not skipped to reach the next word.
    QTest::newRow("word") << 6 << int(QAccessible::WordBoundary) << QStringLiteral("kaks") << QStringLiteral(" ")
                          << QStringLiteral("\r\n");
    // A line includes its own line break. At the first and last line the text before or after is
    // empty, as the next two rows show as well.
    QTest::newRow("line with its CR LF") << 2 << int(QAccessible::LineBoundary) << QStringLiteral("\u00fcks kaks\r\n")
                                         << QString() << QStringLiteral("kolm \U0001F600\r");
    QTest::newRow("line after a lone CR") << 19 << int(QAccessible::LineBoundary) << QStringLiteral("viis")
                                          << QStringLiteral("kolm \U0001F600\r") << QString();
    QTest::newRow("whole text") << 3 << int(QAccessible::NoBoundary)
                                << QStringLiteral("\u00fcks kaks\r\nkolm \U0001F600\rviis") << QString() << QString();
}

void TestMemoEditor::boundaries()
{
    QFETCH(int, offset);
    QFETCH(int, boundary);
    QFETCH(QString, at);
    QFETCH(QString, before);
    QFETCH(QString, after);
    m_fx.win()->mXML->setText(QStringLiteral("\u00fcks kaks\r\nkolm \U0001F600\rviis"));
    QAccessibleTextInterface *text = access(m_fx.win()->mXML)->textInterface();
    const auto type = QAccessible::TextBoundaryType(boundary);
    int start = -1;
    int end = -1;
    QCOMPARE(text->textAtOffset(offset, type, &start, &end), at);
    // The start and end handed back have to name the same piece as the returned string. The calls
    // for before and after overwrite both variables, so the range is checked first.
    QCOMPARE(text->text(start, end), at);
    QVERIFY(start <= offset && (offset < end || end == text->characterCount()));
    QCOMPARE(text->textBeforeOffset(offset, type, &start, &end), before);
    QCOMPARE(text->textAfterOffset(offset, type, &start, &end), after);
}

void TestMemoEditor::notifications()
{
    Memo *memo = m_fx.win()->mXSL;
    m_fx.turnTo(TfXMLMain::PageStylesheet);
    memo->setText(QString::fromUtf8("\xc3\xb5\xf0\x9f\x98\x80\r\nx"));
    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    // Searches from the newest notice back and skips those of other widgets. If nothing matches,
    // the position is -2 and the object null, which no recorded notice of the memo can equal, so
    // the comparison fails instead of passing by chance.
    const auto last = [&](QAccessible::Event type) {
        for (auto it = g_notices.rbegin(); it != g_notices.rend(); ++it) {
            if (it->type == type && it->object == memo)
                return *it;
        }
        return Notice { type, nullptr, -2, {}, {} };
    };
    // Setting the whole text arrives as an update that carries the new text, not as an insertion.
    QCOMPARE(last(QAccessible::TextUpdated).inserted, QString::fromUtf8("\xc3\xb5\xf0\x9f\x98\x80\r\nx"));

    memo->setCursorPosition({ 1, 0 });
    QCOMPARE(last(QAccessible::TextCaretMoved).position, 5);
    QTest::keyClicks(memo, QStringLiteral("y"));
    QCOMPARE(last(QAccessible::TextInserted).position, 5);
    QCOMPARE(last(QAccessible::TextInserted).inserted, QStringLiteral("y"));
    QCOMPARE(last(QAccessible::TextCaretMoved).position, 6);
    QTest::keyClick(memo, Qt::Key_Backspace);
    QTest::keyClick(memo, Qt::Key_Backspace); // the CR LF goes as one
    // The first Backspace took the y at 5, the second joins the lines. The position is that of the
    // CR, 3, and the caret now stands there, right after the astral character.
    QCOMPARE(last(QAccessible::TextRemoved).position, 3);
    QCOMPARE(last(QAccessible::TextRemoved).removed, QStringLiteral("\r\n"));
    QTest::keyClick(memo, Qt::Key_Left, Qt::ShiftModifier);
    QVERIFY(last(QAccessible::TextSelectionChanged).object == memo);
    QTest::keyClicks(memo, QStringLiteral("z"));
    // Shift+Left selected the whole surrogate pair, offsets 1 to 3. Typing over a selection gives
    // one update with both texts, not a removal followed by an insertion.
    QCOMPARE(last(QAccessible::TextUpdated).position, 1);
    QCOMPARE(last(QAccessible::TextUpdated).removed, QString::fromUtf8("\xf0\x9f\x98\x80"));
    QCOMPARE(last(QAccessible::TextUpdated).inserted, QStringLiteral("z"));
}

void TestMemoEditor::largeTextNotificationsAreBounded()
{
    // A text of some megabytes: what the notifications carry stays small, the offsets right.
    const QByteArray big = numberedLines(400000);
    m_fx.win()->mRes->setUtf8Text(big);
    qsizetype carried = 0;
    // Goes through the notices of all widgets since init(), adding the inserted and removed text
    // of each one.
    for (const Notice &n : g_notices)
        carried = std::max(carried, n.inserted.size() + n.removed.size());
    // Without this the bound below would also hold if nothing had been sent at all.
    QVERIFY(carried > 0);
    // 64 * 1024 UTF-16 units for the inserted and as many for the removed text, 131072 together,
    // against a text of more than five million.
    QVERIFY(carried <= 2 * 64 * 1024);
    QAccessibleTextInterface *text = access(m_fx.win()->mRes)->textInterface();
    QCOMPARE(text->characterCount(), int(big.size()));
    m_fx.win()->mRes->setCursorPosition({ 399999, 3 });
    QCOMPARE(text->cursorPosition(), int(big.size() - QByteArray("line 400000\r\n").size() + 3));
    int start = -1;
    int end = -1;
    QCOMPARE(text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end),
        QStringLiteral("line 400000\r\n"));
    m_fx.win()->mRes->selectAll();
    // Cleared after selectAll(), so the notices looked at below come from the deletion.
    g_notices.clear();
    QTest::keyClick(m_fx.win()->mRes, Qt::Key_Delete);
    QCOMPARE(g_notices.size() > 0, true);
    for (const Notice &n : g_notices)
        QVERIFY(n.removed.size() <= 64 * 1024);
    // The cut in what a notice carries must not cut the deletion itself: the whole text is gone.
    QCOMPARE(text->characterCount(), 0);
}

void TestMemoEditor::treeAndBrowserNamed()
{
    QCOMPARE(access(m_fx.win()->TreeView1)->text(QAccessible::Name), QStringLiteral("XML puu"));
    QCOMPARE(access(m_fx.win()->wbHTML)->text(QAccessible::Name), QStringLiteral("Vaata tulemust HTMLina"));
}

// The line breaks are written as character references because an XML parser turns a literal CR or
// CR LF into LF, and the CRs would be lost before the stylesheet ran.
void TestMemoEditor::resultBytes_data()
{
    QTest::addColumn<QString>("output"); // what the stylesheet writes, as XSLT text
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CR LF") << QStringLiteral("a;b&#13;&#10;c;d&#13;&#10;") << QByteArray("a;b\r\nc;d\r\n");
    QTest::newRow("lone CR") << QStringLiteral("rec1&#13;rec2&#13;") << QByteArray("rec1\rrec2\r");
    QTest::newRow("LF") << QStringLiteral("one&#10;two&#10;") << QByteArray("one\ntwo\n");
    QTest::newRow("mixed, none at the end")
        << QStringLiteral("\u00f5&#13;&#10;x&#10;y&#13;z") << QByteArray("\xc3\xb5\r\nx\ny\rz");
}

// Follows one result through four outlets that must agree byte for byte: the memo, the saved file,
// temp.res and the command line tool's output file.
void TestMemoEditor::resultBytes()
{
    QFETCH(QString, output);
    QFETCH(QByteArray, bytes);
    const QString xsl = stylesheet(QStringLiteral("<xsl:output method='text' encoding='UTF-8'/>"
                                                  "<xsl:template match='/'><xsl:text>%1</xsl:text></xsl:template>")
                                       .arg(output));
    m_fx.win()->mXML->setText(QStringLiteral("<r/>"));
    m_fx.win()->mXSL->setText(xsl);
    // Turning to the result page is what runs the transformation, so both memos have to be filled
    // before it. A failure would show as a message box, and its text is then printed.
    m_fx.turnTo(TfXMLMain::PageResult);
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'\n')));
    QCOMPARE(m_fx.win()->mRes->utf8Text(), bytes);

    const QString saved = m_fx.path(QStringLiteral("saved.txt"));
    // The answer for the file prompt has to be in place before the click, which asks for it.
    m_fx.answers = { saved };
    m_fx.win()->bbtnSaveClick();
    QCOMPARE(readFile(saved), bytes);

    m_fx.turnTo(TfXMLMain::PageHtml);
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'\n')));
    // The file is looked for in the fixture's folder, which init() made the program folder.
    QCOMPARE(readFile(m_fx.path(QStringLiteral("temp.res"))), bytes);

    const QString source = m_fx.path(QStringLiteral("source.xml"));
    const QString sheet = m_fx.path(QStringLiteral("sheet.xsl"));
    const QString cliOut = m_fx.path(QStringLiteral("cli.txt"));
    QVERIFY(writeFile(source, "<r/>"));
    // The stylesheet has no XML declaration, so it has to be written as UTF-8, the encoding a
    // parser assumes then; õ in the last row depends on it.
    QVERIFY(writeFile(sheet, xsl.toUtf8()));
    QProcess cli;
    cli.setWorkingDirectory(m_fx.folder());
    cli.start(
        QStringLiteral(SULVANA_CLI), { QStringLiteral("transform"), source, sheet, QStringLiteral("-o"), cliOut });
    // False also when the tool could not be started, so the exit code is read only after a real
    // run. The limit is two minutes.
    QVERIFY(cli.waitForFinished(120000));
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(readFile(cliOut), bytes);
}

// Return adds a lone LF even where the text around it uses CR LF, and the existing CR LF keeps its
// bytes.
void TestMemoEditor::enterTypesLf()
{
    Memo *memo = m_fx.win()->mRes;
    m_fx.turnTo(TfXMLMain::PageResult);
    memo->setUtf8Text("a\r\nb");
    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    memo->setCursorPosition({ 1, 1 });
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("c"));
    QCOMPARE(memo->utf8Text(), QByteArray("a\r\nb\nc"));
}

void TestMemoEditor::findBar()
{
    Memo *memo = m_fx.win()->mXML;
    memo->setUtf8Text(numberedLines(3000) + "l\xc3\xb5pp");
    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    // Closed, the bar takes no room and is not even there.
    const QRect view = memo->viewport()->geometry();
    // The bar is made when it is first opened; until then the pointer is null. After closing it is
    // still there, but hidden.
    QVERIFY(!memo->findBar());

    QTest::keyClick(memo, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(memo->findBar() && memo->findBar()->isVisible());
    QLineEdit *field = memo->findBar()->field();
    QTRY_VERIFY(field->hasFocus());
    QCOMPARE(access(field)->text(QAccessible::Name), QStringLiteral("Otsi"));
    QTest::keyClicks(field, QStringLiteral("line 2999"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(memo->selectedText(), QStringLiteral("line 2999"));
    QCOMPARE(memo->cursorPosition(), (MemoPos { 2998, 9 }));
    const QScrollBar *v = memo->verticalScrollBar();
    // The scroll bar counts in lines: its value is the first visible line and its page step the
    // number of lines that fit.
    QVERIFY(v->value() <= 2998 && 2998 < v->value() + v->pageStep());

    // F3 wraps round to the start; Shift+F3 goes back, round the start to the end.
    field->setText(QStringLiteral("line 1"));
    QTest::keyClick(field, Qt::Key_F3);
    QCOMPARE(memo->cursorPosition(), (MemoPos { 0, 6 }));
    QTest::keyClick(field, Qt::Key_F3);
    QCOMPARE(memo->cursorPosition(), (MemoPos { 9, 6 }));
    QTest::keyClick(field, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(memo->cursorPosition(), (MemoPos { 0, 6 }));
    QTest::keyClick(field, Qt::Key_F3, Qt::ShiftModifier);
    // Going back past the first hit continues from the end. The last number up to 3000 that begins
    // with 1 is 1999, at index 1998.
    QCOMPARE(memo->cursorPosition(), (MemoPos { 1998, 6 }));
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(memo->cursorPosition(), (MemoPos { 1997, 6 }));
    field->setText(QString::fromUtf8("l\xc3\xb5pp"));
    QTest::keyClick(field, Qt::Key_Return);
    // The caret column counts bytes, so the four letters end at 5.
    QCOMPARE(memo->cursorPosition(), (MemoPos { 3000, 5 }));

    field->setText(QStringLiteral("puudub"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(memo->findBar()->message()->text(), QStringLiteral("Teksti ei leitud"));
    // A failed search leaves the caret where the last match put it.
    QCOMPARE(memo->cursorPosition(), (MemoPos { 3000, 5 }));

    // No search key is pressed for this text before Escape, yet F3 finds it below: what stood in
    // the field at closing is what counts, not the earlier text.
    field->setText(QStringLiteral("line 12"));
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!memo->findBar()->isVisible());
    QTRY_VERIFY(memo->hasFocus());
    QCOMPARE(memo->viewport()->geometry(), view);
    // F3 with the bar closed finds the last text again.
    memo->setCursorPosition({});
    QTest::keyClick(memo, Qt::Key_F3);
    QVERIFY(!memo->findBar()->isVisible());
    QCOMPARE(memo->cursorPosition(), (MemoPos { 11, 7 }));
}

void TestMemoEditor::goToLine()
{
    Memo *memo = m_fx.win()->mXSL;
    m_fx.turnTo(TfXMLMain::PageStylesheet);
    memo->setUtf8Text(numberedLines(5000));
    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    const QScrollBar *v = memo->verticalScrollBar();
    for (qint64 line : { 4321, 1, 99999, 0 }) {
        m_line = line;
        QTest::keyClick(memo, Qt::Key_G, Qt::ControlModifier);
        const qsizetype expected = std::clamp<qsizetype>(line - 1, 0, 5000);
        QCOMPARE(memo->cursorPosition(), (MemoPos { expected, 0 }));
        QVERIFY(v->value() <= expected && expected < v->value() + v->pageStep());
    }
    // Cancelled: nothing moves.
    memo->setCursorPosition({ 10, 2 });
    // An empty answer stands for a cancelled prompt, which is not the same as answering 0.
    m_line.reset();
    QTest::keyClick(memo, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(memo->cursorPosition(), (MemoPos { 10, 2 }));
}

void TestMemoEditor::caretOnParseErrorLine_data()
{
    QTest::addColumn<int>("failing"); // 0 mXML, 1 mXSL
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QByteArray>("xsl");
    QTest::addColumn<int>("line"); // as the message counts lines
    QTest::addColumn<int>("memoLine"); // as the memo shows them

    const QByteArray goodXsl = stylesheet(QStringLiteral("<xsl:template match='/'>x</xsl:template>")).toUtf8();
    QTest::newRow("source, far down") << 0 << QByteArray("<r>\r\n" + numberedLines(4000) + "<b></r>\r\n") << goodXsl
                                      << 4002 << 4002;
    // The parser counts no lone CR as a line break; the memo shows one.
    QTest::newRow("source, lone CR lines") << 0 << QByteArray("<r>\n<x>\r\r<y>\n</r>") << goodXsl << 3 << 5;
    QTest::newRow("stylesheet") << 1 << QByteArray("<r/>")
                                << QByteArray("<xsl:stylesheet version='1.0'\n"
                                              "  xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
                                              "<xsl:template>\n"
                                              "</xsl:stylesheet>\n")
                                << 4 << 4;
    // The two texts differ only in the last end tag, so the failing memo has to be told by which
    // document was being parsed, not by its content.
    QTest::newRow("stylesheet, same line text as the source")
        << 1 << QByteArray("<a>\n<b/>\n</a>") << QByteArray("<a>\n<b/>\n</c>") << 3 << 3;
}

void TestMemoEditor::caretOnParseErrorLine()
{
    QFETCH(int, failing);
    QFETCH(QByteArray, xml);
    QFETCH(QByteArray, xsl);
    QFETCH(int, line);
    QFETCH(int, memoLine);
    // Put there to show that a failed transformation leaves the earlier result alone.
    m_fx.win()->mRes->setText(QStringLiteral("earlier"));
    m_fx.win()->mXML->setUtf8Text(xml);
    m_fx.win()->mXSL->setUtf8Text(xsl);
    // Starts the transformation, which fails, so when this returns the page shown is no longer the
    // result page.
    m_fx.turnTo(TfXMLMain::PageResult);
    QCOMPARE(m_fx.boxes.size(), 1);
    // The message keeps the parser's own line number, while the caret below uses the memo's count;
    // in the row with lone CRs these are 3 and 5.
    QVERIFY2(m_fx.boxes[0].contains(QStringLiteral(", rida %1: ").arg(line)), qPrintable(m_fx.boxes[0]));
    // After the box the failing memo's page is shown.
    QCOMPARE(m_fx.win()->pcLehed->currentIndex(), failing == 0 ? TfXMLMain::PageSource : TfXMLMain::PageStylesheet);
    QCOMPARE(m_fx.win()->mRes->text(), QStringLiteral("earlier"));

    Memo *memo = failing == 0 ? m_fx.win()->mXML : m_fx.win()->mXSL;
    Memo *other = failing == 0 ? m_fx.win()->mXSL : m_fx.win()->mXML;
    QCOMPARE(memo->cursorPosition(), (MemoPos { memoLine - 1, 0 }));
    QCOMPARE(other->cursorPosition(), (MemoPos {}));
    // The line flashes once its page is shown, and then no more.
    QCOMPARE(memo->flashingLine(), memoLine - 1);
    QCOMPARE(other->flashingLine(), -1);
    m_fx.turnTo(failing == 0 ? TfXMLMain::PageSource : TfXMLMain::PageStylesheet);
    const QScrollBar *v = memo->verticalScrollBar();
    // Waits instead of checking once, since the scrolling may take effect after the page has been
    // laid out.
    QTRY_VERIFY(v->value() <= memoLine - 1 && memoLine - 1 < v->value() + v->pageStep());
    QTRY_COMPARE(memo->flashingLine(), -1);
}

// The class with Q_OBJECT is defined in a .cpp file, so moc's output for it has to be included
// below.
SULVANA_WINDOW_TEST_MAIN(TestMemoEditor)
#include "tst_window_memo_editor.moc"
