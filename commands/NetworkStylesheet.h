#pragma once

#include "commands/WebAddress.h"
#include "io/WriteCalls.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace sulvana {

// A stylesheet on the network is fetched only when the user asks, with the modules it imports
// or includes from the same server, and kept in a folder of the user's cache: one folder for the
// stylesheet (named after its address), one file for it and one for each module (named after
// theirs). It is then used from there until the user fetches it again.

// The modules a fetched stylesheet module names in its xsl:import and xsl:include, resolved
// against its address, in order. Nothing when bytes are no stylesheet; parseError (when given)
// then gets why they did not parse, empty for a document that is no stylesheet.
std::optional<QStringList> webStylesheetModules(
    const QByteArray &bytes, const QString &address, QString *parseError = nullptr);

// One module as fetched, the stylesheet itself first.
struct WebModule {
    QString address; // as asked for, the address its own references resolve against
    QByteArray bytes;
};

// Keeps a fetched stylesheet (modules.front()) and its modules in cacheFolder. The stylesheet's
// old copy goes first and the new one is written last, each through a replacing save: a failure
// leaves no copy of the stylesheet that a later use would take with modules missing.
void saveWebStylesheet(const QString &cacheFolder, const std::vector<WebModule> &modules, const WriteCalls &calls);

// The text of the stylesheet at address as kept in cacheFolder, decoded as "Lae XLS fail"
// decodes a file; nothing when it or a module it names (at any depth) has no copy there.
std::optional<QString> cachedWebStylesheet(const QString &cacheFolder, const QString &address);

// For the transformation of a stylesheet at address: the copy of each of its modules kept in
// cacheFolder, empty for an address that has none.
std::function<QString(const QString &)> webModuleCopies(const QString &cacheFolder, const QString &address);

// The folder of the user's cache where the window and sulvana-cli keep what they fetched:
// "laaditabelid" in the window's cache folder, whichever program asks. Empty without one.
QString webStylesheetCache();

} // namespace sulvana
