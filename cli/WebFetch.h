#pragma once

#include "commands/NetworkStylesheet.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The fetching of "render --allow-network" lives in a module of its own, sulvana-cli-net.so,
// loaded only by a run that fetches: QtNetwork and the libraries it brings would lengthen every
// start of the command by about a third. The module holds the network and nothing of the
// document layer: a second copy of that would take over the processor's process-wide hooks.
// What needs the document layer is passed in from the command.

namespace sulvana::cli {

// Fetches each address, a stylesheet with the modules it names, by the window's rules
// (StylesheetDownload), one after another on this thread, which runs the application's event
// loop meanwhile, and keeps what came in cache as the window keeps it. Returns, by address, why
// it did not come (English); nothing for those that came. A module that cannot be loaded is the
// reason of every address.
QHash<QString, QString> fetchWebStylesheets(const QStringList &addresses, const QString &cache);

// What the module is given.
struct WebFetchCalls {
    // webStylesheetModules
    std::function<std::optional<QStringList>(const QByteArray &, const QString &, QString *)> readModules;
    // Keeps what came; the reason when that failed, else empty.
    std::function<QString(const std::vector<WebModule> &modules)> keep;
};

// The module's entry point: fetches each address and keeps what came, the reason of each that
// did not in failures.
using FetchWebStylesheets
    = void(const QStringList &addresses, const WebFetchCalls &calls, QHash<QString, QString> &failures);
inline constexpr char kFetchWebStylesheetsName[] = "sulvana_fetch_web_stylesheets_1";

} // namespace sulvana::cli
