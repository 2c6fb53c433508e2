#pragma once

#include <cstddef>
#include <functional>

namespace sulvana {

// Runs work to its end on a helper thread with a large stack while the caller waits, so that
// the recursive parts of the XSLT processor cope with deeply nested documents. The largest
// stack that can be had is taken (1 GB, else smaller; with no thread at all, the caller's own),
// and work is told how many bytes of it are left to use. Exceptions thrown by work are
// rethrown in the caller.
void runWithLargeStack(const std::function<void(std::size_t stackBytes)> &work);

// Test seam: the helper thread asks for exactly this stack size (0: the usual sizes).
void forceStackSizeForTest(std::size_t bytes);

} // namespace sulvana
