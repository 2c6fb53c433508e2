#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace sulvana {

struct FilePromptRequest {
    QString title;
    QString filter; // a bare pattern such as "*.xml", shown as the one file-type entry
    QString defaultExtension; // with its leading period, or empty
    bool save = false; // save asks before overwriting; open does not require the name to exist
    QString suggestedFile {}; // the name (and folder) the prompt starts with, or empty
};

// The one-call file prompt: the chosen name, or an empty string when cancelled. The window asks
// through a FilePromptFn (its services'), which tests replace.
using FilePromptFn = std::function<QString(QWidget *parent, const FilePromptRequest &request)>;
// Qt's file dialog.
QString promptForFile(QWidget *parent, const FilePromptRequest &request);

} // namespace sulvana
