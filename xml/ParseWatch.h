#pragma once

// Inside the xml layer only: a parse that watches the parser's callbacks itself, without a
// parse function of its own. Armed around one call of a parse function, the watch is installed
// on the next parser context made on this thread (by newParserContext) and disarmed at once.

#include "io/ScopedValue.h"

#include <libxml/parser.h>

#include <utility>

namespace sulvana::parsing {

struct ContextWatch {
    void (*install)(xmlParserCtxt *ctxt, void *data) = nullptr;
    void *data = nullptr;
};
inline thread_local ContextWatch t_nextContextWatch;

// Arms the watch for its lifetime; a parse that failed before making its context leaves nothing
// armed behind.
class ContextWatchScope : ScopedValue<ContextWatch>
{
public:
    explicit ContextWatchScope(ContextWatch watch)
        : ScopedValue(t_nextContextWatch, watch)
    {
    }
};

// Called by newParserContext on every context it makes.
inline void installArmedWatch(xmlParserCtxt *ctxt)
{
    if (const ContextWatch watch = std::exchange(t_nextContextWatch, {}); watch.install)
        watch.install(ctxt, watch.data);
}

} // namespace sulvana::parsing
