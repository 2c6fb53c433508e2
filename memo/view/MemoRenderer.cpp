/*
 * Draws lines on a grid of equal cells and maps points back to places in the text. paintLine()
 * turns the scroll offset into a range of columns, gathers the characters there into runs and
 * draws those, in two clipped passes where a selection crosses the line. MemoColumns gives the
 * cells for painting and for nearest(), so both agree on where a character stands. setFont() has
 * to set the grid and the line metrics together, as painting uses both.
 */
#include "memo/view/MemoRenderer.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <vector>

void MemoRenderer::setFont(const QFont &memoFont)
{
    // A fixed-pitch face keeps the cost of placing a character independent of the line's length.
    m_font = memoFont;
    m_font.setFamilies({ QFontDatabase::systemFont(QFontDatabase::FixedFont).family() });
    m_font.setStyleHint(QFont::TypeWriter);
    m_font.setFixedPitch(true);
    // Kerning would shift characters by pairs and take them off the grid.
    m_font.setKerning(false);
    m_columns.setFont(m_font);
    const QFontMetrics metrics(m_font);
    m_lineHeight = std::max(1, metrics.lineSpacing());
    m_ascent = metrics.ascent();
}

void MemoRenderer::setHighlighting(Highlighting highlighting)
{
    m_highlighting = highlighting;
    m_highlighter.clear();
}

bool MemoRenderer::highlighted(const MemoText &text) const
{
    if (m_highlighting != Highlighting::XmlWhenMarkup)
        return m_highlighting == Highlighting::Xml;
    // The answer is kept for one text at one revision, so the text's start is examined again only
    // after an edit or for another text, not for each line painted.
    if (m_markupText != &text || m_markupRevision != text.revision()) {
        m_markupText = &text;
        m_markupRevision = text.revision();
        m_markup = MemoHighlighter::startsWithMarkup(text);
    }
    return m_markup;
}

void MemoRenderer::paintPreedit(QPainter &painter, const QPalette &colors, QPoint topLeft, const QString &preedit) const
{
    QFont underlined = m_font;
    underlined.setUnderline(true);
    const QRect box(topLeft, QSize(QFontMetrics(underlined).horizontalAdvance(preedit), m_lineHeight));
    // The background is filled first, so the text beneath does not show through the composed
    // string.
    painter.fillRect(box, colors.color(QPalette::Base));
    painter.setFont(underlined);
    painter.setPen(colors.color(QPalette::Text));
    painter.drawText(QPointF(box.left(), box.top() + m_ascent), preedit);
}

MemoPos MemoRenderer::nearest(const MemoText &text, qsizetype line, qreal cellX) const
{
    if (cellX <= 0)
        return { line, 0 };
    const MemoColumns::Spot spot = m_columns.charAt(text, line, qint64(std::floor(cellX)));
    const MemoPos at { line, spot.byte };
    if (spot.byte >= text.lineLength(line))
        return at;
    // The nearer edge of the character under the point.
    const MemoPos next = text.nextChar(at);
    const qint64 end = m_columns.columnAt(text, line, next.column);
    // For a character from column 4 to 6, cellX 4.9 gives 1.8, less than its 2 cells, and stays
    // before it; 5.0 gives 2 and goes after it.
    return (cellX - qreal(spot.column)) * 2 >= qreal(end - spot.column) ? next : at;
}

qint64 MemoRenderer::paintLine(QPainter &painter, const QPalette &colors, const MemoText &text, qsizetype line, int y,
    const Strip &strip, MemoEditor::Range selection)
{
    const MemoPos selFrom = selection.from;
    const MemoPos selTo = selection.to;
    const qreal cell = m_columns.cellWidth();
    const int scrollX = strip.scrollX;
    const int width = strip.width;
    const int margin = strip.margin;
    // With a cell of 8, margin 4, scrollX 100 and width 200, the columns run from 12 up to, not
    // including, 38. Unscrolled, the margin would make the left one negative, hence the floor of
    // 0.
    const qint64 leftColumn = std::max<qint64>(0, qint64(std::floor((scrollX - margin) / cell)));
    const qint64 rightColumn = qint64(std::ceil((scrollX - margin + width) / cell)) + 1;
    const auto xAt = [&](qint64 column) { return margin + qreal(column) * cell - scrollX; };

    // A run of characters that fill their cells exactly is drawn as one string, any other
    // character alone at its cell. With highlighting a run also ends where the token does.
    struct Run {
        qreal x;
        QString text;
        MemoHighlighter::Token token;
    };
    std::vector<Run> runs;
    const QByteArrayView bytes = text.line(line);
    const MemoColumns::Spot start = m_columns.charAt(text, line, leftColumn);
    std::vector<MemoHighlighter::Span> spans;
    if (highlighted(text)) {
        // No more bytes than the painted cells can hold, whatever their characters.
        const qsizetype reach = std::min<qsizetype>(bytes.size(), start.byte + (rightColumn - start.column + 2) * 8);
        spans = m_highlighter.spans(text, line, start.byte, reach);
    }
    size_t span = 0;
    // The span index only moves forward, so offsets have to be asked for in rising order. Bytes
    // between spans count as plain text.
    const auto tokenAt = [&](qsizetype at) {
        while (span < spans.size() && spans[span].to <= at)
            ++span;
        return span < spans.size() && spans[span].from <= at ? spans[span].token : MemoHighlighter::Token::Text;
    };
    const char *p = bytes.data() + start.byte;
    const char *end = bytes.data() + bytes.size();
    qint64 column = start.column;
    bool open = false;
    while (p < end && column < rightColumn) {
        // Asked before decode() moves p on, so the token is that of the character's first byte.
        const MemoHighlighter::Token token = tokenAt(p - bytes.data());
        if (open && runs.back().token != token)
            open = false;
        const char32_t c = MemoColumns::decode(p, end);
        if (c == '\t') {
            // A tab always advances at least one cell: if kTabCells were 8, column 5 would go to 8
            // and column 8 to 16. It is drawn as spaces, which keep the run open.
            const qint64 stop = (column / MemoColumns::kTabCells + 1) * MemoColumns::kTabCells;
            if (!open)
                runs.push_back({ xAt(column), {}, token });
            runs.back().text.append(QString(stop - column, u' '));
            open = true;
            column = stop;
            continue;
        }
        const char32_t shown = MemoColumns::shown(c);
        const bool fits = m_columns.fitsCells(c);
        if (!open || !fits)
            runs.push_back({ xAt(column), {}, token });
        runs.back().text.append(QChar::fromUcs4(shown));
        // After a character that does not fill its cells the run stays closed, so the next one
        // starts at its own cell and no drift is passed on.
        open = fits;
        column += m_columns.cells(c);
    }
    // If the loop reached the line's end, column is already its full width; otherwise MemoColumns
    // is asked for it.
    const qint64 cells = p == end ? column : m_columns.lineColumns(text, line);

    // A null color means each run takes the color of its token; the selected pass gives one color
    // for all of them.
    const auto drawRuns = [&](const QColor *color) {
        for (const Run &run : runs) {
            painter.setPen(color ? *color : MemoHighlighter::color(run.token, colors));
            painter.drawText(QPointF(run.x, y + m_ascent), run.text);
        }
    };
    if (selFrom == selTo || line < selFrom.line || line > selTo.line) {
        drawRuns(nullptr);
        return cells;
    }
    // The selection, with one more half cell where it takes the line break along.
    const qsizetype from = line == selFrom.line ? selFrom.column : 0;
    const qsizetype to = line == selTo.line ? selTo.column : bytes.size();
    // On a very long line a selection's ends can lie far outside the strip. Clamping them to just
    // beyond its edges keeps the band small enough for the integer rectangles used below.
    const qreal left = std::clamp(xAt(m_columns.columnAt(text, line, from)), -1.0, width + 1.0);
    qreal right = xAt(m_columns.columnAt(text, line, to)) + (line < selTo.line ? cell / 2 : 0);
    right = std::clamp(right, -1.0, width + 1.0);
    const QRectF band(left, y, right - left, m_lineHeight);
    painter.fillRect(band, colors.color(QPalette::Highlight));
    painter.save();
    // The runs are drawn outside the band first and then inside it, so a character that the band's
    // edge crosses shows both colors. save() and restore() give the caller its own clip back.
    painter.setClipRegion(QRegion(0, y, width, m_lineHeight) - QRegion(band.toAlignedRect()));
    drawRuns(nullptr);
    painter.setClipRect(band);
    const QColor selected = colors.color(QPalette::HighlightedText);
    drawRuns(&selected);
    painter.restore();
    return cells;
}
