#pragma once

#include <QString>

#include <optional>

namespace sulvana {

// "Lae XLS fail": the text mXSL gets from a file, decoded by its declared encoding, its line
// breaks kept (FileOpenError, IoError).
QString stylesheetFileText(const QString &path);

struct StylesheetFile {
    QString text; // what mXSL gets
    QString path; // the full path, the stylesheet's address for relative references
};

// "Lae XLS fail" with the chosen name: nothing when it is no existing file, which ends the
// command silently; otherwise the file's text and full path.
std::optional<StylesheetFile> loadXsl(const QString &chosen);

} // namespace sulvana
