#include "app/PrintPrompt.h"

#include <QPrintDialog>
#include <QPrinter>

namespace sulvana {

namespace {
PrintPromptFn &printPromptSeam()
{
    static PrintPromptFn fn;
    return fn;
}
} // namespace

void setPrintPromptSeam(PrintPromptFn fn)
{
    printPromptSeam() = std::move(fn);
}

bool promptForPrinter(QWidget *parent, QPrinter &printer)
{
    if (printPromptSeam())
        return printPromptSeam()(parent, printer);
    QPrintDialog dialog(&printer, parent);
    // The engine prints the whole page: no ranges or selection. Without the printer's properties
    // dialog (paper, CUPS job options), whose hundreds of texts Qt has no Estonian for.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace sulvana
