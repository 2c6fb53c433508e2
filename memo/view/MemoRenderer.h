#pragma once

#include "memo/edit/MemoEditor.h"
#include "memo/view/MemoColumns.h"
#include "memo/view/MemoHighlighter.h"

#include <QFont>

class QPainter;
class QPalette;

// How a memo's lines are drawn: in a fixed-pitch face of the memo's font size, its characters
// on a grid of cells (MemoColumns), optionally with XML highlighting. Only the visible slice of
// a line is decoded and drawn, so that a line of many megabytes paints as quickly as a short one.
class MemoRenderer
{
public:
    enum class Highlighting { None, Xml, XmlWhenMarkup };
    void setHighlighting(Highlighting highlighting);
    Highlighting highlighting() const { return m_highlighting; }
    // Whether a text is drawn highlighted (XmlWhenMarkup: when it starts with a tag).
    bool highlighted(const MemoText &text) const;

    // The face of the memo's font that the text is drawn in.
    void setFont(const QFont &memoFont);
    const QFont &font() const { return m_font; }
    int lineHeight() const { return m_lineHeight; }
    int ascent() const { return m_ascent; }
    qreal cellWidth() const { return m_columns.cellWidth(); }
    const MemoColumns &columns() const { return m_columns; }
    // Forgets the highlighting learnt from a line on, or all of it.
    void textChangedFrom(qsizetype line) { m_highlighter.invalidateFrom(line); }
    void textReplaced() { m_highlighter.clear(); }

    // The part of the lines in view: cell c of a line starts at x = margin + c * cellWidth - scrollX.
    struct Strip {
        int margin = 0;
        int scrollX = 0;
        int width = 0;
    };
    // Draws a line with its top at y and returns the cells it is known to take.
    qint64 paintLine(QPainter &painter, const QPalette &colors, const MemoText &text, qsizetype line, int y,
        const Strip &strip, MemoEditor::Range selection);
    // What an input method is composing, underlined over the text from topLeft on.
    void paintPreedit(QPainter &painter, const QPalette &colors, QPoint topLeft, const QString &preedit) const;
    // The place of a line nearest to a point cellX cells from its start.
    MemoPos nearest(const MemoText &text, qsizetype line, qreal cellX) const;

private:
    QFont m_font;
    int m_lineHeight = 14;
    int m_ascent = 11;
    MemoColumns m_columns;
    MemoHighlighter m_highlighter;
    Highlighting m_highlighting = Highlighting::None;
    mutable const MemoText *m_markupText = nullptr;
    mutable quint64 m_markupRevision = 0;
    mutable bool m_markup = false;
};
