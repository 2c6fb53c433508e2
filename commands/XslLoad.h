#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace sulvana {

// "Lae XLS fail": the text mXSL gets from a file, decoded by its declared encoding, its line
// breaks kept (FileOpenError, IoError).
QString stylesheetFileText(const QString &path);

// The bytes a memo's text (UTF-8) is saved as, so that it reads back as it was: in the encoding
// its XML declaration names, else as it is; nullopt when that encoding cannot hold every
// character of the text.
std::optional<QByteArray> memoFileBytes(const QByteArray &utf8);

struct StylesheetFile {
    QString text; // what mXSL gets
    QString path; // the full path, the stylesheet's address for relative references
};

// "Lae XLS fail" with the chosen name: nothing when it is no existing file, which ends the
// command silently; otherwise the file's text and full path.
std::optional<StylesheetFile> loadXsl(const QString &chosen);

} // namespace sulvana
