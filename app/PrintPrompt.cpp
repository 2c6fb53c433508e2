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
    // The engine prints the whole page: no ranges, selection or page-by-page choices.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace sulvana
