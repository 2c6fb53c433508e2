/*
 * Asks about unsaved memos in a modal message box and maps the button clicked to a SaveAnswer.
 */
#include "app/SavePrompt.h"

#include "app/ErrorReport.h"

#include <QMessageBox>
#include <QPushButton>

namespace sulvana {

SaveAnswer askToSaveChanges(QWidget *parent, const QStringList &memos)
{
    QMessageBox box(
        QMessageBox::Question, kAppTitle, QStringLiteral("Salvesta muudatused?"), QMessageBox::NoButton, parent);
    // Memos A and B give "Muudetud: A, B."
    box.setInformativeText(QStringLiteral("Muudetud: %1.").arg(memos.join(QStringLiteral(", "))));
    // Our own words, not the standard buttons' (Qt's Estonian has "Hülga" for Discard).
    QPushButton *save = box.addButton(QStringLiteral("Salvesta"), QMessageBox::AcceptRole);
    QPushButton *discard = box.addButton(QStringLiteral("\u00c4ra salvesta"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Loobu"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return SaveAnswer::Save;
    if (box.clickedButton() == discard)
        return SaveAnswer::Discard;
    // Reached for Loobu, and for Esc or the close button through the escape button set above;
    // whatever is not one of the other two buttons counts as Cancel.
    return SaveAnswer::Cancel;
}

} // namespace sulvana
