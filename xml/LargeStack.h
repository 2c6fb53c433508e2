#pragma once

#include <functional>

namespace sulvana {

// Runs work to its end on a helper thread with a large stack while the caller waits, so that
// the recursive parts of the XSLT processor cope with deeply nested documents. Exceptions
// thrown by work are rethrown in the caller.
void runWithLargeStack(const std::function<void()> &work);

} // namespace sulvana
