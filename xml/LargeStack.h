#pragma once

#include <cstddef>
#include <functional>

namespace sulvana {

// Runs work to its end on a helper thread with a large stack while the caller waits, so that
// the recursive parts of the XSLT processor cope with deeply nested documents. The largest
// stack that can be had is taken (1 GB, else smaller; under the data bound at most a quarter of
// the room it leaves), and work is told how many bytes of it are left to use. Exceptions thrown by work are rethrown in
// the caller; with no thread to be had, memory ran out (std::bad_alloc). A stackSize other than 0 is asked for instead,
// alone (tests use it to stand for a system that grants no large stack). largest, other than 0, leaves out the sizes
// above it: for work that runs on many threads at once, whose stacks all count against the data bound.
void runWithLargeStack(
    const std::function<void(std::size_t stackBytes)> &work, std::size_t stackSize = 0, std::size_t largest = 0);

} // namespace sulvana
