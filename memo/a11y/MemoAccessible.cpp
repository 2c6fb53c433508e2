/*
 * Answers a screen reader by translating between its flat offsets and the positions of line and
 * byte column that the editor works in. posOfUnit leads from an offset to a position, unitOf leads
 * back, and results are narrowed to int on the way out. The methods for the text at, before and
 * after an offset all rest on boundaryAt. Nothing of the text is cached here, so answers follow
 * its current state.
 */
#include "memo/a11y/MemoAccessible.h"

#include "memo/text/Utf8.h"
#include "memo/view/Memo.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>

namespace {

// Words and sentences are looked for within this many bytes around an offset, so that a line
// of many megabytes is never read whole.
constexpr qsizetype kWindow = 8 * 1024;

// Offsets are 64 bits wide in the text but int in Qt's interface. One past INT_MAX is reported as
// INT_MAX instead of wrapping to a negative number, which callers would read as "none" or "to the
// end".
int toInt(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, INT_MAX));
}

QAccessibleInterface *memoFactory(const QString &key, QObject *object)
{
    // Qt asks by class name, and the downcast rests on that name together with the widget check.
    // Null leaves the object to other factories.
    if (key == u"Memo" && object && object->isWidgetType())
        return new MemoAccessible(static_cast<Memo *>(object));
    return nullptr;
}

using sulvana::isContinuation;

} // namespace

MemoAccessible::MemoAccessible(Memo *memo)
    : QAccessibleWidget(memo, QAccessible::EditableText)
{
}

void MemoAccessible::install()
{
    // The initialiser of a local static runs on the first call only, so later calls do not
    // register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(memoFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

Memo *MemoAccessible::memo() const
{
    // The constructor accepts nothing but a Memo, which is what makes this downcast valid.
    return static_cast<Memo *>(widget());
}

const MemoEditor &MemoAccessible::editor() const
{
    return memo()->editor();
}

void *MemoAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Each base interface has its own address inside the object. The cast must be made before the
    // pointer becomes void *, or the caller would go through the wrong virtual table.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State MemoAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.multiLine = true;
    s.editable = true;
    s.selectableText = true;
    s.focusable = true;
    return s;
}

QStringList MemoAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    // Offered only while the memo is enabled; doAction checks again, since that may change between
    // the two calls.
    if (memo()->isEnabled())
        names << showMenuAction();
    return names;
}

void MemoAccessible::doAction(const QString &actionName)
{
    if (actionName != showMenuAction()) {
        QAccessibleWidget::doAction(actionName);
        return;
    }
    // Posted: the menu opens once the screen reader's call has been answered, not inside it.
    if (memo()->isEnabled())
        QCoreApplication::postEvent(memo(), new QContextMenuEvent(QContextMenuEvent::Keyboard, QPoint(), QPoint()));
}

QStringList MemoAccessible::keyBindingsForAction(const QString &actionName) const
{
    if (actionName == showMenuAction())
        return { QStringLiteral("Shift+F10") };
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

QString MemoAccessible::text(QAccessible::Text t) const
{
    // The value of a memo is its text, which is read through the text interface instead: a
    // text of many megabytes is never copied for a name or value.
    if (t == QAccessible::Value)
        return QString();
    return QAccessibleWidget::text(t);
}

void MemoAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    // The one selection has index 0. For another index, or with nothing selected, both offsets
    // stay 0.
    if (selectionIndex != 0 || !editor().hasSelection())
        return;
    const MemoEditor::Range range = editor().selection();
    *startOffset = toInt(editor().text().unitOf(range.from));
    *endOffset = toInt(editor().text().unitOf(range.to));
}

int MemoAccessible::selectionCount() const
{
    return editor().hasSelection() ? 1 : 0;
}

void MemoAccessible::addSelection(int startOffset, int endOffset)
{
    // There is no second selection to add, so this replaces the current one.
    setSelection(0, startOffset, endOffset);
}

void MemoAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        memo()->setCursorPosition(editor().caret());
}

void MemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    const MemoText &text = editor().text();
    memo()->setSelection(text.posOfUnit(startOffset), text.posOfUnit(endOffset));
}

int MemoAccessible::cursorPosition() const
{
    return toInt(editor().text().unitOf(editor().caret()));
}

void MemoAccessible::setCursorPosition(int position)
{
    memo()->setCursorPosition(editor().text().posOfUnit(position));
}

QString MemoAccessible::text(int startOffset, int endOffset) const
{
    const MemoText &text = editor().text();
    // The whole text is taken directly, without looking up positions. With another start, a
    // negative end still means the end of the text.
    if (startOffset == 0 && endOffset < 0)
        return QString::fromUtf8(text.utf8());
    const MemoPos from = text.posOfUnit(startOffset);
    const MemoPos to = endOffset < 0 ? text.end() : text.posOfUnit(endOffset);
    // An offset between the CR and LF of a break stands for the break's start.
    return QString::fromUtf8(text.slice(from, to));
}

// Gives the half-open range of the character, word, sentence or line around offset, counted from
// the start of the text. Offsets outside the text are clamped first. A line is also a paragraph
// and includes its break: in "ab\ncd", offset 1 gives 0 to 3 and offset 4 gives 3 to 5.
MemoAccessible::Range MemoAccessible::boundaryAt(qint64 offset, QAccessible::TextBoundaryType type) const
{
    const MemoText &text = editor().text();
    const qint64 count = text.unitCount();
    offset = std::clamp<qint64>(offset, 0, count);
    const MemoPos pos = text.posOfUnit(offset);
    const qint64 lineStart = text.unitOf({ pos.line, 0 });
    const qint64 lineEnd = pos.line + 1 < text.lineCount() ? text.unitOf({ pos.line + 1, 0 }) : count;
    switch (type) {
    case QAccessible::CharBoundary: {
        const qint64 start = text.unitOf(pos);
        const MemoPos next = text.nextChar(pos);
        // Where no character follows, the range is empty.
        return { start, next == pos ? start : text.unitOf(next) };
    }
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary: {
        // The words of the line around the offset, from Unicode's rules.
        const QByteArrayView line = text.line(pos.line);
        qsizetype from = std::max<qsizetype>(0, pos.column - kWindow);
        qsizetype to = std::min(line.size(), pos.column + kWindow);
        // Columns count bytes, so either cut may fall inside a UTF-8 character. Both edges move
        // outwards to whole characters; otherwise the window would decode with replacement
        // characters and its units would no longer match the text's.
        while (from > 0 && isContinuation(line[from]))
            --from;
        while (to < line.size() && isContinuation(line[to]))
            ++to;
        const QString window = QString::fromUtf8(line.sliced(from, to - from));
        const qint64 windowStart = text.unitOf({ pos.line, from });
        // The finder counts units from the window's start. If the window starts at unit 100 and
        // pos is unit 107, at is 7, and a word found at 5 to 9 is returned as 105 to 109.
        const qsizetype at = qsizetype(std::min<qint64>(text.unitOf(pos) - windowStart, window.size()));
        if (at >= window.size())
            return { text.unitOf(pos), lineEnd }; // the line break
        QTextBoundaryFinder finder(
            type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence, window);
        finder.setPosition(at);
        // On a boundary the word starts right here; toPreviousBoundary would go on to the piece
        // before it.
        qsizetype start = finder.isAtBoundary() ? at : finder.toPreviousBoundary();
        // The search backwards may have moved the finder, so it is put back before looking
        // forwards.
        finder.setPosition(at);
        qsizetype end = finder.toNextBoundary();
        // The finder answers -1 when it has no boundary to give, and the window's edge is taken. A
        // word longer than the window is likewise cut there.
        if (start < 0)
            start = 0;
        if (end < 0)
            end = window.size();
        return { windowStart + start, windowStart + end };
    }
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        return { lineStart, lineEnd };
    case QAccessible::NoBoundary:
    default:
        return { 0, count };
    }
}

QString MemoAccessible::textAtOffset(
    int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const
{
    const Range r = boundaryAt(offset, boundaryType);
    *startOffset = toInt(r.start);
    *endOffset = toInt(r.end);
    return text(*startOffset, *endOffset);
}

QString MemoAccessible::textBeforeOffset(
    int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = -1;
    const Range at = boundaryAt(offset, boundaryType);
    if (at.start <= 0)
        return QString();
    // The unit just before the current range belongs to the previous one. In "one two", offset 5
    // lies in 4 to 7, so unit 3 is asked for and gives the space, 3 to 4. Spaces thus count as
    // pieces of their own.
    const Range r = boundaryAt(at.start - 1, boundaryType);
    *startOffset = toInt(r.start);
    *endOffset = toInt(r.end);
    return text(*startOffset, *endOffset);
}

QString MemoAccessible::textAfterOffset(
    int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = -1;
    const Range at = boundaryAt(offset, boundaryType);
    // Nothing follows a range that reaches the end of the text, and an empty range would only find
    // itself again.
    if (at.end >= editor().text().unitCount() || at.end <= at.start)
        return QString();
    const Range r = boundaryAt(at.end, boundaryType);
    *startOffset = toInt(r.start);
    *endOffset = toInt(r.end);
    return text(*startOffset, *endOffset);
}

int MemoAccessible::characterCount() const
{
    return toInt(editor().text().unitCount());
}

QRect MemoAccessible::characterRect(int offset) const
{
    const MemoText &text = editor().text();
    const MemoPos pos = text.posOfUnit(offset);
    const QRect at = memo()->cursorRect(pos);
    const MemoPos next = text.nextChar(pos);
    int width = at.width();
    // The width is the distance to the next caret place, at least one pixel. The last character of
    // a line has no such place on its line and keeps the width of the caret's rectangle.
    if (next.line == pos.line && next != pos)
        width = std::max(1, memo()->cursorRect(next).left() - at.left());
    const QWidget *view = memo()->viewport();
    return QRect(view->mapToGlobal(at.topLeft()), QSize(width, at.height()));
}

int MemoAccessible::offsetAtPoint(const QPoint &point) const
{
    const QWidget *view = memo()->viewport();
    const QPoint local = view->mapFromGlobal(point);
    // Points are given in screen coordinates; one outside the viewport belongs to no character and
    // gives -1.
    if (!view->rect().contains(local))
        return -1;
    return toInt(editor().text().unitOf(memo()->positionAt(local)));
}

void MemoAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    Q_UNUSED(endIndex);
    // Only the start is brought into view, so the end of a long range may stay outside.
    memo()->scrollTo(editor().text().posOfUnit(startIndex));
}

QString MemoAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One run without attributes: the memo draws all its text alike.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

void MemoAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void MemoAccessible::insertText(int offset, const QString &text)
{
    // An insertion replaces the empty range at offset, as a deletion replaces a range with
    // nothing, so all three edits reach the memo by one path.
    replaceText(offset, offset, text);
}

void MemoAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    const MemoText &model = editor().text();
    memo()->replaceRange(model.posOfUnit(startOffset), model.posOfUnit(endOffset), text.toUtf8());
}
