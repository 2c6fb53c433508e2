#include "app/BrowserView.h"

#include "app/NoticeBar.h"
#include "io/Errors.h"
#include "memo/view/MemoFindBar.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLibrary>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

using namespace sulvana;

namespace {

const QString kModuleName = QStringLiteral("sulvana-browser.so");

// The zoom's steps in per cent, as browsers have them.
constexpr int kZoomSteps[] = { 25, 33, 50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300, 400, 500 };
// How long the status bar tells the new zoom.
constexpr int kZoomMessageMs = 4000;

QAction *pageAction(QWidget *page, const QString &text, const QList<QKeySequence> &keys)
{
    auto *action = new QAction(text, page);
    action->setShortcuts(keys);
    // Only while the focus is in the page or its find bar: the memos have keys of their own.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    page->addAction(action);
    return action;
}

} // namespace

BrowserView::BrowserView(const QString &modulePath, QWidget *parent)
    : QWidget(parent)
    , m_modulePath(modulePath)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Above the engine's view, which comes later.
    m_networkNotice = new NoticeBar(QStringLiteral("V\u00f5rguteade"), this);
    layout->addWidget(m_networkNotice);

    actFind = pageAction(this, QStringLiteral("Otsi\u2026"), { QKeySequence::Find });
    actFindNext = pageAction(this, QStringLiteral("Otsi j\u00e4rgmine"), { QKeySequence(Qt::Key_F3) });
    actFindPrevious
        = pageAction(this, QStringLiteral("Otsi eelmine"), { QKeySequence(Qt::ShiftModifier | Qt::Key_F3) });
    // The keypad's keys find these too: a shortcut is tried without the keypad when none has it.
    actZoomIn = pageAction(
        this, QStringLiteral("Suurenda"), { QKeySequence::ZoomIn, QKeySequence(Qt::ControlModifier | Qt::Key_Equal) });
    actZoomOut = pageAction(this, QStringLiteral("V\u00e4henda"), { QKeySequence::ZoomOut });
    actZoomReset = pageAction(this, QStringLiteral("Tavasuurus"), { QKeySequence(Qt::ControlModifier | Qt::Key_0) });
    m_ownSeparator = new QAction(this);
    m_ownSeparator->setSeparator(true);
    m_menuActions = ownMenuActions();
    // Queued, as the window's entries: a screen reader's press on a menu entry returns first.
    connect(actFind, &QAction::triggered, this, &BrowserView::showFindBar, Qt::QueuedConnection);
    connect(actFindNext, &QAction::triggered, this, [this] { findNext(false); });
    connect(actFindPrevious, &QAction::triggered, this, [this] { findNext(true); });
    connect(actZoomIn, &QAction::triggered, this, [this] { zoomBy(1); });
    connect(actZoomOut, &QAction::triggered, this, [this] { zoomBy(-1); });
    connect(actZoomReset, &QAction::triggered, this, [this] { applyZoom(1.0); });
    // A page rendered anew while the bar is open is searched again.
    connect(this, &BrowserView::loadFinished, this, [this] {
        if (m_findBar && !m_findBar->isHidden())
            findAgain();
    });
}

BrowserView::~BrowserView()
{
    // The engine's view is our child; the engine takes it down with its profile, in its order.
    m_engine.reset();
    // A program that ends first waits for the loader rather than leave it running.
    waitForPreload();
}

QString BrowserView::modulePath() const
{
    if (!m_modulePath.isEmpty())
        return m_modulePath;
    // Relative to the program, so that the installed package and the build tree both work.
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString installed = programDir + QStringLiteral("/" SULVANA_BROWSER_MODULE_DIR "/") + kModuleName;
    if (QFileInfo::exists(installed))
        return installed;
    return programDir + u'/' + kModuleName;
}

void BrowserView::preloadModule()
{
    if (m_preloading || m_engine || !m_failure.isEmpty())
        return;
    // The loader's work is mapping and relocating the engine's libraries: nothing of it needs
    // the window's thread. What goes wrong shows when the page loads the module itself.
    m_preloading.reset(QThread::create([path = modulePath()] { QLibrary(path).load(); }));
    m_preloading->start(QThread::LowPriority);
}

void BrowserView::waitForPreload()
{
    if (m_preloading) {
        m_preloading->wait();
        m_preloading.reset();
    }
}

bool BrowserView::load()
{
    if (m_engine)
        return true;
    if (!m_failure.isEmpty())
        return false;
    waitForPreload();
    // The library stays loaded for the life of the program: the engine cannot be unloaded.
    const QString path = modulePath();
    QLibrary module(path);
    if (!module.load()) {
        m_failure = module.errorString();
        showFailure();
        return false;
    }
    auto *create = reinterpret_cast<CreatePageEngine *>(module.resolve(kCreatePageEngineName));
    if (!create) {
        m_failure = QStringLiteral("%1 ei ole brauserimoodul").arg(path);
        showFailure();
        return false;
    }
    PageEngine::Events events;
    events.loadStarted = [this] { m_loading = true; };
    events.loadFinished = [this](bool ok) {
        m_loading = false;
        // Answers given now may start another load; take the list first.
        std::vector<std::function<void()>> waiting;
        waiting.swap(m_waitingForLoad);
        for (auto &next : waiting)
            next();
        emit loadFinished(ok);
    };
    events.networkBlocked = [this](int count) { askForNetwork(count); };
    // Told from inside the engine's callbacks: whoever listens must act later, not in them.
    events.linkRequested = [this](const QUrl &url, LinkCause cause) { emit linkRequested(url, int(cause)); };
    events.historyRequested = [this](int step) { emit historyRequested(step); };
    m_engine.reset(create(this, std::move(events)));
    if (!m_engine) {
        m_failure = QStringLiteral("brauserimootor ei k\u00e4ivitunud");
        showFailure();
        return false;
    }
    m_engine->setMenuActions(m_menuActions);
    m_engine->setZoomWheel([this](int steps) { zoomBy(steps); });
    if (m_zoom != 1.0)
        m_engine->setZoom(m_zoom);
    QWidget *view = m_engine->widget();
    layout()->addWidget(view);
    setFocusProxy(view);
    view->show();
    return true;
}

void BrowserView::showFailure()
{
    if (m_failureLabel)
        return;
    m_failureLabel = new QLabel(QStringLiteral("Brauserit ei \u00f5nnestunud laadida: ") + m_failure, this);
    m_failureLabel->setAlignment(Qt::AlignCenter);
    m_failureLabel->setWordWrap(true);
    m_failureLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_failureLabel->setFocusPolicy(Qt::StrongFocus);
    m_failureLabel->setFrameStyle(QFrame::Box | QFrame::Plain);
    layout()->addWidget(m_failureLabel);
    setFocusProxy(m_failureLabel);
    m_failureLabel->show();
}

void BrowserView::show(PageDocument document, const QString &source)
{
    if (!load())
        throw Error(QStringLiteral("Brauserit ei \u00f5nnestunud laadida: ") + m_failure);
    if (m_allowedSource && *m_allowedSource != source)
        m_allowedSource.reset();
    document.networkAllowed = document.networkAllowed || m_allowedSource
        || (m_networkConsent.folderAllowed && m_networkConsent.folderAllowed(document.folder));
    m_address = QStringLiteral("file://") + document.folder + u'/' + document.name;
    m_document = document;
    m_source = source;
    m_networkNotice->dismiss();
    // Loading from here on: the engine tells of the start only later.
    m_loading = true;
    m_engine->show(document);
}

void BrowserView::askForNetwork(int count)
{
    // Estonian counts one apart: "1 pöördumine", "2 pöördumist".
    const QString message = count == 1
        ? QStringLiteral("Leht soovib laadida sisu v\u00f5rgust (1 p\u00f6\u00f6rdumine).")
        : QStringLiteral("Leht soovib laadida sisu v\u00f5rgust (%1 p\u00f6\u00f6rdumist).").arg(count);
    if (!m_networkNotice->isHidden()) {
        m_networkNotice->setMessage(message);
        return;
    }
    m_networkNotice->showNotice(message,
        { { QStringLiteral("Luba"), [this] { allowNetwork(false); } },
            { QStringLiteral("Luba alati selles kaustas"), [this] { allowNetwork(true); } } });
}

void BrowserView::allowNetwork(bool remember)
{
    if (remember && m_networkConsent.allowFolder)
        m_networkConsent.allowFolder(m_document.folder);
    m_allowedSource = m_source;
    // The same bytes again, now with the network.
    show(m_document, m_source);
}

void BrowserView::readDocument(PageEngine::DocumentAnswer answer)
{
    if (!m_engine) {
        answer(std::nullopt);
        return;
    }
    whenLoaded([this, answer = std::move(answer)]() mutable { m_engine->readDocument(std::move(answer)); });
}

void BrowserView::whenLoaded(std::function<void()> next)
{
    if (m_loading)
        m_waitingForLoad.push_back(std::move(next));
    else
        next();
}

void BrowserView::printToPdf(PageEngine::PdfAnswer answer)
{
    if (!m_engine) {
        answer({});
        return;
    }
    whenLoaded([this, answer = std::move(answer)]() mutable { m_engine->printToPdf(std::move(answer)); });
}

void BrowserView::print(std::shared_ptr<QPrinter> printer, PageEngine::PrintAnswer answer)
{
    if (!m_engine) {
        answer(false);
        return;
    }
    whenLoaded([this, printer = std::move(printer), answer = std::move(answer)]() mutable {
        m_engine->print(std::move(printer), std::move(answer));
    });
}

void BrowserView::setMenuActions(const QList<QAction *> &actions)
{
    m_menuActions = ownMenuActions() + actions;
    if (m_engine)
        m_engine->setMenuActions(m_menuActions);
}

BrowserDocument BrowserView::document()
{
    struct Answer {
        bool arrived = false;
        std::optional<BrowserDocument> document;
    };
    // Shared with the callback, which may still come after we have gone.
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    readDocument([answer, waiting](std::optional<BrowserDocument> doc) {
        answer->arrived = true;
        answer->document = std::move(doc);
        if (waiting)
            waiting->quit();
    });
    // No user input meanwhile: no other handler may run inside this one.
    if (!answer->arrived)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!answer->document)
        throw Error(browserReadFailureMessage());
    return *answer->document;
}

QWidget *BrowserView::view() const
{
    return m_engine ? m_engine->widget() : nullptr;
}

QList<QAction *> BrowserView::ownMenuActions() const
{
    return { actFind, actZoomIn, actZoomOut, actZoomReset, m_ownSeparator };
}

void BrowserView::showFindBar()
{
    // A selection within one line is what is looked for next, as in the memos.
    QString selection = m_engine ? m_engine->selectedText() : QString();
    if (selection.contains(u'\n'))
        selection.clear();
    openFindBar(selection);
}

void BrowserView::openFindBar(const QString &selection)
{
    if (!m_findBar) {
        m_findBar = new MemoFindBar(this);
        connect(m_findBar, &MemoFindBar::findRequested, this, &BrowserView::findNext);
        connect(m_findBar, &MemoFindBar::closeRequested, this, &BrowserView::closeFindBar);
        connect(m_findBar, &MemoFindBar::findBarRequested, this, &BrowserView::showFindBar);
        connect(m_findBar, &MemoFindBar::needleEdited, this, &BrowserView::findAgain);
        // The engine finds plain text, not minding case: the memo's toggles do not apply.
        m_findBar->offerOptions(false, false, false);
    }
    // Below the page, which may have come after the bar.
    layout()->removeWidget(m_findBar);
    layout()->addWidget(m_findBar);
    if (QWidget *page = view())
        setTabOrder(page, m_findBar);
    m_findBar->open(selection);
}

void BrowserView::closeFindBar()
{
    if (!m_findBar || m_findBar->isHidden())
        return;
    m_findBar->dismiss();
    stopFinding();
    setFocus();
}

void BrowserView::stopFinding()
{
    if (m_engine)
        m_engine->stopFinding();
}

void BrowserView::findNext(bool backward)
{
    const QString needle = m_findBar ? m_findBar->needle() : QString();
    if (needle.isEmpty()) {
        showFindBar();
        return;
    }
    if (!m_engine) {
        showMatches(0, 0);
        return;
    }
    // A search stopped on a match (the bar closed) goes on past it: the match stays selected,
    // and a new search starts after the selection, as in the memos.
    m_engine->find(needle, backward, [this](int active, int total) { showMatches(active, total); });
}

void BrowserView::findAgain()
{
    if (!m_findBar)
        return;
    const QString needle = m_findBar->needle();
    if (needle.isEmpty()) {
        stopFinding();
        m_findBar->setNotFound(false);
        return;
    }
    // Other text than the last starts over at the match shown, which stays while it still
    // matches what is typed; a page loaded anew is searched from its start.
    findNext(false);
}

void BrowserView::showMatches(int active, int total)
{
    m_findBar->setMatches(active, total);
    if (!m_findBar->isHidden())
        return;
    // F3 with the bar closed: a match shows as the selection, without the highlighting of all
    // the others, which nothing would take away; no match opens the bar to say so.
    if (total > 0)
        stopFinding();
    else
        openFindBar({});
}

void BrowserView::zoomBy(int steps)
{
    const int percent = qRound(m_zoom * 100);
    const int *step = std::lower_bound(std::begin(kZoomSteps), std::end(kZoomSteps), percent);
    // From a zoom between two steps, one step up is the next above it.
    std::ptrdiff_t index = step - std::begin(kZoomSteps);
    if (steps > 0 && (step == std::end(kZoomSteps) || *step != percent))
        --index;
    index = std::clamp<std::ptrdiff_t>(index + steps, 0, std::size(kZoomSteps) - 1);
    applyZoom(kZoomSteps[index] / 100.0);
}

void BrowserView::applyZoom(qreal factor)
{
    m_zoom = factor;
    if (m_engine)
        m_engine->setZoom(factor);
    emit statusMessage(QStringLiteral("Suurendus %1%").arg(qRound(factor * 100)), kZoomMessageMs);
}

QPointF BrowserView::scrollPosition() const
{
    return hasDocument() ? m_engine->scrollPosition() : QPointF();
}

void BrowserView::scrollWhenLoaded(QPointF position)
{
    if (!m_engine || position.isNull())
        return;
    whenLoaded([this, position] { m_engine->scrollTo(position); });
}
