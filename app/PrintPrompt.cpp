#include "app/PrintPrompt.h"

#include <QPrintDialog>
#include <QPrinter>

namespace sulvana {

bool promptForPrinter(QWidget *parent, QPrinter &printer)
{
    QPrintDialog dialog(&printer, parent);
    // The engine prints the whole page: no ranges or selection. Without the printer's properties
    // dialog (paper, CUPS job options), whose hundreds of texts Qt has no Estonian for.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace sulvana
