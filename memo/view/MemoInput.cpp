/*
 * Translates key events into what the memo should do, and the editor's caret and selection into
 * what an input method asks for. MemoKey::of() goes through its tables and tests in order and the
 * first match wins, with typed text tried last. overridesShortcut() shares typable() and
 * findKeys() with it but has a list of standard keys of its own, so a new binding may have to be
 * added in both. Neither changes the editor; they only describe the key.
 */
#include "memo/view/MemoInput.h"

#include <QKeyEvent>
#include <QKeySequence>

#include <algorithm>
#include <iterator>

namespace {

// Lines longer than this are not handed to an input method as surrounding text.
constexpr qsizetype kSurroundingLimit = 4096;

using Action = MemoKey::Action;
using Move = MemoEditor::Move;

bool typable(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    // Ctrl combinations are commands, unless Alt comes with them (AltGr on some keyboards).
    const Qt::KeyboardModifiers mods = event->modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier))
        return false;
    // Control characters are refused: keys such as Tab, Enter, Backspace and Escape can carry text
    // too, but below 0x20.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() != 0x7f; });
}

bool findKeys(const QKeyEvent *key)
{
    // Apart from the keypad flag the modifiers must match exactly, so Ctrl+Shift+F is not a find
    // key.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_F && mods == Qt::ControlModifier)
        || (key->key() == Qt::Key_G && mods == Qt::ControlModifier)
        || (key->key() == Qt::Key_F3 && (mods == Qt::NoModifier || mods == Qt::ShiftModifier));
}

} // namespace

MemoKey MemoKey::of(const QKeyEvent *event)
{
    // matches() compares with the platform's own bindings, so no key codes are needed here. The
    // line and block variants lead to the same move, whichever of them the platform binds.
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
        if (event->matches(binding.key))
            return { Action::Move, binding.move, binding.select };
    }
    if (findKeys(event)) {
        if (event->key() == Qt::Key_F)
            return { Action::ShowFindBar };
        if (event->key() == Qt::Key_G)
            return { Action::GoToLine };
        // F3 is the only key left of those that findKeys() lets through.
        MemoKey again { Action::FindAgain };
        again.backward = event->modifiers() & Qt::ShiftModifier;
        return again;
    }
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)
        return { Action::ShowMenu };
    if (event->key() == Qt::Key_Escape)
        return { Action::Escape };

    // The flag word tells erasing a word from erasing a single step, as both use the same two
    // actions.
    static const struct {
        QKeySequence::StandardKey key;
        Action action;
        bool word;
    } edits[] = {
        { QKeySequence::SelectAll, Action::SelectAll, false },
        { QKeySequence::Copy, Action::Copy, false },
        { QKeySequence::Cut, Action::Cut, false },
        { QKeySequence::Paste, Action::Paste, false },
        { QKeySequence::Undo, Action::Undo, false },
        { QKeySequence::Redo, Action::Redo, false },
        { QKeySequence::DeleteStartOfWord, Action::EraseBackward, true },
        { QKeySequence::DeleteEndOfWord, Action::EraseForward, true },
        { QKeySequence::Delete, Action::EraseForward, false },
    };
    for (const auto &binding : edits) {
        if (event->matches(binding.key)) {
            MemoKey edit { binding.action };
            edit.word = binding.word;
            return edit;
        }
    }
    // Shift+Backspace erases like Backspace. With Ctrl it erases a word where the platform binds
    // that to DeleteStartOfWord, matched in the table above.
    if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier))
        return { Action::EraseBackward };
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return { Action::NewLine };
    // Last, so that a key bound to a command above is not taken as typing.
    if (typable(event))
        return { Action::Type };
    return {};
}

bool MemoKey::overridesShortcut(const QKeyEvent *key)
{
    // Keys missing from this list, such as the plain arrows, Page Up and Escape, are not claimed
    // ahead of the window's shortcuts, though of() knows them. Letters are claimed through
    // typable(), so a single-letter shortcut does not swallow typing.
    static const QKeySequence::StandardKey editing[] = { QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
        QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll, QKeySequence::Delete,
        QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord, QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine, QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument };
    return typable(key) || findKeys(key)
        || std::any_of(std::begin(editing), std::end(editing), [&](auto k) { return key->matches(k); });
}

QVariant sulvana::memoSurrounding(const MemoEditor &editor, Qt::InputMethodQuery query)
{
    const MemoPos caret = editor.caret();
    const MemoPos anchor = editor.anchor();
    const QByteArrayView line = editor.text().line(caret.line);
    // The limit counts bytes, not characters. Past it the text is empty and both offsets are 0, so
    // that they still agree.
    const bool shortLine = line.size() <= kSurroundingLimit;
    // Columns are byte offsets into UTF-8, while the answer counts UTF-16 units: after "õ" byte 2
    // becomes 1, after a four-byte emoji byte 4 becomes 2. The byte has to lie on a character
    // boundary.
    const auto utf16Column = [&](qsizetype byte) { return int(QString::fromUtf8(line.first(byte)).size()); };
    switch (query) {
    case Qt::ImSurroundingText:
        return shortLine ? QString::fromUtf8(line) : QString();
    case Qt::ImCursorPosition:
        return shortLine ? utf16Column(caret.column) : 0;
    case Qt::ImAnchorPosition:
        return shortLine && anchor.line == caret.line ? utf16Column(anchor.column) : 0;
    case Qt::ImCurrentSelection:
        // A selection across lines does not fit the one line that is handed over, so an empty
        // string is given for it.
        return anchor.line == caret.line && shortLine ? QString::fromUtf8(editor.selectedUtf8()) : QString();
    default:
        return {};
    }
}
