#include "app/FilePrompt.h"

#include "app/FileTypeNames.h"

#include <QFileDialog>

namespace sulvana {

QString promptForFile(QWidget *parent, const FilePromptRequest &request)
{
    // Outlives the dialog, which only borrows it.
    FileTypeNames typeNames;
    QFileDialog dialog(parent, request.title);
    dialog.setIconProvider(&typeNames);
    dialog.setNameFilters(QStringList { request.filter } + request.moreFilters);
    if (!request.folder.isEmpty())
        dialog.setDirectory(request.folder);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Any name may be typed, also one that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    QString suffix = request.defaultExtension;
    if (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (!request.suggestedFile.isEmpty())
        dialog.selectFile(request.suggestedFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace sulvana
