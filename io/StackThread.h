#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <pthread.h>

namespace sulvana {

// A thread on a stack this object maps and unmaps itself. A stack the thread library gives (as
// QThread's) stays mapped in its cache for a while after the thread has ended, and can be handed
// to the next thread without a new mapping: how much memory a run holds, and whether a thread can
// be had under the data bound at all, then depend on timing. Here the stack is mapped on start,
// counted against the bound like any other mapping, and gone once the thread has been joined.
class StackThread
{
public:
    explicit StackThread(std::function<void()> body);
    ~StackThread(); // joins a thread still running
    StackThread(const StackThread &) = delete;
    StackThread &operator=(const StackThread &) = delete;

    // Starts body on a stack of stackBytes (reserved, not committed: pages are touched only as
    // deep as it goes); false when no such stack or thread can be had now. Once.
    bool start(std::size_t stackBytes);
    // Waits for body's end; nothing when it never started.
    void join();
    // What body threw, once joined; null when it ended normally.
    std::exception_ptr failure() const { return m_failure; }

private:
    static void *run(void *self);

    std::function<void()> m_body;
    std::exception_ptr m_failure;
    void *m_mapping = nullptr;
    std::size_t m_mappingBytes = 0;
    pthread_t m_thread {};
    bool m_running = false;
};

} // namespace sulvana
