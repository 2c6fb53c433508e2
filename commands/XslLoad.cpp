/*
 * Turns a chosen stylesheet file into decoded text with its full path, and memo text into bytes
 * for saving; loadXsl looks for the file before reading it.
 */
#include "commands/XslLoad.h"

#include "io/FileServices.h"
#include "xml/TextCodec.h"

namespace sulvana {

QString stylesheetFileText(const QString &path)
{
    return decodeXmlFileText(readWholeFile(path));
}

std::optional<QByteArray> memoFileBytes(const QByteArray &utf8)
{
    return encodeXmlFileText(utf8);
}

std::optional<StylesheetFile> loadXsl(const QString &chosen)
{
    if (!fileExists(chosen))
        return std::nullopt;
    StylesheetFile file;
    file.text = stylesheetFileText(chosen);
    file.path = fullPath(chosen);
    return file;
}

} // namespace sulvana
