#include "app/LongWork.h"

#include "io/OutOfMemory.h"
#include "io/ScopedValue.h"
#include "io/StackThread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStatusBar>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>
#include <QtGui/private/qguiapplication_p.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <new>

using sulvana::WorkControl;

namespace {

// Work that ends within this many milliseconds leaves the status bar untouched.
constexpr qint64 kQuietMs = 400;
constexpr int kRefreshMs = 100;
// Room for the parser's recursion on deep documents; reserved, not committed.
constexpr std::size_t kWorkerStackBytes = std::size_t(64) << 20;
// A stuck key or a restless mouse cannot pile up without end.
constexpr std::size_t kMaxHeld = 100000;
// While the command shows its box, the input waits; looked at again this often.
constexpr int kModalRetryMs = 100;

// The input that waits: keys, the mouse, the wheel, context menus and input methods.
bool isHeldKind(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
        return true;
    default:
        return false;
    }
}

bool commandShowsBox()
{
    return QApplication::activeModalWidget() || QGuiApplication::modalWindow();
}

// The pool the raster engine fills large areas on: a pool of Qt's GUI module where it has one of
// its own (later Qt), else the global one.
template <typename Gui> auto paintPool(int) -> decltype(Gui::qtGuiThreadPool())
{
    return Gui::qtGuiThreadPool();
}
template <typename Gui> QThreadPool *paintPool(long)
{
    return QThreadPool::globalInstance();
}

// The raster engine fills large areas on a pool's threads and waits for them. Under the data
// bound a new thread may not be had, and the window's paint would wait for ever: the pool's
// threads are made before the bound and kept.
void keepPaintThreads()
{
    QThreadPool *pool = paintPool<QGuiApplicationPrivate>(0);
    if (!pool)
        return;
    pool->setExpiryTimeout(-1);
    // Each task holds its thread until all have started, so that every thread is made. Shared:
    // a task the pool could not start runs later, after we have returned.
    struct Gate {
        QSemaphore started;
        QSemaphore go;
    };
    const auto gate = std::make_shared<Gate>();
    const int count = pool->maxThreadCount();
    for (int i = 0; i < count; ++i) {
        pool->start([gate] {
            gate->started.release();
            gate->go.acquire();
        });
    }
    gate->started.tryAcquire(count, 500);
    gate->go.release(count);
}

} // namespace

// Input that came while long work ran waits here for the command that ran the work to end: the
// handlers run one after another, and none loses the input meant for the next. After the work,
// until the held input has been delivered, input that comes meanwhile waits behind it (this
// object filters the application's events then), except what the command's box takes.
class LongWork::HeldInput : public QObject
{
public:
    ~HeldInput() override { keepQueue(false); }

    bool hold(QObject *receiver, QEvent *event) noexcept;
    // Watches the input that comes after the work, until the queue is empty.
    void keepQueue(bool on);
    void postReplay(int delayMs = 0);

    // Set while long work runs (its wait is on the stack).
    bool working = false;
    // The window whose closing waits for the end of the work.
    QPointer<QWidget> closing;

    struct HeldEvent {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    std::deque<HeldEvent> held;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void replay();
    void deliver(QObject *receiver, QEvent *event);

    bool m_watching = false;
    bool m_replayPosted = false;
    // Set while a held event is delivered: it and what it brings pass the filters.
    bool m_delivering = false;
};

bool LongWork::HeldInput::hold(QObject *receiver, QEvent *event) noexcept
{
    if (closing || held.size() >= kMaxHeld)
        return true;
    try {
        // Of moves in a row only the last matters.
        if (event->type() == QEvent::MouseMove && !held.empty()) {
            HeldEvent &last = held.back();
            if (last.receiver == receiver && last.event->type() == QEvent::MouseMove
                && static_cast<QMouseEvent *>(last.event.get())->buttons()
                    == static_cast<QMouseEvent *>(event)->buttons()) {
                last.event.reset(event->clone());
                return true;
            }
        }
        held.push_back({ receiver, std::unique_ptr<QEvent>(event->clone()) });
    } catch (...) {
        // Without memory the event is dropped.
    }
    return true;
}

bool LongWork::HeldInput::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (m_delivering || (type != QEvent::ShortcutOverride && !isHeldKind(type)) || commandShowsBox())
        return false;
    if (type == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return hold(watched, event);
}

void LongWork::HeldInput::keepQueue(bool on)
{
    if (on != m_watching) {
        m_watching = on;
        if (on)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }
}

void LongWork::HeldInput::postReplay(int delayMs)
{
    if (m_replayPosted || (held.empty() && !closing))
        return;
    m_replayPosted = true;
    QTimer::singleShot(delayMs, this, [this] { replay(); });
}

void LongWork::HeldInput::deliver(QObject *receiver, QEvent *event)
{
    const sulvana::ScopedValue<bool> delivering(m_delivering, true);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Sent anew, a key press meets the shortcuts first, as it would have at its time.
        QCoreApplication::sendEvent(receiver, event);
        break;
    default:
        // Still spontaneous, a click gives focus as the user's own click does.
        qApp->notify(receiver, event);
        break;
    }
}

// Runs from the event loop, so after the handler that ran the work (and updated the memos)
// has returned. One event at a time from the front: input held by work that a delivered event
// starts comes after what is still waiting.
void LongWork::HeldInput::replay()
{
    m_replayPosted = false;
    for (;;) {
        // Long work ends by posting this again.
        if (working)
            return;
        // The command's box is part of the command.
        if (commandShowsBox()) {
            postReplay(kModalRetryMs);
            return;
        }
        if (closing) {
            const QPointer<QWidget> window = closing;
            closing = nullptr;
            held.clear();
            keepQueue(false);
            window->close();
            return;
        }
        if (held.empty()) {
            keepQueue(false);
            return;
        }
        HeldEvent next = std::move(held.front());
        held.pop_front();
        if (next.receiver)
            deliver(next.receiver, next.event.get());
    }
}

// While the work runs: input is held back before it reaches any widget, so no command starts on
// top of the work, and is delivered in order once the command has ended. Esc asks the work to
// stop and goes no further; closing the window stops the work and closes the window after it.
class LongWork::InputGate : public QObject
{
public:
    InputGate(QWidget *window, WorkControl &control, HeldInput &input)
        : m_window(window)
        , m_control(control)
        , m_input(input)
    {
        // A close asked during earlier work of the same command stops this work at once.
        if (m_input.closing)
            m_control.cancel();
        qApp->installEventFilter(this);
    }
    ~InputGate() override
    {
        qApp->removeEventFilter(this);
        try {
            m_input.keepQueue(!m_input.held.empty() || m_input.closing);
            m_input.postReplay();
        } catch (...) {
            // Without memory for the call the held input is dropped.
            m_input.held.clear();
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Taken as a plain key, so that the press comes and is held; delivered later, it
            // meets the shortcuts then.
            event->accept();
            return true;
        case QEvent::Shortcut:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                if (event->type() == QEvent::KeyPress)
                    m_control.cancel();
                return true;
            }
            return m_input.hold(watched, event);
        case QEvent::Close:
            if (watched != m_window)
                return false;
            m_control.cancel();
            // The window goes: the input meant for it goes with it.
            m_input.closing = m_window;
            m_input.held.clear();
            event->ignore();
            return true;
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
            // Left unhandled, these come again as the mouse events Qt makes of them, held above.
            event->ignore();
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            // A drag cannot wait for the work: it is refused.
            event->ignore();
            return true;
        default:
            return isHeldKind(event->type()) && m_input.hold(watched, event);
        }
    }

private:
    QWidget *m_window;
    WorkControl &m_control;
    HeldInput &m_input;
};

namespace {

// What the status bar says while work goes on, once it has gone on for a moment. The message lives
// in a label of its own so that a screen reader hears it change; it goes with the work, leaving
// the status bar as it was.
class StatusMessage
{
public:
    StatusMessage(QStatusBar *statusBar, std::function<QString(qint64 seconds)> text)
        : m_statusBar(statusBar)
        , m_text(std::move(text))
    {
        m_refresh.setInterval(kRefreshMs);
        QObject::connect(&m_refresh, &QTimer::timeout, &m_refresh, [this] { refresh(); });
    }
    ~StatusMessage() { remove(); }
    StatusMessage(const StatusMessage &) = delete;
    StatusMessage &operator=(const StatusMessage &) = delete;

    void start()
    {
        m_elapsed.start();
        m_refresh.start();
    }
    void remove()
    {
        m_refresh.stop();
        delete m_message;
    }

private:
    void refresh()
    {
        if (m_elapsed.elapsed() < kQuietMs || !m_statusBar)
            return;
        if (!m_message) {
            m_message = new QLabel(m_statusBar);
            m_statusBar->addWidget(m_message, 1);
            m_message->show();
        }
        const QString text = m_text(m_elapsed.elapsed() / 1000);
        if (m_message->text() != text)
            m_message->setText(text);
    }

    QStatusBar *m_statusBar;
    std::function<QString(qint64)> m_text;
    QPointer<QLabel> m_message;
    QElapsedTimer m_elapsed;
    QTimer m_refresh;
};

} // namespace

QString longWorkStatusText(WorkControl::Phase phase, int percent, qint64 seconds)
{
    QString text;
    switch (phase) {
    case WorkControl::Phase::Starting:
        text = QStringLiteral("T\u00f6\u00f6tan\u2026");
        break;
    case WorkControl::Phase::Reading:
        text = QStringLiteral("Loen XML-i\u2026");
        if (percent >= 0)
            text += QStringLiteral(" %1 %").arg(percent);
        break;
    case WorkControl::Phase::Formatting:
        text = QStringLiteral("Vormindan\u2026");
        break;
    case WorkControl::Phase::Transforming:
        text = QStringLiteral("Teisendan\u2026");
        break;
    case WorkControl::Phase::Writing:
        text = QStringLiteral("Kirjutan tulemust\u2026");
        break;
    }
    return text + QStringLiteral(" (%1 s)").arg(seconds);
}

LongWork::LongWork(QWidget *window, QStatusBar *statusBar, StartedHook started, sulvana::DataBoundRule dataBound)
    : m_window(window)
    , m_statusBar(statusBar)
    , m_started(std::move(started))
    , m_dataBound(std::move(dataBound))
    , m_input(std::make_unique<HeldInput>())
{
}

LongWork::~LongWork() = default;

bool LongWork::running() const
{
    return m_input->working;
}

void LongWork::run(const std::function<void(WorkControl *)> &work)
{
    if (m_input->working)
        throw sulvana::Abort();
    const sulvana::ScopedValue<bool> running(m_input->working, true);

    keepPaintThreads();
    sulvana::holdMemoryReserve();
    WorkControl control;
    QEventLoop loop;
    std::atomic<bool> finished = false;
    sulvana::StackThread thread([&] {
        const auto ended = qScopeGuard([&] {
            finished = true;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        work(&control);
    });

    StatusMessage message(m_statusBar,
        [&control](qint64 seconds) { return longWorkStatusText(control.phase(), control.percent(), seconds); });

    {
        const InputGate gate(m_window, control, *m_input);
        if (m_started)
            m_started(control);
        // Lifted before anything is reported, so that the box has room.
        const sulvana::DataBound bound(m_dataBound ? m_dataBound() : std::nullopt);
        if (!thread.start(kWorkerStackBytes))
            throw std::bad_alloc(); // no thread to be had: memory ran out
        message.start();
        loop.exec();
        // The loop also ends when the application quits (the session ends): the work then stops.
        if (!finished)
            control.cancel();
        thread.join();
    }
    message.remove();
    // What failed for want of memory says so, whatever the work made of it.
    if (sulvana::takeMemoryRanOut())
        throw std::bad_alloc();
    if (const std::exception_ptr failure = thread.failure())
        std::rethrow_exception(failure);
}

void LongWork::waitOnWindowThread(
    const QString &status, const std::function<void(const std::function<void()> &done)> &begin)
{
    waitOnWindowThread([&status] { return status; }, begin);
}

void LongWork::waitOnWindowThread(
    const std::function<QString()> &status, const std::function<void(const std::function<void()> &done)> &begin)
{
    if (m_input->working)
        throw sulvana::Abort();
    const sulvana::ScopedValue<bool> running(m_input->working, true);

    struct Wait {
        bool done = false;
        QPointer<QEventLoop> loop;
    };
    // Shared with the end function, which the asker may call after we have returned.
    auto wait = std::make_shared<Wait>();
    const std::function<void()> done = [wait] {
        wait->done = true;
        if (wait->loop)
            wait->loop->quit();
    };

    WorkControl control;
    QEventLoop loop;
    wait->loop = &loop;
    const WorkControl::StopHook stop(&control, [&loop] { loop.quit(); });

    StatusMessage message(m_statusBar,
        [&status](qint64 seconds) -> QString { return status() + QStringLiteral(" (%1 s)").arg(seconds); });

    {
        const InputGate gate(m_window, control, *m_input);
        if (m_started)
            m_started(control);
        begin(done);
        if (!wait->done && !control.cancelled()) {
            message.start();
            loop.exec();
        }
    }
    message.remove();
    if (!wait->done)
        throw sulvana::Cancelled();
}
