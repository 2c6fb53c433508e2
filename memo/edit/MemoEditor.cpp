/*
 * Keeps a caret and an anchor in a text and carries out moves, edits and searches from them; what
 * lies between the two is the selection. Apart from loading a text, the caret is changed here only
 * through place(), which also decides whether the anchor follows and whether the goal column
 * survives. That column, -1 when unset, is shared by successive vertical moves. Edits replace a
 * range of the text and put the caret where the text says.
 */
#include "memo/edit/MemoEditor.h"

#include "memo/text/Utf8.h"

#include <QChar>

namespace {

using sulvana::isContinuation;

enum class CharClass { Space, Word, Other };

CharClass classOf(char32_t c)
{
    // Only the blank and the tab are Space; a no-break space, like punctuation, is Other.
    if (c == ' ' || c == '\t')
        return CharClass::Space;
    if (c == '_' || QChar::isLetterOrNumber(c))
        return CharClass::Word;
    return CharClass::Other;
}

// Word moves work on the bytes of one line, so that a line of many megabytes (a packed file's
// base64 is one word) is crossed in one quick pass.
CharClass classAt(QByteArrayView line, qsizetype at)
{
    // at must be the first byte of a character and lie below the line's size.
    const char *p = line.data() + at;
    return classOf(sulvana::decodeUtf8(p, line.data() + line.size()));
}

qsizetype previousStart(QByteArrayView line, qsizetype at)
{
    // Needs at above 0. In "aé", whose bytes are 61 C3 A9, it leads from 3 over the continuation
    // byte to 1.
    --at;
    while (at > 0 && isContinuation(line[at]))
        --at;
    return at;
}

// The end of the run of characters of class c that starts at `at`.
qsizetype runEnd(QByteArrayView line, qsizetype at, CharClass c)
{
    while (at < line.size() && classAt(line, at) == c) {
        ++at;
        while (at < line.size() && isContinuation(line[at]))
            ++at;
    }
    return at;
}

// The start of the run of characters of class c that ends at `at`.
qsizetype runStart(QByteArrayView line, qsizetype at, CharClass c)
{
    while (at > 0) {
        const qsizetype before = previousStart(line, at);
        if (classAt(line, before) != c)
            break;
        at = before;
    }
    return at;
}

} // namespace

MemoEditor::MemoEditor(const MemoGrid *grid)
    : m_grid(grid)
{
    // Static, so that the pointer stays valid for editors given no grid. A grid passed in is not
    // owned and must outlive the editor.
    static const MemoGrid plain;
    if (!m_grid)
        m_grid = &plain;
}

bool MemoEditor::setUtf8(const QByteArray &utf8)
{
    // When the text refuses the bytes, caret, anchor and goal column stay as they were.
    if (!m_text.setUtf8(utf8))
        return false;
    m_caret = m_anchor = {};
    m_goalColumn = -1;
    return true;
}

void MemoEditor::place(MemoPos caret, bool select, bool keepGoal)
{
    // With select the anchor stays behind and the selection stretches to the caret; without it
    // both meet and nothing is selected.
    m_caret = caret;
    if (!select)
        m_anchor = caret;
    if (!keepGoal)
        m_goalColumn = -1;
}

void MemoEditor::setCaret(MemoPos pos, bool select)
{
    place(m_text.clamped(pos), select);
}

void MemoEditor::setSelection(MemoPos anchor, MemoPos caret)
{
    m_anchor = m_text.clamped(anchor);
    place(m_text.clamped(caret), true);
}

void MemoEditor::selectAll()
{
    m_anchor = {};
    place(m_text.end(), true);
}

void MemoEditor::selectWordAt(MemoPos pos)
{
    pos = m_text.clamped(pos);
    const QByteArrayView line = m_text.line(pos.line);
    if (line.isEmpty()) {
        place(pos, false);
        return;
    }
    // At the line's end there is no character to classify, so the last one counts. An empty line
    // has returned before this, as previousStart needs a character to step to.
    const qsizetype at = pos.column < line.size() ? pos.column : previousStart(line, pos.column);
    const CharClass word = classAt(line, at);
    m_anchor = { pos.line, runStart(line, at, word) };
    place({ pos.line, runEnd(line, at, word) }, true);
}

// Forward passes the run at from and then the blanks after it; backward passes blanks first and
// then the run before them. In "foo  bar", forward from 0 gives 5 and backward from 5 gives 0.
// Runs end with their line, so at its edge the move is a single character step of the text.
MemoPos MemoEditor::wordEdge(MemoPos from, bool forward) const
{
    from = m_text.clamped(from);
    const QByteArrayView line = m_text.line(from.line);
    qsizetype at = from.column;
    if (forward) {
        if (at >= line.size())
            return m_text.nextChar(from);
        at = runEnd(line, at, classAt(line, at));
        at = runEnd(line, at, CharClass::Space);
        return { from.line, at };
    }
    if (at == 0)
        return m_text.previousChar(from);
    at = runStart(line, at, CharClass::Space);
    if (at > 0)
        at = runStart(line, at, classAt(line, previousStart(line, at)));
    return { from.line, at };
}

// Only computes the target. The vertical moves read m_goalColumn, which move() must have set
// before.
MemoPos MemoEditor::moved(MemoPos from, Move move, qsizetype pageLines) const
{
    const auto toColumn = [&](qsizetype line) {
        line = std::clamp<qsizetype>(line, 0, m_text.lineCount() - 1);
        return MemoPos { line, m_grid->byteAtColumn(m_text, line, m_goalColumn) };
    };
    switch (move) {
    case Move::Left:
        return m_text.previousChar(from);
    case Move::Right:
        return m_text.nextChar(from);
    case Move::WordLeft:
        return wordEdge(from, false);
    case Move::WordRight:
        return wordEdge(from, true);
    case Move::Up:
        return from.line == 0 ? MemoPos {} : toColumn(from.line - 1);
    case Move::Down:
        return from.line + 1 >= m_text.lineCount() ? m_text.end() : toColumn(from.line + 1);
    case Move::PageUp:
        return toColumn(from.line - pageLines);
    case Move::PageDown:
        return toColumn(from.line + pageLines);
    case Move::Home:
        return { from.line, 0 };
    case Move::End:
        return { from.line, m_text.lineLength(from.line) };
    case Move::Top:
        return {};
    case Move::Bottom:
        return m_text.end();
    }
    return from;
}

void MemoEditor::move(Move move, bool select, qsizetype pageLines)
{
    const bool vertical = move == Move::Up || move == Move::Down || move == Move::PageUp || move == Move::PageDown;
    // Taken at the first of several vertical moves and kept by the rest: going down from column 40
    // through a line of 5 columns, the caret is at 40 again in the next long line.
    if (vertical && m_goalColumn < 0)
        m_goalColumn = m_grid->columnAt(m_text, m_caret.line, m_caret.column);
    // A plain Left or Right with a selection only collapses it to that side, without a further
    // step.
    if (!select && hasSelection() && (move == Move::Left || move == Move::Right)) {
        place(move == Move::Left ? selection().from : selection().to, false);
        return;
    }
    place(moved(m_caret, move, std::max<qsizetype>(1, pageLines)), select, vertical);
}

void MemoEditor::replaceSelection(QByteArrayView utf8, bool typing)
{
    place(m_text.replace(m_anchor, m_caret, utf8, typing), false);
}

void MemoEditor::eraseBackward(bool word)
{
    // With nothing selected, the anchor is moved to the far edge of what is to go, which turns
    // erasing into replacing a selection with nothing.
    if (!hasSelection())
        m_anchor = word ? wordEdge(m_caret, false) : m_text.previousChar(m_caret);
    replaceSelection({});
}

void MemoEditor::eraseForward(bool word)
{
    if (!hasSelection())
        m_anchor = word ? wordEdge(m_caret, true) : m_text.nextChar(m_caret);
    replaceSelection({});
}

void MemoEditor::replaceRange(MemoPos from, MemoPos to, QByteArrayView utf8)
{
    place(m_text.replace(m_text.clamped(from), m_text.clamped(to), utf8), false);
}

bool MemoEditor::undo()
{
    if (!m_text.canUndo())
        return false;
    // The former selection does not come back: caret and anchor both go to the position undo
    // returns.
    place(m_text.undo(), false);
    return true;
}

bool MemoEditor::redo()
{
    if (!m_text.canRedo())
        return false;
    place(m_text.redo(), false);
    return true;
}

std::optional<MemoEditor::Range> MemoEditor::find(QByteArrayView needle, bool backward) const
{
    if (needle.isEmpty())
        return std::nullopt;
    // Starts beyond the selection, so that a selected hit is not found again at once: with bytes
    // 10 to 13 selected, forward starts at 13 and backward at 10.
    const qint64 from = m_text.byteOf(backward ? selection().from : selection().to);
    qint64 hit = m_text.find(needle, from, backward);
    if (hit < 0) // round the end of the text
        hit = m_text.find(needle, backward ? m_text.size() : 0, backward);
    if (hit < 0)
        return std::nullopt;
    return Range { m_text.posOfByte(hit), m_text.posOfByte(hit + needle.size()) };
}

std::optional<MemoEditor::Range> MemoEditor::find(const MemoSearch &search, bool backward) const
{
    if (search.isEmpty() || !search.isValid())
        return std::nullopt;
    if (search.isLiteral())
        return find(search.needle(), backward);
    // Line by line from the selection round the end of the text, the selection's own line last
    // again on its other side.
    const qsizetype lines = m_text.lineCount();
    const MemoPos start = backward ? selection().from : selection().to;
    // One step more than there are lines, to read the first line again in full. Of 5 lines,
    // forward from 3 visits 3, 4, 0, 1, 2, 3, and backward from 1 visits 1, 0, 4, 3, 2, 1. Adding
    // lines keeps the remainder from turning negative.
    for (qsizetype step = 0; step <= lines; ++step) {
        const qsizetype line = backward ? (start.line - step % lines + lines) % lines : (start.line + step) % lines;
        const QByteArrayView bytes = m_text.line(line);
        // Only the first step begins at the selection's column. Lines are searched one at a time,
        // so a match cannot span a break.
        const std::optional<MemoSearch::Match> hit = backward
            ? search.previous(bytes, step == 0 ? start.column : bytes.size())
            : search.next(bytes, step == 0 ? start.column : 0);
        if (hit)
            return Range { { line, hit->from }, { line, hit->to } };
    }
    return std::nullopt;
}
