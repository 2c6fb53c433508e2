#pragma once

namespace sulvana {
class XmlDocComponent;
}
class QStatusBar;
class QWidget;
class TreeModel;

// Page "XML puu": dumps the root element to "XMLTree.log" and loads that text into the tree, as
// long work of the window (Esc stops it before the file is touched).
void runTreePage(QWidget *window, QStatusBar *statusBar, sulvana::XmlDocComponent &doc, TreeModel &model);
