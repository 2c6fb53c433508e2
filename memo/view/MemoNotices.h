#pragma once

#include "memo/edit/MemoEditor.h"

#include <QByteArray>

class QObject;

// What a memo tells assistive technology about its changes: caret and selection moves, edits,
// a new text. Reports are made only while assistive technology listens, and nothing is
// computed for them otherwise (Qt drops them then anyway). A text carried is at most the head
// of MemoText::kChangeHead bytes of a change, never a cut character.
class MemoNotices
{
public:
    explicit MemoNotices(QObject *memo)
        : m_memo(memo)
    {
    }

    static bool listening();
    void caretMoved(const MemoEditor &editor, MemoPos oldAnchor, MemoPos oldCaret) const;
    // The text's last change (an edit, undo or redo).
    void edited(const MemoText &text) const;
    // A whole new text: the old one's head is taken before it goes.
    static QByteArray head(const MemoText &text);
    void replaced(const MemoText &text, const QByteArray &oldHead, qint64 oldSize) const;

private:
    QObject *m_memo;
};
