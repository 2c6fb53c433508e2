#include "app/TreePage.h"

void runTreePage(sulvana::XmlDocComponent &, TreeModel &) {}
