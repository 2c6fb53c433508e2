// The memo widget: whole texts in and out, its highlighting, the cell grid of its lines, and
// the widget driven by real key, mouse and input-method events. The text model alone is
// tested in tst_core_memo_text.
#include "MemoCases.h"
#include "WindowTestMain.h"

#include "memo/view/Memo.h"
#include "memo/view/MemoFindBar.h"
#include "memo/view/MemoHighlighter.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// A memo between two line edits, in a shown and active window.
struct Form {
    // Declared first, so that it exists when its address is passed to the three children. As their
    // parent it also deletes them, which is why the pointers need no delete.
    QWidget window;
    // The line edits are created before and after the memo, and creation order is the tab order:
    // Tab from the memo goes to the second, Shift+Tab to the first.
    QLineEdit *before = new QLineEdit(&window);
    Memo *memo = new Memo(&window);
    QLineEdit *after = new QLineEdit(&window);

    Form()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(memo);
        layout->addWidget(after);
        window.resize(400, 300);
    }
};

// Counts the key presses that reach a widget after its child has ignored them.
class KeySpy : public QObject
{
public:
    QList<QKeyCombination> keys;
    // Meant for the memo's parent window. Qt passes a key press on to the parent when the focused
    // widget ignores it, so a recorded key is one the memo did not use. Returning false lets the
    // event go on to the window.
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The pointer is used only after the type has been checked: && stops before key->key() for
        // an event that is not a key press.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (event->type() == QEvent::KeyPress && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab))
            keys << key->keyCombination();
        return false;
    }
};

} // namespace

// Every test gets a new, empty memo that has the focus. Positions are a line and a byte offset in
// UTF-8, both counted from 0, so a letter such as ä moves the caret's column by 2.
class TestMemo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roundTrip_data();
    void roundTrip();
    void highlighting_data();
    void highlighting();
    void columns_data();
    void columns();
    void longLineColumnsAgreeWithScan();

    void typing();
    void backspaceJoinsAndEnterSplits();
    void shiftSelectionReplacedByTyping();
    void pasteMultiLine();
    void cutAndCopy();
    void mouseClickDragAndDoubleClick();
    void verticalMovesKeepColumn();
    void equalTextKeepsCaretAndScroll();
    void tabMovesFocusCtrlTabPassesOn();
    void inputMethodCommit();
    void contextMenu();
    void longLineScrollsSideways();
    void largeTextNavigationAndEdits();

    void lineNumbersLeaveTheTextAlone();
    void clickOnLineNumberGoesToLineStart();
    void caretLineBandAndFlash();
    void findWithToggles_data();
    void findWithToggles();
    void invalidRegexSaysSo();
    void countsMegabytesBetweenEvents();
    void newTextClearsTheFind();

private:
    std::unique_ptr<Form> m_form;
    // Borrowed from m_form, whose window owns it; valid from init() until cleanup().
    Memo *m_memo = nullptr;
};

void TestMemo::init()
{
    m_form = std::make_unique<Form>();
    m_memo = m_form->memo;
    m_form->window.show();
    // The order matters: the window has to be shown before it can become active, and active before
    // the memo can take the focus. The window system answers later, so each step is waited for.
    QVERIFY(QTest::qWaitForWindowExposed(&m_form->window));
    m_form->window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_form->window));
    m_memo->setFocus();
    QTRY_VERIFY(m_memo->hasFocus());
}

void TestMemo::cleanup()
{
    // Destroys the window and the memo with it, after which m_memo must not be used.
    m_form.reset();
    m_memo = nullptr;
}

void TestMemo::roundTrip_data()
{
    addRoundTripRows();
}

void TestMemo::roundTrip()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, text);

    // The widget, through bytes and through UTF-16.
    m_memo->setUtf8Text(input);
    QCOMPARE(m_memo->utf8Text(), text);
    QCOMPARE(m_memo->text(), QString::fromUtf8(text));
    // Emptied in between, because setting a text equal to the present one changes nothing, and the
    // way in through UTF-16 would then go untested.
    m_memo->setText(QString());
    m_memo->setText(QString::fromUtf8(input));
    QCOMPARE(m_memo->utf8Text(), text);
    // normalized() gives the text a memo would hold without needing one, so it has to match what
    // setText() led to.
    QCOMPARE(Memo::normalized(QString::fromUtf8(input)), QString::fromUtf8(text));
}

void TestMemo::highlighting_data()
{
    using T = MemoHighlighter::Token;
    QTest::addColumn<QByteArrayList>("lines");
    // The line counts from the first line of the construct, the byte from the start of that line.
    QTest::addColumn<QList<QList<int>>>("spots"); // line, byte, token

    // Nothing on the line "two" says that it is in a comment, so the state has to come from the
    // line before. On the next line the comment ends at byte 8, and byte 10 is the name b.
    QTest::newRow("comment over lines") << QByteArrayList { "<a><!-- one", "two", "three --><b x='1'/>" }
                                        << QList<QList<int>> { { 0, 1, int(T::ElementName) }, { 0, 5, int(T::Comment) },
                                               { 1, 0, int(T::Comment) }, { 2, 3, int(T::Comment) },
                                               { 2, 10, int(T::ElementName) }, { 2, 12, int(T::AttributeName) },
                                               { 2, 14, int(T::AttributeValue) } };
    // Byte 13 of the first line is the '<' of a<b, which opens no tag inside CDATA. After ]]> on
    // the next line, byte 4 starts an ordinary entity.
    QTest::newRow("CDATA over lines") << QByteArrayList { "<r><![CDATA[a<b", "c]]>&amp;</r>" }
                                      << QList<QList<int>> { { 0, 13, int(T::CData) }, { 1, 0, int(T::CData) },
                                             { 1, 4, int(T::Entity) }, { 1, 11, int(T::ElementName) } };
    // The value opens with a double quote on the first line and closes at byte 1 of the second, so
    // the z at byte 3 is an attribute name and not more of the value.
    QTest::newRow("attribute value over lines")
        << QByteArrayList { "<a href=\"x", "y\" z='1'>t</a>" }
        << QList<QList<int>> { { 0, 3, int(T::AttributeName) }, { 0, 9, int(T::AttributeValue) },
               { 1, 0, int(T::AttributeValue) }, { 1, 3, int(T::AttributeName) }, { 1, 9, int(T::Text) } };
    // The line ends fall inside the tag but outside a value, so the second line has to begin with
    // attributes and the third with the end of the tag.
    QTest::newRow("tag over lines") << QByteArrayList { "<elem", "  attr='v'", ">text &lt; more</elem>" }
                                    << QList<QList<int>> { { 1, 2, int(T::AttributeName) },
                                           { 1, 8, int(T::AttributeValue) }, { 2, 1, int(T::Text) },
                                           { 2, 6, int(T::Entity) } };
    QTest::newRow("declaration and instruction") << QByteArrayList { "<?xml version='1.0'?>", "<!DOCTYPE r>", "<r/>" }
                                                 << QList<QList<int>> { { 0, 2, int(T::Instruction) },
                                                        { 1, 3, int(T::Instruction) }, { 2, 1, int(T::ElementName) } };
}

// Two highlighters read the same text, one from the top down and one starting with the last line.
// Both have to give the same tokens, since the answer must not depend on the order of the
// questions. Then the text is edited, and at last the widget itself paints it.
void TestMemo::highlighting()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(QList<QList<int>>, spots);
    // The construct starts just before a kept state, so its state crosses that boundary.
    const qsizetype first = MemoHighlighter::kStride - 2;
    QByteArray text;
    // These filler lines put the construct on line kStride - 2, so one of three lines ends on line
    // kStride.
    for (qsizetype i = 0; i < first; ++i)
        text += "<p>x</p>\r\n";
    text += lines.join("\r\n") + "\r\n<end/>";
    MemoText model;
    model.setUtf8(text);
    // Spans are half-open: the byte at from belongs to a span, the byte at to does not. A byte
    // that no span covers counts as plain text.
    const auto tokenAt = [&](MemoHighlighter &h, qsizetype line, qsizetype byte) {
        for (const MemoHighlighter::Span &span : h.spans(model, line, 0, model.lineLength(line))) {
            if (span.from <= byte && byte < span.to)
                return int(span.token);
        }
        return int(MemoHighlighter::Token::Text);
    };
    // Used through the edit below as well, so it has to be told about it; lastFirst is not asked
    // again after the edit.
    MemoHighlighter inOrder;
    MemoHighlighter lastFirst; // asked for the last line first, as after a jump
    QCOMPARE(tokenAt(lastFirst, model.lineCount() - 1, 1), int(MemoHighlighter::Token::ElementName));
    for (const QList<int> &spot : spots) {
        QCOMPARE(tokenAt(inOrder, first + spot[0], spot[1]), spot[2]);
        QCOMPARE(tokenAt(lastFirst, first + spot[0], spot[1]), spot[2]);
    }
    // An edit that closes the construct early: the states after it are learnt again.
    model.replace({ first, 0 }, { first, 0 }, "<x/>\r\n");
    // Without this call the states learnt before the edit would still be used. The inserted line
    // has moved the construct down by one, hence the + 1 in the checks.
    inOrder.invalidateFrom(first);
    QCOMPARE(tokenAt(inOrder, first, 1), int(MemoHighlighter::Token::ElementName));
    for (const QList<int> &spot : spots)
        QCOMPARE(tokenAt(inOrder, first + 1 + spot[0], spot[1]), spot[2]);

    // The widget paints it; the result memo highlights only a text that starts with a tag.
    m_memo->setHighlighting(Memo::Highlighting::XmlWhenMarkup);
    // A byte order mark and two blanks stand before the first tag and do not keep the text from
    // counting as markup.
    m_memo->setUtf8Text("\xef\xbb\xbf  " + text);
    QVERIFY(m_memo->highlighted());
    // A selection across two lines makes the painting mix selected and highlighted parts. grab()
    // forces the painting.
    m_memo->setSelection({ first, 2 }, { first + 1, 1 });
    QVERIFY(!m_memo->grab().isNull());
    m_memo->setUtf8Text("a;b\r\n<c>");
    // A tag on a later line is not enough to count as markup.
    QVERIFY(!m_memo->highlighted());
}

void TestMemo::columns_data()
{
    QTest::addColumn<QByteArray>("line");
    // There is one entry more than there are characters: the last one is the column where the line
    // ends.
    QTest::addColumn<QList<int>>("startColumns"); // of each character, then the line's end

    // A tab reaches to the next multiple of 8, here from 0 to 8, and the x then takes cell 8.
    QTest::newRow("tab at the start") << QByteArray("\tx") << QList<int> { 0, 8, 9 };
    QTest::newRow("tab after text") << QByteArray("abc\tx") << QList<int> { 0, 1, 2, 3, 8, 9 };
    // A tab that begins on a stop takes a full 8 cells, from 8 to 16, not none.
    QTest::newRow("tab right at a stop") << QByteArray("12345678\tx")
                                         << QList<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 16, 17 };
    QTest::newRow("two tabs") << QByteArray("\t\t") << QList<int> { 0, 8, 16 };
    QTest::newRow("non-ASCII takes one cell") << QByteArray("\xc3\xa4\xc3\xb5") << QList<int> { 0, 1, 2 };
    // The accent is a character of its own in the text but takes no cell, so it starts at 1 and
    // the x starts at 1 as well.
    QTest::newRow("combining mark takes none") << QByteArray("e\xcc\x81x") << QList<int> { 0, 1, 1, 2 };
    QTest::newRow("control character shown in one cell") << QByteArray("a\x01z") << QList<int> { 0, 1, 2, 3 };
}

void TestMemo::columns()
{
    QFETCH(QByteArray, line);
    QFETCH(QList<int>, startColumns);
    MemoText text;
    text.setUtf8(line);
    MemoColumns columns;
    columns.setFont(m_memo->font());
    MemoPos pos;
    // pos walks by characters while columns are asked for by byte offset, so a two-byte letter
    // moves pos.column by 2 and the cell by 1.
    for (int expected : startColumns) {
        QCOMPARE(columns.columnAt(text, 0, pos.column), qint64(expected));
        pos = text.nextChar(pos);
    }
    QCOMPARE(columns.lineColumns(text, 0), qint64(startColumns.last()));
    // The character that covers a cell starts at or before it.
    for (qint64 cell = 0; cell < startColumns.last(); ++cell) {
        // The byte and the column returned have to fit each other. In "abc", tab, "x" the cells 3
        // to 7 give the tab, which is byte 3 at column 3.
        const MemoColumns::Spot spot = columns.charAt(text, 0, cell);
        QVERIFY(spot.column <= cell);
        QCOMPARE(columns.columnAt(text, 0, spot.byte), spot.column);
    }
}

void TestMemo::longLineColumnsAgreeWithScan()
{
    // A line long enough for checkpoints, with tabs and multi-byte characters across them.
    QByteArray line;
    // The pattern repeats after 31 bytes: 3 for a tab and a two-byte letter, then four times 7 for
    // "abc", the three-byte euro sign and a blank.
    for (int i = 0; line.size() < 300000; ++i)
        line += i % 5 == 0 ? QByteArray("\t\xc3\xa4") : QByteArray("abc\xe2\x82\xac ");
    MemoText text;
    text.setUtf8(line);
    MemoColumns columns;
    columns.setFont(m_memo->font());
    // A plain running count, kept character by character, is the reference for the answers of
    // MemoColumns.
    qint64 column = 0;
    MemoPos pos;
    int checked = 0;
    while (pos.column < line.size()) {
        // Checks the characters that start in the first 8 bytes of each stretch of 997. As 997 is
        // no multiple of 31, the stretches begin at changing places in the pattern.
        if (pos.column % 997 < 8) {
            QCOMPARE(columns.columnAt(text, 0, pos.column), column);
            // No character in this line takes zero cells, so a start column belongs to one byte
            // and the way back has to give pos.column.
            QCOMPARE(columns.charAt(text, 0, column).byte, pos.column);
            ++checked;
        }
        const char *p = line.constData() + pos.column;
        const char32_t c = MemoColumns::decode(p, line.constData() + line.size());
        // A tab goes to the next stop: from 3 to (0 + 1) * 8 = 8, from 8 to (1 + 1) * 8 = 16. The
        // other characters here take one cell.
        column = c == '\t' ? (column / 8 + 1) * 8 : column + 1;
        pos = text.nextChar(pos);
    }
    // Keeps the test from passing with its checks skipped. There are about 300 stretches, and a
    // character starts in each.
    QVERIFY(checked > 100);
    QCOMPARE(columns.lineColumns(text, 0), column);
}

void TestMemo::typing()
{
    QTest::keyClicks(m_memo, QStringLiteral("ab "));
    QTest::sendKeyEvent(QTest::Click, m_memo, Qt::Key_Adiaeresis, QString::fromUtf8("\xc3\xa4"), {});
    QCOMPARE(m_memo->text(), QString::fromUtf8("ab \xc3\xa4"));
    // Column 5 is the three bytes of "ab " and the two of ä.
    QCOMPARE(m_memo->cursorPosition(), (MemoPos { 0, 5 }));
    QTest::keyClick(m_memo, Qt::Key_Left);
    QTest::keyClick(m_memo, Qt::Key_Left);
    // The two steps left pass ä, from byte 5 to 3, and the blank, from 3 to 2, so the c goes in
    // behind "ab".
    QTest::keyClicks(m_memo, QStringLiteral("c"));
    QCOMPARE(m_memo->text(), QString::fromUtf8("abc \xc3\xa4"));
    QTest::keyClick(m_memo, Qt::Key_End);
    QTest::keyClick(m_memo, Qt::Key_Delete); // nothing after the end
    QTest::keyClick(m_memo, Qt::Key_Home);
    QTest::keyClick(m_memo, Qt::Key_Delete);
    QCOMPARE(m_memo->text(), QString::fromUtf8("bc \xc3\xa4"));
    // Ctrl+Z takes the typing back as one step.
    QTest::keyClick(m_memo, Qt::Key_Z, Qt::ControlModifier);
    // This first undo brought back the deleted a. The second takes out the c alone and leaves "ab
    // ä", because the caret moved between the two pieces of typing.
    QCOMPARE(m_memo->text(), QString::fromUtf8("abc \xc3\xa4"));
    QTest::keyClick(m_memo, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m_memo->text(), QString::fromUtf8("ab \xc3\xa4"));
}

void TestMemo::backspaceJoinsAndEnterSplits()
{
    m_memo->setText(QStringLiteral("first\nsecond"));
    m_memo->setCursorPosition({ 1, 0 });
    QTest::keyClick(m_memo, Qt::Key_Backspace);
    QCOMPARE(m_memo->text(), QStringLiteral("firstsecond"));
    // The caret stays where the lines met, behind the five letters of "first".
    QCOMPARE(m_memo->cursorPosition(), (MemoPos { 0, 5 }));
    QTest::keyClick(m_memo, Qt::Key_Return);
    QCOMPARE(m_memo->text(), QStringLiteral("first\nsecond"));
    QCOMPARE(m_memo->cursorPosition(), (MemoPos { 1, 0 }));
    // The caret goes behind the s, so Enter leaves that letter on a line of its own and the caret
    // before "econd".
    QTest::keyClick(m_memo, Qt::Key_Right);
    QTest::keyClick(m_memo, Qt::Key_Enter); // the keypad's Enter as well
    QCOMPARE(m_memo->text(), QStringLiteral("first\ns\necond"));
    QTest::keyClick(m_memo, Qt::Key_Backspace, Qt::ControlModifier); // a word back: the line break
    QTest::keyClick(m_memo, Qt::Key_Backspace, Qt::ControlModifier); // and the word "s"
    QCOMPARE(m_memo->text(), QStringLiteral("first\necond"));
}

void TestMemo::shiftSelectionReplacedByTyping()
{
    m_memo->setText(QStringLiteral("one two\nthree"));
    m_memo->setCursorPosition({ 0, 4 });
    // The caret goes from cell 4 to cell 4 of the next line, so the selection stops before the
    // last e of "three". Shift+Right then takes that letter in, and typing 2 replaces everything
    // from "two" to "three".
    QTest::keyClick(m_memo, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(m_memo->selectedText(), QStringLiteral("two\nthre"));
    QTest::keyClick(m_memo, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClicks(m_memo, QStringLiteral("2"));
    QCOMPARE(m_memo->text(), QStringLiteral("one 2"));
    QTest::keyClick(m_memo, Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(m_memo->selectedText(), QStringLiteral("one 2"));
    QTest::keyClick(m_memo, Qt::Key_Backspace);
    QCOMPARE(m_memo->text(), QString());
    // Ctrl+A, then typing replaces everything.
    m_memo->setText(QStringLiteral("a\nb\nc"));
    QTest::keyClick(m_memo, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(m_memo->selectedText(), QStringLiteral("a\nb\nc"));
    QTest::keyClicks(m_memo, QStringLiteral("z"));
    QCOMPARE(m_memo->text(), QStringLiteral("z"));
}

void TestMemo::pasteMultiLine()
{
    m_memo->setText(QStringLiteral("head tail"));
    // The blank between the words is selected, so the paste has to replace it.
    m_memo->setSelection({ 0, 4 }, { 0, 5 });
    // CR LF, CR and LF in one text: each of them counts as one line break.
    QGuiApplication::clipboard()->setText(QStringLiteral("1\r\n2\r3\n"));
    QTest::keyClick(m_memo, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_memo->text(), QStringLiteral("head1\r\n2\r3\ntail")); // pasted breaks keep their bytes
    QCOMPARE(m_memo->cursorPosition(), (MemoPos { 3, 0 }));
    QTest::keyClick(m_memo, Qt::Key_Z, Qt::ControlModifier);
    // A single undo both removes the paste and brings back the blank it replaced.
    QCOMPARE(m_memo->text(), QStringLiteral("head tail"));
}

void TestMemo::cutAndCopy()
{
    m_memo->setText(QString::fromUtf8("\xc3\xb5un\xf0\x9f\x98\x80 x"));
    // Byte 8 is the end of the emoji: 2 bytes for õ, 2 for "un" and 4 for the emoji.
    m_memo->setSelection({ 0, 0 }, { 0, 8 });
    QTest::keyClick(m_memo, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("\xc3\xb5un\xf0\x9f\x98\x80"));
    // Right drops the selection and leaves the caret at its end, byte 8. Had the caret moved on by
    // one, Shift+End would select the x without the blank before it.
    QTest::keyClick(m_memo, Qt::Key_Right);
    QTest::keyClick(m_memo, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(m_memo, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral(" x"));
    QCOMPARE(m_memo->text(), QString::fromUtf8("\xc3\xb5un\xf0\x9f\x98\x80"));
}

void TestMemo::mouseClickDragAndDoubleClick()
{
    m_memo->setText(QStringLiteral("alpha beta_2 gamma\nsecond line"));
    QWidget *view = m_memo->viewport();
    // Turns a place in the text into a point of the viewport, so that the clicks do not depend on
    // the size of the font.
    const auto at = [&](MemoPos pos) { return m_memo->cursorRect(pos).center(); };

    QTest::mouseClick(view, Qt::LeftButton, {}, at({ 0, 8 }));
    QCOMPARE(m_memo->cursorPosition(), (MemoPos { 0, 8 }));
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, at({ 1, 3 }));
    QCOMPARE(m_memo->selectedText(), QStringLiteral("ta_2 gamma\nsec"));

    QTest::mousePress(view, Qt::LeftButton, {}, at({ 0, 2 }));
    QTest::mouseMove(view, at({ 1, 6 }));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at({ 1, 6 }));
    QCOMPARE(m_memo->selectedText(), QStringLiteral("pha beta_2 gamma\nsecond"));

    // The underscore and the digit belong to the word; the blanks on either side end it.
    QTest::mouseDClick(view, Qt::LeftButton, {}, at({ 0, 9 }));
    QCOMPARE(m_memo->selectedText(), QStringLiteral("beta_2"));
    // A click past the end of a line puts the caret at its end.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() - 5, at({ 1, 0 }).y()));
    // "second line" has 11 bytes, so this is the end of the line.
    QCOMPARE(m_memo->cursorPosition(), (MemoPos { 1, 11 }));
    QVERIFY(!m_memo->hasSelection());
}

void TestMemo::verticalMovesKeepColumn()
{
    m_memo->setText(QStringLiteral("0123456789\nab\n\tx\n0123456789"));
    // Cell 5 is the column to keep while the caret passes lines in which no character starts
    // there.
    m_memo->setCursorPosition({ 0, 5 });
    QTest::keyClick(m_memo, Qt::Key_Down);
    QCOMPARE(m_memo->cursorPosition(), (MemoPos { 1, 2 })); // short line: its end
    QTest::keyClick(m_memo, Qt::Key_Down);
    QCOMPARE(m_memo->cursorPosition(), (MemoPos { 2, 0 })); // cell 5 lies in the tab
    QTest::keyClick(m_memo, Qt::Key_Down);
    QCOMPARE(m_memo->cursorPosition(), (MemoPos { 3, 5 })); // the column comes back
    QTest::keyClick(m_memo, Qt::Key_Down);
    QCOMPARE(m_memo->cursorPosition(), (MemoPos { 3, 10 })); // the last line: its end
    QTest::keyClick(m_memo, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(m_memo->cursorPosition(), (MemoPos { 0, 0 }));
    QTest::keyClick(m_memo, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_memo->cursorPosition(), (MemoPos { 3, 10 }));
    QCOMPARE(m_memo->selectedText(), m_memo->text());
    QTest::keyClick(m_memo, Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(m_memo->cursorPosition(), (MemoPos { 3, 0 }));
    QTest::keyClick(m_memo, Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(m_memo->cursorPosition(), (MemoPos { 2, 2 }));
}

void TestMemo::equalTextKeepsCaretAndScroll()
{
    QByteArray text = numberedLines(500);
    m_memo->setUtf8Text(text);
    m_memo->setCursorPosition({ 300, 4 });
    const int top = m_memo->verticalScrollBar()->value();
    QVERIFY(top > 0);
    // X and Backspace leave the text as it was but put steps into the undo history, which a reset
    // of the text would drop.
    QTest::keyClicks(m_memo, QStringLiteral("X"));
    QTest::keyClick(m_memo, Qt::Key_Backspace);

    m_memo->setUtf8Text(text); // CR LF again: the same text
    // The same text comes in as the original bytes, as UTF-16 and as the memo's own bytes. None of
    // these may move the caret or the scroll bar.
    m_memo->setText(m_memo->text());
    m_memo->setUtf8Text(m_memo->utf8Text());
    QCOMPARE(m_memo->cursorPosition(), (MemoPos { 300, 4 }));
    QCOMPARE(m_memo->verticalScrollBar()->value(), top);
    QTest::keyClick(m_memo, Qt::Key_Z, Qt::ControlModifier); // the history is still there
    // The undo took back the Backspace, so the X is there again.
    QCOMPARE(m_memo->document().line(300), QByteArrayView("lineX 300"));

    // A text that really differs starts afresh: caret and scroll bar go back to the top.
    m_memo->setUtf8Text(text + "more");
    QCOMPARE(m_memo->cursorPosition(), (MemoPos { 0, 0 }));
    QCOMPARE(m_memo->verticalScrollBar()->value(), 0);
}

void TestMemo::tabMovesFocusCtrlTabPassesOn()
{
    m_memo->setText(QStringLiteral("text"));
    KeySpy spy;
    // The window is the memo's parent, so the filter sees the key presses that the memo passes on.
    m_form->window.installEventFilter(&spy);
    QTest::keyClick(m_memo, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(m_memo, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(spy.keys.size(), 2);
    QCOMPARE(spy.keys[0], QKeyCombination(Qt::ControlModifier, Qt::Key_Tab));
    // Passing Ctrl+Tab on does not cost the memo its focus. TestWindow::ctrlTabWrapsAround()
    // relies on the key getting out of a memo to turn the page.
    QVERIFY(m_memo->hasFocus());

    QTest::keyClick(m_memo, Qt::Key_Tab);
    QTRY_VERIFY(m_form->after->hasFocus());
    m_memo->setFocus();
    QTRY_VERIFY(m_memo->hasFocus());
    QTest::keyClick(m_memo, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(m_form->before->hasFocus());
    QCOMPARE(m_memo->text(), QStringLiteral("text"));
}

void TestMemo::inputMethodCommit()
{
    m_memo->setText(QStringLiteral("ab"));
    m_memo->setCursorPosition({ 0, 1 });
    // Text still being composed is not yet part of the memo's text; it gets in with the commit
    // string.
    QInputMethodEvent preedit(QStringLiteral("~"), {});
    QApplication::sendEvent(m_memo, &preedit);
    QCOMPARE(m_memo->text(), QStringLiteral("ab"));
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\xc3\xb5"));
    QApplication::sendEvent(m_memo, &commit);
    // The literal is split because "\xb5b" would be read as one hexadecimal escape.
    QCOMPARE(m_memo->text(),
        QString::fromUtf8("a\xc3\xb5"
                          "b"));
    const QWidget *widget = m_memo;
    QCOMPARE(widget->inputMethodQuery(Qt::ImSurroundingText).toString(), m_memo->text());
    // Input methods are given UTF-16 units: the caret is at 2, behind a and õ, though its byte
    // column is 3.
    QCOMPARE(widget->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
}

void TestMemo::contextMenu()
{
    m_memo->setText(QStringLiteral("keep cut"));
    // The caller owns the menu, hence the unique_ptr, and the actions go with it.
    std::unique_ptr<QMenu> menu(m_memo->createStandardContextMenu());
    QStringList captions;
    // The plus or minus behind a caption records whether the entry is enabled, so one list checks
    // texts, order and state.
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            captions << action->text() + (action->isEnabled() ? u'+' : u'-');
    }
    // In Estonian: the program loads its translation of Qt's texts at start, as the tests do.
    QCOMPARE(captions,
        (QStringList { QStringLiteral("&Võta tagasi-"), QStringLiteral("&Tee uuesti-"), QStringLiteral("&Lõika-"),
            QStringLiteral("&Kopeeri-"), QStringLiteral("&Aseta+"), QStringLiteral("Kustuta-"),
            QStringLiteral("Vali kõik+") }));

    m_memo->setSelection({ 0, 4 }, { 0, 8 });
    menu.reset(m_memo->createStandardContextMenu());
    QList<QAction *> actions = menu->actions();
    // Holds actions by reference, so it searches the new menu's list once actions is assigned
    // again. The text has to be one of the captions listed above.
    const auto find = [&](const QString &text) {
        return *std::find_if(actions.begin(), actions.end(), [&](QAction *a) { return a->text() == text; });
    };
    QVERIFY(find(QStringLiteral("Kustuta"))->isEnabled());
    find(QStringLiteral("Kustuta"))->trigger();
    QCOMPARE(m_memo->text(), QStringLiteral("keep"));
    // Replacing the menu deletes the old actions, so the list has to be filled again before find()
    // is used.
    menu.reset(m_memo->createStandardContextMenu());
    actions = menu->actions();
    find(QStringLiteral("&Võta tagasi"))->trigger();
    QCOMPARE(m_memo->text(), QStringLiteral("keep cut"));
    find(QStringLiteral("Vali kõik"))->trigger();
    QCOMPARE(m_memo->selectedText(), QStringLiteral("keep cut"));
}

void TestMemo::longLineScrollsSideways()
{
    // A packed file's base64 shown plainly: one line far wider than the memo.
    QByteArray line(2 * 1024 * 1024, 'Q');
    line += "\tend";
    m_memo->setUtf8Text(line);
    QCOMPARE(m_memo->document().lineCount(), 1);
    QScrollBar *h = m_memo->horizontalScrollBar();
    QVERIFY(h->maximum() > m_memo->viewport()->width());
    QTest::keyClick(m_memo, Qt::Key_End);
    // The column is a byte offset in the whole line: 2097152 letters, a tab and "end" make
    // 2097156.
    QCOMPARE(m_memo->cursorPosition(), (MemoPos { 0, line.size() }));
    QVERIFY(h->value() > 0);
    // The rectangle is relative to the viewport, so lying inside it means that the caret has been
    // scrolled into view.
    const QRect caret = m_memo->cursorRect(m_memo->cursorPosition());
    QVERIFY(m_memo->viewport()->rect().contains(caret.topLeft()));
    QTest::keyClicks(m_memo, QStringLiteral("!"));
    QVERIFY(m_memo->utf8Text().endsWith("\tend!"));
    QVERIFY(!m_memo->grab().isNull()); // painting the far end of the line
    QTest::keyClick(m_memo, Qt::Key_Home);
    QCOMPARE(h->value(), 0);
}

void TestMemo::largeTextNavigationAndEdits()
{
    const QByteArray text = numberedLines(200000);
    m_memo->setUtf8Text(text);
    // The last line break is followed by an empty line, so 200000 numbered lines give 200001.
    QCOMPARE(m_memo->document().lineCount(), 200001);
    QTest::keyClick(m_memo, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(m_memo->cursorPosition(), (MemoPos { 200000, 0 }));
    QCOMPARE(m_memo->verticalScrollBar()->value(), m_memo->verticalScrollBar()->maximum());
    QTest::keyClick(m_memo, Qt::Key_PageUp);
    QVERIFY(m_memo->cursorPosition().line < 200000);
    // Noted because the number of lines in a page depends on the font. Enter at the end of this
    // line puts the new one right after it.
    const MemoPos mark = m_memo->cursorPosition();
    QTest::keyClick(m_memo, Qt::Key_End);
    QTest::keyClick(m_memo, Qt::Key_Return);
    QTest::keyClicks(m_memo, QStringLiteral("new"));
    QCOMPARE(m_memo->document().line(mark.line + 1), QByteArrayView("new"));
    QCOMPARE(m_memo->document().lineCount(), 200002);
    // Select from the middle to the top and delete: the rest stays in order.
    m_memo->setSelection({ 100000, 0 }, { 0, 0 });
    QTest::keyClick(m_memo, Qt::Key_Delete);
    QCOMPARE(m_memo->document().lineCount(), 100002);
    QCOMPARE(m_memo->document().line(0), QByteArrayView("line 100000"));
    QVERIFY(m_memo->utf8Text().startsWith("line 100000\r\nline 100001"));
}

namespace {

// Finds the entry by its caption and gives null when it is not in the menu.
QAction *lineNumbersEntry(QMenu *menu)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == QStringLiteral("Reanumbrid"))
            return action;
    }
    return nullptr;
}

// The bar opened by Ctrl+F with its toggles set by keyboard, pattern typed.
MemoFindBar *openFind(Memo *memo, const QString &pattern, bool caseSensitive, bool wholeWord, bool regex)
{
    QTest::keyClick(memo, Qt::Key_F, Qt::ControlModifier);
    MemoFindBar *bar = memo->findBar();
    for (auto [box, on] : { std::pair { bar->caseToggle(), caseSensitive }, std::pair { bar->wordToggle(), wholeWord },
             std::pair { bar->regexToggle(), regex } }) {
        // The toggles keep their state when the bar is opened again, so Space is pressed just for
        // those that differ from what is wanted.
        if (box->isChecked() != on)
            QTest::keyClick(box, Qt::Key_Space);
    }
    // The pattern of an earlier search may still be in the field, and the new one would be added
    // to it.
    bar->field()->clear();
    // One key that types the whole pattern: keyClicks knows ASCII only.
    QTest::sendKeyEvent(QTest::Press, bar->field(), Qt::Key_unknown, pattern, Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, bar->field(), Qt::Key_unknown, pattern, Qt::NoModifier);
    return bar;
}

} // namespace

void TestMemo::lineNumbersLeaveTheTextAlone()
{
    const QByteArray text = numberedLines(120);
    m_memo->setUtf8Text(text);
    QVERIFY(m_memo->lineNumbersShown());
    QWidget *numbers = m_memo->lineNumbers();
    QVERIFY(numbers->isVisible());
    // QRect::right() is the last pixel inside, so + 1 gives the first pixel behind the margin: the
    // text area begins right beside it.
    QCOMPARE(numbers->geometry().right() + 1, m_memo->viewport()->geometry().left());
    // Wide enough for three digits; compared at the end with the width that six digits need.
    const int wide = numbers->width();
    m_memo->setSelection({ 3, 2 }, { 5, 4 });
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(m_memo);
    QVERIFY(access && access->textInterface());
    // Collects what can be read from outside: the copied selection, the accessible text, the caret
    // in it, the offset at the caret's place on the screen, and the caret as input methods see it.
    // Numbers that got into the text or shifted its points would make two of these lists differ.
    const auto look = [&] {
        QTest::keyClick(m_memo, Qt::Key_C, Qt::ControlModifier);
        const QRect caret = m_memo->cursorRect(m_memo->cursorPosition());
        return QStringList { QGuiApplication::clipboard()->text(), access->textInterface()->text(0, 200),
            QString::number(access->textInterface()->cursorPosition()),
            QString::number(access->textInterface()->offsetAtPoint(m_memo->viewport()->mapToGlobal(caret.center()))),
            QString::number(static_cast<QWidget *>(m_memo)->inputMethodQuery(Qt::ImCursorPosition).toInt()) };
    };
    const QStringList shown = look();

    QSignalSpy changed(m_memo, &Memo::lineNumbersShownChanged);
    // This menu has the entry for line numbers; the standard menu checked in contextMenu() does
    // not.
    std::unique_ptr<QMenu> menu(m_memo->createContextMenu());
    QAction *entry = lineNumbersEntry(menu.get());
    QVERIFY(entry && entry->isCheckable() && entry->isChecked());
    entry->trigger();
    QCOMPARE(changed.size(), 1);
    QVERIFY(!m_memo->lineNumbersShown());
    QVERIFY(!numbers->isVisible());
    // The viewport moves left into the place of the hidden margin.
    QCOMPARE(m_memo->viewport()->geometry().left(), numbers->geometry().left());
    QCOMPARE(m_memo->utf8Text(), text);
    QCOMPARE(m_memo->cursorPosition(), (MemoPos { 5, 4 }));
    // The offset at the caret's point is the same, although that point has moved along with the
    // viewport.
    QCOMPARE(look(), shown);
    menu.reset(m_memo->createContextMenu());
    QVERIFY(!lineNumbersEntry(menu.get())->isChecked());
    lineNumbersEntry(menu.get())->trigger();
    QVERIFY(m_memo->lineNumbersShown() && numbers->isVisible());
    QCOMPARE(look(), shown);

    // The margin is as wide as the last line's number needs.
    m_memo->setUtf8Text(numberedLines(120000));
    QVERIFY(numbers->width() > wide);
    QCOMPARE(numbers->geometry().right() + 1, m_memo->viewport()->geometry().left());
}

void TestMemo::clickOnLineNumberGoesToLineStart()
{
    m_memo->setText(QStringLiteral("first line\nsecond line\nthird line"));
    m_memo->setCursorPosition({ 0, 5 });
    QWidget *numbers = m_memo->lineNumbers();
    // Lines up a row of the margin with a line of the text: the caret's y in the viewport is
    // carried over through screen coordinates, since the two are separate widgets.
    const auto rowOf = [&](qsizetype line) {
        return numbers->mapFromGlobal(m_memo->viewport()->mapToGlobal(m_memo->cursorRect({ line, 0 }).center())).y();
    };
    // This click is near the right edge and the next near the left, since the place across the
    // margin must not matter.
    QTest::mouseClick(numbers, Qt::LeftButton, {}, QPoint(numbers->width() - 3, rowOf(1)));
    QCOMPARE(m_memo->cursorPosition(), (MemoPos { 1, 0 }));
    QVERIFY(!m_memo->hasSelection());
    QTest::mouseClick(numbers, Qt::LeftButton, Qt::ShiftModifier, QPoint(2, rowOf(2)));
    QCOMPARE(m_memo->selectedText(), QStringLiteral("second line\n"));
    // Not a place of the text for assistive technology either.
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(m_memo);
    QCOMPARE(access->textInterface()->offsetAtPoint(numbers->mapToGlobal(QPoint(2, rowOf(1)))), -1);
}

void TestMemo::caretLineBandAndFlash()
{
    m_memo->setUtf8Text(numberedLines(300));
    m_memo->goToLine(150);
    QCOMPARE(m_memo->cursorPosition(), (MemoPos { 149, 0 }));
    QCOMPARE(m_memo->flashingLine(), 149);
    // The flash fades out and leaves nothing ticking.
    QTRY_COMPARE(m_memo->flashingLine(), -1);

    // The colours are read after the flash has ended, so that its colour is not taken for the band
    // of the caret's line.
    const QColor base = m_memo->palette().color(QPalette::Base);
    const auto colorAt = [&](qsizetype line) {
        const QImage image = m_memo->viewport()->grab().toImage();
        const QRect caret = m_memo->cursorRect({ line, 0 });
        // The pixel is near the right edge, where these short lines have no text. The image is in
        // device pixels, so y is scaled: with a ratio of 2, a caret at 100 in a viewport 200 high
        // is row 200 of 400.
        return image.pixelColor(image.width() - 3, caret.center().y() * image.height() / m_memo->viewport()->height());
    };
    QVERIFY(colorAt(149) != base);
    QCOMPARE(colorAt(150), base);
    // The band has to follow the caret and leave the old line plain.
    QTest::keyClick(m_memo, Qt::Key_Down);
    QCOMPARE(colorAt(149), base);
    QVERIFY(colorAt(150) != base);
}

void TestMemo::findWithToggles_data()
{
    addFindRows();
}

void TestMemo::findWithToggles()
{
    const auto [text, pattern, caseSensitive, wholeWord, regex, count, line, from, to] = fetchFindCase();

    m_memo->setUtf8Text(text);
    MemoFindBar *bar = openFind(m_memo, pattern, caseSensitive, wholeWord, regex);
    // Checks that the keys pressed in openFind() really set the toggles.
    QCOMPARE(bar->options(), (MemoSearch::Options { caseSensitive, wholeWord, regex }));
    QTest::keyClick(bar->field(), Qt::Key_Return);
    // A negative line marks a pattern that must not be found.
    if (line < 0) {
        QCOMPARE(bar->message()->text(), QStringLiteral("Teksti ei leitud"));
        QVERIFY(!m_memo->hasSelection());
        return;
    }
    // The hit is selected forwards, with the anchor before it and the caret behind it.
    QCOMPARE(m_memo->selectionAnchor(), (MemoPos { line, from }));
    QCOMPARE(m_memo->cursorPosition(), (MemoPos { line, to }));
    // The count can arrive later than the selection, so it is waited for. The search began at the
    // start of a new text, which makes this hit number 1.
    QTRY_COMPARE(bar->message()->text(), QStringLiteral("1/%1").arg(count));
    QCOMPARE(QAccessible::queryAccessibleInterface(bar->message())->text(QAccessible::Name), bar->message()->text());
    // Shift+F3 from the first goes round to the last.
    QTest::keyClick(bar->field(), Qt::Key_F3, Qt::ShiftModifier);
    // arg() replaces both places, so with three hits the message reads 3/3.
    QCOMPARE(bar->message()->text(), QStringLiteral("%1/%1").arg(count));
}

void TestMemo::invalidRegexSaysSo()
{
    m_memo->setText(QStringLiteral("(ab) ab"));
    // The group is not closed, so the pattern is invalid as a regular expression but ordinary as
    // plain text.
    MemoFindBar *bar = openFind(m_memo, QStringLiteral("(ab"), true, false, true);
    // The toggles are reached from the field with Tab, and named.
    QTRY_VERIFY(bar->field()->hasFocus());
    QTest::keyClick(bar->field(), Qt::Key_Tab);
    QVERIFY(bar->caseToggle()->hasFocus());
    QCOMPARE(QAccessible::queryAccessibleInterface(bar->regexToggle())->text(QAccessible::Name),
        QStringLiteral("Regulaaravaldis"));
    QTest::keyClick(bar->caseToggle(), Qt::Key_Return);
    QVERIFY(bar->message()->text().startsWith(QStringLiteral("Vigane regulaaravaldis")));
    QCOMPARE(QAccessible::queryAccessibleInterface(bar->message())->text(QAccessible::Name), bar->message()->text());
    QVERIFY(!m_memo->hasSelection());
    // As plain text it is there.
    QTest::keyClick(bar->regexToggle(), Qt::Key_Space);
    // Switching the toggle takes the old message away before a new search is made.
    QCOMPARE(bar->message()->text(), QString());
    QTest::keyClick(bar->field(), Qt::Key_Return);
    // The parenthesis is now taken literally, and the first three characters are the hit.
    QCOMPARE(m_memo->selectedText(), QStringLiteral("(ab"));
}

void TestMemo::countsMegabytesBetweenEvents()
{
    const QByteArray text = numberedLines(300000); // about 4 MB
    m_memo->setUtf8Text(text);
    qsizetype total = 0;
    // An independent count to compare with. It goes on 6 bytes later, the length of the pattern,
    // so hits do not overlap.
    for (qsizetype at = text.indexOf("line 2"); at >= 0; at = text.indexOf("line 2", at + 6))
        ++total;
    // Both ways have to give the same total, since the text has "line" in lower case throughout.
    for (const bool caseSensitive : { true, false }) {
        MemoFindBar *bar = openFind(m_memo, QStringLiteral("line 2"), caseSensitive, false, false);
        m_memo->setCursorPosition({ 10, 0 });
        QTest::keyClick(bar->field(), Qt::Key_Return);
        QCOMPARE(m_memo->selectionAnchor(), (MemoPos { 20, 0 }));
        // Told at once that counting goes on, the count itself coming between events.
        QCOMPARE(bar->message()->text(), QStringLiteral("\u2026"));
        QTRY_COMPARE(bar->message()->text(), QStringLiteral("2/%1").arg(total));
        QTest::keyClick(bar->field(), Qt::Key_F3);
        QCOMPARE(bar->message()->text(), QStringLiteral("3/%1").arg(total));
        QTest::keyClick(bar->field(), Qt::Key_F3, Qt::ShiftModifier);
        QTest::keyClick(bar->field(), Qt::Key_F3, Qt::ShiftModifier);
        QTest::keyClick(bar->field(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(bar->message()->text(), QStringLiteral("%1/%1").arg(total));
        QCOMPARE(m_memo->selectionAnchor(), (MemoPos { 299999, 0 }));
    }
    // An edit while counting: the count of the text before is not shown.
    MemoFindBar *bar = m_memo->findBar();
    m_memo->setCursorPosition({});
    QTest::keyClick(bar->field(), Qt::Key_Return);
    // The insertion adds a hit, so the count under way no longer fits the text. The message has to
    // end up empty and not with the old number.
    m_memo->replaceRange({ 0, 0 }, { 0, 0 }, "line 2");
    QTRY_COMPARE(bar->message()->text(), QString());
}

void TestMemo::newTextClearsTheFind()
{
    m_memo->setText(QStringLiteral("one two one"));
    MemoFindBar *bar = openFind(m_memo, QStringLiteral("one"), true, false, false);
    QTest::keyClick(bar->field(), Qt::Key_Return);
    QTRY_COMPARE(bar->message()->text(), QStringLiteral("1/2"));
    // The hit has been selected, counted and flashed by now, so the checks after the new text have
    // something to see cleared.
    QCOMPARE(m_memo->flashingLine(), 0);
    m_memo->setText(QStringLiteral("one again\nand one"));
    QVERIFY(!m_memo->hasSelection());
    QCOMPARE(m_memo->cursorPosition(), (MemoPos {}));
    QCOMPARE(bar->message()->text(), QString());
    QCOMPARE(m_memo->flashingLine(), -1);
    // The bar stays with its text: Enter finds in the new one.
    QTest::keyClick(bar->field(), Qt::Key_Return);
    // The new text has two hits as well, so the message reads 1/2 again, but it was emptied in
    // between and has been counted anew.
    QCOMPARE(m_memo->selectedText(), QStringLiteral("one"));
    QTRY_COMPARE(bar->message()->text(), QStringLiteral("1/2"));
}

SULVANA_WINDOW_TEST_MAIN(TestMemo)
#include "tst_window_memo.moc"
