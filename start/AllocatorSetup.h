#pragma once

namespace sulvana {

// The first thing main() does: settings of the allocator for large documents. Quiet, and a
// no-op where the program runs on the system allocator.
void prepareAllocator();

} // namespace sulvana
