/*
 * Runs a modal integer dialog and returns its value as 64-bit; the dialog takes int, so current
 * and last are capped at INT_MAX first.
 */
#include "memo/view/LinePrompt.h"

#include <QInputDialog>

#include <algorithm>
#include <climits>

namespace sulvana {

std::optional<qint64> promptForLine(QWidget *parent, qint64 current, qint64 last)
{
    bool ok = false;
    const int line = QInputDialog::getInt(parent, QStringLiteral("Mine reale"), QStringLiteral("Rea number:"),
        int(std::min<qint64>(current, INT_MAX)), 1, int(std::min<qint64>(last, INT_MAX)), 1, &ok);
    if (!ok)
        return std::nullopt;
    return line;
}

} // namespace sulvana
