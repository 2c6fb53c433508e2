#include "xml/LargeStack.h"

#include "io/DataBound.h"
#include "io/StackThread.h"

#include <cstdint>
#include <exception>
#include <iterator>
#include <new>
#include <optional>
#include <pthread.h>
#include <sys/resource.h>

namespace sulvana {

namespace {

// Reserved, not committed: pages are only touched as deep as the work goes. A thread with a
// large stack cannot be had under an address-space limit (ulimit -v), the data bound or strict
// overcommit; then smaller ones are tried.
constexpr std::size_t kStackSizes[] = { std::size_t(1) << 30, std::size_t(256) << 20, std::size_t(64) << 20,
    std::size_t(16) << 20, std::size_t(4) << 20 };

// The bytes of this thread's stack below the caller's frame, as the system gave them.
std::size_t stackLeftHere()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return 0;
    void *low = nullptr;
    std::size_t size = 0;
    std::size_t guard = 0;
    const bool known = pthread_attr_getstack(&attr, &low, &size) == 0;
    pthread_attr_getguardsize(&attr, &guard);
    pthread_attr_destroy(&attr);
    const char here = 0;
    const auto top = reinterpret_cast<std::uintptr_t>(&here);
    const auto bottom = reinterpret_cast<std::uintptr_t>(low) + guard;
    return known && top > bottom ? std::size_t(top - bottom) : 0;
}

// The bytes the data limit (RLIMIT_DATA) leaves beyond what the process holds; nullopt when
// there is no limit.
std::optional<quint64> roomUnderDataLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_DATA, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    const std::optional<quint64> data = DataBound::currentDataSize();
    if (!data)
        return std::nullopt;
    return quint64(limit.rlim_cur) > *data ? quint64(limit.rlim_cur) - *data : 0;
}

// Runs work on a thread of the given stack size; false when no such thread could be started.
bool runOnThread(std::size_t stackSize, const std::function<void(std::size_t)> &work, std::exception_ptr &failure)
{
    StackThread thread([&] { work(stackLeftHere()); });
    if (!thread.start(stackSize))
        return false;
    thread.join();
    failure = thread.failure();
    return true;
}

} // namespace

void runWithLargeStack(const std::function<void(std::size_t)> &work, std::size_t stackSize, std::size_t largest)
{
    std::exception_ptr failure;
    bool ran = false;
    if (stackSize != 0) {
        ran = runOnThread(stackSize, work, failure);
    } else {
        // Under the data bound a stack is reserved from the room the work's memory needs too: one
        // that took most of it would leave the work next to nothing.
        const std::optional<quint64> room = roomUnderDataLimit();
        for (const std::size_t size : kStackSizes) {
            const bool smallest = size == kStackSizes[std::size(kStackSizes) - 1];
            if (!smallest && ((largest != 0 && size > largest) || (room && size > *room / 4)))
                continue;
            if ((ran = runOnThread(size, work, failure)))
                break;
        }
    }
    if (!ran) // not even the smallest stack: memory ran out
        throw std::bad_alloc();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace sulvana
