/*
 * Reports a broken invariant with at most 2000 bytes of detail, then aborts.
 */
#include "fuzz/FuzzInput.h"

#include <cstdio>
#include <cstdlib>

namespace sulvana::fuzz {

void fail(const char *what, const QByteArray &detail)
{
    std::fprintf(stderr, "invariant broken: %s\n%s\n", what, detail.left(2000).constData());
    std::abort();
}

} // namespace sulvana::fuzz
