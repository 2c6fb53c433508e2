#include "app/TreePage.h"

#include "app/TreeModel.h"
#include "commands/TreeLog.h"

void runTreePage(sulvana::XmlDocComponent &doc, TreeModel &model)
{
    sulvana::writeTreeLog(doc, sulvana::kTreeLogFileName);
    model.loadFromFile(sulvana::kTreeLogFileName);
}
