#include "app/TreeModel.h"

#include <QTreeView>

void configureTreeView(QTreeView *view, TreeModel *model)
{
    view->setModel(model);
    view->setHeaderHidden(true);
    view->setIndentation(19);
}
