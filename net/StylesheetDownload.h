#pragma once

#include "commands/NetworkStylesheet.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <vector>

class QNetworkReply;

// The limits of one fetch of a stylesheet and its modules.
struct DownloadLimits {
    int timeoutMs = 10000; // without a byte coming, per address
    qint64 maxBytes = qint64(5) << 20; // per address
    int maxRedirects = 5; // per address
    int maxModules = 64; // the stylesheet and its modules together
};

// Fetches a stylesheet on the network and the modules it imports or includes, one address after
// another, on the thread it lives on, without cookies or credentials; TLS as Qt checks it by
// default. A module must be on the stylesheet's server; a redirect goes to https only (or to the
// same server over http). What came is kept in memory until everything has.
class StylesheetDownload : public QObject
{
public:
    explicit StylesheetDownload(DownloadLimits limits, QObject *parent = nullptr);
    ~StylesheetDownload() override;

    // Starts with address; done is called once, when everything has come or a fetch failed.
    void start(const QString &address, std::function<void()> done);

    // After done: the message of the failure, empty when everything came.
    const QString &failure() const { return m_failure; }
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
    void fail(const QString &message);
    QString networkFailure(const QNetworkReply &reply) const;
    bool takeBytes();

    DownloadLimits m_limits;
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
    QString m_failure;
    bool m_finished = false;
};
