// The memo's editing without a widget: caret moves over multi-byte characters and every kind of
// line end, word edges, the column Up and Down keep to, edits, where undo steps begin and end,
// and the search. The window tests drive the same through keys; these reach what keys cannot
// cheaply show.
#include "MemoCases.h"

#include "memo/edit/MemoEditor.h"

#include <QtTest>

#include <set>

using Move = MemoEditor::Move;

namespace {

// A font in which every character beyond ASCII takes two cells, as wide characters do.
class WideGrid : public MemoGrid
{
public:
    // Adds up cells by lead byte, so a character counts as soon as its first byte is inside the
    // span. In "漢字ab" byte 3 is column 2, byte 6 is column 4 and byte 7 is column 5. The byte must
    // lie within 0 and the line's length.
    qint64 columnAt(const MemoText &text, qsizetype line, qsizetype byte) const override
    {
        const QByteArrayView bytes = text.line(line).first(byte);
        qint64 column = 0;
        for (const char c : bytes) {
            const auto u = static_cast<unsigned char>(c);
            // A lead byte (0xc0 and up) carries both cells of its character and the continuation
            // bytes (0x80 to 0xbf) carry none, so the length of the UTF-8 sequence does not change
            // the width.
            column += u < 0x80 ? 1 : u >= 0xc0 ? 2 : 0;
        }
        return column;
    }
    // The inverse of columnAt, rounded down to the start of a character: it stops before the first
    // character that would end past the column. In "漢字ab" column 2 gives byte 3, and column 1, the
    // middle of the first character, gives byte 0. It measures from the line's start again at each
    // step, which is quadratic but cheap for the short lines here.
    qsizetype byteAtColumn(const MemoText &text, qsizetype line, qint64 column) const override
    {
        const QByteArrayView bytes = text.line(line);
        for (qsizetype at = 0; at < bytes.size(); at = text.nextChar({ line, at }).column) {
            if (columnAt(text, line, text.nextChar({ line, at }).column) > column)
                return at;
        }
        // No character ends past the column, so the column is at or beyond the line's width and
        // the place is the line's end.
        return bytes.size();
    }
};

// Builds an editor with text and selection in place; equal anchor and caret mean a bare caret. The
// text has to go in before the selection, as places are clamped to the text present. A null grid
// leaves the editor on its plain grid, and a grid that is passed must outlive the editor.
MemoEditor editorWith(const QByteArray &text, MemoPos anchor, MemoPos caret, const MemoGrid *grid = nullptr)
{
    MemoEditor editor(grid);
    editor.setUtf8(text);
    editor.setSelection(anchor, caret);
    return editor;
}

} // namespace

// Qt Test runs a slot once for each row its _data partner adds, with a fresh editor built in the
// slot, so no row depends on an earlier one. In the tables a MemoPos is a line and a byte offset
// in it, both from zero; the offset is neither a character count nor a screen column.
class TestMemoEditorCore : public QObject
{
    Q_OBJECT

private slots:
    void moves_data();
    void moves();
    void placesAreClamped_data();
    void placesAreClamped();
    void wordEdges_data();
    void wordEdges();
    void selectWord_data();
    void selectWord();
    void goalColumn_data();
    void goalColumn();
    void edits_data();
    void edits();
    void undoSteps_data();
    void undoSteps();
    void find_data();
    void find();
    void findWithToggles_data();
    void findWithToggles();
    void invalidRegexIsNoSearch();
};

// Line 0 holds a two-byte and a four-byte character and ends in CR LF, line 1 in a lone CR,
// line 2 in LF.
static const QByteArray kMixed = "a\xc3\xa4\xf0\x9f\x98\x80"
                                 "b\r\nx\ry\nz";

void TestMemoEditorCore::moves_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<MemoPos>("anchor");
    QTest::addColumn<MemoPos>("caret");
    QTest::addColumn<Move>("move");
    QTest::addColumn<bool>("select");
    QTest::addColumn<int>("page");
    QTest::addColumn<MemoPos>("newAnchor");
    QTest::addColumn<MemoPos>("newCaret");

    // For moves of a bare caret without Shift: anchor and caret start together and must end
    // together, with a page of one line.
    const auto row = [](const char *name, QByteArray text, MemoPos from, Move move, MemoPos to) {
        QTest::newRow(name) << text << from << from << move << false << 1 << to << to;
    };
    row("right over a two-byte character", kMixed, { 0, 1 }, Move::Right, { 0, 3 });
    row("right over a four-byte character", kMixed, { 0, 3 }, Move::Right, { 0, 7 });
    row("left over a four-byte character", kMixed, { 0, 7 }, Move::Left, { 0, 3 });
    row("right from a CR LF line's end", kMixed, { 0, 8 }, Move::Right, { 1, 0 });
    row("left over CR LF as one", kMixed, { 1, 0 }, Move::Left, { 0, 8 });
    row("right from a lone CR line's end", kMixed, { 1, 1 }, Move::Right, { 2, 0 });
    row("left over a lone CR", kMixed, { 2, 0 }, Move::Left, { 1, 1 });
    row("right at the end of the text", kMixed, { 3, 1 }, Move::Right, { 3, 1 });
    row("left at the start of the text", kMixed, {}, Move::Left, {});
    row("end stops before the CR LF", kMixed, { 0, 1 }, Move::End, { 0, 8 });
    row("home", kMixed, { 0, 7 }, Move::Home, { 0, 0 });
    row("top", kMixed, { 2, 1 }, Move::Top, {});
    row("bottom", kMixed, { 1, 0 }, Move::Bottom, { 3, 1 });
    // With no line above, Up goes to the start of the text instead of staying at byte 3. Down on
    // the last line mirrors this and goes to the end.
    row("up from the first line goes to its start", kMixed, { 0, 3 }, Move::Up, {});
    row("down from the last line goes to its end", kMixed, { 3, 0 }, Move::Down, { 3, 1 });

    const QByteArray lines = "ab\nab\nab\nab\nab\nab";
    QTest::newRow("page down") << lines << MemoPos { 1, 1 } << MemoPos { 1, 1 } << Move::PageDown << false << 3
                               << MemoPos { 4, 1 } << MemoPos { 4, 1 };
    QTest::newRow("page down past the end stays on the column")
        << lines << MemoPos { 4, 1 } << MemoPos { 4, 1 } << Move::PageDown << false << 3 << MemoPos { 5, 1 }
        << MemoPos { 5, 1 };
    QTest::newRow("page up past the top stays on the column")
        << lines << MemoPos { 2, 2 } << MemoPos { 2, 2 } << Move::PageUp << false << 10 << MemoPos { 0, 2 }
        << MemoPos { 0, 2 };

    QTest::newRow("shift+right keeps the anchor") << kMixed << MemoPos { 0, 1 } << MemoPos { 0, 1 } << Move::Right
                                                  << true << 1 << MemoPos { 0, 1 } << MemoPos { 0, 3 };
    // Without Shift, Left on a selection only drops it and lands on its earlier end. It does not
    // step a further character to the left, which would give byte 0.
    QTest::newRow("left collapses a selection onto its start")
        << kMixed << MemoPos { 0, 1 } << MemoPos { 0, 7 } << Move::Left << false << 1 << MemoPos { 0, 1 }
        << MemoPos { 0, 1 };
    // The later end counts here, not the anchor or caret as such: the caret is at byte 1 and the
    // anchor at 7, and the result is 7. A step from the caret would have given 3.
    QTest::newRow("right collapses a backward selection onto its end")
        << kMixed << MemoPos { 0, 7 } << MemoPos { 0, 1 } << Move::Right << false << 1 << MemoPos { 0, 7 }
        << MemoPos { 0, 7 };
    QTest::newRow("up drops a selection and moves from the caret")
        << kMixed << MemoPos { 0, 1 } << MemoPos { 2, 1 } << Move::Up << false << 1 << MemoPos { 1, 1 }
        << MemoPos { 1, 1 };
    QTest::newRow("shift+down on the last line selects to its end")
        << kMixed << MemoPos { 3, 0 } << MemoPos { 3, 0 } << Move::Down << true << 1 << MemoPos { 3, 0 }
        << MemoPos { 3, 1 };
}

void TestMemoEditorCore::moves()
{
    QFETCH(QByteArray, text);
    QFETCH(MemoPos, anchor);
    QFETCH(MemoPos, caret);
    QFETCH(Move, move);
    QFETCH(bool, select);
    QFETCH(int, page);
    QFETCH(MemoPos, newAnchor);
    QFETCH(MemoPos, newCaret);

    MemoEditor editor = editorWith(text, anchor, caret);
    editor.move(move, select, page);
    QCOMPARE(editor.caret(), newCaret);
    QCOMPARE(editor.anchor(), newAnchor);
}

// A caret inside a UTF-8 sequence or between CR and LF would let an edit split them, so places
// given from outside are moved to a valid one. Inside a character the place goes back to its first
// byte.
void TestMemoEditorCore::placesAreClamped_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<MemoPos>("given");
    QTest::addColumn<MemoPos>("placed");

    QTest::newRow("inside a two-byte character") << QByteArray("\xc3\xa4"
                                                               "b")
                                                 << MemoPos { 0, 1 } << MemoPos { 0, 0 };
    QTest::newRow("inside a four-byte character")
        << QByteArray("x\xf0\x9f\x98\x80") << MemoPos { 0, 3 } << MemoPos { 0, 1 };
    QTest::newRow("past a line's end, on its CR LF") << QByteArray("ab\r\ncd") << MemoPos { 0, 3 } << MemoPos { 0, 2 };
    QTest::newRow("past the last line") << QByteArray("ab\ncd") << MemoPos { 7, 1 } << MemoPos { 1, 2 };
    QTest::newRow("before the first line") << QByteArray("ab\ncd") << MemoPos { -1, 1 } << MemoPos {};
}

// Sends the same raw place through setCaret, setSelection and selectWordAt, since each takes
// positions from a caller and has to clamp for itself.
void TestMemoEditorCore::placesAreClamped()
{
    QFETCH(QByteArray, text);
    QFETCH(MemoPos, given);
    QFETCH(MemoPos, placed);

    MemoEditor editor;
    editor.setUtf8(text);
    editor.setCaret(given);
    QCOMPARE(editor.caret(), placed);
    QCOMPARE(editor.anchor(), placed);
    // The anchor is the end under test; the caret is put at the start of the text, so that the
    // anchor cannot get its value from it.
    editor.setSelection(given, {});
    QCOMPARE(editor.anchor(), placed);
    editor.selectWordAt(given);
    // The word's start may differ from the clamped place, so the check is only that clamping the
    // anchor again leaves it where it is, which makes it a valid place.
    QCOMPARE(editor.text().clamped(editor.anchor()), editor.anchor());
}

// Forward, an edge lies after the run of like characters and the spaces that follow it; backward,
// the spaces are passed first and then the run. Word characters, punctuation and spaces are the
// kinds of run, and a line break stops the walk in both directions.
void TestMemoEditorCore::wordEdges_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<MemoPos>("from");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<MemoPos>("edge");

    // Five letters and two spaces put the edge at 7, the start of the next word.
    QTest::newRow("a word and the spaces after it")
        << QByteArray("alpha  beta") << MemoPos {} << true << MemoPos { 0, 7 };
    QTest::newRow("a word ends at punctuation") << QByteArray("foo.bar") << MemoPos {} << true << MemoPos { 0, 3 };
    QTest::newRow("a run of punctuation is a word")
        << QByteArray("foo.,bar") << MemoPos { 0, 3 } << true << MemoPos { 0, 5 };
    QTest::newRow("punctuation and the spaces after it")
        << QByteArray("x = y") << MemoPos { 0, 2 } << true << MemoPos { 0, 4 };
    QTest::newRow("from inside spaces") << QByteArray("a   b") << MemoPos { 0, 2 } << true << MemoPos { 0, 4 };
    QTest::newRow("tabs are spaces") << QByteArray("a\t\tb") << MemoPos {} << true << MemoPos { 0, 3 };
    QTest::newRow("underscore and digits are word characters")
        << QByteArray("beta_2 gamma") << MemoPos {} << true << MemoPos { 0, 7 };
    QTest::newRow("letters beyond ASCII are word characters") << QByteArray("t\xc3\xb5"
                                                                            "de ja")
                                                              << MemoPos {} << true << MemoPos { 0, 6 };
    // Two four-byte emoji form one run of 8 bytes, and the space after it makes 9.
    QTest::newRow("emoji are no letters")
        << QByteArray("\xf0\x9f\x98\x80\xf0\x9f\x98\x80 x") << MemoPos {} << true << MemoPos { 0, 9 };
    // From a line's end one step crosses the break and stops at the next line's start; it does not
    // run on through "cd".
    QTest::newRow("forward from a CR LF line's end")
        << QByteArray("ab\r\ncd") << MemoPos { 0, 2 } << true << MemoPos { 1, 0 };
    QTest::newRow("forward from a lone CR line's end")
        << QByteArray("ab\rcd") << MemoPos { 0, 2 } << true << MemoPos { 1, 0 };
    QTest::newRow("forward at the end of the text") << QByteArray("ab") << MemoPos { 0, 2 } << true << MemoPos { 0, 2 };
    // The three spaces take the edge from 8 to 5, then "cd" takes it to 3. Stopping at 5 would
    // need a second step for one word.
    QTest::newRow("back over spaces and the word before")
        << QByteArray("ab cd   ") << MemoPos { 0, 8 } << false << MemoPos { 0, 3 };
    QTest::newRow("back to the start of a word after punctuation")
        << QByteArray("foo.bar") << MemoPos { 0, 7 } << false << MemoPos { 0, 4 };
    QTest::newRow("back over punctuation") << QByteArray("foo.bar") << MemoPos { 0, 4 } << false << MemoPos { 0, 3 };
    QTest::newRow("back over a word beyond ASCII") << QByteArray("x t\xc3\xb5"
                                                                 "de")
                                                   << MemoPos { 0, 7 } << false << MemoPos { 0, 2 };
    QTest::newRow("back from a line's start over CR LF")
        << QByteArray("ab\r\ncd") << MemoPos { 1, 0 } << false << MemoPos { 0, 2 };
    QTest::newRow("back at the start of the text") << QByteArray("ab") << MemoPos {} << false << MemoPos {};
}

void TestMemoEditorCore::wordEdges()
{
    QFETCH(QByteArray, text);
    QFETCH(MemoPos, from);
    QFETCH(bool, forward);
    QFETCH(MemoPos, edge);

    MemoEditor editor = editorWith(text, from, from);
    QCOMPARE(editor.wordEdge(from, forward), edge);
    // The move must agree with the query. Selecting while moving keeps the anchor at the start, so
    // the test can also see that only the caret moved.
    editor.move(forward ? Move::WordRight : Move::WordLeft, true);
    QCOMPARE(editor.caret(), edge);
    QCOMPARE(editor.anchor(), from);
}

// Picks the run of like characters around the place, with the anchor at its start and the caret at
// its end. Unlike a word edge it leaves out the spaces after a word: "beta_2" is 6 to 12, although
// the forward edge would be 13.
void TestMemoEditorCore::selectWord_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<MemoPos>("at");
    QTest::addColumn<MemoPos>("anchor");
    QTest::addColumn<MemoPos>("caret");

    QTest::newRow("a word") << QByteArray("alpha beta_2 gamma") << MemoPos { 0, 8 } << MemoPos { 0, 6 }
                            << MemoPos { 0, 12 };
    // Byte 6 is a boundary between the space and the word. The character after the place decides,
    // so the word is taken and not the space.
    QTest::newRow("a word from its first character")
        << QByteArray("alpha beta_2 gamma") << MemoPos { 0, 6 } << MemoPos { 0, 6 } << MemoPos { 0, 12 };
    QTest::newRow("the spaces between words")
        << QByteArray("a   b") << MemoPos { 0, 2 } << MemoPos { 0, 1 } << MemoPos { 0, 4 };
    QTest::newRow("a run of punctuation")
        << QByteArray("x:=y") << MemoPos { 0, 1 } << MemoPos { 0, 1 } << MemoPos { 0, 3 };
    // There is no character after the place at a line's end, so the one before it decides and
    // "two", 4 to 7, is selected.
    QTest::newRow("at a line's end, the run before it")
        << QByteArray("one two\r\nx") << MemoPos { 0, 7 } << MemoPos { 0, 4 } << MemoPos { 0, 7 };
    QTest::newRow("a word beyond ASCII") << QByteArray("\xc3\xb6\xc3\xb6 \xc3\xa4") << MemoPos {} << MemoPos {}
                                         << MemoPos { 0, 4 };
    // With no character on either side within the line, anchor and caret stay together and nothing
    // is selected, rather than the break or a neighbouring line.
    QTest::newRow("an empty line") << QByteArray("a\r\n\r\nb") << MemoPos { 1, 0 } << MemoPos { 1, 0 }
                                   << MemoPos { 1, 0 };
}

void TestMemoEditorCore::selectWord()
{
    QFETCH(QByteArray, text);
    QFETCH(MemoPos, at);
    QFETCH(MemoPos, anchor);
    QFETCH(MemoPos, caret);

    MemoEditor editor = editorWith(text, {}, {});
    editor.selectWordAt(at);
    QCOMPARE(editor.anchor(), anchor);
    QCOMPARE(editor.caret(), caret);
}

// Up and Down aim for the column where the vertical movement began, counted in cells, even when a
// short line in between holds the caret further left. The expected list gives the caret after each
// key, not just the last place.
void TestMemoEditorCore::goalColumn_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<MemoPos>("start");
    QTest::addColumn<QByteArray>("keys"); // U D up and down, u d a page of 2 lines, L R E left, right, end
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QList<MemoPos>>("carets");

    // Byte 6 is after three two-byte characters, so the goal is column 3. That is byte 3 in the
    // ASCII line and byte 6 again in the last one.
    QTest::newRow("cells, not bytes") << QByteArray("\xc3\xa4\xc3\xb6\xc3\xbc xyz\nabcdefg\n"
                                                    "\xc3\xb5\xc3\xb5\xc3\xb5\xc3\xb5\xc3\xb5")
                                      << MemoPos { 0, 6 } << QByteArray("DD") << false
                                      << QList<MemoPos> { { 1, 3 }, { 2, 6 } };
    // Column 4 does not exist on the line "x", so the caret stops at 1, but the goal stays 4 and
    // the next Down returns to it.
    QTest::newRow("a short line between") << QByteArray("abcdef\nx\nabcdef") << MemoPos { 0, 4 } << QByteArray("DD")
                                          << false << QList<MemoPos> { { 1, 1 }, { 2, 4 } };
    QTest::newRow("a tab's cells") << QByteArray("abcdefghij\n\tx\nabcdefghij") << MemoPos { 0, 9 } << QByteArray("DD")
                                   << false << QList<MemoPos> { { 1, 2 }, { 2, 9 } };
    QTest::newRow("CR LF and lone CR lines") << QByteArray("abc\r\nde\rfghi") << MemoPos { 0, 3 } << QByteArray("DDUU")
                                             << false << QList<MemoPos> { { 1, 2 }, { 2, 3 }, { 1, 2 }, { 0, 3 } };
    // Left moves the caret from 1 to 0 and makes 0 the new goal, so the last Down lands on column
    // 0 and not on the former 4.
    QTest::newRow("a move along the line forgets it")
        << QByteArray("abcdef\nx\nabcdef") << MemoPos { 0, 4 } << QByteArray("DLD") << false
        << QList<MemoPos> { { 1, 1 }, { 1, 0 }, { 2, 0 } };
    // End leaves the caret at column 1, where it already was, yet the goal still becomes 1.
    // Forgetting it must therefore not depend on whether the caret moved.
    QTest::newRow("end forgets it too") << QByteArray("abcdef\nx\nabcdef") << MemoPos { 0, 4 } << QByteArray("DED")
                                        << false << QList<MemoPos> { { 1, 1 }, { 1, 1 }, { 2, 1 } };
    // The goal is 5. Down and a page down stop at the ends of the two short lines, column 2, and
    // Up and a page up find column 5 again on the long ones.
    QTest::newRow("pages keep it") << QByteArray("abcdef\nab\nabcdef\nab\nabcdef") << MemoPos { 0, 5 }
                                   << QByteArray("DdUu") << false
                                   << QList<MemoPos> { { 1, 2 }, { 3, 2 }, { 2, 5 }, { 0, 5 } };
    // On the plain grid each character is one cell, so column 2 is after both wide characters, at
    // byte 6. The next row has the same text and key, but there two cells are filled by the first
    // character alone and the caret stops at byte 3.
    QTest::newRow("wide characters on the plain grid")
        << QByteArray("\xe6\xbc\xa2\xe5\xad\x97"
                      "ab\nabcd")
        << MemoPos { 1, 2 } << QByteArray("U") << false << QList<MemoPos> { { 0, 6 } };
    QTest::newRow("wide characters on a grid that measures them") << QByteArray(
        "\xe6\xbc\xa2\xe5\xad\x97"
        "ab\nabcd") << MemoPos { 1, 2 } << QByteArray("U") << true << QList<MemoPos> { { 0, 3 } };
}

// Replays the keys on one editor, since the goal column is state that lives between moves and is
// lost with the editor.
void TestMemoEditorCore::goalColumn()
{
    QFETCH(QByteArray, text);
    QFETCH(MemoPos, start);
    QFETCH(QByteArray, keys);
    QFETCH(bool, wide);
    QFETCH(QList<MemoPos>, carets);

    // Declared before the editor so that it is destroyed after it: the editor is handed a pointer
    // to it, not a copy.
    const WideGrid wideGrid;
    MemoEditor editor = editorWith(text, start, start, wide ? &wideGrid : nullptr);
    QList<MemoPos> seen;
    for (const char key : keys) {
        // QHash::value gives a default Move for a key that is not in the map instead of failing,
        // so a new letter in a row's keys needs an entry here first.
        static const QHash<char, Move> moves { { 'U', Move::Up }, { 'D', Move::Down }, { 'u', Move::PageUp },
            { 'd', Move::PageDown }, { 'L', Move::Left }, { 'R', Move::Right }, { 'E', Move::End } };
        editor.move(moves.value(key), false, 2);
        seen << editor.caret();
    }
    QCOMPARE(seen, carets);
}

// The part before the colon in an edit picks the call and the rest is its text. The expected place
// is for caret and anchor alike, since an edit leaves nothing selected.
void TestMemoEditorCore::edits_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<MemoPos>("anchor");
    QTest::addColumn<MemoPos>("caret");
    QTest::addColumn<QByteArray>("edit"); // type:, paste:, range:, back, forward, word back, word forward
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<MemoPos>("after");

    const auto row = [](const char *name, QByteArray text, MemoPos at, QByteArray edit, QByteArray result,
                         MemoPos after) { QTest::newRow(name) << text << at << at << edit << result << after; };
    row("backspace takes CR LF as one", "ab\r\ncd", { 1, 0 }, "back", "abcd", { 0, 2 });
    row("backspace takes a lone CR", "ab\rcd", { 1, 0 }, "back", "abcd", { 0, 2 });
    row("backspace takes a CR after LF alone", "a\n\rb", { 2, 0 }, "back", "a\nb", { 1, 0 });
    row("delete takes CR LF as one", "ab\r\ncd", { 0, 2 }, "forward", "abcd", { 0, 2 });
    row("backspace takes a four-byte character", "x\xf0\x9f\x98\x80", { 0, 5 }, "back", "x", { 0, 1 });
    row("delete takes a two-byte character", "\xc3\xa4x", {}, "forward", "x", {});
    row("backspace at the start changes nothing", "ab", {}, "back", "ab", {});
    row("delete at the end changes nothing", "ab", { 0, 2 }, "forward", "ab", { 0, 2 });
    row("a word back stops at punctuation", "foo.bar", { 0, 7 }, "word back", "foo.", { 0, 4 });
    row("a word forward takes the spaces after it", "foo  bar", {}, "word forward", "bar", {});
    row("a word back at a line's start takes the break", "ab\r\ncd", { 1, 0 }, "word back", "abcd", { 0, 2 });
    row("a CR typed before LF makes one CR LF", "a\nb", { 0, 1 }, "paste:\r", "a\r\nb", { 1, 0 });
    row("a LF typed after a lone CR makes one CR LF", "a\rb", { 1, 0 }, "type:\n", "a\r\nb", { 1, 0 });
    // The one bad byte becomes the three bytes of U+FFFD, so the caret ends at 1 + 3 = 4.
    row("bytes that are not UTF-8 come in as U+FFFD", "ab", { 0, 1 }, "paste:\xff",
        "a\xef\xbf\xbd"
        "b",
        { 0, 4 });
    // The length is spelled out, 6 bytes of "paste:" and 3 of text, because a QByteArray made from
    // the bare literal would itself end at the NUL and the editor would never see it.
    row("a NUL ends what comes in", "ab", { 0, 1 }, QByteArray("paste:x\0y", 9), "axb", { 0, 2 });
    row("a place past a line's end is clamped", "ab\ncd", { 0, 2 }, "range:0,99,0,99,x", "abx\ncd", { 0, 3 });
    row("a range from a line's end to the next line's start", "ab\r\ncd", {}, "range:0,2,1,0,-", "ab-cd", { 0, 3 });
    // The ends are put in order before the replacement: from { 0, 1 } to { 1, 1 } the text "b", CR
    // LF and "c" goes, leaving "ad". The final comma is needed, as it supplies the empty
    // replacement text.
    row("a range given end first", "ab\r\ncd", {}, "range:1,1,0,1,", "ad", { 0, 1 });

    // With a selection, Backspace erases "bcd" and stops there; taking one more character would
    // leave "ef".
    QTest::newRow("erasing takes the selection, not a character")
        << QByteArray("abcdef") << MemoPos { 0, 1 } << MemoPos { 0, 4 } << QByteArray("back") << QByteArray("aef")
        << MemoPos { 0, 1 };
    QTest::newRow("typing replaces a selection across lines")
        << QByteArray("one\r\ntwo") << MemoPos { 0, 1 } << MemoPos { 1, 2 } << QByteArray("type:X") << QByteArray("oXo")
        << MemoPos { 0, 2 };
}

// Applies one edit, checks text and caret, then undoes it. One undo must bring back the whole
// former text, so an edit that both removes and inserts has to be a single step.
void TestMemoEditorCore::edits()
{
    QFETCH(QByteArray, text);
    QFETCH(MemoPos, anchor);
    QFETCH(MemoPos, caret);
    QFETCH(QByteArray, edit);
    QFETCH(QByteArray, result);
    QFETCH(MemoPos, after);

    MemoEditor editor = editorWith(text, anchor, caret);
    // For an edit without a colon indexOf gives -1 and the whole word lands in arg, which the
    // erase branch does not use.
    const QByteArray arg = edit.mid(edit.indexOf(':') + 1);
    if (edit.startsWith("type:")) {
        editor.type(arg);
    } else if (edit.startsWith("paste:")) {
        editor.replaceSelection(arg);
    } else if (edit.startsWith("range:")) {
        // The fields are first line, first column, second line, second column and the text. As the
        // split is on commas, the replacement text of a row cannot hold one.
        const QList<QByteArray> parts = arg.split(',');
        editor.replaceRange({ parts[0].toInt(), parts[1].toInt() }, { parts[2].toInt(), parts[3].toInt() }, parts[4]);
    } else {
        // Rejects a misspelt edit, which would otherwise be taken for a forward erase.
        QVERIFY(edit == "back" || edit == "forward" || edit == "word back" || edit == "word forward");
        if (edit.endsWith("back"))
            editor.eraseBackward(edit.startsWith("word"));
        else
            editor.eraseForward(edit.startsWith("word"));
    }
    // The result is read both as whole text and through linesJoined, and the two must give the
    // same bytes.
    QCOMPARE(editor.text().utf8(), result);
    QCOMPARE(linesJoined(editor.text()), result);
    QCOMPARE(editor.caret(), after);
    QCOMPARE(editor.anchor(), after);
    // An edit that changes nothing, such as Backspace at the start, must not leave an undo step,
    // or the user's next undo would appear to do nothing.
    QCOMPARE(editor.canUndo(), result != text);
    if (editor.undo()) {
        QCOMPARE(editor.text().utf8(), text);
        // The caret that undo puts back has to be valid in the restored text, so clamping it must
        // not move it.
        QCOMPARE(editor.text().clamped(editor.caret()), editor.caret());
    }
}

// Typed text joins the step before it only if that step is open to typing and the caret is where
// the typing stopped. The undone column lists the text after each undo, newest first, so its
// length is also the number of steps.
void TestMemoEditorCore::undoSteps_data()
{
    QTest::addColumn<QByteArray>("text");
    // t:… typed a character at a time, T:… committed at once (an input method), p:… pasted,
    // n Enter, b Backspace, < > Left and Right, @l,c the caret, a Select All, u r Undo and Redo.
    QTest::addColumn<QByteArrayList>("steps");
    QTest::addColumn<QByteArrayList>("undone"); // the text after each further undo, to the first

    QTest::newRow("typing is one step") << QByteArray() << QByteArrayList { "t:abc" } << QByteArrayList { "" };
    QTest::newRow("Enter breaks the typing")
        << QByteArray() << QByteArrayList { "t:ab", "n", "t:cd" } << QByteArrayList { "ab\n", "ab", "" };
    // The break starts a step of its own, but one that stays open: "c" joins it, and one undo
    // takes both back to "ab". Enter in the row above closes its step, so the text after it needs
    // a separate undo.
    QTest::newRow("a line break committed at once is joined by the typing after it")
        << QByteArray() << QByteArrayList { "t:ab", "T:\n", "t:c" } << QByteArrayList { "ab", "" };
    QTest::newRow("typing elsewhere is a step of its own")
        << QByteArray("xy") << QByteArrayList { "t:a", "@0,3", "t:b" } << QByteArrayList { "axy", "xy" };
    // Left and Right bring the caret back to where "ab" ended, so "c" still joins and one undo
    // empties the text. The place counts, not the moves in between.
    QTest::newRow("typing on where it stopped merges, moves between or not")
        << QByteArray() << QByteArrayList { "t:ab", "<", ">", "t:c" } << QByteArrayList { "" };
    QTest::newRow("a paste is a step of its own")
        << QByteArray() << QByteArrayList { "t:ab", "p:cd", "t:ef" } << QByteArrayList { "abcd", "ab", "" };
    // The text goes "ab", "a", "ac", and each undo takes back one of these changes: first the "c",
    // then the erasing, then the typing.
    QTest::newRow("erasing is a step and breaks the typing")
        << QByteArray() << QByteArrayList { "t:ab", "b", "t:c" } << QByteArrayList { "a", "ab", "" };
    // The "x" replaces "hello" and opens a step that "y" joins, so a single undo restores the
    // selected text.
    QTest::newRow("typing over a selection, then on, is one step")
        << QByteArray("hello") << QByteArrayList { "a", "t:xy" } << QByteArrayList { "hello" };
    // After the redo the caret is just where the typing stopped, yet "c" starts a new step: a step
    // that has been undone and redone is closed.
    QTest::newRow("a redone step takes no typing")
        << QByteArray() << QByteArrayList { "t:ab", "u", "r", "t:c" } << QByteArrayList { "ab", "" };
    // Typing "c" after the undo discards the step that held "ab", so the redo finds nothing. The
    // text stays "xc" and one undo gives "x".
    QTest::newRow("an edit after undo drops what could be redone")
        << QByteArray("x") << QByteArrayList { "@0,1", "t:ab", "u", "t:c", "r" } << QByteArrayList { "x" };
}

// Plays the steps, undoes to the beginning while noting each text, then redoes to the end. Both
// ends must match: the first text after the undos and the last one after the redos.
void TestMemoEditorCore::undoSteps()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, steps);
    QFETCH(QByteArrayList, undone);

    MemoEditor editor = editorWith(text, {}, {});
    for (const QByteArray &step : steps) {
        // Skips the letter and the colon. For the one-letter steps this is past the end, where mid
        // gives an empty array.
        const QByteArray arg = step.mid(2);
        switch (step[0]) {
        case 't':
            // Goes byte by byte, so typed text in the rows has to be ASCII; a lone byte of a
            // longer character would not be valid UTF-8.
            for (const char c : arg)
                editor.type(QByteArray(1, c));
            break;
        case 'T':
            editor.type(arg);
            break;
        case 'p':
            editor.replaceSelection(arg);
            break;
        case 'n':
            // Enter goes through the same call as a paste and not through type, which is what
            // makes it a step of its own.
            editor.replaceSelection("\n");
            break;
        case 'b':
            editor.eraseBackward(false);
            break;
        case '<':
            editor.move(Move::Left, false);
            break;
        case '>':
            editor.move(Move::Right, false);
            break;
        case '@': {
            const QByteArrayList place = step.mid(1).split(',');
            editor.setCaret({ place[0].toInt(), place[1].toInt() });
            break;
        }
        case 'a':
            editor.selectAll();
            break;
        case 'u':
            editor.undo();
            break;
        case 'r':
            editor.redo();
            break;
        default:
            QFAIL(step.constData());
        }
    }
    // Taken before the undo loop, which consumes the steps, as the text the redo loop has to reach
    // again.
    const QByteArray last = editor.text().utf8();
    QByteArrayList seen;
    while (editor.undo())
        seen << editor.text().utf8();
    QCOMPARE(seen, undone);
    QCOMPARE(editor.text().utf8(), text);
    // Redone to the end, the text is what the steps made.
    while (editor.redo())
        QCOMPARE(editor.text().clamped(editor.caret()), editor.caret());
    QCOMPARE(editor.text().utf8(), last);
}

// Forward, the search begins at the selection's end; backward, it looks for a match that ends no
// later than the selection's start. Either way it goes round the text when nothing is left on that
// side. In "ab ab ab" the matches begin at 0, 3 and 6.
void TestMemoEditorCore::find_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<MemoPos>("anchor");
    QTest::addColumn<MemoPos>("caret");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<bool>("found");
    QTest::addColumn<MemoPos>("from");
    QTest::addColumn<MemoPos>("to");

    const QByteArray abs = "ab ab ab";
    QTest::newRow("on from the caret") << abs << MemoPos { 0, 1 } << MemoPos { 0, 1 } << QByteArray("ab") << false
                                       << true << MemoPos { 0, 3 } << MemoPos { 0, 5 };
    QTest::newRow("on from the end of the selection") << abs << MemoPos { 0, 3 } << MemoPos { 0, 5 } << QByteArray("ab")
                                                      << false << true << MemoPos { 0, 6 } << MemoPos { 0, 8 };
    // From byte 7 only a "b" is left, so the search goes round and finds the match at 0.
    QTest::newRow("on, round to the start") << abs << MemoPos { 0, 7 } << MemoPos { 0, 7 } << QByteArray("ab") << false
                                            << true << MemoPos {} << MemoPos { 0, 2 };
    // The selection was made backward, but its start is still 3. The match at 3 ends at 5 and is
    // passed over, leaving 0 to 2.
    QTest::newRow("back from the start of the selection")
        << abs << MemoPos { 0, 5 } << MemoPos { 0, 3 } << QByteArray("ab") << true << true << MemoPos {}
        << MemoPos { 0, 2 };
    QTest::newRow("back, round to the end") << abs << MemoPos { 0, 1 } << MemoPos { 0, 1 } << QByteArray("ab") << true
                                            << true << MemoPos { 0, 6 } << MemoPos { 0, 8 };
    QTest::newRow("back, a match ending at the caret")
        << QByteArray("abab") << MemoPos { 0, 4 } << MemoPos { 0, 4 } << QByteArray("ab") << true << true
        << MemoPos { 0, 2 } << MemoPos { 0, 4 };
    // Nothing follows the selected match, and going round reaches it again. The search must look
    // at the part it started from too, or a sole match would count as not found.
    QTest::newRow("the only match, found again")
        << QByteArray("xaby") << MemoPos { 0, 1 } << MemoPos { 0, 3 } << QByteArray("ab") << false << true
        << MemoPos { 0, 1 } << MemoPos { 0, 3 };
    QTest::newRow("across a CR LF") << QByteArray("x\r\nya\r\nb") << MemoPos {} << MemoPos {} << QByteArray("a\r\nb")
                                    << false << true << MemoPos { 1, 1 } << MemoPos { 2, 1 };
    QTest::newRow("a needle beyond ASCII") << QByteArray("t\xc3\xb5"
                                                         "de \xc3\xb5")
                                           << MemoPos { 0, 3 } << MemoPos { 0, 3 } << QByteArray("\xc3\xb5") << false
                                           << true << MemoPos { 0, 6 } << MemoPos { 0, 8 };
    QTest::newRow("no match") << QByteArray("abc") << MemoPos {} << MemoPos {} << QByteArray("x") << false << false
                              << MemoPos {} << MemoPos {};
    // An empty needle finds nothing, rather than an empty match at the caret.
    QTest::newRow("an empty needle") << QByteArray("abc") << MemoPos {} << MemoPos {} << QByteArray() << false << false
                                     << MemoPos {} << MemoPos {};
}

void TestMemoEditorCore::find()
{
    QFETCH(QByteArray, text);
    QFETCH(MemoPos, anchor);
    QFETCH(MemoPos, caret);
    QFETCH(QByteArray, needle);
    QFETCH(bool, backward);
    QFETCH(bool, found);
    QFETCH(MemoPos, from);
    QFETCH(MemoPos, to);

    // The editor is const: find reports a range and leaves the selection alone, so a caller that
    // wants to step on has to select the match itself.
    const MemoEditor editor = editorWith(text, anchor, caret);
    const std::optional<MemoEditor::Range> match = editor.find(needle, backward);
    QCOMPARE(match.has_value(), found);
    if (match) {
        QCOMPARE(match->from, from);
        QCOMPARE(match->to, to);
        // The range must cut out exactly the needle's bytes, which checks both ends against the
        // text and not just against the table.
        QCOMPARE(editor.text().slice(match->from, match->to), needle);
    }
}

void TestMemoEditorCore::findWithToggles_data()
{
    addFindRows();
}

void TestMemoEditorCore::findWithToggles()
{
    // The names are bound by position, so their order has to follow what fetchFindCase returns. A
    // negative line stands for a case with no match.
    const auto [text, pattern, caseSensitive, wholeWord, regex, count, line, from, to] = fetchFindCase();

    const MemoSearch search(pattern, { caseSensitive, wholeWord, regex });
    QVERIFY(search.isValid());
    MemoEditor editor = editorWith(text, {}, {});
    // Counts over the whole text without the editor, which gives the stepping below an independent
    // number to meet.
    QCOMPARE(search.count(editor.text(), 0, editor.text().lineCount()), count);
    std::optional<MemoEditor::Range> match = editor.find(search, false);
    QCOMPARE(match.has_value(), line >= 0);
    if (!match)
        return;
    QCOMPARE(match->from, (MemoPos { line, from }));
    QCOMPARE(match->to, (MemoPos { line, to }));
    // Stepping on meets as many matches as were counted before it comes round, each once; back
    // from the first it meets them in the other order.
    QList<MemoPos> forward { match->from };
    // With three matches the list grows from the first to first, second, third, first: count + 1
    // entries, the last being the return to the start. With one match the search finds the same
    // one again.
    for (int i = 1; i <= count; ++i) {
        // The next search starts from the selection, so without this step it would return the same
        // match each time.
        editor.setSelection(match->from, match->to);
        match = editor.find(search, false);
        QVERIFY(match);
        forward << match->from;
    }
    QCOMPARE(forward.last(), forward.first());
    // The set drops repeats, so a size equal to count shows that none was met twice; the closing
    // return to the first match is left out.
    QCOMPARE(std::set<MemoPos>(forward.begin(), forward.end() - 1).size(), size_t(count));
    // The forward loop ended on the first match again, so the first step back goes round to the
    // last one. For three matches the order is third, second, first.
    for (int i = count - 1; i >= 0; --i) {
        editor.setSelection(match->from, match->to);
        match = editor.find(search, true);
        QVERIFY(match);
        QCOMPARE(match->from, forward[i]);
    }
}

void TestMemoEditorCore::invalidRegexIsNoSearch()
{
    const MemoSearch search(QStringLiteral("a(b"), { true, false, true });
    QVERIFY(!search.isValid());
    // The place is counted from one: 4 is just past the three characters of the pattern, where the
    // closing parenthesis is still awaited.
    QCOMPARE(search.error(), QString::fromUtf8("Vigane regulaaravaldis (viga 4. m\xc3\xa4rgi juures)"));
    // The text holds the pattern literally, so a fall-back from the broken expression to a plain
    // search would find it and fail the next check.
    const MemoEditor editor = editorWith("a(b", {}, {});
    QVERIFY(!editor.find(search, false));
    // The same text plainly is found.
    QVERIFY(editor.find(MemoSearch(QStringLiteral("a(b"), {}), false));
}

// Supplies main with a QCoreApplication, so the tests run without a display. The generated moc
// file is included after it because the test class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestMemoEditorCore)
#include "tst_core_memo_editor.moc"
