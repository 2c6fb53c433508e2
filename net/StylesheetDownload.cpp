#include "net/StylesheetDownload.h"

#include "io/Errors.h"

#include <QLocale>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <chrono>
#include <exception>

using namespace sulvana;

namespace {

QString shown(const QString &address)
{
    return QUrl(address).toDisplayString();
}

QString shown(const QUrl &address)
{
    return address.toDisplayString();
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

StylesheetDownload::StylesheetDownload(DownloadLimits limits, QObject *parent)
    : QObject(parent)
    , m_limits(limits)
{
    // Each redirect is looked at here; nothing is kept between fetches.
    // Cookies are neither sent nor kept (see fetch); a server that asks for credentials gets none.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

StylesheetDownload::~StylesheetDownload()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void StylesheetDownload::start(const QString &address, std::function<void()> done)
{
    m_done = std::move(done);
    m_stylesheet = webAddressKey(address);
    m_pending = { m_stylesheet };
    m_seen = { m_stylesheet };
    fetchNext();
}

void StylesheetDownload::fetchNext()
{
    if (m_pending.isEmpty()) {
        m_finished = true;
        if (m_done)
            m_done();
        return;
    }
    m_current = m_pending.takeFirst();
    m_redirects = 0;
    fetch(QUrl(m_current));
}

void StylesheetDownload::fetch(const QUrl &url)
{
    m_at = url;
    m_bytes.clear();
    m_sslErrors.clear();
    QNetworkRequest request(url);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    request.setTransferTimeout(std::chrono::milliseconds(m_limits.timeoutMs));
#else
    request.setTransferTimeout(m_limits.timeoutMs);
#endif
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &StylesheetDownload::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &StylesheetDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &StylesheetDownload::onFinished);
    connect(m_reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError> &errors) { m_sslErrors = errors; });
}

void StylesheetDownload::fail(const QString &message)
{
    if (m_finished)
        return;
    m_finished = true;
    m_failure = message;
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (m_done)
        m_done();
}

QString StylesheetDownload::networkFailure(const QNetworkReply &reply) const
{
    const QString address = shown(m_current);
    switch (reply.error()) {
    case QNetworkReply::SslHandshakeFailedError: {
        QStringList reasons;
        for (const QSslError &error : m_sslErrors)
            reasons << error.errorString();
        if (reasons.isEmpty())
            reasons << reply.errorString();
        return QStringLiteral("Serveri %1 sertifikaati ei usaldata, laaditabelit %2 ei laaditud: %3")
            .arg(m_at.host(), address, reasons.join(QStringLiteral("; ")));
    }
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        // The transfer's time limit aborts the reply; our own aborts end the fetch before this.
        return QStringLiteral("Aadressilt %1 ei tulnud vastust %2 sekundi jooksul.")
            .arg(address, QLocale().toString(m_limits.timeoutMs / 1000.0, 'g', 3));
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Serverit %1 ei leitud (pole v\u00f5rku?), laaditabelit %2 ei laaditud.")
            .arg(m_at.host(), address);
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral(
            "Serveriga %1 ei saanud \u00fchendust (pole v\u00f5rku?), laaditabelit %2 ei laaditud: %3")
            .arg(m_at.host(), address, reply.errorString());
    default:
        return QStringLiteral("Laaditabelit %1 ei saanud laadida: %2").arg(address, reply.errorString());
    }
}

void StylesheetDownload::onMetaData()
{
    if (!m_reply)
        return;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > m_limits.maxBytes)
        fail(QStringLiteral("Laaditabel %1 on suurem kui %2 MB, seda ei laaditud.")
                 .arg(shown(m_current))
                 .arg(m_limits.maxBytes >> 20));
}

// False when the reply has grown past the limit (the fetch has failed then).
bool StylesheetDownload::takeBytes()
{
    const QByteArray more = m_reply->readAll();
    if (m_bytes.size() + more.size() > m_limits.maxBytes) {
        fail(QStringLiteral("Laaditabel %1 on suurem kui %2 MB, seda ei laaditud.")
                 .arg(shown(m_current))
                 .arg(m_limits.maxBytes >> 20));
        return false;
    }
    m_bytes += more;
    return true;
}

void StylesheetDownload::onReadyRead()
{
    if (m_reply)
        takeBytes();
}

void StylesheetDownload::onFinished()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (isRedirect(status)) {
        const QUrl target = m_at.resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
        m_reply = nullptr;
        const QString scheme = target.scheme().toLower();
        const bool allowed = scheme == u"https"
            || (scheme == u"http" && m_at.scheme().toLower() == u"http" && target.host() == m_at.host());
        if (!allowed || !target.isValid())
            return fail(QStringLiteral("Aadress %1 suunab edasi aadressile %2; sinna ei minda (ainult https-aadressile "
                                       "v\u00f5i sama serveri juurde).")
                            .arg(shown(m_current), shown(target)));
        // A module comes from the stylesheet's server, wherever it is sent.
        if (m_current != m_stylesheet && !sameOrigin(target.toString(), m_stylesheet))
            return fail(QStringLiteral("Moodul %1 suunab edasi teise serverisse (%2); seda ei laadita.")
                            .arg(shown(m_current), shown(target)));
        if (++m_redirects > m_limits.maxRedirects)
            return fail(QStringLiteral("Aadress %1 suunab edasi liiga mitu korda.").arg(shown(m_current)));
        return fetch(target);
    }
    if (status >= 400)
        return fail(QStringLiteral("Aadressil %1 pole laaditabelit: server vastas %2 %3.")
                        .arg(shown(m_current), QString::number(status),
                            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
    if (reply->error() != QNetworkReply::NoError)
        return fail(networkFailure(*reply));
    if (!takeBytes())
        return;
    m_reply = nullptr;
    QStringList modules;
    try {
        modules = webStylesheetModules(m_bytes, m_current);
    } catch (const Error &e) {
        return fail(e.message());
    }
    for (const QString &module : modules) {
        if (m_seen.contains(module))
            continue;
        if (!sameOrigin(module, m_stylesheet))
            return fail(QStringLiteral("Laaditabel %1 tahab moodulit teisest serverist: %2. Seda ei laadita.")
                            .arg(shown(m_current), shown(module)));
        if (m_seen.size() >= m_limits.maxModules)
            return fail(QStringLiteral("Laaditabel %1 nimetab \u00fcle %2 mooduli.")
                            .arg(shown(m_stylesheet))
                            .arg(m_limits.maxModules));
        m_seen.insert(module);
        m_pending << module;
    }
    m_modules.push_back({ m_current, std::move(m_bytes) });
    m_bytes.clear();
    fetchNext();
}
