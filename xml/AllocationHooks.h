#pragma once

// Inside the xml layer only: libxml2's allocation functions (which libxslt and EXSLT use too) go
// through ours, so that a failed allocation gives the memory reserve back and stops the work
// before the libraries meet a null they mishandle (see io/OutOfMemory.h). They also keep a watch
// on the memory the system has left (io/MemoryWatch.h), which stops the work the same way.

#include "io/MemoryWatch.h"

#include <atomic>
#include <cstddef>

namespace sulvana {

// Once, before libxml2 allocates anything.
void installAllocationHooks();

#ifdef SULVANA_CALLBACK_FAULTS
// Only in the fault tests' build of this layer: when set, asked before every allocation of the
// libraries; true makes that allocation fail as if memory ran out (the retry after the reserve
// is given back asks again).
using AllocationFaultHook = bool (*)(std::size_t size);
inline std::atomic<AllocationFaultHook> g_allocationFaultHook { nullptr };
// When set, what the allocations' memory watch reads instead of the system's available memory;
// in this build it looks every MiB.
inline std::atomic<AvailableMemoryReader> g_availableMemoryHook { nullptr };
#endif

} // namespace sulvana
