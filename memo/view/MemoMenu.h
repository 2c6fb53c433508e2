#pragma once

class Memo;
class QMenu;

namespace sulvana {

// A memo's standard menu: Undo, Redo, Cut, Copy, Paste, Delete and Select All, each enabled
// when it would do something, in the words of Qt's own text editors (so Qt's translations of
// them apply once loaded). A child of the memo; the caller owns it.
QMenu *memoEditMenu(Memo *memo);
// The entries of how the memo is shown: "Reanumbrid" (checkable).
void addMemoViewEntries(QMenu *menu, Memo *memo);

} // namespace sulvana
