/*
 * Creates and frees a memo's state, both maps starting empty.
 */
#include "xml/fastpaths/TransformMemo.h"

#include "xml/fastpaths/TransformMemoState.h"

namespace sulvana {

TransformMemo::TransformMemo(_xmlDoc *source)
    : m_state(new State { source, {}, {} })
{
}

// Defaulted here because unique_ptr's deleter needs State complete.
TransformMemo::~TransformMemo() = default;

} // namespace sulvana
