#pragma once

#include <functional>

class QPrinter;
class QWidget;

namespace sulvana {

// Qt's print dialog over printer; true when the user chose to print. The window asks through a
// PrintPromptFn, which tests replace with one that sets up printer as the dialog would.
using PrintPromptFn = std::function<bool(QWidget *parent, QPrinter &printer)>;
bool promptForPrinter(QWidget *parent, QPrinter &printer);

} // namespace sulvana
