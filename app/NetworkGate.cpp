#include "app/NetworkGate.h"

#include "app/LocalFileScheme.h"

#include <QMetaObject>
#include <QWebEngineUrlRequestInfo>

#include <utility>

NetworkGate::NetworkGate(std::function<void(int count)> blocked, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_blocked(std::move(blocked))
{
}

void NetworkGate::startDocument(bool allowed)
{
    m_allowed = allowed;
    m_count = 0;
}

void NetworkGate::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QString scheme = info.requestUrl().scheme();
    if (scheme == QLatin1String(LocalFileScheme::name) || scheme == u"data" || scheme == u"blob" || scheme == u"about")
        return;
    if (scheme == u"file") {
        info.block(true);
        return;
    }
    if (m_allowed)
        return;
    info.block(true);
    ++m_count;
    // One report on its way at a time; it tells the count as it is when it runs. Never from
    // inside the engine's call: the window may show or load something in answer.
    if (m_reportPending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_reportPending = false;
            // None when a new document has started meanwhile.
            if (const int count = m_count; count > 0 && m_blocked)
                m_blocked(count);
        },
        Qt::QueuedConnection);
}
