#pragma once

#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <functional>

namespace sulvana {

// The folders whose rendered pages may load from the network without asking first ("Luba alati
// selles kaustas"), by their canonical paths.
struct NetworkConsent {
    std::function<bool(const QString &folder)> folderAllowed;
    std::function<void(const QString &folder)> allowFolder;
};

// Kept in the user's settings, under network/folders.
inline NetworkConsent savedNetworkConsent()
{
    static const QString key = QStringLiteral("network/folders");
    const auto settings = [] { return QSettings(QStringLiteral("sulvana"), QStringLiteral("sulvana")); };
    NetworkConsent consent;
    consent.folderAllowed = [settings](const QString &folder) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        return !canonical.isEmpty() && settings().value(key).toStringList().contains(canonical);
    };
    consent.allowFolder = [settings](const QString &folder) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty())
            return;
        QSettings saved = settings();
        QStringList folders = saved.value(key).toStringList();
        if (!folders.contains(canonical)) {
            folders << canonical;
            saved.setValue(key, folders);
        }
    };
    return consent;
}

} // namespace sulvana
