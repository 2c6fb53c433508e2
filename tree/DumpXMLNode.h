#pragma once

#include "tree/TreeErrors.h"
#include "tree/TreeTextNodes.h"
#include "xml/XmlNode.h"

#include <QByteArray>

namespace sulvana {

class WorkControl;

// The tree text of an element and its subtree as UTF-8: the element's line indented by level
// tabs, its attribute lines one tab deeper, then its element children depth first, every
// line ended by CR LF. A node that is not an element gives the empty text.
// An element deeper than Tabs::kMaxDepth, or attributes of an element at that depth, raise
// TreeDepthError naming the depth; no partial text is returned. The walk keeps no stack of
// its own, so any depth of document is safe. work, when given, may stop it (Cancelled).
// sizeHint is the room reserved for the text before it is built. nodes, when given, gets where
// each node lies in the text.
QByteArray DumpXMLNode(const XmlNode &node, int level, WorkControl *work = nullptr, qsizetype sizeHint = 0,
    TreeTextNodes *nodes = nullptr);

} // namespace sulvana
