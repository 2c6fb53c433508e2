#include "xml/AllocationHooks.h"

#include "io/DataBound.h"
#include "io/OutOfMemory.h"

#include <libxml/xmlmemory.h>

#include <cstdlib>
#include <cstring>

namespace sulvana {

namespace {

bool failsHere([[maybe_unused]] std::size_t size)
{
#ifdef SULVANA_CALLBACK_FAULTS
    if (const AllocationFaultHook hook = g_allocationFaultHook.load(std::memory_order_relaxed))
        return hook(size);
#endif
    return false;
}

std::optional<quint64> systemAvailable()
{
#ifdef SULVANA_CALLBACK_FAULTS
    if (const AvailableMemoryReader hook = g_availableMemoryHook.load(std::memory_order_relaxed))
        return hook();
#endif
    return DataBound::systemAvailable();
}

#ifdef SULVANA_CALLBACK_FAULTS
constexpr quint64 kLookInterval = quint64(1) << 20; // the fault tests' work is small
#else
constexpr quint64 kLookInterval = MemoryWatch::kInterval;
#endif
thread_local MemoryWatch t_watch(systemAvailable, kLookInterval);

void *tryMalloc(std::size_t size)
{
    return failsHere(size) ? nullptr : std::malloc(size);
}

void *tryRealloc(void *block, std::size_t size)
{
    return failsHere(size) ? nullptr : std::realloc(block, size);
}

// The first failure gives the reserve back and stops the work; the allocation is tried once
// more, so that the step in progress can finish on the room the reserve leaves. The system running
// short does the same before the allocation is made.
void *xmlMallocHook(std::size_t size)
{
    if (t_watch.allocating(size))
        releaseMemoryReserve();
    void *block = tryMalloc(size);
    if (!block && size != 0) {
        releaseMemoryReserve();
        block = tryMalloc(size);
    }
    return block;
}

void *xmlReallocHook(void *block, std::size_t size)
{
    if (t_watch.allocating(size))
        releaseMemoryReserve();
    void *moved = tryRealloc(block, size);
    if (!moved && size != 0) {
        releaseMemoryReserve();
        moved = tryRealloc(block, size);
    }
    return moved;
}

void xmlFreeHook(void *block)
{
    std::free(block);
}

char *xmlStrdupHook(const char *text)
{
    const std::size_t size = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(xmlMallocHook(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

} // namespace

void installAllocationHooks()
{
    xmlMemSetup(xmlFreeHook, xmlMallocHook, xmlReallocHook, xmlStrdupHook);
}

} // namespace sulvana
