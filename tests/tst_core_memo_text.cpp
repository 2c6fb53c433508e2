// The memo's text model without a widget: whole texts in and out, edits across blocks, undo,
// offsets; and the memo text rule, which the model and the command line share.
#include "MemoCases.h"

#include "memo/text/MemoText.h"
#include "memo/text/MemoTextRule.h"

#include <QRandomGenerator>
#include <QtTest>

#include <vector>

using namespace sulvana;

// Checks a text model that takes UTF-8 bytes, splits them into lines at LF, CR LF or lone CR, and
// hands the text back joined. The edit tests load a model with setUtf8, change it by line and
// column or by byte offset, and compare the outcome with a plain byte array; undo must then
// restore the starting bytes. Offsets are checked against QString's counting, and the conversion
// test holds the model to the same rule as the free functions. Each test function builds its own
// models, so no state passes between them.
class TestMemoText : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data first to fill a table, then runs the slot it is named
    // after once for each row.
    void roundTrip_data();
    void roundTrip();
    void equalTextChangesNothing();
    void replace_data();
    void replace();
    void randomEditsAcrossBlocks();
    void undoAndRedo();
    void offsets_data();
    void offsets();

    void memoTextOfBytes_data();
    void memoTextOfBytes();
    void borrowedBytesAreCopied();
};

// The helper must supply the columns input, text and lines, because roundTrip fetches them by
// those names and types.
void TestMemoText::roundTrip_data()
{
    addRoundTripRows();
}

void TestMemoText::roundTrip()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, text);
    QFETCH(int, lines);

    MemoText model;
    // setUtf8 reports whether the text changed. A new model is empty, so input that comes down to
    // an empty text must return false.
    QCOMPARE(model.setUtf8(input), !text.isEmpty());
    QCOMPARE(model.lineCount(), lines);
    QCOMPARE(linesJoined(model), text);
    QCOMPARE(model.size(), text.size());
    QCOMPARE(model.utf8(), text);
    QCOMPARE(model.utf8(), text); // again, after joining
    QCOMPARE(splitLines(text).size(), lines);
}

void TestMemoText::equalTextChangesNothing()
{
    MemoText model;
    QVERIFY(model.setUtf8("a\r\nb\rc"));
    // An edit and its undo leave the text as it was but put a step on the redo side, which shows
    // below whether setUtf8 cleared the history. The revision is read only after both, since just
    // the later calls are under test.
    model.replace({ 1, 1 }, { 1, 1 }, "x");
    model.undo();
    const quint64 revision = model.revision();
    // The explicit length carries the NUL into the array. The text ends at that NUL, so this
    // equals what the model already holds.
    QVERIFY(!model.setUtf8(QByteArray("a\r\nb\rc\0tail", 10)));
    QVERIFY(!model.setUtf8(model.utf8()));
    QCOMPARE(model.revision(), revision);
    QVERIFY(model.canRedo()); // the history stays
    QVERIFY(model.setUtf8("a\nb\rc")); // other bytes: another text
    QVERIFY(!model.canRedo());
    QVERIFY(model.revision() != revision);
}

void TestMemoText::replace_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<MemoPos>("from");
    QTest::addColumn<MemoPos>("to");
    QTest::addColumn<QByteArray>("insert");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<MemoPos>("end");

    // Columns count bytes, and the returned position is the end of the inserted text: column 1
    // plus two bytes gives 3.
    QTest::newRow("insert inside a line") << QByteArray("abc\ndef") << MemoPos { 0, 1 } << MemoPos { 0, 1 }
                                          << QByteArray("XY") << QByteArray("aXYbc\ndef") << MemoPos { 0, 3 };
    QTest::newRow("split a line") << QByteArray("abc\ndef") << MemoPos { 1, 1 } << MemoPos { 1, 1 } << QByteArray("\n")
                                  << QByteArray("abc\nd\nef") << MemoPos { 2, 0 };
    QTest::newRow("join two lines") << QByteArray("abc\ndef") << MemoPos { 0, 3 } << MemoPos { 1, 0 } << QByteArray()
                                    << QByteArray("abcdef") << MemoPos { 0, 3 };
    QTest::newRow("remove a line start") << QByteArray("abc\ndef") << MemoPos { 1, 0 } << MemoPos { 1, 2 }
                                         << QByteArray() << QByteArray("abc\nf") << MemoPos { 1, 0 };
    QTest::newRow("remove over lines, keep both ends")
        << QByteArray("abc\ndef\nghi") << MemoPos { 0, 1 } << MemoPos { 2, 2 } << QByteArray() << QByteArray("ai")
        << MemoPos { 0, 1 };
    QTest::newRow("remove whole lines from a line start")
        << QByteArray("abc\ndef\nghi") << MemoPos { 0, 0 } << MemoPos { 2, 0 } << QByteArray() << QByteArray("ghi")
        << MemoPos { 0, 0 };
    QTest::newRow("multi-line text replaces a selection")
        << QByteArray("abc\ndef") << MemoPos { 0, 1 } << MemoPos { 1, 2 } << QByteArray("1\n2\n3\n4")
        << QByteArray("a1\n2\n3\n4f") << MemoPos { 3, 1 };
    QTest::newRow("CR LF and NUL in inserted text")
        << QByteArray("ab") << MemoPos { 0, 1 } << MemoPos { 0, 1 } << QByteArray("1\r\n2\r3\0zz", 9)
        << QByteArray("a1\r\n2\r3b") << MemoPos { 2, 1 };
    QTest::newRow("a split line keeps its break on its second half")
        << QByteArray("ab\r\ncd") << MemoPos { 0, 1 } << MemoPos { 0, 1 } << QByteArray("\n")
        << QByteArray("a\nb\r\ncd") << MemoPos { 1, 0 };
    QTest::newRow("a joined line ends as the second did")
        << QByteArray("ab\r\ncd\ref") << MemoPos { 0, 1 } << MemoPos { 1, 1 } << QByteArray() << QByteArray("ad\ref")
        << MemoPos { 0, 1 };
    QTest::newRow("LF typed after a lone CR joins it into CR LF")
        << QByteArray("a\rb") << MemoPos { 1, 0 } << MemoPos { 1, 0 } << QByteArray("\n") << QByteArray("a\r\nb")
        << MemoPos { 1, 0 };
    // Three lines become two. The edit point now lies between CR and LF, where no position can
    // stand, so the end is the start of the line after the break.
    QTest::newRow("removing what stood between a CR and an LF")
        << QByteArray("a\rb\nc") << MemoPos { 1, 0 } << MemoPos { 1, 1 } << QByteArray() << QByteArray("a\r\nc")
        << MemoPos { 1, 0 };
    QTest::newRow("CR pasted before an LF") << QByteArray("a\nb") << MemoPos { 0, 1 } << MemoPos { 0, 1 }
                                            << QByteArray("x\r") << QByteArray("ax\r\nb") << MemoPos { 1, 0 };
    QTest::newRow("text ending in a line break") << QByteArray("ab") << MemoPos { 0, 2 } << MemoPos { 0, 2 }
                                                 << QByteArray("\n") << QByteArray("ab\n") << MemoPos { 1, 0 };
    QTest::newRow("positions out of range are clamped") << QByteArray("ab\ncd") << MemoPos { 1, 99 } << MemoPos { 7, 0 }
                                                        << QByteArray("!") << QByteArray("ab\ncd!") << MemoPos { 1, 3 };
    // Column 2 is the second byte of a two-byte character, so the insertion goes to column 1 and
    // ends at 2.
    QTest::newRow("a column inside a character moves to its start")
        << QByteArray("a\xc3\xa4z") << MemoPos { 0, 2 } << MemoPos { 0, 2 } << QByteArray("|")
        << QByteArray("a|\xc3\xa4z") << MemoPos { 0, 2 };
}

void TestMemoText::replace()
{
    QFETCH(QByteArray, text);
    QFETCH(MemoPos, from);
    QFETCH(MemoPos, to);
    QFETCH(QByteArray, insert);
    QFETCH(QByteArray, result);
    QFETCH(MemoPos, end);

    MemoText model;
    model.setUtf8(text);
    QCOMPARE(model.replace(from, to, insert), end);
    QCOMPARE(linesJoined(model), result);
    QCOMPARE(model.size(), result.size());
    QCOMPARE(model.utf8(), result);
    // One undo must bring back the exact bytes, including a CR and an LF that the edit joined or a
    // break it removed.
    model.undo();
    QCOMPARE(linesJoined(model), text);
}

void TestMemoText::randomEditsAcrossBlocks()
{
    // Edits anywhere in a text of many blocks with all three kinds of break, checked against
    // a plain byte array; the joined text is asked for now and then, so edits meet both edited
    // and rebased blocks.
    QRandomGenerator random(20050812);
    // A CR LF after a 7 becomes LF and one after a 5 becomes a lone CR. The result is kept aside
    // to compare with after the last undo.
    const QByteArray start = numberedLines(3000).replace("7\r\n", "7\n").replace("5\r\n", "5\r");
    QByteArray reference = start;
    MemoText model;
    model.setUtf8(reference);
    const QByteArray pieces[] = { "", "x", "\xc3\xa4", "\n", "\r", "\r\n", "ab\ncd", "\n\r\n\r", numberedLines(700) };
    // Offsets inside a character or a CR LF go back to its start, as the model moves them.
    const auto onStart = [&](qsizetype at) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so this steps back to its first
        // byte. The CR LF check must come after it, and both read the reference as it stands
        // before the edit.
        while (at > 0 && at < reference.size() && (static_cast<unsigned char>(reference[at]) & 0xc0) == 0x80)
            --at;
        if (at > 0 && at < reference.size() && reference[at - 1] == '\r' && reference[at] == '\n')
            --at;
        return at;
    };
    for (int step = 0; step < 400; ++step) {
        const qsizetype a = random.bounded(reference.size() + 1);
        // One edit in four may span up to 19999 bytes, the others at most 29, so both long
        // removals and small edits occur.
        const qsizetype span = random.bounded(4) == 0 ? random.bounded(20000) : random.bounded(30);
        const qsizetype from = onStart(a);
        // The end is counted from the unmoved a and cut to the text's size. As onStart never swaps
        // the order of two offsets, from cannot pass to.
        const qsizetype to = onStart(std::min(reference.size(), a + span));
        const QByteArray &insert = pieces[random.bounded(int(std::size(pieces)))];
        // Unlike replace, this returns a plain byte offset, which is from plus the inserted size
        // even if a CR at the end of the piece meets an LF.
        QCOMPARE(model.replaceBytes(from, to, insert), from + insert.size());
        reference.replace(from, to - from, insert);
        QCOMPARE(model.size(), reference.size());
        if (step % 50 == 0)
            QCOMPARE(model.utf8(), reference);
    }
    QCOMPARE(linesJoined(model), reference);
    QCOMPARE(model.lineCount(), splitLines(reference).size());
    QCOMPARE(model.unitCount(), QString::fromUtf8(reference).size());
    // Loading with setUtf8 is not an undo step, so undoing everything stops at the starting text
    // and not at an empty one.
    while (model.canUndo())
        model.undo();
    QCOMPARE(model.utf8(), start);
}

void TestMemoText::undoAndRedo()
{
    MemoText model;
    model.setUtf8("one\ntwo");
    // Typing merges into one step; Enter and other edits are steps of their own.
    MemoPos at = model.replace({ 0, 3 }, { 0, 3 }, " a", true);
    at = model.replace(at, at, "b", true);
    at = model.replace(at, at, "\n");
    // This is typed at the start of the line that Enter made. The line break in between keeps it
    // from merging with the typing before it.
    model.replace({ 1, 0 }, { 1, 0 }, "c", true);
    QCOMPARE(model.utf8(), QByteArray("one ab\nc\ntwo"));
    QCOMPARE(model.undo(), (MemoPos { 1, 0 }));
    QCOMPARE(model.utf8(), QByteArray("one ab\n\ntwo"));
    // Undo returns the place where the undone edit began: Enter was pressed after the six bytes of
    // "one ab". The next undo takes away " a" and "b" together and returns to column 3.
    QCOMPARE(model.undo(), (MemoPos { 0, 6 }));
    QCOMPARE(model.undo(), (MemoPos { 0, 3 }));
    QCOMPARE(model.utf8(), QByteArray("one\ntwo"));
    QVERIFY(!model.canUndo());
    QCOMPARE(model.redo(), (MemoPos { 0, 6 }));
    QCOMPARE(model.redo(), (MemoPos { 1, 0 }));
    QCOMPARE(model.utf8(), QByteArray("one ab\n\ntwo"));
    // A multi-line removal comes back whole.
    model.replace({ 0, 1 }, { 2, 1 }, "");
    QCOMPARE(model.utf8(), QByteArray("owo"));
    model.undo();
    QCOMPARE(model.utf8(), QByteArray("one ab\n\ntwo"));
    QCOMPARE(model.redo(), (MemoPos { 0, 1 }));
    QCOMPARE(model.utf8(), QByteArray("owo"));
}

void TestMemoText::offsets_data()
{
    QTest::addColumn<QByteArray>("text");
    // Holds characters of one, two, three and four bytes and all three breaks: 16 bytes, but 11
    // UTF-16 units.
    const QByteArray mixed("a\xc3\xb5\xf0\x9f\x98\x80\r\nb\rc\n\xe2\x82\xac");
    QTest::newRow("one block") << mixed;
    QTest::newRow("many blocks") << numberedLines(700) + mixed + numberedLines(300);
}

void TestMemoText::offsets()
{
    // Every byte and UTF-16 offset of a text, edited or not, against QString's counting.
    QFETCH(QByteArray, text);
    MemoText model;
    model.setUtf8(text);
    for (int round = 0; round < 2; ++round) {
        const QString utf16 = QString::fromUtf8(text);
        QCOMPARE(model.unitCount(), utf16.size());
        qint64 unit = 0;
        // The loop includes text.size(), since the end of the text is a valid position too.
        for (qsizetype byte = 0; byte <= text.size(); ++byte) {
            const bool charStart = byte == text.size() || (static_cast<unsigned char>(text[byte]) & 0xc0) != 0x80;
            const bool insideBreak = byte > 0 && byte < text.size() && text[byte - 1] == '\r' && text[byte] == '\n';
            if (charStart && !insideBreak) {
                const MemoPos pos = model.posOfByte(byte);
                QCOMPARE(model.byteOf(pos), byte);
                QCOMPARE(model.unitOf(pos), unit);
                QCOMPARE(model.posOfUnit(unit), pos);
            }
            // An offset between CR and LF goes back to the CR. In the mixed text the CR is byte 7,
            // so byte 8 must give 7.
            if (insideBreak)
                QCOMPARE(model.byteOf(model.posOfByte(byte)), byte - 1);
            // A lead byte of 0xf0 or more starts a four-byte character, which takes two UTF-16
            // units. Continuation bytes add nothing, and CR and LF count one each.
            if (byte < text.size() && charStart)
                unit += (static_cast<unsigned char>(text[byte]) >= 0xf0) ? 2 : 1;
        }
        // Once more after edits in the middle, which recount only the edited block.
        const qsizetype mid = text.indexOf("\xe2\x82\xac");
        // The model and the plain text get the same insertion, so the second round can check every
        // offset behind it: five more bytes, three more units and one more line.
        model.replaceBytes(mid, mid, "\xf0\x9f\x98\x80\r");
        text.insert(mid, "\xf0\x9f\x98\x80\r");
    }
}

void TestMemoText::memoTextOfBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("LF kept") << QByteArray("a\nb\n");
    QTest::newRow("CR LF and lone CR") << QByteArray("a\r\nb\rc\r\r\nd\r");
    QTest::newRow("ends at NUL") << QByteArray("a\r\nb\0c\rd", 9);
    QTest::newRow("non-ASCII kept") << QByteArray("\xc3\xb5\xc2\xa0\xe2\x80\xa8\xf0\x9f\x98\x80");
    // The literal is cut into pieces because b and c are hex digits and would otherwise be read as
    // part of the escape before them.
    QTest::newRow("separators kept") << QByteArray("a\xe2\x80\xa9"
                                                   "b\xe2\x80\xa8"
                                                   "c\xef\xb7\x90");
    QTest::newRow("invalid UTF-8") << QByteArray("a\xff\r\n\xc3(\xe2\x80\r\xed\xa0\x80z");
    QTest::newRow("cut sequence at end") << QByteArray("a\r\xe2\x80");
}

// The byte path gives exactly what the text path gives (the command line uses both), and the
// model holds exactly that, whether the bytes come as a whole text or as a pasted piece.
void TestMemoText::memoTextOfBytes()
{
    QFETCH(QByteArray, bytes);
    // The expected text goes through QString, so invalid UTF-8 cannot come out unchanged.
    const QByteArray expected = memoText(QString::fromUtf8(bytes)).toUtf8();
    QCOMPARE(memoTextUtf8(bytes), expected);
    QCOMPARE(memoTextUtf8(QByteArrayView(bytes)), expected);
    // Bytes count as memo text exactly when the conversion would leave them as they are.
    QCOMPARE(isMemoText(bytes), bytes == expected);

    MemoText whole;
    whole.setUtf8(bytes);
    QCOMPARE(whole.utf8(), expected);
    MemoText pasted;
    // The returned end counts the bytes that were kept, not those passed in; the two differ when a
    // NUL cuts the piece or invalid bytes are converted.
    QCOMPARE(pasted.replaceBytes(0, 0, bytes), expected.size());
    QCOMPARE(pasted.utf8(), expected);
}

// The model keeps the bytes it is given; bytes it only borrows (QByteArray::fromRawData) must
// be copied, or the text would change when their owner reuses the buffer.
void TestMemoText::borrowedBytesAreCopied()
{
    const QByteArray text("one\r\ntwo\rthree\n\xc3\xa4");
    std::vector<char> buffer(text.begin(), text.end());
    MemoText model;
    QVERIFY(model.setUtf8(QByteArray::fromRawData(buffer.data(), qsizetype(buffer.size()))));
    // Overwrites the buffer that the array passed to setUtf8 pointed into, so a model still
    // reading from it would now return only x.
    std::fill(buffer.begin(), buffer.end(), 'x');
    QCOMPARE(model.utf8(), text);
    // A line comes without its break, here a lone CR.
    QCOMPARE(model.line(1), QByteArrayView("two"));
}

// Runs the tests without a GUI application, as no widget is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMemoText)
#include "tst_core_memo_text.moc"
