/*
 * Carries progress and a stop request between a working thread and one that watches it. Phase,
 * counters and the cancel flag are relaxed atomics, read without a lock; the mutex covers the two
 * stored callbacks. cancel() and a StopHook take that same mutex, so whichever comes second sees
 * the other and the stop function runs in either order.
 */
#include "io/Work.h"

#include "io/OutOfMemory.h"

namespace sulvana {

void WorkControl::cancel()
{
    // The stop function runs with this lock held, so it must not come back to a member that locks.
    std::lock_guard lock(m_mutex);
    m_cancelled.store(true, std::memory_order_relaxed);
    if (m_stop)
        m_stop();
}

void WorkControl::enter(Phase phase)
{
    m_done.store(0, std::memory_order_relaxed);
    m_total.store(0, std::memory_order_relaxed);
    m_phase.store(phase, std::memory_order_relaxed);
    std::function<void(Phase)> listener;
    {
        // Copied under the lock but called after its release, so that the listener may itself call
        // cancel().
        std::lock_guard lock(m_mutex);
        listener = m_listener;
    }
    if (listener)
        listener(phase);
}

int WorkControl::percent() const
{
    const qint64 total = m_total.load(std::memory_order_relaxed);
    if (total <= 0)
        return -1;
    // A count past the total is held to it: 150 of 120 gives 100.
    const qint64 done = qBound<qint64>(0, m_done.load(std::memory_order_relaxed), total);
    return int(done * 100 / total);
}

void WorkControl::setPhaseListener(std::function<void(Phase)> listener)
{
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

WorkControl::StopHook::StopHook(WorkControl *control, std::function<void()> stop)
    : m_control(control)
{
    if (!m_control)
        return;
    std::lock_guard lock(m_control->m_mutex);
    m_control->m_stop = std::move(stop);
    if (m_control->cancelled())
        m_control->m_stop();
}

WorkControl::StopHook::~StopHook()
{
    if (!m_control)
        return;
    // Waits for a cancel() still inside the stop function; afterwards nothing can call it any
    // more.
    std::lock_guard lock(m_control->m_mutex);
    m_control->m_stop = nullptr;
}

void enterPhase(WorkControl *work, WorkControl::Phase phase, qint64 total)
{
    if (work) {
        work->enter(phase);
        work->setTotal(total);
    }
}

void reportDone(WorkControl *work, qint64 bytes)
{
    if (work)
        work->setDone(bytes);
}

bool stopRequested(const WorkControl *work)
{
    return memoryRanOut() || (work && work->cancelled());
}

void throwIfCancelled(const WorkControl *work)
{
    throwIfOutOfMemory();
    if (work)
        work->throwIfCancelled();
}

} // namespace sulvana
