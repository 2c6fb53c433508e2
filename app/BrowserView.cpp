#include "app/BrowserView.h"

#include "io/Errors.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLibrary>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>

using namespace sulvana;

namespace {

const QString kModuleName = QStringLiteral("sulvana-browser.so");

} // namespace

BrowserView::BrowserView(const QString &modulePath, QWidget *parent)
    : QWidget(parent)
    , m_modulePath(modulePath)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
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

void BrowserView::show(const PageDocument &document)
{
    if (!load())
        throw Error(QStringLiteral("Brauserit ei \u00f5nnestunud laadida: ") + m_failure);
    m_address = QStringLiteral("file://") + document.folder + u'/' + document.name;
    // Loading from here on: the engine tells of the start only later.
    m_loading = true;
    m_engine->show(document);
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
    m_menuActions = actions;
    if (m_engine)
        m_engine->setMenuActions(actions);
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

QPointF BrowserView::scrollPosition() const
{
    return m_engine ? m_engine->scrollPosition() : QPointF();
}

void BrowserView::scrollTo(QPointF position)
{
    if (m_engine)
        whenLoaded([this, position] { m_engine->scrollTo(position); });
}
