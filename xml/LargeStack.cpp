#include "xml/LargeStack.h"

#include <exception>
#include <pthread.h>

namespace sulvana {

namespace {

// Reserved, not committed: pages are only touched as deep as the work goes.
constexpr std::size_t kStackSizes[] = { std::size_t(1) << 30, std::size_t(64) << 20 };

struct Job {
    const std::function<void()> *work;
    std::exception_ptr failure;
};

void *runJob(void *arg)
{
    auto *job = static_cast<Job *>(arg);
    try {
        (*job->work)();
    } catch (...) {
        job->failure = std::current_exception();
    }
    return nullptr;
}

} // namespace

void runWithLargeStack(const std::function<void()> &work)
{
    Job job { &work, nullptr };
    for (const std::size_t size : kStackSizes) {
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) != 0)
            break;
        pthread_t thread;
        const bool started
            = pthread_attr_setstacksize(&attr, size) == 0 && pthread_create(&thread, &attr, runJob, &job) == 0;
        pthread_attr_destroy(&attr);
        if (started) {
            pthread_join(thread, nullptr);
            if (job.failure)
                std::rethrow_exception(job.failure);
            return;
        }
    }
    // No thread could be had: run here, with the ordinary stack.
    work();
}

} // namespace sulvana
