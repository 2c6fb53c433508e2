#pragma once

#include <QFileIconProvider>

// The file dialog's icons with Estonian type names: the system's MIME database has no Estonian
// descriptions, so the "Tüüp" column would read "XML document". Names a file by its extension,
// as Estonian file managers do ("XML-fail").
class FileTypeNames final : public QFileIconProvider
{
public:
    QString type(const QFileInfo &info) const override;
};
