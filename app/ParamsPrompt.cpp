/*
 * Runs ParamsDialog modally; accepting with every field empty still returns a value, unlike
 * cancelling, which returns nullopt.
 */
#include "app/ParamsPrompt.h"

#include "app/ParamsDialog.h"

namespace sulvana {

std::optional<StylesheetParams> promptForParams(QWidget *parent, const ParamsPromptRequest &request)
{
    ParamsDialog dialog(request, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.values();
}

} // namespace sulvana
