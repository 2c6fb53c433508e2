#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

class QWidget;

namespace sulvana {

// The go-to-line prompt ("Mine reale", "Rea number:"): the chosen line (1-based) or nothing
// when cancelled. A memo asks through the function it was given (Memo::setLinePrompt), this
// dialog unless told otherwise.
using LinePromptFn = std::function<std::optional<qint64>(QWidget *parent, qint64 current, qint64 last)>;
std::optional<qint64> promptForLine(QWidget *parent, qint64 current, qint64 last);

} // namespace sulvana
