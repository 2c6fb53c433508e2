#include "app/ParamsPrompt.h"

#include "app/ParamsDialog.h"

namespace sulvana {

namespace {

ParamsPromptFn &paramsPromptSeam()
{
    static ParamsPromptFn seam;
    return seam;
}

} // namespace

void setParamsPromptSeam(ParamsPromptFn fn)
{
    paramsPromptSeam() = std::move(fn);
}

std::optional<StylesheetParams> promptForParams(QWidget *parent, const ParamsPromptRequest &request)
{
    if (paramsPromptSeam())
        return paramsPromptSeam()(parent, request);
    ParamsDialog dialog(request, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.values();
}

} // namespace sulvana
