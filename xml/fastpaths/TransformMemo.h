#pragma once

#include <memory>

struct _xmlDoc;

namespace sulvana {

// What the quick paths remember about the source document during one transformation (the
// source is not changed while it runs): the elements of each name for kDescendantsFunction, the
// counts of the xsl:number level="any" walks. They find it through the transformation's context
// (TransformCall).
class TransformMemo
{
public:
    explicit TransformMemo(_xmlDoc *source);
    ~TransformMemo();
    TransformMemo(const TransformMemo &) = delete;
    TransformMemo &operator=(const TransformMemo &) = delete;

    struct State;
    State &state() const { return *m_state; }

private:
    std::unique_ptr<State> m_state;
};

} // namespace sulvana
