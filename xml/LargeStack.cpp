#include "xml/LargeStack.h"

#include "io/StackThread.h"

#include <cstdint>
#include <exception>
#include <iterator>
#include <new>
#include <pthread.h>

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
        for (const std::size_t size : kStackSizes) {
            if (largest != 0 && size > largest && size != kStackSizes[std::size(kStackSizes) - 1])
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
