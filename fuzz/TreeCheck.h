#pragma once

namespace sulvana {
class TreeData;
}

namespace sulvana::fuzz {

// Checks that the loaded forest holds together: every node is the child its parent lists at its
// row, levels grow by one, every node is listed once, and no label holds a line break or zero.
void checkTree(const TreeData &tree);

} // namespace sulvana::fuzz
