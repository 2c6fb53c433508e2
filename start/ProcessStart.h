#pragma once

namespace sulvana {

// The first thing both programs do: the allocator's settings (prepareAllocator), and a write past
// a file-size limit (a quota, `ulimit -f`) fails with EFBIG, reported as the write's error,
// instead of ending the program half-way through a save.
void prepareProcess();

} // namespace sulvana
