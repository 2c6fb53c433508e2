#pragma once

// Inside the xml layer only: libxml2's allocation functions (which libxslt and EXSLT use too) go
// through ours, so that a failed allocation gives the memory reserve back and stops the work
// before the libraries meet a null they mishandle (see io/OutOfMemory.h).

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
#endif

} // namespace sulvana
