#include "xml/fastpaths/TransformMemo.h"

#include "xml/fastpaths/TransformMemoState.h"

namespace sulvana {

thread_local TransformMemo::State *t_memo = nullptr;

TransformMemo::TransformMemo(_xmlDoc *source)
    : m_state(new State { source, {}, {} })
    , m_scope(t_memo, m_state.get())
{
}

TransformMemo::~TransformMemo() = default;

} // namespace sulvana
