/*
 * Loads the network module at run time, hands it the document-layer calls it needs and returns its
 * failures by address. Without a cache folder or a usable module nothing is fetched, and every
 * address gets the same reason.
 */
#include "cli/WebFetch.h"

#include "io/Errors.h"
#include "io/WriteCalls.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QUrl>

namespace sulvana::cli {

namespace {

constexpr char16_t kModuleName[] = u"sulvana-cli-net.so";

// Relative to the program, so that the installed package and the build tree both work.
QString modulePath()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString installed = programDir + QStringLiteral("/" SULVANA_CLI_MODULE_DIR "/") + kModuleName;
    // The installed place wins when both exist; the fallback is not checked, so a missing module
    // shows up as a load error.
    if (QFileInfo::exists(installed))
        return installed;
    return programDir + u'/' + kModuleName;
}

QHash<QString, QString> failingAll(const QStringList &addresses, const QString &reason)
{
    QHash<QString, QString> failures;
    for (const QString &address : addresses)
        failures.insert(address,
            QStringLiteral("the stylesheet %1 was not fetched: %2").arg(QUrl(address).toDisplayString(), reason));
    return failures;
}

} // namespace

QHash<QString, QString> fetchWebStylesheets(const QStringList &addresses, const QString &cache)
{
    if (cache.isEmpty())
        return failingAll(addresses, QStringLiteral("there is no cache folder to keep it in"));
    // Every symbol bound now: one missing is a module that does not load, not a crash later.
    QLibrary module(modulePath());
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    // The cast checks nothing: the exported function must have exactly the FetchWebStylesheets
    // signature.
    auto *fetch
        = module.load() ? reinterpret_cast<FetchWebStylesheets *>(module.resolve(kFetchWebStylesheetsName)) : nullptr;
    // Two cases end here: the library did not load, or it loaded but lacks the entry point.
    if (!fetch)
        return failingAll(addresses,
            module.isLoaded() ? QStringLiteral("%1 is no network module of sulvana-cli").arg(module.fileName())
                              : module.errorString());
    WebFetchCalls calls;
    calls.readModules = [](const QByteArray &bytes, const QString &address, QString *why) {
        return webStylesheetModules(bytes, address, why);
    };
    // Holds cache by reference, which is enough because fetch returns before this function does.
    // The first module names the stylesheet in messages, so the list must not be empty.
    calls.keep = [&cache](const std::vector<WebModule> &modules) -> QString {
        const QString shown = QUrl(modules.front().address).toDisplayString();
        try {
            saveWebStylesheet(cache, modules, systemWriteCalls());
        } catch (const Error &e) {
            return QStringLiteral("the stylesheet %1 came, but could not be kept in %2: %3")
                .arg(shown, cache, e.message());
        }
        // Looked up again after saving, so a stylesheet that cannot be found in the cache counts
        // as failed even though the save threw nothing.
        if (!cachedWebStylesheet(cache, modules.front().address))
            return QStringLiteral("the stylesheet %1 came, but could not be kept in %2").arg(shown, cache);
        return {};
    };
    QHash<QString, QString> failures;
    fetch(addresses, calls, failures);
    return failures;
}

} // namespace sulvana::cli
