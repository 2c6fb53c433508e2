#include "commands/TreeLog.h"

#include "commands/XmlDocComponent.h"
#include "io/FileServices.h"
#include "tree/DumpXMLNode.h"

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
    TextFileWriter file(path, calls);
    file.write(text);
    file.flush();
    file.close();
}

} // namespace sulvana
