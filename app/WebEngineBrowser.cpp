#include "app/WebEngineBrowser.h"

#include "app/LocalFileScheme.h"
#include "app/NetworkGate.h"

#include <QAction>
#include <QChildEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QVariant>
#include <QWebEngineFindTextResult>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWheelEvent>

#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcPage, "sulvana.page")

// What the page's scripts say on the console goes to the log only when the script is the
// page's own or lies beside it: what a script from elsewhere says could carry what it read.
// The page's navigations go through the browser, which keeps the page where it is unless the
// navigation is its own; the window decides where a link goes.
class SulvanaPage : public QWebEnginePage
{
public:
    using Decide = std::function<bool(const QUrl &url, NavigationType type, bool isMainFrame)>;

    SulvanaPage(QWebEngineProfile *profile, QObject *parent, Decide decide)
        : QWebEnginePage(profile, parent)
        , m_decide(std::move(decide))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        return m_decide(url, type, isMainFrame);
    }
    void javaScriptConsoleMessage(
        JavaScriptConsoleMessageLevel, const QString &message, int line, const QString &source) override
    {
        if (QUrl(source).scheme() == QLatin1String(LocalFileScheme::name))
            qCDebug(lcPage).noquote() << source << line << message;
    }

private:
    Decide m_decide;
};

// Runs in a world of its own, so that the page's scripts cannot change what it sees.
const QString kReadDocumentScript
    = QStringLiteral("(function () {"
                     "    var body = document.body;"
                     "    return [document instanceof HTMLDocument, body !== null, body ? body.innerText : ''];"
                     "})()");

// Of the engine's own menu entries only these stay: the rest navigate, save or inspect, which
// makes no sense for a work file.
constexpr QWebEnginePage::WebAction kMenuKeeps[] = { QWebEnginePage::Undo, QWebEnginePage::Redo, QWebEnginePage::Cut,
    QWebEnginePage::Copy, QWebEnginePage::Paste, QWebEnginePage::PasteAndMatchStyle, QWebEnginePage::SelectAll,
    QWebEnginePage::CopyLinkToClipboard, QWebEnginePage::CopyImageToClipboard, QWebEnginePage::CopyImageUrlToClipboard,
    QWebEnginePage::CopyMediaUrlToClipboard };

const QString kNoWebRtcName = QStringLiteral("sulvana-no-webrtc");

// WebRTC's connections (ICE, STUN) pass no request the network gate sees: a page not allowed
// the network gets no way to open them.
QWebEngineScript noWebRtcScript()
{
    QWebEngineScript script;
    script.setName(kNoWebRtcName);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QStringLiteral("for (const name of ['RTCPeerConnection', 'webkitRTCPeerConnection',"
                                        " 'RTCDataChannel', 'RTCSessionDescription', 'RTCIceCandidate'])"
                                        "    delete window[name];"));
    return script;
}

} // namespace

WebEngineBrowser::WebEngineBrowser(QWidget *parent, Events events)
    : m_events(std::move(events))
    , m_schemeHandler(std::make_unique<LocalFileScheme>())
    , m_networkGate(std::make_unique<NetworkGate>([this](int count) {
        if (m_events.networkBlocked)
            m_events.networkBlocked(count);
    }))
    ,
    // A profile without a storage name is off the record: no cache, cookies or history on disk.
    m_profile(std::make_unique<QWebEngineProfile>())
{
    m_profile->installUrlSchemeHandler(LocalFileScheme::name, m_schemeHandler.get());
    m_profile->setUrlRequestInterceptor(m_networkGate.get());

    m_view = new QWebEngineView(parent);
    m_page = new SulvanaPage(
        m_profile.get(), m_view, [this](const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame) {
            return acceptNavigation(url, type, isMainFrame);
        });
    m_view->setPage(m_page);
    // No control takes a dropped object: the engine would navigate to a dropped file or link.
    // The view accepts drops by default, and so does the surface it adds as a child.
    m_view->setAcceptDrops(false);
    m_view->installEventFilter(this);
    // The engine's default already; said here because a PDF without them loses table shading.
    QWebEngineSettings *settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::PrintElementBackgrounds, true);
    // Scripts run, but open no windows unasked and reach no file: or web address past the
    // scheme's rules; nothing goes out on its own (icons, link auditing pings, name lookups).
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    connect(m_page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        // Never opened here: the window decides, as for a link.
        if (m_events.linkRequested)
            m_events.linkRequested(request.requestedUrl(), LinkCause::NewWindow);
    });
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &WebEngineBrowser::showMenu);
    connect(m_view, &QWebEngineView::printFinished, this, [this](bool ok) {
        // Cleared before the answer, which may print again; the printer lives to the end here.
        const std::shared_ptr<QPrinter> printer = std::move(m_printer);
        if (PrintAnswer answer = std::exchange(m_printAnswer, {}))
            answer(ok);
    });

    connect(m_page, &QWebEnginePage::loadStarted, this, [this] {
        if (m_events.loadStarted)
            m_events.loadStarted();
    });
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // The window keeps the history of what it showed; the engine's would go to pages whose
        // bytes are gone.
        m_page->history()->clear();
        if (m_events.loadFinished)
            m_events.loadFinished(ok);
    });

    // A new document ends the search in the old one: its answers no longer count.
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] { ++m_findSerial; });
    // The engine forgets the zoom on some navigations; ours stays until the user changes it.
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] { m_page->setZoomFactor(m_zoom); });
    connect(m_page, &QWebEnginePage::urlChanged, this, [this] { m_page->setZoomFactor(m_zoom); });
    connect(m_page, &QWebEnginePage::loadFinished, this, [this] { m_page->setZoomFactor(m_zoom); });
}

WebEngineBrowser::~WebEngineBrowser()
{
    // A search the page answers as it goes is answered to nobody.
    ++m_findSerial;
    // The page must go before its profile, and the profile before the scheme handler and the
    // gate.
    delete m_view;
    m_view = nullptr;
    m_page = nullptr;
}

QWidget *WebEngineBrowser::widget() const
{
    return m_view;
}

bool WebEngineBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)) {
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child())) {
            child->setAcceptDrops(false);
            // The surface takes the mouse and the wheel: its back and forward buttons go to the
            // window's history, the wheel with Ctrl to the zoom.
            if (event->type() == QEvent::ChildAdded)
                child->installEventFilter(this);
        }
    }
    if (watched != m_view
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
            || event->type() == QEvent::MouseButtonDblClick)) {
        const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::BackButton || button == Qt::ForwardButton) {
            if (event->type() == QEvent::MouseButtonPress && m_events.historyRequested)
                m_events.historyRequested(button == Qt::BackButton ? -1 : 1);
            return true;
        }
    }
    if (watched != m_view && event->type() == QEvent::Wheel && zoomByWheel(static_cast<QWheelEvent *>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

void WebEngineBrowser::show(const PageDocument &document)
{
    const QString path = document.folder + u'/' + document.name;
    m_networkGate->startDocument(document.networkAllowed);
    QWebEngineScriptCollection &scripts = m_page->scripts();
    const QList<QWebEngineScript> noWebRtc = scripts.find(kNoWebRtcName);
    if (document.networkAllowed) {
        for (const QWebEngineScript &script : noWebRtc)
            scripts.remove(script);
    } else if (noWebRtc.isEmpty()) {
        scripts.insert(noWebRtcScript());
    }
    // A file shown from disk is served as any file of its folder.
    m_schemeHandler->setPage(document.fromDisk ? QString() : path, document.bytes, document.folder);
    QUrl url = LocalFileScheme::urlForPath(path);
    m_documentUrl = url;
    if (!document.fragment.isEmpty())
        url.setFragment(document.fragment);
    m_view->load(url);
}

bool WebEngineBrowser::acceptNavigation(const QUrl &url, int type, bool isMainFrame)
{
    // Frames inside the page load as the page says; the scheme handler decides what they get.
    if (!isMainFrame)
        return true;
    switch (type) {
    case QWebEnginePage::NavigationTypeTyped: // our own show()
    case QWebEnginePage::NavigationTypeReload:
        return true;
    case QWebEnginePage::NavigationTypeBackForward:
        return false;
    default:
        break;
    }
    // A link to a place in the page itself (the engine scrolls; a <base> may bring it here).
    if (url.hasFragment() && url.adjusted(QUrl::RemoveFragment) == m_documentUrl)
        return true;
    if (m_events.linkRequested) {
        const bool byUser
            = type == QWebEnginePage::NavigationTypeLinkClicked || type == QWebEnginePage::NavigationTypeFormSubmitted;
        m_events.linkRequested(url, byUser ? LinkCause::Link : LinkCause::Script);
    }
    return false;
}

void WebEngineBrowser::readDocument(DocumentAnswer answer)
{
    m_page->runJavaScript(
        kReadDocumentScript, QWebEngineScript::ApplicationWorld, [answer = std::move(answer)](const QVariant &value) {
            const QVariantList parts = value.toList();
            if (parts.size() != 3) {
                answer(std::nullopt);
                return;
            }
            answer(BrowserDocument { parts.at(0).toBool(), parts.at(1).toBool(), parts.at(2).toString() });
        });
}

void WebEngineBrowser::printToPdf(PdfAnswer answer)
{
    const QPageLayout layout(
        QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    m_page->printToPdf([answer = std::move(answer)](const QByteArray &pdf) { answer(pdf); }, layout);
}

void WebEngineBrowser::print(std::shared_ptr<QPrinter> printer, PrintAnswer answer)
{
    // A second job would be refused with a warning only, and never answered.
    if (m_printer) {
        answer(false);
        return;
    }
    m_printer = std::move(printer);
    m_printAnswer = std::move(answer);
    m_view->print(m_printer.get());
}

void WebEngineBrowser::setMenuActions(const QList<QAction *> &actions)
{
    m_menuActions = actions;
}

void WebEngineBrowser::showMenu(const QPoint &position)
{
    // The engine's menu knows what lies under the pointer (a link, a picture, a selection).
    const std::unique_ptr<QMenu> standard(m_view->createStandardContextMenu());
    auto *menu = new QMenu(m_view);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction *action : standard->actions()) {
        for (const QWebEnginePage::WebAction kept : kMenuKeeps) {
            if (action == m_page->action(kept))
                menu->addAction(action);
        }
    }
    QAction *selectAll = m_page->action(QWebEnginePage::SelectAll);
    if (!menu->actions().contains(selectAll)) {
        selectAll->setEnabled(true);
        menu->addAction(selectAll);
    }
    if (!m_menuActions.isEmpty()) {
        menu->addSeparator();
        menu->addActions(m_menuActions);
    }
    menu->popup(m_view->mapToGlobal(position));
}

void WebEngineBrowser::find(const QString &text, bool backward, FindAnswer answer)
{
    const quint64 serial = ++m_findSerial;
    const QPointer<WebEngineBrowser> self(this);
    // A new search cancels the one under way, whose answer then comes with no matches.
    m_page->findText(text, backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags(),
        [self, serial, answer = std::move(answer)](const QWebEngineFindTextResult &result) {
            if (self && self->m_findSerial == serial)
                answer(result.activeMatch(), result.numberOfMatches());
        });
}

void WebEngineBrowser::stopFinding()
{
    ++m_findSerial;
    m_page->findText(QString());
}

void WebEngineBrowser::setZoom(qreal factor)
{
    m_zoom = factor;
    m_page->setZoomFactor(factor);
}

void WebEngineBrowser::setZoomWheel(std::function<void(int steps)> stepped)
{
    m_zoomWheel = std::move(stepped);
}

QString WebEngineBrowser::selectedText() const
{
    return m_page->selectedText();
}

bool WebEngineBrowser::zoomByWheel(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier) || !m_zoomWheel)
        return false;
    // A smooth wheel or a touchpad turns in small parts: they add up to steps of 120.
    m_wheelRest += event->angleDelta().y();
    const int steps = m_wheelRest / QWheelEvent::DefaultDeltasPerStep;
    m_wheelRest %= QWheelEvent::DefaultDeltasPerStep;
    event->accept();
    if (steps != 0)
        m_zoomWheel(steps);
    return true;
}

QPointF WebEngineBrowser::scrollPosition() const
{
    // The engine reports device-independent pixels of the zoomed page.
    const qreal zoom = m_page->zoomFactor();
    return zoom > 0 ? m_page->scrollPosition() / zoom : m_page->scrollPosition();
}

void WebEngineBrowser::scrollTo(QPointF position)
{
    m_page->runJavaScript(QStringLiteral("window.scrollTo(%1, %2)").arg(position.x()).arg(position.y()),
        QWebEngineScript::ApplicationWorld);
}

// Nothing may leave the module as an exception: the window sees a null engine instead.
extern "C" Q_DECL_EXPORT PageEngine *sulvana_create_page_engine_3(QWidget *parent, PageEngine::Events events)
{
    try {
        LocalFileScheme::registerScheme();
        return new WebEngineBrowser(parent, std::move(events));
    } catch (...) {
        return nullptr;
    }
}
