#include "memo/view/Memo.h"

#include "memo/text/MemoTextRule.h"
#include "memo/text/Utf8.h"
#include "memo/view/LinePrompt.h"
#include "memo/view/MemoFindBar.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace {

constexpr int kMargin = 4;
// Lines longer than this are not handed to an input method as surrounding text.
constexpr qsizetype kSurroundingLimit = 4096;

enum class CharClass { Space, Word, Other };

CharClass classOf(char32_t c)
{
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
    const char *p = line.data() + at;
    return classOf(MemoColumns::decode(p, line.data() + line.size()));
}

using sulvana::isContinuation;

qsizetype previousStart(QByteArrayView line, qsizetype at)
{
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

bool typable(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    // Ctrl combinations are commands, unless Alt comes with them (AltGr on some keyboards).
    const Qt::KeyboardModifiers mods = event->modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier))
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() != 0x7f; });
}

// The UTF-16 offset of a byte of the text; a byte between the CR and LF of a break counts
// the CR before it.
qint64 unitAtByte(const MemoText &text, qint64 byte)
{
    const MemoPos pos = text.posOfByte(byte);
    return text.unitOf(pos) + (byte - text.byteOf(pos));
}

// A text for a notification: the head kept of a change, never more, never a cut character.
QString changeText(QByteArray head, qint64 total)
{
    if (head.size() < total) {
        qsizetype keep = head.size();
        while (keep > 0 && isContinuation(head[keep - 1]))
            --keep;
        if (keep > 0 && static_cast<unsigned char>(head[keep - 1]) >= 0xc0)
            --keep;
        else
            keep = head.size();
        head.truncate(keep);
    }
    return QString::fromUtf8(head);
}

// Reports are made only while assistive technology listens: nothing is computed for them
// otherwise (Qt drops them then anyway).
bool reporting()
{
    return QAccessible::isActive();
}

bool findKeys(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_F && mods == Qt::ControlModifier)
        || (key->key() == Qt::Key_G && mods == Qt::ControlModifier)
        || (key->key() == Qt::Key_F3 && (mods == Qt::NoModifier || mods == Qt::ShiftModifier));
}

} // namespace

Memo::Memo(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    updateFont();
}

Memo::~Memo() = default;

QString Memo::normalized(const QString &text)
{
    return QString::fromUtf8(sulvana::memoTextUtf8(text.toUtf8()));
}

void Memo::setUtf8Text(const QByteArray &utf8)
{
    // What a notification carries is bounded: the heads of the old and the new text.
    const bool report = reporting();
    const qint64 oldSize = m_text.size();
    const QByteArray oldHead = report ? m_text.slice({}, m_text.posOfByte(MemoText::kChangeHead)) : QByteArray();
    if (!m_text.setUtf8(utf8))
        return;
    m_highlighter.clear();
    m_caret = m_anchor = {};
    m_goalColumn = -1;
    m_preedit.clear();
    m_widest = m_text.longestLineBound();
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    if (report) {
        const QByteArray newHead = m_text.slice({}, m_text.posOfByte(MemoText::kChangeHead));
        QAccessibleTextUpdateEvent update(this, 0, changeText(oldHead, oldSize), changeText(newHead, m_text.size()));
        QAccessible::updateAccessibility(&update);
        QAccessibleTextCursorEvent cursor(this, 0);
        QAccessible::updateAccessibility(&cursor);
    }
}

void Memo::setHighlighting(Highlighting highlighting)
{
    m_highlighting = highlighting;
    m_highlighter.clear();
    viewport()->update();
}

bool Memo::highlighted() const
{
    if (m_highlighting != Highlighting::XmlWhenMarkup)
        return m_highlighting == Highlighting::Xml;
    if (m_markupRevision != m_text.revision()) {
        // Markup: the first thing after white space (and a byte-order mark) is a tag.
        m_markupRevision = m_text.revision();
        m_markup = false;
        for (qsizetype i = 0; i < std::min<qsizetype>(m_text.lineCount(), 64); ++i) {
            QByteArrayView line = m_text.line(i);
            if (i == 0 && line.startsWith("\xef\xbb\xbf"))
                line = line.sliced(3);
            qsizetype first = 0;
            while (first < line.size() && (line[first] == ' ' || line[first] == '\t'))
                ++first;
            if (first < line.size()) {
                m_markup = line[first] == '<';
                break;
            }
        }
    }
    return m_markup;
}

// ---- geometry ----

void Memo::updateFont()
{
    // A fixed-pitch face keeps the cost of placing a character independent of the line's length.
    m_textFont = font();
    m_textFont.setFamilies({ QFontDatabase::systemFont(QFontDatabase::FixedFont).family() });
    m_textFont.setStyleHint(QFont::TypeWriter);
    m_textFont.setFixedPitch(true);
    m_textFont.setKerning(false);
    m_columns.setFont(m_textFont);
    const QFontMetrics metrics(m_textFont);
    m_lineHeight = std::max(1, metrics.lineSpacing());
    m_ascent = metrics.ascent();
    updateScrollBars();
    viewport()->update();
}

int Memo::visibleLines() const
{
    return std::max(1, (viewport()->height() - kMargin) / m_lineHeight);
}

void Memo::updateScrollBars()
{
    const int full = visibleLines();
    QScrollBar *v = verticalScrollBar();
    const qsizetype lastTop = std::max<qsizetype>(0, m_text.lineCount() - full);
    v->setRange(0, int(std::min<qsizetype>(lastTop, std::numeric_limits<int>::max())));
    v->setPageStep(full);
    v->setSingleStep(1);

    QScrollBar *h = horizontalScrollBar();
    const qreal cell = m_columns.cellWidth();
    const qreal content = 2 * kMargin + qreal(m_widest + 1) * cell;
    const qreal range = std::clamp(content - viewport()->width(), 0.0, qreal(std::numeric_limits<int>::max() / 2));
    h->setRange(0, int(std::ceil(range)));
    h->setPageStep(std::max(1, viewport()->width()));
    h->setSingleStep(std::max(1, int(std::lround(2 * cell))));
}

void Memo::widen(qint64 columns)
{
    if (columns <= m_widest)
        return;
    m_widest = columns;
    updateScrollBars();
}

qreal Memo::xOf(MemoPos pos) const
{
    return kMargin + qreal(m_columns.columnAt(m_text, pos.line, pos.column)) * m_columns.cellWidth()
        - horizontalScrollBar()->value();
}

MemoPos Memo::posAt(QPoint point) const
{
    const int row = int(std::floor(qreal(point.y() - kMargin) / m_lineHeight));
    const qsizetype line
        = std::clamp<qsizetype>(verticalScrollBar()->value() + qsizetype(row), 0, m_text.lineCount() - 1);
    const qreal cellX = (point.x() - kMargin + horizontalScrollBar()->value()) / m_columns.cellWidth();
    if (cellX <= 0)
        return { line, 0 };
    const MemoColumns::Spot spot = m_columns.charAt(m_text, line, qint64(std::floor(cellX)));
    const MemoPos at { line, spot.byte };
    if (spot.byte >= m_text.lineLength(line))
        return at;
    // The nearer edge of the character under the point.
    const MemoPos next = m_text.nextChar(at);
    const qint64 end = m_columns.columnAt(m_text, line, next.column);
    return (cellX - qreal(spot.column)) * 2 >= qreal(end - spot.column) ? next : at;
}

QRect Memo::cursorRect(MemoPos pos) const
{
    pos = m_text.clamped(pos);
    const qint64 row = pos.line - verticalScrollBar()->value();
    const qint64 y
        = std::clamp<qint64>(kMargin + row * m_lineHeight, -2 * m_lineHeight, viewport()->height() + m_lineHeight);
    const qreal x = std::clamp(xOf(pos), -10.0, qreal(viewport()->width() + 10));
    return QRect(int(std::floor(x)), int(y), 1, m_lineHeight);
}

// ---- painting ----

void Memo::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setFont(m_textFont);
    const MemoPos selFrom = std::min(m_anchor, m_caret);
    const MemoPos selTo = std::max(m_anchor, m_caret);
    const qsizetype first = verticalScrollBar()->value();
    const int rows = viewport()->height() / m_lineHeight + 2;
    for (int row = 0; row < rows && first + row < m_text.lineCount(); ++row)
        paintLine(painter, first + row, kMargin + row * m_lineHeight, selFrom, selTo);

    if (!m_preedit.isEmpty()) {
        const QRect caret = caretRect();
        QFont underlined = m_textFont;
        underlined.setUnderline(true);
        const QRect box(caret.left(), caret.top(), QFontMetrics(underlined).horizontalAdvance(m_preedit), m_lineHeight);
        painter.fillRect(box, palette().color(QPalette::Base));
        painter.setFont(underlined);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QPointF(box.left(), box.top() + m_ascent), m_preedit);
    } else if (m_caretShown && hasFocus()) {
        painter.fillRect(caretRect(), palette().color(QPalette::Text));
    }
}

void Memo::paintLine(QPainter &painter, qsizetype line, int y, MemoPos selFrom, MemoPos selTo)
{
    const qreal cell = m_columns.cellWidth();
    const int scrollX = horizontalScrollBar()->value();
    const int width = viewport()->width();
    const qint64 leftColumn = std::max<qint64>(0, qint64(std::floor((scrollX - kMargin) / cell)));
    const qint64 rightColumn = qint64(std::ceil((scrollX - kMargin + width) / cell)) + 1;
    const auto xAt = [&](qint64 column) { return kMargin + qreal(column) * cell - scrollX; };

    // Only the visible slice of the line is decoded; a run of characters that fill their
    // cells exactly is drawn as one string, any other character alone at its cell. With
    // highlighting a run also ends where the token does.
    struct Run {
        qreal x;
        QString text;
        MemoHighlighter::Token token;
    };
    std::vector<Run> runs;
    const QByteArrayView bytes = m_text.line(line);
    const MemoColumns::Spot start = m_columns.charAt(m_text, line, leftColumn);
    std::vector<MemoHighlighter::Span> spans;
    if (highlighted()) {
        // No more bytes than the painted cells can hold, whatever their characters.
        const qsizetype reach = std::min<qsizetype>(bytes.size(), start.byte + (rightColumn - start.column + 2) * 8);
        spans = m_highlighter.spans(m_text, line, start.byte, reach);
    }
    size_t span = 0;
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
        const MemoHighlighter::Token token = tokenAt(p - bytes.data());
        if (open && runs.back().token != token)
            open = false;
        const char32_t c = MemoColumns::decode(p, end);
        if (c == '\t') {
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
        open = fits;
        column += m_columns.cells(c);
    }
    widen(p == end ? column : m_columns.lineColumns(m_text, line));

    const QPalette &colors = palette();
    const auto drawRuns = [&](const QColor *color) {
        for (const Run &run : runs) {
            painter.setPen(color ? *color : MemoHighlighter::color(run.token, colors));
            painter.drawText(QPointF(run.x, y + m_ascent), run.text);
        }
    };
    if (selFrom == selTo || line < selFrom.line || line > selTo.line) {
        drawRuns(nullptr);
        return;
    }
    // The selection, with one more half cell where it takes the line break along.
    const qsizetype from = line == selFrom.line ? selFrom.column : 0;
    const qsizetype to = line == selTo.line ? selTo.column : bytes.size();
    const qreal left = std::clamp(xAt(m_columns.columnAt(m_text, line, from)), -1.0, width + 1.0);
    qreal right = xAt(m_columns.columnAt(m_text, line, to)) + (line < selTo.line ? cell / 2 : 0);
    right = std::clamp(right, -1.0, width + 1.0);
    const QRectF band(left, y, right - left, m_lineHeight);
    painter.fillRect(band, palette().color(QPalette::Highlight));
    painter.save();
    painter.setClipRegion(QRegion(0, y, width, m_lineHeight) - QRegion(band.toAlignedRect()));
    drawRuns(nullptr);
    painter.setClipRect(band);
    const QColor selected = colors.color(QPalette::HighlightedText);
    drawRuns(&selected);
    painter.restore();
}

// ---- caret and selection ----

void Memo::notifyCaret(MemoPos oldAnchor, MemoPos oldCaret)
{
    if (!reporting())
        return;
    if (oldCaret != m_caret) {
        QAccessibleTextCursorEvent event(this, int(std::min<qint64>(m_text.unitOf(m_caret), INT_MAX)));
        QAccessible::updateAccessibility(&event);
    }
    if (oldAnchor != m_anchor || (oldCaret != m_caret && hasSelection())) {
        const MemoPos from = std::min(m_anchor, m_caret);
        const MemoPos to = std::max(m_anchor, m_caret);
        QAccessibleTextSelectionEvent event(this, int(std::min<qint64>(m_text.unitOf(from), INT_MAX)),
            int(std::min<qint64>(m_text.unitOf(to), INT_MAX)));
        QAccessible::updateAccessibility(&event);
    }
}

void Memo::setCaret(MemoPos caret, bool select, bool keepGoal)
{
    const MemoPos oldAnchor = m_anchor;
    const MemoPos oldCaret = m_caret;
    m_caret = caret;
    if (!select)
        m_anchor = caret;
    if (!keepGoal)
        m_goalColumn = -1;
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    notifyCaret(oldAnchor, oldCaret);
}

void Memo::setCursorPosition(MemoPos pos)
{
    setCaret(m_text.clamped(pos), false);
}

void Memo::setSelection(MemoPos anchor, MemoPos caret)
{
    const MemoPos oldAnchor = m_anchor;
    const MemoPos oldCaret = m_caret;
    m_anchor = m_text.clamped(anchor);
    setCaret(m_text.clamped(caret), true);
    if (m_anchor != oldAnchor && m_caret == oldCaret)
        notifyCaret(oldAnchor, oldCaret);
}

QString Memo::selectedText() const
{
    return QString::fromUtf8(m_text.slice(m_anchor, m_caret));
}

void Memo::selectAll()
{
    const MemoPos oldAnchor = m_anchor;
    const MemoPos oldCaret = m_caret;
    m_anchor = {};
    m_caret = m_text.end();
    m_goalColumn = -1;
    viewport()->update();
    notifyCaret(oldAnchor, oldCaret);
}

void Memo::scrollTo(MemoPos pos)
{
    pos = m_text.clamped(pos);
    if (!isVisible()) {
        // A hidden memo's size is not settled yet: placed when it is shown.
        m_scrollOnShow = true;
        return;
    }
    QScrollBar *v = verticalScrollBar();
    const int full = visibleLines();
    if (pos.line < v->value() || pos.line >= v->value() + full)
        v->setValue(int(std::clamp<qsizetype>(pos.line - full / 2, 0, std::numeric_limits<int>::max())));
    if (pos == m_caret)
        ensureCaretVisible();
}

void Memo::goToLine(qint64 line)
{
    const qsizetype target = qsizetype(std::clamp<qint64>(line - 1, 0, m_text.lineCount() - 1));
    m_scrollOnShow = false;
    scrollTo({ target, 0 });
    setCaret({ target, 0 }, false);
}

void Memo::askLineNumber()
{
    if (const std::optional<qint64> line = sulvana::promptForLine(this, m_caret.line + 1, m_text.lineCount()))
        goToLine(*line);
}

void Memo::showFindBar()
{
    if (!m_findBar) {
        m_findBar = new MemoFindBar(this);
        connect(m_findBar, &MemoFindBar::findRequested, this, &Memo::findNext);
        connect(m_findBar, &MemoFindBar::closeRequested, this, &Memo::closeFindBar);
        connect(m_findBar, &MemoFindBar::findBarRequested, this, &Memo::showFindBar);
        connect(m_findBar, &MemoFindBar::lineRequested, this, &Memo::askLineNumber);
    }
    if (hasSelection() && m_anchor.line == m_caret.line && !m_findBar->isVisible())
        m_findBar->field()->setText(selectedText());
    else if (m_findBar->field()->text().isEmpty())
        m_findBar->field()->setText(m_needle);
    m_findBar->show();
    placeFindBar();
    m_findBar->field()->selectAll();
    m_findBar->field()->setFocus();
}

void Memo::closeFindBar()
{
    if (!m_findBar || !m_findBar->isVisible())
        return;
    m_needle = m_findBar->field()->text();
    m_findBar->setNotFound(false);
    m_findBar->hide();
    placeFindBar();
    setFocus();
}

void Memo::placeFindBar()
{
    const bool shown = m_findBar && m_findBar->isVisible();
    const int height = shown ? m_findBar->sizeHint().height() : 0;
    setViewportMargins(0, 0, 0, height);
    if (shown) {
        const QRect view = viewport()->geometry();
        m_findBar->setGeometry(view.left(), view.bottom() + 1, view.width(), height);
    }
}

bool Memo::findNext(bool backward)
{
    if (m_findBar && m_findBar->isVisible())
        m_needle = m_findBar->field()->text();
    if (m_needle.isEmpty()) {
        showFindBar();
        return false;
    }
    const QByteArray needle = m_needle.toUtf8();
    const qint64 from = m_text.byteOf(backward ? std::min(m_anchor, m_caret) : std::max(m_anchor, m_caret));
    qint64 hit = m_text.find(needle, from, backward);
    if (hit < 0) // round the end of the text
        hit = m_text.find(needle, backward ? m_text.size() : 0, backward);
    if (hit < 0) {
        showFindBar();
        m_findBar->setNotFound(true);
        return false;
    }
    if (m_findBar)
        m_findBar->setNotFound(false);
    const MemoPos start = m_text.posOfByte(hit);
    scrollTo(start);
    setSelection(start, m_text.posOfByte(hit + needle.size()));
    return true;
}

void Memo::ensureCaretVisible()
{
    QScrollBar *v = verticalScrollBar();
    const int full = visibleLines();
    if (m_caret.line < v->value())
        v->setValue(int(m_caret.line));
    else if (m_caret.line >= v->value() + full)
        v->setValue(int(std::min<qsizetype>(m_caret.line - full + 1, std::numeric_limits<int>::max())));

    const qint64 column = m_columns.columnAt(m_text, m_caret.line, m_caret.column);
    widen(column);
    QScrollBar *h = horizontalScrollBar();
    const qreal x = kMargin + qreal(column) * m_columns.cellWidth();
    const int width = viewport()->width();
    if (x - h->value() < kMargin)
        h->setValue(int(std::max(0.0, x - kMargin - width / 4)));
    else if (x - h->value() > width - kMargin - m_columns.cellWidth())
        h->setValue(int(std::min(x - width + width / 4, qreal(std::numeric_limits<int>::max()))));
}

void Memo::restartBlink()
{
    m_caretShown = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

MemoPos Memo::wordEdge(MemoPos from, bool forward) const
{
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

void Memo::selectWordAt(MemoPos pos)
{
    const QByteArrayView line = m_text.line(pos.line);
    if (line.isEmpty()) {
        setCaret(pos, false);
        return;
    }
    const qsizetype at = pos.column < line.size() ? pos.column : previousStart(line, pos.column);
    const CharClass word = classAt(line, at);
    m_anchor = { pos.line, runStart(line, at, word) };
    setCaret({ pos.line, runEnd(line, at, word) }, true);
}

MemoPos Memo::moved(MemoPos from, Move move) const
{
    const auto toColumn = [&](qsizetype line) {
        line = std::clamp<qsizetype>(line, 0, m_text.lineCount() - 1);
        return MemoPos { line, m_columns.charAt(m_text, line, m_goalColumn).byte };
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
        return toColumn(from.line - visibleLines());
    case Move::PageDown:
        return toColumn(from.line + visibleLines());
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

void Memo::moveCaret(Move move, bool select)
{
    const bool vertical = move == Move::Up || move == Move::Down || move == Move::PageUp || move == Move::PageDown;
    if (vertical && m_goalColumn < 0)
        m_goalColumn = m_columns.columnAt(m_text, m_caret.line, m_caret.column);
    if (!select && hasSelection() && (move == Move::Left || move == Move::Right)) {
        setCaret(move == Move::Left ? std::min(m_anchor, m_caret) : std::max(m_anchor, m_caret), false);
        return;
    }
    if (move == Move::PageUp || move == Move::PageDown) {
        QScrollBar *v = verticalScrollBar();
        v->setValue(v->value() + (move == Move::PageUp ? -visibleLines() : visibleLines()));
    }
    setCaret(moved(m_caret, move), select, vertical);
}

// ---- editing ----

void Memo::replaceSelection(QByteArrayView utf8, bool typing)
{
    const MemoPos end = m_text.replace(m_anchor, m_caret, utf8, typing);
    textEdited(end);
}

void Memo::replaceRange(MemoPos from, MemoPos to, QByteArrayView utf8)
{
    textEdited(m_text.replace(from, to, utf8));
}

void Memo::textEdited(MemoPos caret)
{
    const MemoText::Change &change = m_text.lastChange();
    const qsizetype changedLine = m_text.posOfByte(change.at).line;
    m_highlighter.invalidateFrom(std::max<qsizetype>(0, changedLine - 1));
    if (reporting()) {
        const int at = int(std::min<qint64>(unitAtByte(m_text, change.at), INT_MAX));
        const QString removed = changeText(change.removedHead, change.removed);
        const QString inserted = changeText(change.insertedHead, change.inserted);
        if (change.removed == 0) {
            QAccessibleTextInsertEvent event(this, at, inserted);
            QAccessible::updateAccessibility(&event);
        } else if (change.inserted == 0) {
            QAccessibleTextRemoveEvent event(this, at, removed);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextUpdateEvent event(this, at, removed, inserted);
            QAccessible::updateAccessibility(&event);
        }
    }
    m_preedit.clear();
    widen(m_text.longestLineBound());
    updateScrollBars();
    setCaret(caret, false);
}

void Memo::eraseBackward(bool word)
{
    if (!hasSelection())
        m_anchor = word ? wordEdge(m_caret, false) : m_text.previousChar(m_caret);
    replaceSelection({});
}

void Memo::eraseForward(bool word)
{
    if (!hasSelection())
        m_anchor = word ? wordEdge(m_caret, true) : m_text.nextChar(m_caret);
    replaceSelection({});
}

void Memo::copy()
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void Memo::cut()
{
    if (!hasSelection())
        return;
    copy();
    replaceSelection({});
}

void Memo::paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        replaceSelection(text.toUtf8());
}

void Memo::undo()
{
    if (m_text.canUndo())
        textEdited(m_text.undo());
}

void Memo::redo()
{
    if (m_text.canRedo())
        textEdited(m_text.redo());
}

// ---- events ----

bool Memo::event(QEvent *event)
{
    // Keys the memo handles itself are not taken as shortcuts of the window.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        static const QKeySequence::StandardKey editing[] = { QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
            QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll, QKeySequence::Delete,
            QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord, QKeySequence::MoveToStartOfLine,
            QKeySequence::MoveToEndOfLine, QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument };
        if (typable(key) || findKeys(key)
            || std::any_of(std::begin(editing), std::end(editing), [&](auto k) { return key->matches(k); })) {
            key->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void Memo::keyPressEvent(QKeyEvent *event)
{
    static const struct {
        QKeySequence::StandardKey key;
        Move move;
        bool select;
    } moves[] = {
        { QKeySequence::MoveToPreviousChar, Move::Left, false },
        { QKeySequence::MoveToNextChar, Move::Right, false },
        { QKeySequence::MoveToPreviousWord, Move::WordLeft, false },
        { QKeySequence::MoveToNextWord, Move::WordRight, false },
        { QKeySequence::MoveToPreviousLine, Move::Up, false },
        { QKeySequence::MoveToNextLine, Move::Down, false },
        { QKeySequence::MoveToPreviousPage, Move::PageUp, false },
        { QKeySequence::MoveToNextPage, Move::PageDown, false },
        { QKeySequence::MoveToStartOfLine, Move::Home, false },
        { QKeySequence::MoveToEndOfLine, Move::End, false },
        { QKeySequence::MoveToStartOfBlock, Move::Home, false },
        { QKeySequence::MoveToEndOfBlock, Move::End, false },
        { QKeySequence::MoveToStartOfDocument, Move::Top, false },
        { QKeySequence::MoveToEndOfDocument, Move::Bottom, false },
        { QKeySequence::SelectPreviousChar, Move::Left, true },
        { QKeySequence::SelectNextChar, Move::Right, true },
        { QKeySequence::SelectPreviousWord, Move::WordLeft, true },
        { QKeySequence::SelectNextWord, Move::WordRight, true },
        { QKeySequence::SelectPreviousLine, Move::Up, true },
        { QKeySequence::SelectNextLine, Move::Down, true },
        { QKeySequence::SelectPreviousPage, Move::PageUp, true },
        { QKeySequence::SelectNextPage, Move::PageDown, true },
        { QKeySequence::SelectStartOfLine, Move::Home, true },
        { QKeySequence::SelectEndOfLine, Move::End, true },
        { QKeySequence::SelectStartOfBlock, Move::Home, true },
        { QKeySequence::SelectEndOfBlock, Move::End, true },
        { QKeySequence::SelectStartOfDocument, Move::Top, true },
        { QKeySequence::SelectEndOfDocument, Move::Bottom, true },
    };
    for (const auto &binding : moves) {
        if (event->matches(binding.key)) {
            moveCaret(binding.move, binding.select);
            return;
        }
    }
    if (findKeys(event)) {
        if (event->key() == Qt::Key_F)
            showFindBar();
        else if (event->key() == Qt::Key_G)
            askLineNumber();
        else
            findNext(event->modifiers() & Qt::ShiftModifier);
        return;
    }
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(), QPoint(), event->modifiers());
        contextMenuEvent(&menuEvent);
        return;
    }
    if (event->key() == Qt::Key_Escape && m_findBar && m_findBar->isVisible()) {
        closeFindBar();
        return;
    }
    if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::Cut))
        cut();
    else if (event->matches(QKeySequence::Paste))
        paste();
    else if (event->matches(QKeySequence::Undo))
        undo();
    else if (event->matches(QKeySequence::Redo))
        redo();
    else if (event->matches(QKeySequence::DeleteStartOfWord))
        eraseBackward(true);
    else if (event->matches(QKeySequence::DeleteEndOfWord))
        eraseForward(true);
    else if (event->matches(QKeySequence::Delete))
        eraseForward(false);
    else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier))
        eraseBackward(false);
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        replaceSelection("\n");
    else if (typable(event))
        replaceSelection(event->text().toUtf8(), true);
    else
        event->ignore(); // Tab, Ctrl+Tab and the rest go on to the focus chain and the window
}

void Memo::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty())
        replaceSelection(event->commitString().toUtf8(), true);
    m_preedit = event->preeditString();
    viewport()->update();
    event->accept();
}

QVariant Memo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const QByteArrayView line = m_text.line(m_caret.line);
    const bool shortLine = line.size() <= kSurroundingLimit;
    const auto utf16Column = [&](qsizetype byte) { return int(QString::fromUtf8(line.first(byte)).size()); };
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImFont:
        return m_textFont;
    case Qt::ImCursorRectangle:
        return caretRect().translated(viewport()->pos());
    case Qt::ImSurroundingText:
        return shortLine ? QString::fromUtf8(line) : QString();
    case Qt::ImCursorPosition:
        return shortLine ? utf16Column(m_caret.column) : 0;
    case Qt::ImAnchorPosition:
        return shortLine && m_anchor.line == m_caret.line ? utf16Column(m_anchor.column) : 0;
    case Qt::ImCurrentSelection:
        return m_anchor.line == m_caret.line && shortLine ? selectedText() : QString();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void Memo::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_dragPoint = event->position().toPoint();
    setCaret(posAt(m_dragPoint), event->modifiers() & Qt::ShiftModifier);
}

void Memo::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    m_dragPoint = event->position().toPoint();
    setCaret(posAt(m_dragPoint), true);
    // Outside the text the selection goes on growing while the button is held.
    if (viewport()->rect().contains(m_dragPoint))
        m_dragScroll.stop();
    else if (!m_dragScroll.isActive())
        m_dragScroll.start(50, this);
}

void Memo::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
        m_dragScroll.stop();
    }
}

void Memo::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        selectWordAt(posAt(event->position().toPoint()));
}

QMenu *Memo::createStandardContextMenu()
{
    // Qt's own translations of the text editors' menu apply when they are loaded.
    auto *menu = new QMenu(this);
    const auto add = [&](const char *text, bool enabled, void (Memo::*slot)()) {
        QAction *action = menu->addAction(QCoreApplication::translate("QWidgetTextControl", text));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
    };
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    add("&Undo", m_text.canUndo(), &Memo::undo);
    add("&Redo", m_text.canRedo(), &Memo::redo);
    menu->addSeparator();
    add("Cu&t", hasSelection(), &Memo::cut);
    add("&Copy", hasSelection(), &Memo::copy);
    add("&Paste", clip && clip->hasText(), &Memo::paste);
    add("Delete", hasSelection(), &Memo::deleteSelection);
    menu->addSeparator();
    add("Select All", m_text.size() > 0, &Memo::selectAll);
    return menu;
}

void Memo::deleteSelection()
{
    if (hasSelection())
        replaceSelection({});
}

QMenu *Memo::createContextMenu()
{
    QMenu *menu = createStandardContextMenu();
    if (!actions().isEmpty()) {
        menu->addSeparator();
        menu->addActions(actions());
    }
    return menu;
}

void Memo::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // From the keyboard the menu opens at the caret, not wherever the mouse pointer rests.
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QRect caret = caretRect();
        at = viewport()->mapToGlobal(
            viewport()->rect().contains(caret.bottomLeft()) ? caret.bottomLeft() : viewport()->rect().center());
    }
    menu->popup(at);
}

void Memo::focusInEvent(QFocusEvent *event)
{
    restartBlink();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void Memo::focusOutEvent(QFocusEvent *event)
{
    m_blink.stop();
    m_caretShown = false;
    m_dragScroll.stop();
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void Memo::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_blink.timerId()) {
        m_caretShown = !m_caretShown;
        viewport()->update(caretRect());
    } else if (event->timerId() == m_dragScroll.timerId()) {
        setCaret(posAt(m_dragPoint), true);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void Memo::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateFont();
}

void Memo::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    if (m_findBar && m_findBar->isVisible())
        placeFindBar();
}

void Memo::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    if (m_scrollOnShow) {
        m_scrollOnShow = false;
        updateScrollBars();
        scrollTo(m_caret);
    }
}

void Memo::scrollContentsBy(int, int)
{
    viewport()->update();
}
