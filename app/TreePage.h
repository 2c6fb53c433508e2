#pragma once

namespace sulvana {
class XmlDocComponent;
}
class TreeModel;

// Page "XML puu": dumps the root element to "XMLTree.log" and loads that file into the tree.
void runTreePage(sulvana::XmlDocComponent &doc, TreeModel &model);
