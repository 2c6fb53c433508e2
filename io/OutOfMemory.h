#pragma once

// What happens when memory runs out during work. The C libraries do not survive every failed
// allocation, and mimalloc ends the process where operator new fails with no handler set. So a
// block is held back: the first failed allocation gives it back to the system and marks the work
// out of memory, the allocation is tried again, and the work stops at its next check. The room
// the block leaves serves the rest of the failing step and the message.

namespace sulvana {

// Holds the reserve (when it can be had) and clears the mark; called before each piece of work.
// Also installs the new handler that turns a failed operator new into the same steps.
void holdMemoryReserve() noexcept;

// Called where an allocation failed: marks the work out of memory, stops what runs on this thread
// (see OutOfMemoryStop) and gives the reserve back. True when there was a reserve to give back,
// so that the allocation is worth trying again.
bool releaseMemoryReserve() noexcept;

bool memoryRanOut() noexcept;
// Whether memory ran out, clearing the mark: where the failure is reported, so that commands
// until the next work do not see it.
bool takeMemoryRanOut() noexcept;
bool memoryReserveHeld() noexcept;

// Raises std::bad_alloc ("Out of memory") once memory ran out.
void throwIfOutOfMemory();

// While one lives, running out of memory on this thread also calls stop: for work that stops by
// setting something it watches (the XSLT processor's state). stop must not allocate.
class OutOfMemoryStop
{
public:
    OutOfMemoryStop(void (*stop)(void *), void *context);
    ~OutOfMemoryStop();
    OutOfMemoryStop(const OutOfMemoryStop &) = delete;
    OutOfMemoryStop &operator=(const OutOfMemoryStop &) = delete;

    void run() const noexcept { m_stop(m_context); }

private:
    void (*m_stop)(void *);
    void *m_context;
    const OutOfMemoryStop *m_outer;
};

} // namespace sulvana
