// sulvana-cli-net.so: the network side of "render --allow-network" (see WebFetch.h).
#include "cli/WebFetch.h"

#include "io/Errors.h"
#include "net/StylesheetDownload.h"

#include <QEventLoop>

#include <exception>
#include <new>

namespace sulvana::cli {

namespace {

// Why address did not come, empty when it came and is kept.
QString fetchInto(const QString &address, const WebFetchCalls &calls)
{
    const DownloadLimits limits;
    StylesheetDownload download(limits, calls.readModules);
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
    return calls.keep(download.modules());
}

} // namespace

} // namespace sulvana::cli

// Nothing leaves the module as an exception: each failure is its address's reason.
extern "C" Q_DECL_EXPORT void sulvana_fetch_web_stylesheets_1(
    const QStringList &addresses, const sulvana::cli::WebFetchCalls &calls, QHash<QString, QString> &failures)
{
    using namespace sulvana;
    for (const QString &address : addresses) {
        QString failure;
        try {
            failure = cli::fetchInto(address, calls);
        } catch (const std::bad_alloc &) {
            failure = QStringLiteral("Out of memory");
        } catch (const Error &e) {
            failure = e.message();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("Internal error");
        }
        if (!failure.isEmpty())
            failures.insert(address, failure);
    }
}
