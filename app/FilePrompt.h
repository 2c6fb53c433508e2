#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace sulvana {

struct FilePromptRequest {
    QString title;
    QString filter; // bare patterns such as "*.xml", the first file-type entry
    QString defaultExtension; // with its leading period, or empty
    bool save = false; // save asks before overwriting; open does not require the name to exist
    // The entries after filter in the dialog's list of file types.
    QStringList moreFilters = { allFilesFilter() };
    // Where the dialog opens; empty: the current folder.
    QString folder {};
    QString suggestedFile {}; // the name (and folder) the prompt starts with, or empty

    static QString allFilesFilter() { return QStringLiteral("K\u00f5ik failid (*)"); }
};

// The one-call file prompt: the chosen name, or an empty string when cancelled. The window asks
// through a FilePromptFn (its services'), which tests replace.
using FilePromptFn = std::function<QString(QWidget *parent, const FilePromptRequest &request)>;
// Qt's file dialog.
QString promptForFile(QWidget *parent, const FilePromptRequest &request);

} // namespace sulvana
