#include "start/AllocatorSetup.h"

#ifdef SULVANA_MIMALLOC
#include <mimalloc.h>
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
