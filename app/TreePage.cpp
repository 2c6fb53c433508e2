#include "app/TreePage.h"

#include "app/TreeModel.h"
#include "tree/TreeLog.h"

void runTreePage(sulvana::XmlDocComponent &doc, TreeModel &model)
{
    sulvana::writeTreeLog(doc, sulvana::kTreeLogFileName);
    model.loadFromFile(sulvana::kTreeLogFileName);
}
