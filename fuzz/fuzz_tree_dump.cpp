// The tree page on arbitrary documents: parse as a file, write the tree text to the log file,
// load the log into the tree. Depth beyond the indentation table is TreeDepthError; a value that
// holds a line break may make the log unloadable (TreeLoadError), as the original did. Whatever
// loads is a consistent forest.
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
    return 0;
}
