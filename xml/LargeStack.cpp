#include "xml/LargeStack.h"

#include <QThread>

#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <new>
#include <pthread.h>
#include <sys/mman.h>

namespace sulvana {

namespace {

// Reserved, not committed: pages are only touched as deep as the work goes. A thread with a
// large stack cannot be had under an address-space limit (ulimit -v) or strict overcommit;
// then smaller ones are tried.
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

// Whether a stack of this size can be mapped now, asked the way the thread library maps one (an
// address-space limit or strict overcommit refuses it), so that sizes out of reach are skipped
// without QThread's warning.
bool canMapStack(std::size_t size)
{
    void *probe = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe == MAP_FAILED)
        return false;
    munmap(probe, size);
    return true;
}

// Runs work on a thread of the given stack size; false when no such thread could be started.
bool runOnThread(std::size_t stackSize, const std::function<void(std::size_t)> &work, std::exception_ptr &failure)
{
    if (!canMapStack(stackSize))
        return false;
    bool ran = false;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        ran = true;
        try {
            work(stackLeftHere());
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    thread->setStackSize(uint(stackSize));
    thread->start();
    thread->wait();
    return ran;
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
