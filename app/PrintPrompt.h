#pragma once

#include <functional>

class QPrinter;
class QWidget;

namespace sulvana {

// Qt's print dialog over printer; true when the user chose to print. Tests replace the dialog
// through setPrintPromptSeam (it sets up printer as the dialog would); a null function restores
// it.
using PrintPromptFn = std::function<bool(QWidget *parent, QPrinter &printer)>;
void setPrintPromptSeam(PrintPromptFn fn);
bool promptForPrinter(QWidget *parent, QPrinter &printer);

} // namespace sulvana
