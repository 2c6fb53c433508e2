#pragma once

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
void runLongWork(QWidget *window, QStatusBar *statusBar, const std::function<void(sulvana::WorkControl *)> &work,
    const std::function<void(sulvana::WorkControl &)> &started = {});

// Whether long work is running (its wait is on the stack).
bool longWorkRunning();
