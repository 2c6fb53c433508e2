#include "start/AllocatorSetup.h"

#ifdef SULVANA_MIMALLOC
#include <mimalloc.h>

#include <cstddef>
#include <new>
#endif

namespace sulvana {

void prepareAllocator()
{
#ifdef SULVANA_MIMALLOC
    // Large documents mean millions of small allocations in fresh memory: 2 MiB pages spare most
    // of the page faults. mimalloc falls back to ordinary pages where the system refuses them.
    mi_option_enable(mi_option_large_os_pages);
#endif
}

} // namespace sulvana

#ifdef SULVANA_MIMALLOC
// mimalloc's own operator new, built as C, cannot see the new handler and ends the process where
// memory runs out. These, defined in the program, take the place of every library's: they call
// the new handler (which gives the memory reserve back, see io/OutOfMemory.h) and raise
// std::bad_alloc as the standard asks.
namespace {

void *allocate(std::size_t size, std::size_t alignment)
{
    if (size == 0)
        size = 1;
    for (;;) {
        void *block = alignment > alignof(std::max_align_t) ? mi_malloc_aligned(size, alignment) : mi_malloc(size);
        if (block)
            return block;
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void *allocateOrNull(std::size_t size, std::size_t alignment) noexcept
{
    try {
        return allocate(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

} // namespace

void *operator new(std::size_t size)
{
    return allocate(size, kPlain);
}
void *operator new[](std::size_t size)
{
    return allocate(size, kPlain);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return allocateOrNull(size, kPlain);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return allocateOrNull(size, kPlain);
}
void *operator new(std::size_t size, std::align_val_t alignment)
{
    return allocate(size, std::size_t(alignment));
}
void *operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocate(size, std::size_t(alignment));
}
void *operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return allocateOrNull(size, std::size_t(alignment));
}
void *operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return allocateOrNull(size, std::size_t(alignment));
}

void operator delete(void *block) noexcept
{
    mi_free(block);
}
void operator delete[](void *block) noexcept
{
    mi_free(block);
}
void operator delete(void *block, std::size_t) noexcept
{
    mi_free(block);
}
void operator delete[](void *block, std::size_t) noexcept
{
    mi_free(block);
}
void operator delete(void *block, const std::nothrow_t &) noexcept
{
    mi_free(block);
}
void operator delete[](void *block, const std::nothrow_t &) noexcept
{
    mi_free(block);
}
void operator delete(void *block, std::align_val_t) noexcept
{
    mi_free(block);
}
void operator delete[](void *block, std::align_val_t) noexcept
{
    mi_free(block);
}
void operator delete(void *block, std::size_t, std::align_val_t) noexcept
{
    mi_free(block);
}
void operator delete[](void *block, std::size_t, std::align_val_t) noexcept
{
    mi_free(block);
}
void operator delete(void *block, std::align_val_t, const std::nothrow_t &) noexcept
{
    mi_free(block);
}
void operator delete[](void *block, std::align_val_t, const std::nothrow_t &) noexcept
{
    mi_free(block);
}
#endif
