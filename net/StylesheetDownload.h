#pragma once

#include "commands/NetworkStylesheet.h"
#include "commands/WebAddress.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

class QNetworkReply;

// The limits of one fetch of a stylesheet and its modules.
struct DownloadLimits {
    int timeoutMs = 10000; // without a byte coming, per address
    qint64 maxBytes = qint64(5) << 20; // per address
    int maxRedirects = 5; // per address
    int maxModules = 64; // the stylesheet and its modules together
};

// Why a fetch failed, with what its message names; the window and sulvana-cli word it each in
// their own language (windowMessage, commandLineMessage).
struct DownloadFailure {
    enum class Kind {
        None,
        UntrustedCertificate, // detail: the reasons
        NoAnswer, // within the time limit
        HostNotFound,
        NoConnection, // detail: the network's words
        OtherNetworkError, // detail: the network's words
        HttpError, // status, detail: the reason phrase
        TooLarge,
        RedirectRefused, // target: where it redirects
        ModuleRedirectedAway, // target: where it redirects
        TooManyRedirects,
        NotStylesheet, // detail: why it did not parse, empty when it did
        ModuleElsewhere, // target: the module
        TooManyModules,
    };
    Kind kind = Kind::None;
    QString address; // the stylesheet or module fetched, as asked for
    QString stylesheet; // the stylesheet that was asked for
    QString host; // the server it was fetched from
    QString target;
    QString detail;
    int status = 0;
};

// The window's message for a failure (Estonian) and sulvana-cli's (English, from a small
// letter, as its other reasons); limits are those of the fetch that failed.
QString windowMessage(const DownloadFailure &failure, const DownloadLimits &limits);
QString commandLineMessage(const DownloadFailure &failure, const DownloadLimits &limits);

// Fetches a stylesheet on the network and the modules it imports or includes, one address after
// another, on the thread it lives on, without cookies or credentials; TLS as Qt checks it by
// default. A module must be on the stylesheet's server; a redirect goes to https only (or to the
// same server over http). What came is kept in memory until everything has.
class StylesheetDownload : public QObject
{
public:
    // How the modules a fetched module names are read: webStylesheetModules, passed in so that
    // the download needs no document layer of its own (sulvana-cli's network module has none).
    using ModuleReader
        = std::function<std::optional<QStringList>(const QByteArray &bytes, const QString &address, QString *why)>;

    StylesheetDownload(DownloadLimits limits, ModuleReader readModules, QObject *parent = nullptr);
    ~StylesheetDownload() override;

    // Certificate authorities trusted besides the system's, for tests with a server of their own;
    // the programs never set any. Before start.
    void trustAlso(const QList<QSslCertificate> &authorities);

    // Starts with address; done is called once, when everything has come or a fetch failed.
    void start(const QString &address, std::function<void()> done);

    // After done: why it failed, Kind::None when everything came.
    const DownloadFailure &failure() const { return m_failure; }
    // After done without a failure: the stylesheet first, then its modules.
    const std::vector<sulvana::WebModule> &modules() const { return m_modules; }
    // The address being fetched, for the status bar.
    const QString &current() const { return m_current; }

private:
    void fetchNext();
    void fetch(const QUrl &url);
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void fail(DownloadFailure::Kind kind, const QString &target = {}, const QString &detail = {}, int status = 0);
    void failOnNetwork(const QNetworkReply &reply);
    bool takeBytes();

    DownloadLimits m_limits;
    ModuleReader m_readModules;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    std::function<void()> m_done;
    QString m_stylesheet; // the address the user chose
    QString m_current; // the module fetched, as asked for
    QUrl m_at; // where it is fetched from now (after redirects)
    int m_redirects = 0;
    QByteArray m_bytes;
    QList<QSslError> m_sslErrors;
    QStringList m_pending;
    QSet<QString> m_seen;
    std::vector<sulvana::WebModule> m_modules;
    DownloadFailure m_failure;
    QList<QSslCertificate> m_authorities; // the system's and those trusted also; empty: Qt's default
    bool m_finished = false;
};
