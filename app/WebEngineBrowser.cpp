#include "app/WebEngineBrowser.h"

#include "app/LocalFileScheme.h"

#include <QAction>
#include <QChildEvent>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <utility>

namespace {

const QString kFileAddressPrefix = QStringLiteral("file://");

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

} // namespace

WebEngineBrowser::WebEngineBrowser(QWidget *parent, Events events)
    : m_events(std::move(events))
    , m_schemeHandler(std::make_unique<LocalFileScheme>())
    ,
    // A profile without a storage name is off the record: no cache, cookies or history on disk.
    m_profile(std::make_unique<QWebEngineProfile>())
{
    m_profile->installUrlSchemeHandler(LocalFileScheme::name, m_schemeHandler.get());

    m_view = new QWebEngineView(parent);
    m_page = new QWebEnginePage(m_profile.get(), m_view);
    m_view->setPage(m_page);
    // No control takes a dropped object: the engine would navigate to a dropped file or link.
    // The view accepts drops by default, and so does the surface it adds as a child.
    m_view->setAcceptDrops(false);
    m_view->installEventFilter(this);
    // The engine's default already; said here because a PDF without them loses table shading.
    m_page->settings()->setAttribute(QWebEngineSettings::PrintElementBackgrounds, true);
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
        if (m_events.loadFinished)
            m_events.loadFinished(ok);
    });
}

WebEngineBrowser::~WebEngineBrowser()
{
    // The page must go before its profile, and the profile before the scheme handler.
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
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->setAcceptDrops(false);
    }
    return QObject::eventFilter(watched, event);
}

void WebEngineBrowser::navigate(const QString &address)
{
    if (address.startsWith(kFileAddressPrefix, Qt::CaseInsensitive)) {
        const QString path = address.mid(kFileAddressPrefix.size());
        m_schemeHandler->setDocumentPath(path);
        m_view->load(LocalFileScheme::urlForPath(path));
    } else {
        m_view->load(QUrl(address, QUrl::TolerantMode));
    }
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
extern "C" Q_DECL_EXPORT PageEngine *sulvana_create_page_engine(QWidget *parent, PageEngine::Events events)
{
    try {
        LocalFileScheme::registerScheme();
        return new WebEngineBrowser(parent, std::move(events));
    } catch (...) {
        return nullptr;
    }
}
