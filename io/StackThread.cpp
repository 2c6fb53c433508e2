#include "io/StackThread.h"

#include <sys/mman.h>
#include <unistd.h>

#include <utility>

namespace sulvana {

StackThread::StackThread(std::function<void()> body)
    : m_body(std::move(body))
{
}

StackThread::~StackThread()
{
    join();
}

bool StackThread::start(std::size_t stackBytes)
{
    if (m_running || m_mapping)
        return false;
    const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
    const std::size_t guard = page;
    const std::size_t bytes = (stackBytes + page - 1) / page * page;
    void *mapping = ::mmap(
        nullptr, guard + bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED)
        return false;
    m_mapping = mapping;
    m_mappingBytes = guard + bytes;
    // Below the stack, a page that ends an overflow at once instead of writing into whatever lies
    // there.
    pthread_attr_t attr;
    bool started = ::mprotect(mapping, guard, PROT_NONE) == 0 && pthread_attr_init(&attr) == 0;
    if (started) {
        started = pthread_attr_setstack(&attr, static_cast<char *>(mapping) + guard, bytes) == 0
            && pthread_create(&m_thread, &attr, &StackThread::run, this) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!started) {
        ::munmap(m_mapping, m_mappingBytes);
        m_mapping = nullptr;
        return false;
    }
    m_running = true;
    return true;
}

void StackThread::join()
{
    if (m_running) {
        pthread_join(m_thread, nullptr);
        m_running = false;
    }
    // Joined: the thread's exit is complete and nothing uses its stack any more.
    if (m_mapping) {
        ::munmap(m_mapping, m_mappingBytes);
        m_mapping = nullptr;
    }
}

void *StackThread::run(void *self)
{
    // Nothing may leave a thread's start routine: what the body throws waits for the joiner.
    auto *thread = static_cast<StackThread *>(self);
    try {
        thread->m_body();
    } catch (...) {
        thread->m_failure = std::current_exception();
    }
    return nullptr;
}

} // namespace sulvana
