/*
 * Builds the memo's edit menu and its view entry, connecting each action directly to a slot of the
 * memo. What is enabled or checked is read once, when the entries are made.
 */
#include "memo/view/MemoMenu.h"

#include "memo/view/Memo.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

QMenu *sulvana::memoEditMenu(Memo *memo)
{
    auto *menu = new QMenu(memo);
    const auto add = [&](const char *text, bool enabled, void (Memo::*slot)()) {
        // The English text is the lookup key, ampersand included, so an altered string comes out
        // untranslated.
        QAction *action = menu->addAction(QCoreApplication::translate("QWidgetTextControl", text));
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, memo, slot);
    };
    const MemoEditor &editor = memo->editor();
    // The clipboard may have no data object to give, hence the null test before hasText().
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    add("&Undo", editor.canUndo(), &Memo::undo);
    add("&Redo", editor.canRedo(), &Memo::redo);
    menu->addSeparator();
    add("Cu&t", editor.hasSelection(), &Memo::cut);
    add("&Copy", editor.hasSelection(), &Memo::copy);
    add("&Paste", clip && clip->hasText(), &Memo::paste);
    add("Delete", editor.hasSelection(), &Memo::deleteSelection);
    menu->addSeparator();
    add("Select All", editor.text().size() > 0, &Memo::selectAll);
    return menu;
}

void sulvana::addMemoViewEntries(QMenu *menu, Memo *memo)
{
    QAction *numbers = menu->addAction(QStringLiteral("Reanumbrid"));
    numbers->setCheckable(true);
    // Set before the connection is made, so that showing the current state does not call
    // setLineNumbersShown().
    numbers->setChecked(memo->lineNumbersShown());
    QObject::connect(numbers, &QAction::toggled, memo, &Memo::setLineNumbersShown);
}
