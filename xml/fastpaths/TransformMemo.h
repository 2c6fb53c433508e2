#pragma once

#include "io/ScopedValue.h"

#include <memory>

struct _xmlDoc;

namespace sulvana {

// What the quick paths remember about the source document during one transformation (the
// source is not changed while it runs): the elements of each name for kDescendantsFunction, the
// counts of the xsl:number level="any" walks. They find it on their thread while it lives.
class TransformMemo
{
public:
    explicit TransformMemo(_xmlDoc *source);
    ~TransformMemo();
    TransformMemo(const TransformMemo &) = delete;
    TransformMemo &operator=(const TransformMemo &) = delete;

    struct State;

private:
    std::unique_ptr<State> m_state;
    ScopedValue<State *> m_scope; // after m_state: put back before the state goes
};

} // namespace sulvana
