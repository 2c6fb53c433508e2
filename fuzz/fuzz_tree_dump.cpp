// The tree page on arbitrary documents: parse as a file, write the tree text to the log file,
// load the log into the tree. Depth beyond the indentation table is TreeDepthError; a value that
// holds a line break may make the log unloadable (TreeLoadError), as the original did. Whatever
// loads is a consistent forest. The tree control's own load, from the dump's knowledge of its
// nodes, gives one node per element and attribute line, each at its level, and where no value
// holds a line break it is the log's tree.
#include "commands/TreeLog.h"
#include "commands/XmlDocComponent.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFile.h"
#include "fuzz/TreeCheck.h"
#include "io/Errors.h"
#include "tree/DumpXMLNode.h"
#include "tree/TreeData.h"
#include "tree/TreeErrors.h"
#include "xml/XmlErrors.h"

using namespace sulvana;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::MemoryFile source(fuzz::bytesOf(data, size));
    XmlDocComponent doc;
    doc.setFileName(source.path());
    try {
        doc.setActive(true);
    } catch (const ParseError &) {
        return 0;
    }
    fuzz::MemoryFile treeLog { QByteArray() };
    try {
        writeTreeLog(doc, treeLog.path());
    } catch (const TreeDepthError &) {
        return 0;
    }
    const QByteArray text = DumpXMLNode(doc.documentElement(), 0);
    TreeData tree;
    try {
        tree.loadFromFile(treeLog.path());
    } catch (const TreeLoadError &) {
    }
    fuzz::checkTree(tree);
    if (tree.nodeCount() == 0 && !text.isEmpty())
        fuzz::fail("a dump loaded no node", text);

    TreeTextNodes nodes;
    if (DumpXMLNode(doc.documentElement(), 0, nullptr, 0, &nodes) != text)
        fuzz::fail("the dump's text depends on whether its nodes are noted", text);
    const std::vector<std::uint8_t> levels = nodes.level;
    TreeData shown;
    shown.loadFromDump(text, std::move(nodes));
    if (std::size_t(shown.nodeCount()) != levels.size())
        fuzz::fail("the tree control lost nodes of the dump", text);
    bool breaks = false;
    for (int n = 0; n < shown.nodeCount(); ++n) {
        if (shown.level(n) != levels[std::size_t(n)])
            fuzz::fail("a node of the dump sits at another level", text);
        breaks = breaks || shown.text(n).contains('\r') || shown.text(n).contains('\n');
    }
    if (!breaks) {
        if (shown.nodeCount() != tree.nodeCount())
            fuzz::fail("the tree control and the log differ", text);
        for (int n = 0; n < shown.nodeCount(); ++n) {
            if (shown.parent(n) != tree.parent(n) || shown.text(n) != tree.text(n))
                fuzz::fail("the tree control and the log differ", text);
        }
    }
    return 0;
}
