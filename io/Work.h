#pragma once

#include "io/Errors.h"

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <mutex>

namespace sulvana {

// Raised where long work notices it was asked to stop; ends the command silently.
class Cancelled : public Abort
{
public:
    const char *what() const noexcept override { return "Cancelled"; }
};

// One long command, shared between the thread doing it and the one watching it: what it is
// doing now and how far it has come, and the request to stop. Every member may be called from
// either thread.
class WorkControl
{
public:
    enum class Phase { Starting, Reading, Formatting, Transforming, Writing };

    // Asks the work to stop; it raises Cancelled at its next check.
    void cancel();
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    void throwIfCancelled() const
    {
        if (cancelled())
            throw Cancelled();
    }

    // The worker's side: a new phase starts with nothing done of an unknown total.
    void enter(Phase phase);
    void setTotal(qint64 bytes) { m_total.store(bytes, std::memory_order_relaxed); }
    void setDone(qint64 bytes) { m_done.store(bytes, std::memory_order_relaxed); }

    Phase phase() const { return m_phase.load(std::memory_order_relaxed); }
    qint64 done() const { return m_done.load(std::memory_order_relaxed); }
    qint64 total() const { return m_total.load(std::memory_order_relaxed); }
    // Percent of the phase done, or -1 when its total is not known.
    int percent() const;

    // Called on the worker's thread whenever a phase starts.
    void setPhaseListener(std::function<void(Phase)> listener);

    // While one lives, cancel() also calls stop: for work that can only be stopped by setting
    // something it watches (the XSLT processor's state). Called at once when already cancelled.
    class StopHook
    {
    public:
        StopHook(WorkControl *control, std::function<void()> stop);
        ~StopHook();
        StopHook(const StopHook &) = delete;
        StopHook &operator=(const StopHook &) = delete;

    private:
        WorkControl *m_control;
    };

private:
    std::atomic<bool> m_cancelled { false };
    std::atomic<Phase> m_phase { Phase::Starting };
    std::atomic<qint64> m_done { 0 };
    std::atomic<qint64> m_total { 0 };
    std::mutex m_mutex; // guards the two functions below
    std::function<void()> m_stop;
    std::function<void(Phase)> m_listener;
};

// Shorthands for work that may be watched: with no work (nullptr) nothing happens.
void enterPhase(WorkControl *work, WorkControl::Phase phase, qint64 total = 0);
void reportDone(WorkControl *work, qint64 bytes);
// Both also stop work once memory ran out (see io/OutOfMemory.h): throwIfCancelled raises
// std::bad_alloc then.
void throwIfCancelled(const WorkControl *work);
// Whether work was asked to stop, for callbacks that must answer rather than throw.
bool stopRequested(const WorkControl *work);

} // namespace sulvana
