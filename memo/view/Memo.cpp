/*
 * Turns keys, mouse, input method and menu into operations on m_editor, and paints the visible
 * lines through m_renderer. Most edits and caret moves run through perform, or through a before()
 * and showChange pair, which afterwards brings renderer, margins, scroll bars, match count and
 * notices in line with the text. The scroll bars hold the scroll position, the vertical one in
 * lines and the horizontal one in pixels, and the mapping between text and pixels reads them
 * afresh. Scrolling and flashing asked of a hidden memo are kept in flags that showEvent carries
 * out.
 */
#include "memo/view/Memo.h"

#include "memo/text/MemoTextRule.h"
#include "memo/view/LinePrompt.h"
#include "memo/view/MemoFindBar.h"
#include "memo/view/MemoInput.h"
#include "memo/view/MemoLineNumbers.h"
#include "memo/view/MemoMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Painting, xOf, posAt and the scroll range all count from this inset, so they must share it or
// clicks would miss the drawn text.
constexpr int kMargin = Memo::kInset;
constexpr int kFlashMs = 700;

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
    m_lineNumbers = new MemoLineNumbers(this);
    // Runs only while a line flashes: nothing ticks at rest.
    m_flash = new QVariantAnimation(this);
    m_flash->setStartValue(1.0);
    m_flash->setEndValue(0.0);
    m_flash->setDuration(kFlashMs);
    m_flash->setEasingCurve(QEasingCurve::InQuad);
    connect(m_flash, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
    // stop() does not emit finished, so this runs only when a fade reaches its end; setUtf8Text
    // has to reset m_flashLine itself.
    connect(m_flash, &QVariantAnimation::finished, this, [this] {
        m_flashLine = -1;
        viewport()->update();
    });
    connect(&m_count, &MemoMatchCount::progressed, this, &Memo::showMatchCount);
    // Needs m_lineNumbers to exist already, because updateMargins uses it.
    updateFont();
}

Memo::~Memo() = default;

QString Memo::normalized(const QString &text)
{
    // Applies the document's own byte rule, so text after the first NUL is dropped: "a", NUL, "b"
    // comes back as "a".
    return QString::fromUtf8(sulvana::memoTextUtf8(text.toUtf8()));
}

void Memo::setUtf8Text(const QByteArray &utf8)
{
    // What a notification carries is bounded: the heads of the old and the new text.
    const qint64 oldSize = document().size();
    // Has to be read before setUtf8, which puts the new text in the document's place.
    const QByteArray oldHead = MemoNotices::head(document());
    // On false no textChanged goes out, and scroll position, preedit and flash stay as they are.
    if (!m_editor.setUtf8(utf8))
        return;
    m_renderer.textReplaced();
    m_preedit.clear();
    // The old text's match is gone with it: no selection, no count, no flash.
    forgetSearch();
    m_flash->stop();
    m_flashLine = -1;
    m_flashOnShow = false;
    // Assigned rather than widened, since widen only grows and would keep the old text's width.
    // The bound is in bytes; painting and the caret raise it later if a line measures more
    // columns.
    m_widest = document().longestLineBound();
    updateMargins();
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    m_lineNumbers->update();
    m_notices.replaced(document(), oldHead, oldSize);
    emit textChanged();
}

void Memo::setHighlighting(Highlighting highlighting)
{
    m_renderer.setHighlighting(highlighting);
    viewport()->update();
}

// ---- geometry ----

void Memo::updateFont()
{
    // Comes first, because the scroll ranges are computed from the new line height and cell width.
    m_renderer.setFont(font());
    updateMargins();
    updateScrollBars();
    viewport()->update();
}

int Memo::visibleLines() const
{
    // Counts whole lines only: a height of 210 with an inset of 4 and 20-pixel lines gives 10. At
    // least 1 is returned, so paging still moves in a tiny viewport.
    return std::max(1, (viewport()->height() - kMargin) / m_renderer.lineHeight());
}

void Memo::updateScrollBars()
{
    const int full = visibleLines();
    QScrollBar *v = verticalScrollBar();
    // The largest top line still fills the view: 100 lines with 30 visible give a range of 0 to
    // 70, and a text that fits gives 0.
    const qsizetype lastTop = std::max<qsizetype>(0, document().lineCount() - full);
    v->setRange(0, int(std::min<qsizetype>(lastTop, std::numeric_limits<int>::max())));
    v->setPageStep(full);
    v->setSingleStep(1);

    QScrollBar *h = horizontalScrollBar();
    const qreal cell = m_renderer.cellWidth();
    // The extra cell leaves room for the caret after the widest line. With an inset of 4, 99
    // columns and 8-pixel cells the content is 808 wide, so a 600-pixel viewport scrolls by up to
    // 208.
    const qreal content = 2 * kMargin + qreal(m_widest + 1) * cell;
    const qreal range = std::clamp(content - viewport()->width(), 0.0, qreal(std::numeric_limits<int>::max() / 2));
    h->setRange(0, int(std::ceil(range)));
    h->setPageStep(std::max(1, viewport()->width()));
    h->setSingleStep(std::max(1, int(std::lround(2 * cell))));
}

void Memo::widen(qint64 columns)
{
    // Returning early keeps this cheap enough for paintEvent to call for each line it draws; the
    // scroll bars are touched only when a wider line turns up.
    if (columns <= m_widest)
        return;
    m_widest = columns;
    updateScrollBars();
}

qreal Memo::xOf(MemoPos pos) const
{
    return kMargin + qreal(m_renderer.columns().columnAt(document(), pos.line, pos.column)) * m_renderer.cellWidth()
        - horizontalScrollBar()->value();
}

MemoPos Memo::posAt(QPoint point) const
{
    // Floor, not truncation, so a point above the text gives a negative row. With an inset of 4
    // and 20-pixel lines, y = -10 is row -1, the line above the top one, which lets an upward drag
    // scroll.
    const int row = int(std::floor(qreal(point.y() - kMargin) / m_renderer.lineHeight()));
    const qsizetype line
        = std::clamp<qsizetype>(verticalScrollBar()->value() + qsizetype(row), 0, document().lineCount() - 1);
    const qreal cellX = (point.x() - kMargin + horizontalScrollBar()->value()) / m_renderer.cellWidth();
    return m_renderer.nearest(document(), line, cellX);
}

QRect Memo::cursorRect(MemoPos pos) const
{
    pos = document().clamped(pos);
    const qint64 row = pos.line - verticalScrollBar()->value();
    // The row is multiplied in 64 bits and clamped just outside the viewport: a caret a billion
    // lines away would overflow int, while the clamped rectangle still lies off screen.
    const qint64 y = std::clamp<qint64>(kMargin + row * m_renderer.lineHeight(), -2 * m_renderer.lineHeight(),
        viewport()->height() + m_renderer.lineHeight());
    const qreal x = std::clamp(xOf(pos), -10.0, qreal(viewport()->width() + 10));
    return QRect(int(std::floor(x)), int(y), 1, m_renderer.lineHeight());
}

// ---- painting ----

void Memo::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setFont(m_renderer.font());
    const MemoEditor::Range selection = m_editor.selection();
    const qsizetype first = verticalScrollBar()->value();
    // The two extra rows cover the partly visible line at the bottom that the division drops; the
    // loop below stops at the end of the text anyway.
    const int rows = viewport()->height() / m_renderer.lineHeight() + 2;
    const MemoRenderer::Strip strip { kMargin, horizontalScrollBar()->value(), viewport()->width() };
    const auto band = [&](qsizetype line, const QColor &color) {
        if (line >= first && line < first + rows)
            painter.fillRect(
                QRect(0, kMargin + int(line - first) * m_renderer.lineHeight(), strip.width, m_renderer.lineHeight()),
                color);
    };
    // Both bands go down before the lines, so the text is painted over them. The flash fades from
    // half opacity to none.
    band(m_editor.caret().line, currentLineColor());
    if (m_flashLine >= 0 && m_flash->state() == QAbstractAnimation::Running) {
        QColor flash = palette().color(QPalette::Highlight);
        flash.setAlphaF(float(0.5 * m_flash->currentValue().toReal()));
        band(m_flashLine, flash);
    }
    for (int row = 0; row < rows && first + row < document().lineCount(); ++row) {
        // A line that measures wider than m_widest extends the horizontal range as soon as it is
        // painted.
        widen(m_renderer.paintLine(
            painter, palette(), document(), first + row, kMargin + row * m_renderer.lineHeight(), strip, selection));
    }

    if (!m_preedit.isEmpty())
        m_renderer.paintPreedit(painter, palette(), caretRect().topLeft(), m_preedit);
    else if (m_caretShown && hasFocus())
        painter.fillRect(caretRect(), palette().color(QPalette::Text));
}

// ---- caret and selection ----

template <typename Operation> void Memo::perform(Operation operation)
{
    // The state must be taken before the operation runs: showChange tells an edit from a mere move
    // by comparing revisions, and reports the old anchor and caret.
    const Before was = before();
    operation();
    showChange(was);
}

void Memo::showChange(const Before &before)
{
    if (document().revision() != before.revision) {
        const MemoText::Change &change = document().lastChange();
        m_renderer.textChangedFrom(std::max<qsizetype>(0, document().posOfByte(change.at).line - 1));
        m_notices.edited(document());
        m_preedit.clear();
        // A count of the text before the edit no longer holds.
        if (m_findBar && !m_findBar->message()->text().isEmpty())
            forgetSearch();
        else
            m_count.stop();
        widen(document().longestLineBound());
        // Margins go before scroll bars, because a longer line count may need a wider number
        // strip, and the ranges depend on the viewport that is left.
        updateMargins();
        updateScrollBars();
        emit textChanged();
    }
    // Runs after the ranges are updated; a scroll bar cuts a value down to its range, so a caret
    // on a newly added last line could otherwise stay out of view.
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
    m_lineNumbers->update();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    m_notices.caretMoved(m_editor, before.anchor, before.caret);
}

void Memo::setCursorPosition(MemoPos pos)
{
    perform([&] { m_editor.setCaret(pos); });
}

void Memo::setSelection(MemoPos anchor, MemoPos caret)
{
    perform([&] { m_editor.setSelection(anchor, caret); });
}

QString Memo::selectedText() const
{
    return QString::fromUtf8(m_editor.selectedUtf8());
}

void Memo::selectAll()
{
    // Unlike other moves, it leaves the view where it is.
    const Before was = before();
    m_editor.selectAll();
    viewport()->update();
    m_lineNumbers->update();
    m_notices.caretMoved(m_editor, was.anchor, was.caret);
}

void Memo::scrollTo(MemoPos pos)
{
    pos = document().clamped(pos);
    if (!isVisible()) {
        // A hidden memo's size is not settled yet: placed when it is shown.
        m_scrollOnShow = true;
        return;
    }
    QScrollBar *v = verticalScrollBar();
    const int full = visibleLines();
    if (pos.line < v->value() || pos.line >= v->value() + full)
        v->setValue(int(std::clamp<qsizetype>(pos.line - full / 2, 0, std::numeric_limits<int>::max())));
    if (pos == m_editor.caret())
        ensureCaretVisible();
}

void Memo::goToLine(qint64 line)
{
    // The argument is 1-based and positions are 0-based; 0 or less goes to the first line, and a
    // number past the end to the last.
    const qsizetype target = qsizetype(std::clamp<qint64>(line - 1, 0, document().lineCount() - 1));
    m_scrollOnShow = false;
    // Scrolling comes before the caret move. The other way round, ensureCaretVisible would bring
    // the line just inside the edge, and scrollTo would then find it visible and not centre it.
    scrollTo({ target, 0 });
    setCursorPosition({ target, 0 });
    flashLine(target);
}

void Memo::askLineNumber()
{
    if (const std::optional<qint64> line = m_linePrompt(this, cursorPosition().line + 1, document().lineCount()))
        goToLine(*line);
}

void Memo::showFindBar()
{
    // Built on first use, so the connections are made exactly once.
    if (!m_findBar) {
        m_findBar = new MemoFindBar(this);
        connect(m_findBar, &MemoFindBar::findRequested, this, &Memo::findNext);
        connect(m_findBar, &MemoFindBar::closeRequested, this, &Memo::closeFindBar);
        connect(m_findBar, &MemoFindBar::findBarRequested, this, &Memo::showFindBar);
        connect(m_findBar, &MemoFindBar::lineRequested, this, &Memo::askLineNumber);
        connect(m_findBar, &MemoFindBar::needleEdited, this, [this] { m_count.stop(); });
        connect(m_findBar, &MemoFindBar::optionsChanged, this, [this] { m_count.stop(); });
    }
    // A selection within one line is what is looked for next.
    m_findBar->open(selectionAnchor().line == cursorPosition().line ? selectedText() : QString());
    updateMargins();
}

void Memo::closeFindBar()
{
    if (!m_findBar || !m_findBar->isVisible())
        return;
    m_findBar->dismiss();
    m_count.stop();
    // Must follow dismiss, since updateMargins reserves the bottom strip according to the bar's
    // visibility.
    updateMargins();
    setFocus();
}

void Memo::updateMargins()
{
    const int left = m_lineNumbersShown ? m_lineNumbers->widthFor(document().lineCount()) : 0;
    const bool barShown = m_findBar && m_findBar->isVisible();
    const int bottom = barShown ? m_findBar->sizeHint().height() : 0;
    // New margins resize the viewport, which leads to resizeEvent and back here; setting them only
    // when they differ ends that round.
    if (viewportMargins() != QMargins(left, 0, 0, bottom))
        setViewportMargins(left, 0, 0, bottom);
    // Read after the margins are set. The number strip fills the space left of the viewport, and
    // since QRect::bottom() is the last row inside, the bar starts one row below it.
    const QRect view = viewport()->geometry();
    m_lineNumbers->setVisible(m_lineNumbersShown);
    if (m_lineNumbersShown)
        m_lineNumbers->setGeometry(view.left() - left, view.top(), left, view.height());
    if (barShown)
        m_findBar->setGeometry(view.left() - left, view.bottom() + 1, view.width() + left, bottom);
}

void Memo::setLineNumbersShown(bool shown)
{
    if (shown == m_lineNumbersShown)
        return;
    m_lineNumbersShown = shown;
    updateMargins();
    updateScrollBars();
    emit lineNumbersShownChanged(shown);
}

void Memo::lineNumberClicked(qsizetype line, bool select)
{
    setFocus(Qt::MouseFocusReason);
    perform([&] { m_editor.setCaret({ line, 0 }, select); });
}

QWidget *Memo::lineNumbers() const
{
    return m_lineNumbers;
}

QColor Memo::currentLineColor() const
{
    // A touch of the selection's colour on the text's background, light or dark alike.
    const QColor base = palette().color(QPalette::Base);
    const QColor mark = palette().color(QPalette::Highlight);
    // Each channel goes 12% of the way from base to mark: 1.0 and 0.5 give 0.94.
    constexpr float k = 0.12f;
    return QColor::fromRgbF(base.redF() + (mark.redF() - base.redF()) * k,
        base.greenF() + (mark.greenF() - base.greenF()) * k, base.blueF() + (mark.blueF() - base.blueF()) * k);
}

void Memo::flashLine(qsizetype line)
{
    m_flash->stop();
    m_flashLine = std::clamp<qsizetype>(line, 0, document().lineCount() - 1);
    // While hidden, only the line is remembered; showEvent calls this again with it, so the fade
    // is not spent unseen.
    if (!isVisible()) {
        m_flashOnShow = true;
        return;
    }
    m_flashOnShow = false;
    m_flash->start();
}

qsizetype Memo::flashingLine() const
{
    // A flash still waiting for the memo to be shown counts as well.
    return m_flash->state() == QAbstractAnimation::Running || m_flashOnShow ? m_flashLine : -1;
}

bool Memo::findNext(bool backward)
{
    const MemoSearch search = m_findBar ? m_findBar->search() : MemoSearch();
    // The steps after the validity check use m_findBar without testing it, so this relies on a
    // default MemoSearch being empty. Here showFindBar creates the bar if there is none.
    if (search.isEmpty()) {
        showFindBar();
        return false;
    }
    if (!search.isValid()) {
        showFindBar();
        m_count.stop();
        m_findBar->setError(search.error());
        return false;
    }
    const std::optional<MemoEditor::Range> match = m_editor.find(search, backward);
    if (!match) {
        showFindBar();
        m_count.stop();
        m_findBar->setNotFound(true);
        return false;
    }
    m_findBar->setNotFound(false);
    // Before the selection, as in goToLine, so that a match out of view is centred rather than
    // brought to the edge.
    scrollTo(match->from);
    setSelection(match->from, match->to);
    flashLine(match->from.line);
    if (m_findBar->isVisible()) {
        // Stepping through matches of the same search in an unchanged text moves only the active
        // number instead of counting again.
        if (m_count.covers(document(), search))
            m_count.setActive(match->from);
        else
            m_count.start(document(), search, match->from);
        showMatchCount();
    }
    return true;
}

void Memo::showMatchCount()
{
    if (!m_findBar || !m_count.valid()) {
        // Edited while counting: a count of the text before would mislead.
        if (m_findBar)
            m_findBar->setNotFound(false);
        return;
    }
    const auto clamp = [](qint64 n) { return int(std::min<qint64>(n, std::numeric_limits<int>::max())); };
    // A negative total means the count is still running, so only the progress form is shown; the
    // numbers are capped because the bar takes int.
    if (m_count.total() >= 0)
        m_findBar->setMatches(clamp(m_count.active()), clamp(m_count.total()));
    else
        m_findBar->setCounting(clamp(std::max<qint64>(0, m_count.active())));
}

void Memo::forgetSearch()
{
    m_count.stop();
    if (m_findBar)
        m_findBar->setNotFound(false);
}

void Memo::ensureCaretVisible()
{
    QScrollBar *v = verticalScrollBar();
    const int full = visibleLines();
    const MemoPos caret = m_editor.caret();
    if (caret.line < v->value())
        v->setValue(int(caret.line));
    else if (caret.line >= v->value() + full)
        v->setValue(int(std::min<qsizetype>(caret.line - full + 1, std::numeric_limits<int>::max())));

    const qint64 column = m_renderer.columns().columnAt(document(), caret.line, caret.column);
    // Extends the range first, or the setValue calls below could stop short of the caret.
    widen(column);
    QScrollBar *h = horizontalScrollBar();
    const qreal x = kMargin + qreal(column) * m_renderer.cellWidth();
    const int width = viewport()->width();
    // Sideways jumps go a quarter of the width further than needed, so typing does not scroll at
    // each character. With width 800, an unscrolled view and x = 1000, the value becomes 400 and
    // the caret stands at 600.
    if (x - h->value() < kMargin)
        h->setValue(int(std::max(0.0, x - kMargin - width / 4)));
    else if (x - h->value() > width - kMargin - m_renderer.cellWidth())
        h->setValue(int(std::min(x - width + width / 4, qreal(std::numeric_limits<int>::max()))));
}

void Memo::restartBlink()
{
    m_caretShown = true;
    // The time is a full on and off cycle, so the timer takes half. Zero or less means no
    // blinking, and the caret then stays shown.
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void Memo::moveCaret(MemoEditor::Move move, bool select)
{
    if (move == MemoEditor::Move::PageUp || move == MemoEditor::Move::PageDown) {
        QScrollBar *v = verticalScrollBar();
        // The view pages before the caret does, so the caret keeps about the same row; otherwise
        // ensureCaretVisible would leave it at the edge.
        v->setValue(v->value() + (move == MemoEditor::Move::PageUp ? -visibleLines() : visibleLines()));
    }
    perform([&] { m_editor.move(move, select, visibleLines()); });
}

void Memo::replaceRange(MemoPos from, MemoPos to, QByteArrayView utf8)
{
    perform([&] { m_editor.replaceRange(from, to, utf8); });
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
    // Copying must come first, while there is still a selection to read.
    copy();
    perform([&] { m_editor.replaceSelection({}); });
}

void Memo::paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    // A clipboard without text, such as one holding an image, leaves the selection alone instead
    // of deleting it.
    if (!text.isEmpty())
        perform([&] { m_editor.replaceSelection(text.toUtf8()); });
}

void Memo::undo()
{
    const Before was = before();
    // Not done through perform, so that an undo with nothing to take back neither scrolls to the
    // caret nor sends notices; redo works the same way.
    if (m_editor.undo())
        showChange(was);
}

void Memo::redo()
{
    const Before was = before();
    if (m_editor.redo())
        showChange(was);
}

// ---- events ----

bool Memo::event(QEvent *event)
{
    // Keys the memo handles itself are not taken as shortcuts of the window.
    if (event->type() == QEvent::ShortcutOverride && MemoKey::overridesShortcut(static_cast<QKeyEvent *>(event))) {
        // Accepting makes Qt send the key on as an ordinary press to keyPressEvent instead of
        // triggering a matching shortcut.
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void Memo::keyPressEvent(QKeyEvent *event)
{
    using Action = MemoKey::Action;
    static const std::pair<Action, void (Memo::*)()> commands[]
        = { { Action::ShowFindBar, &Memo::showFindBar }, { Action::GoToLine, &Memo::askLineNumber },
              { Action::SelectAll, &Memo::selectAll }, { Action::Copy, &Memo::copy }, { Action::Cut, &Memo::cut },
              { Action::Paste, &Memo::paste }, { Action::Undo, &Memo::undo }, { Action::Redo, &Memo::redo } };
    const MemoKey key = MemoKey::of(event);
    // Commands without arguments are looked up here; those that need details of the key follow in
    // the switch. Returning skips the ignore() at the end, so the key counts as handled.
    for (const auto &[action, command] : commands) {
        if (key.action == action)
            return (this->*command)();
    }
    switch (key.action) {
    case Action::Move:
        return moveCaret(key.move, key.select);
    case Action::FindAgain:
        findNext(key.backward);
        return;
    case Action::ShowMenu: {
        // The empty points do not matter, because contextMenuEvent places a keyboard menu by the
        // caret.
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(), QPoint(), event->modifiers());
        return contextMenuEvent(&menuEvent);
    }
    case Action::Escape:
        // With no bar to close, Escape is ignored and passed on, so a surrounding dialog can still
        // use it.
        if (!m_findBar || !m_findBar->isVisible())
            break;
        return closeFindBar();
    case Action::EraseBackward:
        return perform([&] { m_editor.eraseBackward(key.word); });
    case Action::EraseForward:
        return perform([&] { m_editor.eraseForward(key.word); });
    case Action::NewLine:
        return perform([&] { m_editor.replaceSelection("\n"); });
    case Action::Type:
        return perform([&] { m_editor.type(event->text().toUtf8()); });
    default:
        break;
    }
    event->ignore(); // Tab, Ctrl+Tab and the rest go on to the focus chain and the window
}

void Memo::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty())
        perform([&] { m_editor.type(event->commitString().toUtf8()); });
    // Set after the commit, because an edit makes showChange clear m_preedit and the new
    // composition would be lost.
    m_preedit = event->preeditString();
    viewport()->update();
    event->accept();
}

QVariant Memo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImFont:
        return m_renderer.font();
    case Qt::ImCursorRectangle:
        // The caret is in viewport coordinates, while the input method expects the widget's, which
        // differ by the number strip's width.
        return caretRect().translated(viewport()->pos());
    case Qt::ImSurroundingText:
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
    case Qt::ImCurrentSelection:
        return sulvana::memoSurrounding(m_editor, query);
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
    perform([&] { m_editor.setCaret(posAt(m_dragPoint), event->modifiers() & Qt::ShiftModifier); });
}

void Memo::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    m_dragPoint = event->position().toPoint();
    perform([&] { m_editor.setCaret(posAt(m_dragPoint), true); });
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
    // The release after the first click has cleared m_dragging, so moving the mouse before the
    // second release does not stretch the selected word.
    if (event->button() == Qt::LeftButton)
        perform([&] { m_editor.selectWordAt(posAt(event->position().toPoint())); });
}

QMenu *Memo::createStandardContextMenu()
{
    return sulvana::memoEditMenu(this);
}

void Memo::deleteSelection()
{
    if (hasSelection())
        perform([&] { m_editor.replaceSelection({}); });
}

QMenu *Memo::createContextMenu()
{
    QMenu *menu = createStandardContextMenu();
    menu->addSeparator();
    sulvana::addMemoViewEntries(menu, this);
    if (!actions().isEmpty()) {
        menu->addSeparator();
        menu->addActions(actions());
    }
    return menu;
}

void Memo::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu();
    // popup() returns at once, so the menu has to outlive this call and delete itself when closed.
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
        // A pointer resting outside sends no move events, so the last point is replayed. Each
        // replay may scroll the view, after which the same point falls on a further line.
        perform([&] { m_editor.setCaret(posAt(m_dragPoint), true); });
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
    updateMargins();
}

void Memo::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    if (m_scrollOnShow) {
        m_scrollOnShow = false;
        // The ranges computed while hidden may be out of date, and scrollTo would be cut to them.
        // The target is the caret as it stands now, not the place once asked for.
        updateScrollBars();
        scrollTo(m_editor.caret());
    }
    if (m_flashOnShow)
        flashLine(m_flashLine);
}

void Memo::scrollContentsBy(int, int)
{
    // No pixels are shifted; the next paint reads the new scroll values, and the number strip is
    // redrawn to stay level with the text.
    viewport()->update();
    m_lineNumbers->update();
}
