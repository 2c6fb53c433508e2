#include "cli/WebFetch.h"

#include "commands/NetworkStylesheet.h"
#include "io/Errors.h"
#include "io/WriteCalls.h"
#include "net/StylesheetDownload.h"

#include <QEventLoop>
#include <QUrl>

#include <exception>
#include <new>

namespace sulvana::cli {

namespace {

// Why address did not come, empty when it came and is kept.
QString fetchInto(const QString &address, const QString &cache)
{
    const QString shown = QUrl(address).toDisplayString();
    if (cache.isEmpty())
        return QStringLiteral("the stylesheet %1 was not fetched: there is no cache folder to keep it in").arg(shown);
    const DownloadLimits limits;
    StylesheetDownload download(limits);
    QEventLoop loop;
    bool done = false;
    download.start(address, [&] {
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
    if (download.failure().kind != DownloadFailure::Kind::None)
        return commandLineMessage(download.failure(), limits);
    try {
        saveWebStylesheet(cache, download.modules(), systemWriteCalls());
    } catch (const Error &e) {
        return QStringLiteral("the stylesheet %1 came, but could not be kept in %2: %3").arg(shown, cache, e.message());
    }
    if (!cachedWebStylesheet(cache, address))
        return QStringLiteral("the stylesheet %1 came, but could not be kept in %2").arg(shown, cache);
    return {};
}

} // namespace

QHash<QString, QString> fetchWebStylesheets(const QStringList &addresses, const QString &cache)
{
    QHash<QString, QString> failures;
    for (const QString &address : addresses) {
        QString failure;
        try {
            failure = fetchInto(address, cache);
        } catch (const std::bad_alloc &) {
            failure = QStringLiteral("Out of memory");
        } catch (const Error &e) {
            failure = e.message();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        if (!failure.isEmpty())
            failures.insert(address, failure);
    }
    return failures;
}

} // namespace sulvana::cli
