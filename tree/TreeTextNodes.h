#pragma once

#include <QtGlobal>

#include <cstdint>
#include <vector>

namespace sulvana {

// Where the nodes of a tree text lie, as the dump that wrote it knows them: node n's text runs
// from start[n] for length[n] bytes (its line without the indent and the CR LF that ends it; a
// value's own line breaks stay inside) and sits at level[n]. Re-splitting the text by lines
// cannot tell those breaks from the ends of nodes.
struct TreeTextNodes {
    std::vector<qsizetype> start;
    std::vector<qsizetype> length;
    std::vector<std::uint8_t> level;
};

} // namespace sulvana
