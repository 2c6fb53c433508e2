#include "io/OutOfMemory.h"

#include <atomic>
#include <new>
#include <sys/mman.h>

namespace sulvana {

namespace {

// Room enough for a step of the XSLT processor on a large document (a node set of every node,
// a long string) and for the message. Mapped, not touched: it costs address space only, and an
// address-space or data limit counts it.
constexpr std::size_t kReserveBytes = std::size_t(32) << 20;

std::atomic<void *> g_reserve { nullptr };
std::atomic<bool> g_ranOut { false };
thread_local const OutOfMemoryStop *t_stop = nullptr;

void onNewFailure()
{
    if (!releaseMemoryReserve())
        throw std::bad_alloc();
}

} // namespace

void holdMemoryReserve() noexcept
{
    std::set_new_handler(onNewFailure);
    if (!g_reserve.load()) {
        void *block = ::mmap(nullptr, kReserveBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        void *expected = nullptr;
        if (block != MAP_FAILED && !g_reserve.compare_exchange_strong(expected, block))
            ::munmap(block, kReserveBytes);
    }
    g_ranOut.store(false);
}

bool releaseMemoryReserve() noexcept
{
    g_ranOut.store(true);
    if (t_stop)
        t_stop->run();
    void *block = g_reserve.exchange(nullptr);
    if (!block)
        return false;
    ::munmap(block, kReserveBytes);
    return true;
}

bool memoryRanOut() noexcept
{
    return g_ranOut.load(std::memory_order_relaxed);
}

bool takeMemoryRanOut() noexcept
{
    return g_ranOut.exchange(false);
}

bool memoryReserveHeld() noexcept
{
    return g_reserve.load() != nullptr;
}

void throwIfOutOfMemory()
{
    if (memoryRanOut())
        throw std::bad_alloc();
}

OutOfMemoryStop::OutOfMemoryStop(void (*stop)(void *), void *context)
    : m_stop(stop)
    , m_context(context)
    , m_outer(t_stop)
{
    t_stop = this;
}

OutOfMemoryStop::~OutOfMemoryStop()
{
    t_stop = m_outer;
}

} // namespace sulvana
