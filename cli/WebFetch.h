#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace sulvana::cli {

// Fetches each address, a stylesheet with the modules it names, by the window's rules
// (StylesheetDownload), one after another on this thread, which runs the application's event
// loop meanwhile, and keeps what came in cache as the window keeps it. Returns, by address, why
// it did not come (English); nothing for those that came.
QHash<QString, QString> fetchWebStylesheets(const QStringList &addresses, const QString &cache);

} // namespace sulvana::cli
