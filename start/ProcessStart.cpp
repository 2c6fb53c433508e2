/*
 * Sets process-wide allocator options and signal handling at startup.
 */
#include "start/ProcessStart.h"

#include "start/AllocatorSetup.h"

#include <csignal>

namespace sulvana {

void prepareProcess()
{
    prepareAllocator();
    // An ignored signal stays ignored across exec.
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace sulvana
