#pragma once

#include "commands/StylesheetParamList.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace sulvana {

struct ParamsPromptRequest {
    StylesheetParamList list; // the top-level params of the stylesheet and its modules
    QString error; // when mXSL's text does not parse: the parser's message, shown instead of params
    StylesheetParams values; // the values set now, by passed name
};

// The modal "Parameetrid" dialog: the values given (empty fields left out), or nothing when
// cancelled. The window asks through a ParamsPromptFn, which tests replace.
using ParamsPromptFn = std::function<std::optional<StylesheetParams>(QWidget *parent, const ParamsPromptRequest &)>;
std::optional<StylesheetParams> promptForParams(QWidget *parent, const ParamsPromptRequest &request);

} // namespace sulvana
