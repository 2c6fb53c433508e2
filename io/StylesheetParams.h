#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace sulvana {

// The string values of a stylesheet's top-level parameters, by the name each is passed under
// ({uri}local when prefixed): what the window keeps, the commands pass on and the document
// layer takes.
using StylesheetParams = QList<QPair<QByteArray, QByteArray>>;

} // namespace sulvana
