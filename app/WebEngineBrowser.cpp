#include "app/BrowserView.h"

#include "app/LocalFileScheme.h"
#include "io/Errors.h"

#include <QChildEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

using namespace sulvana;

namespace {

const QString kFileAddressPrefix = QStringLiteral("file://");

// Runs in a world of its own, so that the page's scripts cannot change what it sees.
const QString kReadDocumentScript
    = QStringLiteral("(function () {"
                     "    var body = document.body;"
                     "    return [document instanceof HTMLDocument, body !== null, body ? body.innerText : ''];"
                     "})()");

} // namespace

BrowserView::BrowserView(QWidget *parent)
    : QWidget(parent)
    , m_schemeHandler(std::make_unique<LocalFileScheme>())
    ,
    // A profile without a storage name is off the record: no cache, cookies or history on disk.
    m_profile(std::make_unique<QWebEngineProfile>())
{
    m_profile->installUrlSchemeHandler(LocalFileScheme::name, m_schemeHandler.get());

    m_view = new QWebEngineView(this);
    m_page = new QWebEnginePage(m_profile.get(), m_view);
    m_view->setPage(m_page);
    setFocusProxy(m_view);
    // No control takes a dropped object: the engine would navigate to a dropped file or link.
    // The view accepts drops by default, and so does the surface it adds as a child.
    m_view->setAcceptDrops(false);
    m_view->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_hasDocument = true;
        emit loadFinished(ok);
    });
}

BrowserView::~BrowserView()
{
    // The page must go before its profile, and the profile before the scheme handler.
    delete m_view;
    m_view = nullptr;
    m_page = nullptr;
}

bool BrowserView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)) {
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->setAcceptDrops(false);
    }
    return QWidget::eventFilter(watched, event);
}

void BrowserView::registerSchemes()
{
    LocalFileScheme::registerScheme();
}

void BrowserView::navigate(const QString &address)
{
    m_address = address;
    if (address.startsWith(kFileAddressPrefix, Qt::CaseInsensitive)) {
        const QString path = address.mid(kFileAddressPrefix.size());
        m_schemeHandler->setDocumentPath(path);
        m_view->load(LocalFileScheme::urlForPath(path));
    } else {
        m_view->load(QUrl(address, QUrl::TolerantMode));
    }
}

BrowserDocument BrowserView::document(std::chrono::milliseconds timeout) const
{
    struct Answer {
        bool arrived = false;
        QVariant value;
    };
    // Shared with the callback, which may still come after we have given up.
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    m_page->runJavaScript(
        kReadDocumentScript, QWebEngineScript::ApplicationWorld, [answer, waiting](const QVariant &value) {
            answer->arrived = true;
            answer->value = value;
            if (waiting)
                waiting->quit();
        });
    if (!answer->arrived) {
        QTimer bound;
        bound.setSingleShot(true);
        connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        bound.start(timeout);
        // No user input meanwhile: no other handler may run inside this one.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!answer->arrived)
        throw Error(QStringLiteral("The browser did not answer within %1 seconds")
                        .arg(std::chrono::duration_cast<std::chrono::seconds>(timeout).count()));

    const QVariantList parts = answer->value.toList();
    if (parts.size() != 3)
        throw Error(QStringLiteral("The browser could not read the page"));
    BrowserDocument doc;
    doc.isHtml = parts.at(0).toBool();
    doc.hasBody = parts.at(1).toBool();
    doc.bodyText = parts.at(2).toString();
    return doc;
}
