/*
 * Draws the line numbers beside the memo's text and turns clicks on them into lines. Scroll
 * position, line count, caret and font metrics are read from the memo each time; only the digits'
 * glyphs are kept here. The vertical scroll bar's value is the line shown in row 0. Painting and
 * clicking both map rows through Memo::kInset and the line height, so the two have to change
 * together.
 */
#include "memo/view/MemoLineNumbers.h"

#include "memo/view/Memo.h"

#include <QGlyphRun>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

MemoLineNumbers::MemoLineNumbers(Memo *memo)
    : QWidget(memo)
    , m_memo(memo)
{
    setAccessibleName(QStringLiteral("Reanumbrid"));
    setCursor(Qt::ArrowCursor);
}

int MemoLineNumbers::widthFor(qsizetype lines) const
{
    int digits = 1;
    for (qsizetype n = lines; n >= 10; n /= 10)
        ++digits;
    // Room for two digits at least, so that the first lines typed do not shift the text.
    const qreal cell = m_memo->m_renderer.cellWidth();
    // The two extra cells are room beside the digits: 1234 lines take 4 + 2 = 6 cells, 5 lines
    // take 2 + 2 = 4.
    return int(std::ceil(qreal(std::max(digits, 2) + 2) * cell));
}

bool MemoLineNumbers::prepareDigits(const QFont &font)
{
    if (m_raw.isValid() && font == m_digitsFont)
        return m_digitsKnown;
    m_digitsFont = font;
    m_raw = QRawFont::fromFont(font);
    const QList<quint32> glyphs = m_raw.glyphIndexesForString(QStringLiteral("0123456789"));
    // Glyph index 0 stands for a character the font lacks. In that case paintEvent() uses
    // drawText(), which can fall back on another font.
    m_digitsKnown = glyphs.size() == 10 && !glyphs.contains(0);
    if (m_digitsKnown)
        std::copy(glyphs.begin(), glyphs.end(), m_digits.begin());
    return m_digitsKnown;
}

void MemoLineNumbers::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    const MemoRenderer &renderer = m_memo->m_renderer;
    painter.setFont(renderer.font());
    const int height = renderer.lineHeight();
    const qreal cell = renderer.cellWidth();
    const qsizetype first = m_memo->verticalScrollBar()->value();
    const qsizetype lines = m_memo->document().lineCount();
    const qsizetype caret = m_memo->cursorPosition().line;
    const bool glyphs = prepareDigits(renderer.font());
    QList<quint32> indexes;
    QList<QPointF> positions;
    // Only rows touched by the update are drawn. Leaving the inset aside, a rectangle from 45 to
    // 99 with rows 20 high gives rows 2 to 5; the last may be one too many, which costs little.
    const int rowFrom = std::max(0, (event->rect().top() - Memo::kInset) / height);
    const int rowTo = (event->rect().bottom() - Memo::kInset) / height + 1;
    for (int row = rowFrom; row <= rowTo && first + row < lines; ++row) {
        const qsizetype line = first + row;
        const int y = Memo::kInset + row * height;
        const QString number = QString::number(line + 1);
        // Aligned right with one cell free at the edge; y is the baseline, hence the ascent.
        const QPointF at(width() - (qreal(number.size()) + 1) * cell, y + renderer.ascent());
        if (line == caret) {
            painter.fillRect(QRect(0, y, width(), height), m_memo->currentLineColor());
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(at, number);
        } else if (glyphs) {
            for (qsizetype k = 0; k < number.size(); ++k) {
                indexes.append(m_digits[size_t(number[k].unicode() - u'0')]);
                positions.append(at + QPointF(qreal(k) * cell, 0));
            }
        } else {
            painter.setPen(palette().color(QPalette::PlaceholderText));
            painter.drawText(at, number);
        }
    }
    // The positions gathered above are already in widget coordinates, so the run is drawn from the
    // origin.
    if (!indexes.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(m_raw);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawGlyphRun(QPointF(), run);
    }
}

void MemoLineNumbers::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // floor() gives a click in the inset above row 0 the row -1, where a plain cast could give 0.
    // The clamp then keeps the line within the text, which must have at least one line.
    const int row = int(std::floor(qreal(event->position().y() - Memo::kInset) / m_memo->m_renderer.lineHeight()));
    const qsizetype line = std::clamp<qsizetype>(
        m_memo->verticalScrollBar()->value() + qsizetype(row), 0, m_memo->document().lineCount() - 1);
    m_memo->lineNumberClicked(line, event->modifiers() & Qt::ShiftModifier);
}
