/*
 * Asks the file system before the name, so only regular files are named by their last extension:
 * "a.tar.gz" gives "GZ-fail".
 */
#include "app/FileTypeNames.h"

#include <QFileInfo>

QString FileTypeNames::type(const QFileInfo &info) const
{
    if (info.isRoot())
        return QStringLiteral("Ketas");
    if (info.isDir())
        return QStringLiteral("Kaust");
    const QString suffix = info.suffix();
    if (suffix.isEmpty() || !info.isFile())
        return QStringLiteral("Fail");
    return suffix.toUpper() + QStringLiteral("-fail");
}
