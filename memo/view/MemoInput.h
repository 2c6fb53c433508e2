#pragma once

#include "memo/edit/MemoEditor.h"

#include <QVariant>

class QKeyEvent;

// What a key pressed in a memo asks of it: a caret move, an edit or one of the memo's
// commands. Tab, Ctrl+Tab and every key not named here ask for nothing, so that they go on to
// the focus chain and the window.
struct MemoKey {
    enum class Action {
        None,
        Move,
        SelectAll,
        Copy,
        Cut,
        Paste,
        Undo,
        Redo,
        EraseBackward,
        EraseForward,
        NewLine,
        Type,
        ShowFindBar,
        FindAgain,
        GoToLine,
        ShowMenu,
        Escape,
    };
    Action action = Action::None;
    MemoEditor::Move move = MemoEditor::Move::Left;
    bool select = false; // a move with Shift
    bool word = false; // erasing a word
    bool backward = false; // finding again backward

    static MemoKey of(const QKeyEvent *event);
    // Whether the memo takes a key before the window's shortcuts can.
    static bool overridesShortcut(const QKeyEvent *event);
};

namespace sulvana {

// What an input method is told of the caret's line: its text, the caret, the anchor (on the
// same line) and the selection (within it), offsets in UTF-16 units. A line longer than a few
// thousand bytes is not handed over. Other queries give an invalid QVariant.
QVariant memoSurrounding(const MemoEditor &editor, Qt::InputMethodQuery query);

} // namespace sulvana
