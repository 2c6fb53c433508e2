#pragma once

#include "io/DataBound.h"
#include "io/Work.h"

#include <QString>

#include <functional>
#include <memory>

class QStatusBar;
class QWidget;

// What the status bar says while long work goes on: the phase, its percent when known, and
// the seconds since the work began.
QString longWorkStatusText(sulvana::WorkControl::Phase phase, int percent, qint64 seconds);

// The long work of one window. Work runs on a thread of its own while the window waits in an
// event loop: the window keeps painting, and Esc asks the work to stop. Other keyboard and mouse
// input is held and delivered in order from the event loop once the command that ran the work
// has ended (after the box it shows, if any); closing the window stops the work and closes the
// window then. After a moment the status bar says what the work is doing; it is empty again
// when the work ends, however it ends.
class LongWork
{
public:
    using StartedHook = std::function<void(sulvana::WorkControl &)>;

    // started, if set, is called on the window's thread with the work's control as each work
    // starts. The work runs under the data-size bound dataBound gives (none when empty).
    LongWork(QWidget *window, QStatusBar *statusBar, StartedHook started = {},
        sulvana::DataBoundRule dataBound = sulvana::DataBound::forSystem);
    ~LongWork();
    LongWork(const LongWork &) = delete;
    LongWork &operator=(const LongWork &) = delete;

    // Runs work, which gets the control to pass on to the commands it runs and must not touch
    // widgets. What work throws is rethrown here (Cancelled when Esc stopped it). Called while
    // other long work of this window runs, it refuses with Abort. The memory reserve is held
    // meanwhile: running out of memory, or no thread to be had, raises std::bad_alloc here.
    void run(const std::function<void(sulvana::WorkControl *)> &work);

    // For an answer that comes to the window's own thread (the browser's): waits in an event
    // loop with the same input gate, Esc and status bar as run, the status saying status. begin
    // starts the asking and gets the function that ends the wait; that function may be called
    // at any time, also after the wait has ended. Cancelled when Esc stopped the wait; Abort
    // when long work runs already.
    void waitOnWindowThread(const QString &status, const std::function<void(const std::function<void()> &done)> &begin);
    // The same for work the window's thread does in steps from the event loop, whose status
    // (asked again as the status bar is brought up to date) says how far it has come.
    void waitOnWindowThread(
        const std::function<QString()> &status, const std::function<void(const std::function<void()> &done)> &begin);

    // Whether long work is running (its wait is on the stack).
    bool running() const;

private:
    class HeldInput;
    class InputGate;

    QWidget *m_window;
    QStatusBar *m_statusBar;
    StartedHook m_started;
    sulvana::DataBoundRule m_dataBound;
    std::unique_ptr<HeldInput> m_input;
};
