/*
 * Turns a document's element tree into dump text and writes it to a log file, for the tree page
 * filling the tree from the same dump. treePage() builds text and nodes first and writes last.
 * Without a document it goes through writeTreeLog(), where documentElement() throws, so the empty
 * page is not returned.
 */
#include "commands/TreeLog.h"

#include "commands/XmlDocComponent.h"
#include "io/FileServices.h"
#include "io/Work.h"
#include "tree/DumpXMLNode.h"
#include "xml/XmlDocument.h"

namespace sulvana {

void writeTreeLog(const XmlDocComponent &doc, const QString &path, const WriteCalls &calls)
{
    TextFileWriter file(path, calls);
    const QByteArray text = DumpXMLNode(doc.documentElement(), 0);
    file.write(text);
    file.flush();
    file.close();
}

void writeTreeLogText(const QByteArray &text, const QString &path, const WriteCalls &calls)
{
    writeTextFile(path, text, calls);
}

TreePage treePage(const XmlDocComponent &doc, const QString &logPath, const WriteCalls &calls, WorkControl *work)
{
    TreePage page;
    if (!doc.active()) {
        writeTreeLog(doc, logPath, calls); // empties the file, then "No active document"
        return page;
    }
    enterPhase(work, WorkControl::Phase::Formatting);
    TreeTextNodes nodes;
    // One pass fills text and nodes, so they match; document() is non-null here because active()
    // was tested above.
    const QByteArray text = DumpXMLNode(doc.documentElement(), 0, work, doc.document()->textSizeHint(), &nodes);
    try {
        page.data.loadFromDump(text, std::move(nodes), work);
    } catch (const TreeLoadError &) {
        page.refused = std::current_exception(); // the log is written all the same
    }
    // Last check before the file is touched: writeTreeLogText() is given no work to watch.
    throwIfCancelled(work);
    writeTreeLogText(text, logPath, calls);
    return page;
}

} // namespace sulvana
