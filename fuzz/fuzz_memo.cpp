// The memo's text model under random edits, undos, redos, searches and new texts, against a
// plain byte string: the same bytes, lines, offsets and matches after every step. Then the same
// steps once more, read as operations of the memo's editor (moves, selections, typing, erasing,
// undo, redo, search): caret and anchor stay on characters of the text, the text stays UTF-8
// without a NUL, a match is the text looked for, and undoing every step gives the starting text
// back (redoing them all, the text they made with what they undid put back).
//
// Input: one byte giving the length of the starting text, the text, then steps of six bytes
// (kind, two 16-bit offsets, an argument); an argument of 16 and more takes that many bytes
// (less 16, at most 31) from the input as the text to insert.
#include "fuzz/FuzzInput.h"
#include "memo/edit/MemoEditor.h"
#include "memo/text/MemoText.h"

#include <QList>
#include <QString>

#include <vector>

using namespace sulvana;

namespace {

// Indexed by arg % 16, so there must be 16 entries; changing their order changes what kept inputs
// do. The piece with a zero byte needs its explicit length, since a plain literal would end at
// that byte.
const QByteArray kPieces[] = { "", "x", "\n", "\r", "\r\n", "\xc3\xa4", "\xf0\x9f\x98\x80", "ab\r\ncd", "\n\r",
    "\r\r\n\n", QByteArray("\0z", 2), "\xff", "\xe2\x82", "<a b='c'>\r\n", "\t", "\n\n\n\n\n\n\n\n\n\n" };

// Gives the form a text must have once stored: cut at the first zero byte, then each malformed
// sequence replaced by U+FFFD. The bytes "\0z" become empty, and the single byte "\xff" grows to
// three.
QByteArray normalized(QByteArray bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    if (!QByteArrayView(bytes).isValidUtf8())
        bytes = QString::fromUtf8(bytes).toUtf8();
    return bytes;
}

// Lines as a reader splits them.
QList<QByteArray> splitLines(const QByteArray &text, QList<MemoBreak> *breaks = nullptr)
{
    // There is one line even for an empty text, and a break at the end opens another: "\n\r" gives
    // three empty lines with the breaks Lf, Cr and None. The breaks list is thus as long as the
    // list of lines.
    QList<QByteArray> lines { QByteArray() };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            MemoBreak brk = text[i] == '\n' ? MemoBreak::Lf : MemoBreak::Cr;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                brk = MemoBreak::CrLf;
                ++i;
            }
            if (breaks)
                breaks->append(brk);
            lines.append(QByteArray());
        } else {
            lines.back() += text[i];
        }
    }
    if (breaks)
        breaks->append(MemoBreak::None);
    return lines;
}

// One undo step, kept as whole texts rather than as a difference. The fields at and inserted mark
// where a run of typing began and how many bytes it has added; after stays empty until the step is
// undone.
struct Step {
    QByteArray before;
    QByteArray after;
    bool typing = false;
    qint64 at = 0;
    qint64 inserted = 0;
};

class Reference
{
public:
    QByteArray text;
    std::vector<Step> undo;
    std::vector<Step> redo;

    // Moves an offset back to the start of its character, counting CR LF as one: offset 3 in
    // "ab\r\ncd" becomes 2, and an offset inside a four-byte character goes to its first byte.
    // Offsets outside the text are clamped to its ends.
    qint64 onStart(qint64 at) const
    {
        at = std::clamp<qint64>(at, 0, text.size());
        while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80)
            --at;
        if (at > 0 && at < text.size() && text[at - 1] == '\r' && text[at] == '\n')
            --at;
        return at;
    }
    qint64 replace(qint64 from, qint64 to, QByteArray insert, bool typing)
    {
        if (to < from)
            std::swap(from, to);
        from = onStart(from);
        to = onStart(to);
        insert = normalized(insert);
        // An edit that changes nothing leaves both stacks alone, so what was undone can still be
        // redone.
        if (from == to && insert.isEmpty())
            return from;
        Step *top = undo.empty() ? nullptr : &undo.back();
        // Typing joins the last step only where that step's insertion ended: "x" typed at 5 and
        // again at 6 is one step, as 5 + 1 == 6. A piece with a line break opens a new step, which
        // later characters may join.
        const bool merge = typing && from == to && top && top->typing && top->at + top->inserted == from
            && !insert.contains('\n') && !insert.contains('\r');
        if (!merge)
            undo.push_back({ text, {}, typing, from, 0 });
        undo.back().inserted += insert.size();
        text.replace(from, to - from, insert);
        redo.clear();
        return from + insert.size();
    }
    // The text after the step is saved here and not in replace, because merged typing may have
    // changed it since the step was pushed.
    void undoStep()
    {
        if (undo.empty())
            return;
        Step step = undo.back();
        undo.pop_back();
        step.after = text;
        text = step.before;
        redo.push_back(step);
    }
    void redoStep()
    {
        if (redo.empty())
            return;
        Step step = redo.back();
        redo.pop_back();
        text = step.after;
        // A redone step takes no more typing, so the next typed character begins a step of its
        // own.
        step.typing = false;
        undo.push_back(step);
    }
};

// Compares the model with a plain split of the reference text. All lines are compared on each
// call, but probe, which must not be negative, chooses the one line end and the one offset that
// are converted.
void check(const MemoText &model, const Reference &ref, qint64 probe)
{
    if (model.size() != ref.text.size())
        fuzz::fail("sizes differ", ref.text);
    QList<MemoBreak> breaks;
    const QList<QByteArray> lines = splitLines(ref.text, &breaks);
    if (model.lineCount() != lines.size())
        fuzz::fail("line counts differ", ref.text);
    qint64 byte = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (model.line(i) != QByteArrayView(lines[i]) || model.lineBreak(i) != breaks[i])
            fuzz::fail("a line differs", ref.text);
        if (i == probe % lines.size() && model.byteOf(MemoPos { i, lines[i].size() }) != byte + lines[i].size())
            fuzz::fail("byteOf differs", ref.text);
        // Counts the bytes of the break too: two for CR LF, none after the last line, one
        // otherwise.
        byte += lines[i].size() + (breaks[i] == MemoBreak::CrLf ? 2 : breaks[i] == MemoBreak::None ? 0 : 1);
    }
    const QString utf16 = QString::fromUtf8(ref.text);
    if (model.unitCount() != utf16.size())
        fuzz::fail("UTF-16 lengths differ", ref.text);
    // One offset both ways.
    const qint64 at = ref.onStart(probe % (ref.text.size() + 1));
    const MemoPos pos = model.posOfByte(at);
    if (model.byteOf(pos) != at)
        fuzz::fail("byte offset does not come back", ref.text);
    // The units before the offset are counted by converting that part alone: a two-byte "\xc3\xa4"
    // is one UTF-16 unit, a four-byte character two.
    const qint64 unit = QString::fromUtf8(ref.text.left(at)).size();
    if (model.unitOf(pos) != unit || model.posOfUnit(unit) != pos)
        fuzz::fail("UTF-16 offset differs", ref.text);
}

// The steps of the input one after the other, as run over the model and over the editor.
struct StepReader {
    // Held by reference, so the input must outlive the reader.
    const QByteArray &input;
    qsizetype cursor;

    struct Step {
        int kind = 0;
        qint64 a = 0;
        qint64 b = 0;
        int arg = 0;
        QByteArray piece;
    };
    // Returns false when fewer than six bytes are left, which ends the run; a shorter rest is
    // ignored.
    bool next(Step &step)
    {
        if (cursor + 6 > input.size())
            return false;
        const auto u8 = [&](qsizetype i) { return static_cast<unsigned char>(input[cursor + i]); };
        step.kind = u8(0);
        // High byte first, so the bytes 1 and 2 give 258; a and b lie between 0 and 65535.
        step.a = u8(1) << 8 | u8(2);
        step.b = u8(3) << 8 | u8(4);
        step.arg = u8(5);
        cursor += 6;
        step.piece = kPieces[step.arg % 16];
        if (step.arg >= 16) {
            // An argument of 20 takes 4 bytes, 47 takes 31, and 48 wraps round to none. Near the
            // end of the input mid returns what is left, and the cursor moves by that size only.
            step.piece = input.mid(cursor, (step.arg - 16) % 32);
            cursor += step.piece.size();
        }
        return true;
    }
};

// A place is on the text when clamping leaves it unchanged; the line is tested first, so clamped
// is asked only about lines that exist.
bool onText(const MemoText &text, MemoPos pos)
{
    return pos.line >= 0 && pos.line < text.lineCount() && text.clamped(pos) == pos;
}

void checkEditor(const MemoEditor &editor)
{
    const MemoText &text = editor.text();
    if (!onText(text, editor.caret()) || !onText(text, editor.anchor()))
        fuzz::fail("caret or anchor off the text", text.utf8());
    for (qsizetype i = 0; i < text.lineCount(); ++i) {
        if (!text.line(i).isValidUtf8() || text.line(i).contains('\0'))
            fuzz::fail("a line is no memo text", text.utf8());
    }
}

// Places anywhere, inside characters and past the ends included: the editor moves them onto the text.
MemoPos placeOf(const MemoText &text, qint64 a, qint64 b)
{
    return { qsizetype(a % (text.lineCount() + 1)), qsizetype(b % 72) };
}

void runEditor(const QByteArray &input, qsizetype start, QByteArrayView startText)
{
    MemoEditor editor;
    editor.setUtf8(startText.toByteArray());
    // Read back from the editor, since the starting bytes may hold zero bytes or malformed UTF-8
    // that the stored text must not.
    const QByteArray original = editor.text().utf8();
    checkEditor(editor);
    StepReader reader { input, start };
    StepReader::Step step;
    while (reader.next(step)) {
        const MemoText &text = editor.text();
        const MemoPos p = placeOf(text, step.a, step.b);
        // The same two numbers with their roles exchanged, so q may come before p.
        const MemoPos q = placeOf(text, step.b, step.a);
        const bool flag = step.arg & 1;
        switch (step.kind % 16) {
        case 0:
            // The move is chosen by its number, so reordering the enumerators would change what
            // kept inputs do.
            editor.move(MemoEditor::Move(step.a % 12), flag, qsizetype(step.b % 7));
            break;
        case 1:
            editor.setCaret(p, flag);
            break;
        case 2:
            editor.setSelection(p, q);
            break;
        case 3:
            editor.selectWordAt(p);
            break;
        case 4:
            editor.selectAll();
            break;
        case 5:
            editor.type(step.piece);
            break;
        case 6:
            editor.replaceSelection(step.piece);
            break;
        case 7:
            editor.eraseBackward(flag);
            break;
        case 8:
            editor.eraseForward(flag);
            break;
        case 9:
            editor.replaceRange(p, q, step.piece);
            break;
        case 10:
            editor.undo();
            break;
        case 11:
            editor.redo();
            break;
        case 12: {
            // Whole characters of the text, so that the needle is one a user could look for.
            const MemoPos from = text.posOfByte(step.a % (text.size() + 1));
            const QByteArray needle = text.slice(from, text.posOfByte(text.byteOf(from) + step.arg % 8 + 1));
            const std::optional<MemoEditor::Range> match = editor.find(needle, flag);
            // The needle is cut from the text itself, so it must be found wherever the caret
            // stands, which requires the search to wrap round. An empty needle, as at the end of
            // the text, must find nothing.
            if (match.has_value() != !needle.isEmpty())
                fuzz::fail("a text present was not found", text.utf8());
            if (match) {
                if (!onText(text, match->from) || !onText(text, match->to) || match->to < match->from)
                    fuzz::fail("a match off the text", text.utf8());
                // A match that starts or ends inside a CR LF takes the break whole or leaves it.
                const QByteArray all = text.utf8();
                const auto inBreak
                    = [&](qint64 i) { return i > 0 && i < all.size() && all[i - 1] == '\r' && all[i] == '\n'; };
                // If "\n" is found inside the CR LF of "a\r\nb", the match is reported from 1,
                // before the CR; the bytes there differ from the needle, so at moves on to 2.
                qint64 at = text.byteOf(match->from);
                if (all.mid(at, needle.size()) != needle && inBreak(at + 1))
                    ++at;
                const qint64 end = at + needle.size();
                // If "\r" is found in "a\r\nb", it ends at 2, between CR and LF, so the reported
                // end must be 1. That match is an empty range, which is why equal ends pass the
                // test above.
                if (all.mid(at, needle.size()) != needle || text.byteOf(match->to) != (inBreak(end) ? end - 1 : end))
                    fuzz::fail("a match is not the text looked for", all);
                editor.setSelection(match->from, match->to);
            }
            break;
        }
        case 13: {
            const MemoPos edge = editor.wordEdge(p, flag);
            if (!onText(text, edge))
                fuzz::fail("a word edge off the text", text.utf8());
            break;
        }
        case 14:
            // Here flag picks the direction, so the low bit of b takes the place that flag has in
            // case 0.
            editor.move(flag ? MemoEditor::Move::WordRight : MemoEditor::Move::WordLeft, step.b & 1);
            break;
        case 15:
            editor.move(flag ? MemoEditor::Move::Down : MemoEditor::Move::Up, step.b & 1);
            break;
        }
        checkEditor(editor);
    }
    // What the steps made, with what they left undone put back.
    while (editor.redo())
        checkEditor(editor);
    // Taken only after redoing everything; otherwise the last redo loop would go beyond this text
    // and the final comparison would fail.
    const QByteArray made = editor.text().utf8();
    while (editor.undo())
        checkEditor(editor);
    // Holds only while the editor's history keeps every step of the run.
    if (editor.text().utf8() != original)
        fuzz::fail("undoing every step does not give the starting text", original);
    while (editor.redo())
        checkEditor(editor);
    if (editor.text().utf8() != made)
        fuzz::fail("redoing every step does not give the text they made", made);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    if (input.isEmpty())
        return 0;
    qsizetype cursor = 1;
    // Limited to what the input has: a first byte of 200 in an input of 50 bytes gives 49.
    const qsizetype length = std::min<qsizetype>(static_cast<unsigned char>(input[0]), input.size() - 1);
    Reference ref;
    ref.text = normalized(input.mid(cursor, length));
    cursor += length;
    MemoText model;
    // The model gets the raw bytes and the reference the normalized ones, so the check also covers
    // the model's own cleaning of the text.
    model.setUtf8(input.mid(1, length));
    check(model, ref, 0);

    StepReader reader { input, cursor };
    StepReader::Step step;
    while (reader.next(step)) {
        // The editor run takes the same byte modulo 16, so kind 10 is an edit by lines here and an
        // undo there.
        const int kind = step.kind % 8;
        const qint64 a = step.a;
        const qint64 b = step.b;
        const int arg = step.arg;
        const QByteArray &piece = step.piece;
        // One more than the size, so that an offset can also be the end of the text; worked out
        // anew for each step as the text changes.
        const qint64 span = ref.text.size() + 1;
        switch (kind) {
        case 0:
        case 1: {
            const qint64 end = model.replaceBytes(a % span, b % span, piece, kind == 1);
            // This comparison also makes the edit in the reference; without the call the two texts
            // would drift apart.
            if (end != ref.replace(a % span, b % span, piece, kind == 1))
                fuzz::fail("ends of the insertion differ", ref.text);
            break;
        }
        case 2: {
            // Through lines and columns, as the widget edits.
            const MemoPos from = model.clamped({ qsizetype(a % model.lineCount()), qsizetype(b % 64) });
            const MemoPos to = model.clamped({ qsizetype(b % model.lineCount()), qsizetype(a % 64) });
            // Both offsets must be taken before the model changes, as the edit moves what lies
            // behind it.
            const qint64 x = model.byteOf(from);
            const qint64 y = model.byteOf(to);
            model.replace(from, to, piece);
            ref.replace(x, y, piece, false);
            break;
        }
        case 3:
            model.undo();
            ref.undoStep();
            break;
        case 4:
            model.redo();
            ref.redoStep();
            break;
        case 5: {
            // Cut at any byte, so the needle may begin or end inside a character. As arg also
            // gives the direction, backward searches use an even length up to 8 and forward ones
            // an odd length, unless the text ends sooner.
            const QByteArray needle = ref.text.mid(a % span, arg % 8 + 1);
            const qint64 from = b % span;
            const bool backward = arg & 1;
            // A backward match must end at or before from: in "abab" with from 3, "ab" is expected
            // at 0, not at 2.
            const qint64 expected = needle.isEmpty() ? -1
                : backward                           ? ref.text.first(from).lastIndexOf(needle)
                                                     : ref.text.indexOf(needle, from);
            if (model.find(needle, from, backward) != expected)
                fuzz::fail("find differs", ref.text);
            break;
        }
        case 6:
            if (model.utf8() != ref.text)
                fuzz::fail("joined text differs", ref.text);
            break;
        case 7: {
            const QByteArray next = normalized(piece);
            const bool changed = model.setUtf8(piece);
            // A change is judged after normalizing: setting "x\0z" over "x" is none.
            if (changed != (next != ref.text))
                fuzz::fail("setUtf8 saw a change wrongly", ref.text);
            if (changed) {
                // A changed text starts with empty undo and redo stacks, while setting the same
                // text again keeps the history.
                ref = Reference();
                ref.text = next;
            }
            break;
        }
        }
        check(model, ref, a ^ b);
    }
    // Replays the steps from the first one on a fresh editor, reading kinds and offsets in its own
    // way.
    runEditor(input, 1 + length, QByteArrayView(input).sliced(1, length));
    return 0;
}
