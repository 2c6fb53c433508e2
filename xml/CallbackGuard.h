#pragma once

// Inside the xml layer only: no exception may cross libxml2's or libxslt's frames. Unwinding
// through them leaks their state, and a sink that throws again while its buffer is closed (from a
// noexcept deleter) ends the process. So every callback the libraries make catches what it
// raises, keeps it and returns the library's error value; the caller rethrows once the C call has
// returned.

#include "io/ScopedValue.h"

#include <atomic>
#include <exception>
#include <utility>

namespace sulvana::callbacks {

// The callbacks the C libraries make into this layer.
enum class Site {
    ParseError, // a parser error or warning collected
    WhiteSpace, // the SAX hooks that hold back ignorable blanks
    FileInput, // the parser reading a file
    SerializeOutput, // the serializer writing the memo text
    TransformMessage, // libxslt's messages while compiling and running a stylesheet
    TransformOutput, // the serializer writing the transformation result
    DocumentLoader, // libxslt loading a document (document(), imports)
    EntityLoader, // libxml2 asking for an external entity
    KeyFirst, // the XPath function of KeyFirst
    Descendants, // the XPath function of Descendants
    PackedPayload, // the parser handing a packed file's payload on (PackedPayload.cpp)
};

#ifdef SULVANA_CALLBACK_FAULTS
// Only in the fault tests' build of this layer: when set, called on entry of every callback with
// its site. The tests throw std::bad_alloc from it to stand for memory running out inside the
// callback.
using FaultHook = void (*)(Site);
inline std::atomic<FaultHook> g_faultHook { nullptr };

inline void enter(Site site)
{
    if (const FaultHook hook = g_faultHook.load(std::memory_order_relaxed))
        hook(site);
}
#else
inline void enter(Site) { }
#endif

// The first exception caught while one C call ran.
class Failure
{
public:
    void catchCurrent() noexcept
    {
        if (!m_exception)
            m_exception = std::current_exception();
    }
    bool failed() const noexcept { return bool(m_exception); }
    void rethrowIfFailed() const
    {
        if (m_exception)
            std::rethrow_exception(m_exception);
    }

private:
    std::exception_ptr m_exception;
};

// Where callbacks that get no context of ours put what they catch: the transformation in
// progress on this thread. libxslt hands its document loader the importing stylesheet while one
// compiles, and libxml2's entity loader may get a parser context that is not ours; the other
// callbacks find the failure of their parse (ParseState) or transformation (TransformCall).
inline thread_local Failure *t_failure = nullptr;

class FailureScope : ScopedValue<Failure *>
{
public:
    explicit FailureScope(Failure &failure)
        : ScopedValue(t_failure, &failure)
    {
    }
};

// Runs a callback's body: an exception is kept in failure (when there is one) and errorValue
// returned instead. Once failure holds one, later calls return errorValue at once, so a
// buffer flushed while it is closed finds the sink quiet.
template <typename Result, typename Body>
Result guard(Site site, Failure *failure, Result errorValue, Body &&body) noexcept
{
    if (failure && failure->failed())
        return errorValue;
    try {
        enter(site);
        return std::forward<Body>(body)();
    } catch (...) {
        if (failure)
            failure->catchCurrent();
        return errorValue;
    }
}

// The same for a callback that returns nothing.
template <typename Body> void guardVoid(Site site, Failure *failure, Body &&body) noexcept
{
    guard(site, failure, 0, [&] {
        std::forward<Body>(body)();
        return 0;
    });
}

} // namespace sulvana::callbacks
