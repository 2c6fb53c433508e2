#pragma once

#include "io/DataBound.h"
#include "io/Work.h"

#include <QString>

#include <functional>

class QStatusBar;
class QWidget;

// What the status bar says while long work goes on: the phase, its percent when known, and
// the seconds since the work began.
QString longWorkStatusText(sulvana::WorkControl::Phase phase, int percent, qint64 seconds);

// Runs work on a thread of its own while the window waits in an event loop: the window keeps
// painting, and Esc asks the work to stop. Other keyboard and mouse input is held and delivered
// in order from the event loop once the command that ran the work has ended (after the box it
// shows, if any); closing the window stops the work and closes the window then. After a moment
// the status bar says what the work is doing; it is empty again when the work ends, however it
// ends.
// What work throws is rethrown here (Cancelled when Esc stopped it). work gets the control to
// pass on to the commands it runs, and must not touch widgets.
// Called while other long work runs, it refuses with Abort. started, if set, is called on the
// window's thread with the work's control as the work starts.
// The work runs under the data-size bound dataBound gives (none when empty), with the memory
// reserve held: running out of memory, or no thread to be had, raises std::bad_alloc here.
void runLongWork(QWidget *window, QStatusBar *statusBar, const std::function<void(sulvana::WorkControl *)> &work,
    const std::function<void(sulvana::WorkControl &)> &started = {},
    const sulvana::DataBoundRule &dataBound = sulvana::DataBound::forSystem);

// Whether long work is running (its wait is on the stack).
bool longWorkRunning();

// For an answer that comes to the window's own thread (the browser's): waits in an event loop
// with the same input gate, Esc and status bar as runLongWork, the status saying status. begin
// starts the asking and gets the function that ends the wait; that function may be called
// at any time, also after the wait has ended. Cancelled when Esc stopped the wait; Abort when
// long work runs already. started as for runLongWork.
void waitOnWindowThread(QWidget *window, QStatusBar *statusBar, const QString &status,
    const std::function<void(const std::function<void()> &done)> &begin,
    const std::function<void(sulvana::WorkControl &)> &started = {});
