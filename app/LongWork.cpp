#include "app/LongWork.h"

#include "io/OutOfMemory.h"
#include "io/ScopedValue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>
#include <new>

using sulvana::WorkControl;

namespace {

// Work that ends within this many milliseconds leaves the status bar untouched.
constexpr qint64 kQuietMs = 400;
constexpr int kRefreshMs = 100;
// Room for the parser's recursion on deep documents; reserved, not committed.
constexpr uint kWorkerStackBytes = 64u << 20;

bool g_running = false;

// While the work runs: input other than Esc is dropped before it reaches any widget, so no
// command can start on top of it; Esc and closing the window ask the work to stop.
class InputGate : public QObject
{
public:
    InputGate(QWidget *window, WorkControl &control)
        : m_window(window)
        , m_control(control)
    {
        qApp->installEventFilter(this);
    }
    ~InputGate() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                m_control.cancel();
            return true;
        case QEvent::Close:
            if (watched == m_window) {
                m_control.cancel();
                event->ignore();
                return true;
            }
            return false;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
            return true;
        default:
            return false;
        }
    }

private:
    QWidget *m_window;
    WorkControl &m_control;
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

void runLongWork(QWidget *window, QStatusBar *statusBar, const std::function<void(WorkControl *)> &work,
    const std::function<void(WorkControl &)> &started, const sulvana::DataBoundRule &dataBound)
{
    if (g_running)
        throw sulvana::Abort();
    const sulvana::ScopedValue<bool> running(g_running, true);

    sulvana::holdMemoryReserve();
    WorkControl control;
    std::exception_ptr failure;
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work(&control);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    thread->setStackSize(kWorkerStackBytes);
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);

    // The message lives in a label of its own so that a screen reader hears it change; it goes
    // with the work, leaving the status bar as it was.
    QPointer<QLabel> message;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer refresh;
    refresh.setInterval(kRefreshMs);
    QObject::connect(&refresh, &QTimer::timeout, &loop, [&] {
        if (elapsed.elapsed() < kQuietMs || !statusBar)
            return;
        if (!message) {
            message = new QLabel(statusBar);
            statusBar->addWidget(message, 1);
            message->show();
        }
        const QString text = longWorkStatusText(control.phase(), control.percent(), elapsed.elapsed() / 1000);
        if (message->text() != text)
            message->setText(text);
    });

    {
        const InputGate gate(window, control);
        if (started)
            started(control);
        // Lifted before anything is reported, so that the box has room.
        const sulvana::DataBound bound(dataBound ? dataBound() : std::nullopt);
        thread->start();
        if (!thread->isRunning() && !thread->isFinished())
            throw std::bad_alloc(); // no thread to be had: memory ran out
        refresh.start();
        loop.exec();
        refresh.stop();
        // The loop also ends when the application quits (the session ends): the work then stops.
        if (!thread->isFinished())
            control.cancel();
        thread->wait();
    }
    delete message;
    // What failed for want of memory says so, whatever the work made of it.
    if (sulvana::takeMemoryRanOut())
        throw std::bad_alloc();
    if (failure)
        std::rethrow_exception(failure);
}

bool longWorkRunning()
{
    return g_running;
}
