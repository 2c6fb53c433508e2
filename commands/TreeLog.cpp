#include "commands/TreeLog.h"

#include "commands/XmlDocComponent.h"
#include "io/FileServices.h"
#include "io/Work.h"
#include "tree/DumpXMLNode.h"

namespace sulvana {

void writeTreeLog(const XmlDocComponent &doc, const QString &path)
{
    TextFileWriter file(path);
    const QByteArray text = DumpXMLNode(doc.documentElement(), 0);
    file.write(text);
    file.flush();
    file.close();
}

void writeTreeLogText(const QByteArray &text, const QString &path)
{
    TextFileWriter file(path);
    file.write(text);
    file.flush();
    file.close();
}

TreePage treePage(const XmlDocComponent &doc, const QString &logPath)
{
    TreePage page;
    if (!doc.active()) {
        writeTreeLog(doc, logPath); // empties the file, then "No active document"
        return page;
    }
    enterPhase(WorkControl::Phase::Formatting);
    const QByteArray text = DumpXMLNode(doc.documentElement(), 0);
    try {
        page.data.loadFromText(text);
    } catch (const TreeLoadError &) {
        page.refused = std::current_exception(); // the log is written all the same
    }
    throwIfCancelled();
    writeTreeLogText(text, logPath);
    return page;
}

} // namespace sulvana
