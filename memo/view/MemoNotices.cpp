/*
 * Turns caret moves, edits and whole new texts into Qt accessibility events, with byte positions
 * converted to UTF-16 offsets. edited() reads the text's last change, so it has to run before
 * another change takes its place. For a new text, the caller keeps head() and the size of the old
 * one and hands both to replaced() afterwards.
 */
#include "memo/view/MemoNotices.h"

#include "memo/text/Utf8.h"

#include <QAccessible>

#include <algorithm>
#include <climits>

namespace {

int toInt(qint64 value)
{
    // Qt's events take int positions, so an offset past 2147483647 is reported as that value.
    return int(std::min<qint64>(value, INT_MAX));
}

// The UTF-16 offset of a byte of the text; a byte between the CR and LF of a break counts
// the CR before it.
qint64 unitAtByte(const MemoText &text, qint64 byte)
{
    const MemoPos pos = text.posOfByte(byte);
    return text.unitOf(pos) + (byte - text.byteOf(pos));
}

QString changeText(QByteArray head, qint64 total)
{
    // A head shorter than the change may end inside a character. Trailing continuation bytes go,
    // then their lead byte: a head ending in E2 82 loses both. One ending in ASCII is kept whole.
    if (head.size() < total) {
        qsizetype keep = head.size();
        while (keep > 0 && sulvana::isContinuation(head[keep - 1]))
            --keep;
        if (keep > 0 && static_cast<unsigned char>(head[keep - 1]) >= 0xc0)
            --keep;
        else
            keep = head.size();
        head.truncate(keep);
    }
    return QString::fromUtf8(head);
}

} // namespace

bool MemoNotices::listening()
{
    return QAccessible::isActive();
}

void MemoNotices::caretMoved(const MemoEditor &editor, MemoPos oldAnchor, MemoPos oldCaret) const
{
    if (!listening())
        return;
    const MemoText &text = editor.text();
    if (oldCaret != editor.caret()) {
        QAccessibleTextCursorEvent event(m_memo, toInt(text.unitOf(editor.caret())));
        QAccessible::updateAccessibility(&event);
    }
    // When the caret moves and the anchor stays, the range still changes as long as something is
    // selected, so comparing anchors alone would miss it.
    if (oldAnchor != editor.anchor() || (oldCaret != editor.caret() && editor.hasSelection())) {
        const MemoEditor::Range range = editor.selection();
        QAccessibleTextSelectionEvent event(m_memo, toInt(text.unitOf(range.from)), toInt(text.unitOf(range.to)));
        QAccessible::updateAccessibility(&event);
    }
}

void MemoNotices::edited(const MemoText &text) const
{
    if (!listening())
        return;
    const MemoText::Change &change = text.lastChange();
    const int at = toInt(unitAtByte(text, change.at));
    const QString removed = changeText(change.removedHead, change.removed);
    const QString inserted = changeText(change.insertedHead, change.inserted);
    // The full byte counts choose the event, not the texts, which hold only the heads.
    if (change.removed == 0) {
        QAccessibleTextInsertEvent event(m_memo, at, inserted);
        QAccessible::updateAccessibility(&event);
    } else if (change.inserted == 0) {
        QAccessibleTextRemoveEvent event(m_memo, at, removed);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(m_memo, at, removed, inserted);
        QAccessible::updateAccessibility(&event);
    }
}

QByteArray MemoNotices::head(const MemoText &text)
{
    return listening() ? text.slice({}, text.posOfByte(MemoText::kChangeHead)) : QByteArray();
}

void MemoNotices::replaced(const MemoText &text, const QByteArray &oldHead, qint64 oldSize) const
{
    if (!listening())
        return;
    // The whole text counts as replaced from offset 0, and the caret is then reported there too.
    QAccessibleTextUpdateEvent update(m_memo, 0, changeText(oldHead, oldSize), changeText(head(text), text.size()));
    QAccessible::updateAccessibility(&update);
    QAccessibleTextCursorEvent cursor(m_memo, 0);
    QAccessible::updateAccessibility(&cursor);
}
