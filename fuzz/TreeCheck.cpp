/*
 * Goes through the nodes once in index order, working out each level anew from the parent's and
 * adding up the child counts, and fails at the first mismatch.
 */
#include "fuzz/TreeCheck.h"

#include "fuzz/FuzzInput.h"
#include "tree/TreeData.h"

#include <vector>

namespace sulvana::fuzz {

void checkTree(const TreeData &tree)
{
    const int count = tree.nodeCount();
    std::vector<int> level(std::size_t(count), 0);
    int listed = tree.childCount(TreeData::kRoot);
    for (int n = 0; n < count; ++n) {
        const int parent = tree.parent(n);
        // A parent's lower index means its entry in level is already filled when the child reads
        // it.
        if (parent < TreeData::kRoot || parent >= n)
            fail("a parent comes after its child");
        const int row = tree.row(n);
        if (row < 0 || row >= tree.childCount(parent) || tree.child(parent, row) != n)
            fail("a node is not where its parent lists it");
        level[std::size_t(n)] = parent == TreeData::kRoot ? 0 : level[std::size_t(parent)] + 1;
        if (tree.level(n) != level[std::size_t(n)])
            fail("a node's level is not its parent's plus one");
        listed += tree.childCount(n);
        const QByteArrayView text = tree.text(n);
        if (text.contains('\r') || text.contains('\n') || text.contains('\0'))
            fail("a label holds a line break or a zero byte");
    }
    // Each node was found at its own parent and row, so an equal total leaves no room for a second
    // listing.
    if (listed != count)
        fail("the child lists do not hold every node once");
}

} // namespace sulvana::fuzz
