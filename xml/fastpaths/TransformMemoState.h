#pragma once

// Inside xml/fastpaths only: what TransformMemo holds.

#include "xml/fastpaths/TransformMemo.h"

#include <string>
#include <unordered_map>
#include <vector>

struct _xmlNode;

namespace sulvana {

struct TransformMemo::State {
    _xmlDoc *source;
    // per xsl:number instruction: element -> the count of the walk from that element
    std::unordered_map<const void *, std::unordered_map<_xmlNode *, int>> counts;
    // element name -> the source document's elements of that name (no namespace), in order
    std::unordered_map<std::string, std::vector<_xmlNode *>> descendants;
};

} // namespace sulvana
