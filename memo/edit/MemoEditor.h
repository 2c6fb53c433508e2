#pragma once

#include "memo/edit/MemoGrid.h"
#include "memo/edit/MemoSearch.h"
#include "memo/text/MemoText.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <optional>

// The editing of a memo, apart from its drawing: the text, the caret and the anchor of the
// selection, the cell column that Up and Down keep to, the caret's moves, word edges, edits with
// their undo steps, and the search. It needs no widget: where a move needs to know the drawing
// (how many lines a page holds, where characters stand) the caller says so. Every place it
// hands out lies on the start of a character of the text.
class MemoEditor
{
public:
    enum class Move { Left, Right, WordLeft, WordRight, Up, Down, PageUp, PageDown, Home, End, Top, Bottom };
    struct Range {
        MemoPos from;
        MemoPos to;
        friend bool operator==(const Range &, const Range &) = default;
    };

    // The grid places characters for Up and Down; it must outlive the editor. Without one the
    // plain grid is used.
    explicit MemoEditor(const MemoGrid *grid = nullptr);

    const MemoText &text() const { return m_text; }
    // Replaces the whole text; caret, anchor and goal column go to the start. An equal text
    // changes nothing and gives false.
    bool setUtf8(const QByteArray &utf8);

    MemoPos caret() const { return m_caret; }
    MemoPos anchor() const { return m_anchor; }
    bool hasSelection() const { return m_anchor != m_caret; }
    Range selection() const { return { std::min(m_anchor, m_caret), std::max(m_anchor, m_caret) }; }
    QByteArray selectedUtf8() const { return m_text.slice(m_anchor, m_caret); }
    // The cell column Up and Down keep to, or -1 until one of them is made.
    qint64 goalColumn() const { return m_goalColumn; }

    // The caret to pos (moved onto the text), the anchor along unless select keeps it.
    void setCaret(MemoPos pos, bool select = false);
    void setSelection(MemoPos anchor, MemoPos caret);
    void selectAll();
    // Selects the run of word characters, of spaces or of other characters at pos.
    void selectWordAt(MemoPos pos);

    // Moves the caret; a page is pageLines lines. Without select, Left and Right first collapse
    // a selection onto its edge.
    void move(Move move, bool select, qsizetype pageLines = 1);
    // Where a word move from `from` ends: past the word and the spaces after it, or back to the
    // start of the word before; a line's end and start are stops of their own.
    MemoPos wordEdge(MemoPos from, bool forward) const;

    // The selection replaced; typing merges with the typing just before into one undo step.
    void replaceSelection(QByteArrayView utf8, bool typing = false);
    void type(QByteArrayView utf8) { replaceSelection(utf8, true); }
    // Backspace and Delete: the selection, or the character (word) before or after the caret.
    void eraseBackward(bool word);
    void eraseForward(bool word);
    // Replaces [from, to) as an edit of the user's; the caret lands after the new text.
    void replaceRange(MemoPos from, MemoPos to, QByteArrayView utf8);

    bool canUndo() const { return m_text.canUndo(); }
    bool canRedo() const { return m_text.canRedo(); }
    // Both leave the caret after the text they put back; false when there was nothing to do.
    bool undo();
    bool redo();

    // The next match of needle after the selection (backward: the one before it), round the
    // end of the text when none follows; nothing when the text holds none.
    std::optional<Range> find(QByteArrayView needle, bool backward) const;
    // The same for a search of the find bar, a line at a time; a plain text with regard to
    // case as above.
    std::optional<Range> find(const MemoSearch &search, bool backward) const;

private:
    MemoPos moved(MemoPos from, Move move, qsizetype pageLines) const;
    void place(MemoPos caret, bool select, bool keepGoal = false);

    MemoText m_text;
    const MemoGrid *m_grid;
    MemoPos m_caret;
    MemoPos m_anchor;
    qint64 m_goalColumn = -1;
};
