// The tree control's loading rule on arbitrary bytes, from text and from a file: either every
// line becomes a node of a consistent forest or the load stops with TreeLoadError, keeping the
// nodes before the faulty line.
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFile.h"
#include "fuzz/TreeCheck.h"
#include "io/Errors.h"
#include "tree/TreeData.h"
#include "tree/TreeErrors.h"

using namespace sulvana;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    TreeData tree;
    try {
        tree.loadFromText(bytes);
    } catch (const TreeLoadError &) {
    }
    fuzz::checkTree(tree);
    const int fromText = tree.nodeCount();
    if (fromText > 0)
        tree.setText(0, QByteArrayView("edited"));

    fuzz::MemoryFile file(bytes);
    TreeData fromFile;
    try {
        fromFile.loadFromFile(file.path());
    } catch (const TreeLoadError &) {
    }
    fuzz::checkTree(fromFile);
    if (fromFile.nodeCount() != fromText)
        fuzz::fail("loading from the file and from the text differ", bytes);
    return 0;
}
