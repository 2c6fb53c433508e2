/*
 * Fetches a stylesheet and the modules it names, one address at a time, and words a failure in
 * Estonian for the window or in English for the command line. start() queues the stylesheet,
 * fetchNext() takes the next address and fetch() requests it. onFinished() then follows a redirect
 * with another fetch(), or has m_readModules read the bytes and queues the modules not yet seen.
 * The end is an empty queue or fail(); both set m_finished before calling m_done. Slots return at
 * once when m_reply is null, the sign that no reply is awaited.
 */
#include "net/StylesheetDownload.h"

#include "io/Errors.h"

#include <QLocale>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <chrono>
#include <exception>
#include <optional>

using namespace sulvana;

namespace {

QString shown(const QString &address)
{
    // toDisplayString() leaves out a password in the address, so it does not reach a message.
    return QUrl(address).toDisplayString();
}

bool isRedirect(int status)
{
    // Other 3xx answers, such as 304, are not followed and go on to the later checks like an
    // ordinary answer.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

using Kind = DownloadFailure::Kind;

} // namespace

// Each kind uses only the fields that its fail() call fills in; None gives an empty string.
QString windowMessage(const DownloadFailure &failure, const DownloadLimits &limits)
{
    const QString address = shown(failure.address);
    switch (failure.kind) {
    case Kind::None:
        return {};
    case Kind::UntrustedCertificate:
        // All the arguments go into one arg() call, so a percent sign in an address or in the
        // detail is not taken for a placeholder.
        return QStringLiteral("Serveri %1 sertifikaati ei usaldata, laaditabelit %2 ei laaditud: %3")
            .arg(failure.host, address, failure.detail);
    case Kind::NoAnswer:
        // Three significant digits in the user's locale: 2500 ms shows as 2.5 or 2,5.
        return QStringLiteral("Aadressilt %1 ei tulnud vastust %2 sekundi jooksul.")
            .arg(address, QLocale().toString(limits.timeoutMs / 1000.0, 'g', 3));
    case Kind::HostNotFound:
        return QStringLiteral("Serverit %1 ei leitud (pole v\u00f5rku?), laaditabelit %2 ei laaditud.")
            .arg(failure.host, address);
    case Kind::NoConnection:
        return QStringLiteral(
            "Serveriga %1 ei saanud \u00fchendust (pole v\u00f5rku?), laaditabelit %2 ei laaditud: %3")
            .arg(failure.host, address, failure.detail);
    case Kind::OtherNetworkError:
        return QStringLiteral("Laaditabelit %1 ei saanud laadida: %2").arg(address, failure.detail);
    case Kind::HttpError:
        return QStringLiteral("Aadressil %1 pole laaditabelit: server vastas %2 %3.")
            .arg(address, QString::number(failure.status), failure.detail);
    case Kind::TooLarge:
        // The shift gives whole units of 1048576 bytes, rounded down: 10485760 shows as 10.
        return QStringLiteral("Laaditabel %1 on suurem kui %2 MB, seda ei laaditud.")
            .arg(address)
            .arg(limits.maxBytes >> 20);
    case Kind::RedirectRefused:
        return QStringLiteral("Aadress %1 suunab edasi aadressile %2; sinna ei minda (ainult https-aadressile "
                              "v\u00f5i sama serveri juurde).")
            .arg(address, shown(failure.target));
    case Kind::ModuleRedirectedAway:
        return QStringLiteral("Moodul %1 suunab edasi teise serverisse (%2); seda ei laadita.")
            .arg(address, shown(failure.target));
    case Kind::TooManyRedirects:
        return QStringLiteral("Aadress %1 suunab edasi liiga mitu korda.").arg(address);
    case Kind::NotStylesheet: {
        const QString text = QStringLiteral("Aadressilt %1 tulnud vastus pole XSL-laaditabel").arg(address);
        return failure.detail.isEmpty() ? QString(text + u'.') : QString(text + QStringLiteral(": ") + failure.detail);
    }
    case Kind::ModuleElsewhere:
        return QStringLiteral("Laaditabel %1 tahab moodulit teisest serverist: %2. Seda ei laadita.")
            .arg(address, shown(failure.target));
    case Kind::TooManyModules:
        // Names the stylesheet rather than the address being read, because the limit covers the
        // modules of the whole download.
        return QStringLiteral("Laaditabel %1 nimetab \u00fcle %2 mooduli.")
            .arg(shown(failure.stylesheet))
            .arg(limits.maxModules);
    }
    // The switch has no default, so a compiler can point out a kind without a message; this return
    // serves a value outside the enumeration.
    return {};
}

// Has the same cases as windowMessage(), so a new kind needs its wording in both. These texts
// carry no closing full stop.
QString commandLineMessage(const DownloadFailure &failure, const DownloadLimits &limits)
{
    const QString address = shown(failure.address);
    switch (failure.kind) {
    case Kind::None:
        return {};
    case Kind::UntrustedCertificate:
        return QStringLiteral("the certificate of server %1 is not trusted, so the stylesheet %2 was not fetched: %3")
            .arg(failure.host, address, failure.detail);
    case Kind::NoAnswer:
        // QString::number() ignores the locale, so the output has the same form on every machine.
        return QStringLiteral("no answer from %1 within %2 seconds")
            .arg(address, QString::number(limits.timeoutMs / 1000.0, 'g', 3));
    case Kind::HostNotFound:
        return QStringLiteral("server %1 was not found (no network?), so the stylesheet %2 was not fetched")
            .arg(failure.host, address);
    case Kind::NoConnection:
        return QStringLiteral("no connection to server %1 (no network?), so the stylesheet %2 was not fetched: %3")
            .arg(failure.host, address, failure.detail);
    case Kind::OtherNetworkError:
        return QStringLiteral("the stylesheet %1 could not be fetched: %2").arg(address, failure.detail);
    case Kind::HttpError:
        // A server may send no reason phrase (HTTP/2 has none), which would leave a space at the
        // end; trimmed() takes it off.
        return QStringLiteral("no stylesheet at %1: the server answered %2 %3")
            .arg(address, QString::number(failure.status), failure.detail)
            .trimmed();
    case Kind::TooLarge:
        return QStringLiteral("the stylesheet %1 is larger than %2 MB and was not fetched")
            .arg(address)
            .arg(limits.maxBytes >> 20);
    case Kind::RedirectRefused:
        return QStringLiteral("%1 redirects to %2, which is not followed (only to https, or on the same server)")
            .arg(address, shown(failure.target));
    case Kind::ModuleRedirectedAway:
        return QStringLiteral("the module %1 redirects to another server (%2) and was not fetched")
            .arg(address, shown(failure.target));
    case Kind::TooManyRedirects:
        return QStringLiteral("%1 redirects too many times").arg(address);
    case Kind::NotStylesheet: {
        const QString text = QStringLiteral("what came from %1 is no XSL stylesheet").arg(address);
        return failure.detail.isEmpty() ? text : QString(text + QStringLiteral(": ") + failure.detail);
    }
    case Kind::ModuleElsewhere:
        return QStringLiteral("the stylesheet %1 wants a module from another server, %2, which is not fetched")
            .arg(address, shown(failure.target));
    case Kind::TooManyModules:
        return QStringLiteral("the stylesheet %1 names more than %2 modules")
            .arg(shown(failure.stylesheet))
            .arg(limits.maxModules);
    }
    return {};
}

StylesheetDownload::StylesheetDownload(DownloadLimits limits, ModuleReader readModules, QObject *parent)
    : QObject(parent)
    , m_limits(limits)
    , m_readModules(std::move(readModules))
{
    // Each redirect is looked at here; nothing is kept between fetches.
    // Cookies are neither sent nor kept (see fetch); a server that asks for credentials gets none.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

StylesheetDownload::~StylesheetDownload()
{
    // abort() emits finished(), which would call back into an object being destroyed, so the
    // connections go first.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void StylesheetDownload::trustAlso(const QList<QSslCertificate> &authorities)
{
    // Read once: the system's store is large.
    m_authorities
        = authorities.isEmpty() ? QList<QSslCertificate>() : QSslConfiguration::systemCaCertificates() + authorities;
}

void StylesheetDownload::start(const QString &address, std::function<void()> done)
{
    m_done = std::move(done);
    // m_seen and the origin checks compare with this form of the address, so the module reader has
    // to name modules in the same form for a repeated one to be recognized. start() leaves
    // m_finished and the modules gathered as they are, so one object serves one download.
    m_stylesheet = webAddressKey(address);
    m_pending = { m_stylesheet };
    m_seen = { m_stylesheet };
    fetchNext();
}

void StylesheetDownload::fetchNext()
{
    if (m_pending.isEmpty()) {
        // Ends without a failure: every address queued has been fetched and read.
        m_finished = true;
        if (m_done)
            m_done();
        return;
    }
    m_current = m_pending.takeFirst();
    // Redirects are counted for each queued address, not for the whole download.
    m_redirects = 0;
    fetch(QUrl(m_current));
}

void StylesheetDownload::fetch(const QUrl &url)
{
    // m_at is the address of this hop, while m_current stays the one that was queued; after a
    // redirect they differ.
    m_at = url;
    // onReadyRead() may have gathered the body of a redirect, which must not end up in front of
    // the next answer.
    m_bytes.clear();
    m_sslErrors.clear();
    QNetworkRequest request(url);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    // The timeout limits silence, not the whole transfer: it runs out only when no bytes move for
    // that long.
    request.setTransferTimeout(std::chrono::milliseconds(m_limits.timeoutMs));
#else
    request.setTransferTimeout(m_limits.timeoutMs);
#endif
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // A copy from a cache is not accepted, so the bytes come from the server each time.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    if (!m_authorities.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(m_authorities);
        request.setSslConfiguration(tls);
    }
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &StylesheetDownload::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &StylesheetDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &StylesheetDownload::onFinished);
    // The errors are only remembered, not ignored, so the handshake still fails; failOnNetwork()
    // then words the reasons from them.
    connect(m_reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError> &errors) { m_sslErrors = errors; });
}

void StylesheetDownload::fail(Kind kind, const QString &target, const QString &detail, int status)
{
    // The first failure stands: a later one neither replaces it nor calls m_done again.
    if (m_finished)
        return;
    m_finished = true;
    // The host is that of the hop that failed, which after a redirect may not be the host of
    // m_current.
    m_failure = { kind, m_current, m_stylesheet, m_at.host(), target, detail, status };
    if (m_reply) {
        // m_reply is cleared at once, so the slots see no reply, and the abort works on this copy.
        // The reply is also the context of the queued call, which Qt drops if the reply is
        // destroyed first.
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        // Not from inside the reply's own signal (its header or its bytes): Qt would report the
        // error twice and print a warning of its own.
        QMetaObject::invokeMethod(
            reply,
            [reply] {
                reply->abort();
                reply->deleteLater();
            },
            Qt::QueuedConnection);
    }
    if (m_done)
        m_done();
}

void StylesheetDownload::failOnNetwork(const QNetworkReply &reply)
{
    switch (reply.error()) {
    case QNetworkReply::SslHandshakeFailedError: {
        // Joins all the certificate errors with semicolons; a handshake that failed without
        // reporting any gives the reply's own error text instead.
        QStringList reasons;
        for (const QSslError &error : m_sslErrors)
            reasons << error.errorString();
        if (reasons.isEmpty())
            reasons << reply.errorString();
        return fail(Kind::UntrustedCertificate, {}, reasons.join(QStringLiteral("; ")));
    }
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        // The transfer's time limit aborts the reply; our own aborts end the fetch before this.
        return fail(Kind::NoAnswer);
    case QNetworkReply::HostNotFoundError:
        return fail(Kind::HostNotFound);
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return fail(Kind::NoConnection, {}, reply.errorString());
    default:
        return fail(Kind::OtherNetworkError, {}, reply.errorString());
    }
}

void StylesheetDownload::onMetaData()
{
    if (!m_reply)
        return;
    // Refuses an announced size over the limit before the body is taken; exactly maxBytes passes.
    // A reply without the header is left to the count in takeBytes().
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > m_limits.maxBytes)
        fail(Kind::TooLarge);
}

// False when the reply has grown past the limit (the fetch has failed then).
bool StylesheetDownload::takeBytes()
{
    // Qt unpacks a compressed body itself, so the bytes counted here can exceed the announced
    // length. The sum is checked before appending, so m_bytes stays within the limit.
    const QByteArray more = m_reply->readAll();
    if (m_bytes.size() + more.size() > m_limits.maxBytes) {
        fail(Kind::TooLarge);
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
    // Without an HTTP answer the attribute is empty and the status 0, which passes both status
    // checks and reaches the network error below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (isRedirect(status)) {
        // The target may be relative and is resolved against this hop: ../b.xsl seen from
        // /a/c/x.xsl becomes /a/b.xsl.
        const QUrl target = m_at.resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
        // This reply is done, so the refusals below have nothing to abort, and fetch() can put the
        // next one in its place.
        m_reply = nullptr;
        const QString scheme = target.scheme().toLower();
        // https may be reached from anywhere, http only from http on the same host, so a fetch
        // over https does not drop to http.
        const bool allowed = scheme == u"https"
            || (scheme == u"http" && m_at.scheme().toLower() == u"http" && target.host() == m_at.host());
        if (!allowed || !target.isValid())
            return fail(Kind::RedirectRefused, target.toString());
        // A module comes from the stylesheet's server, wherever it is sent.
        if (m_current != m_stylesheet && !sameOrigin(target.toString(), m_stylesheet))
            return fail(Kind::ModuleRedirectedAway, target.toString());
        // Counted before comparing: with maxRedirects 3 the fourth is refused, which also ends a
        // redirect loop.
        if (++m_redirects > m_limits.maxRedirects)
            return fail(Kind::TooManyRedirects);
        return fetch(target);
    }
    // Checked before error(), because Qt reports a status such as 404 as a reply error too, and it
    // would then be worded as a network failure.
    if (status >= 400)
        return fail(
            Kind::HttpError, {}, reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(), status);
    if (reply->error() != QNetworkReply::NoError)
        return failOnNetwork(*reply);
    // Bytes may still be unread when finished() arrives. If they pass the limit, fail() has
    // already reported it.
    if (!takeBytes())
        return;
    m_reply = nullptr;
    // Stays empty when the bytes are no stylesheet, whether the reader returns nothing or throws
    // Error; an empty list is a stylesheet without modules.
    std::optional<QStringList> modules;
    QString parseError;
    try {
        modules = m_readModules(m_bytes, m_current, &parseError);
    } catch (const Error &e) {
        parseError = e.message();
    }
    if (!modules)
        return fail(Kind::NotStylesheet, {}, parseError);
    for (const QString &module : *modules) {
        // Skips a module named twice, or one that names its way back to a stylesheet already
        // queued, so circular references come to an end.
        if (m_seen.contains(module))
            continue;
        // Compared with the address the download started from, even if the stylesheet itself was
        // redirected.
        if (!sameOrigin(module, m_stylesheet))
            return fail(Kind::ModuleElsewhere, module);
        // m_seen holds the stylesheet too: with maxModules 10, it and nine modules are let in and
        // the next new address fails.
        if (m_seen.size() >= m_limits.maxModules)
            return fail(Kind::TooManyModules);
        m_seen.insert(module);
        m_pending << module;
    }
    // Kept under the address asked for, not the one a redirect led to, in the order of fetching,
    // so the stylesheet comes first.
    m_modules.push_back({ m_current, std::move(m_bytes) });
    m_bytes.clear();
    fetchNext();
}
