#pragma once

#include <utility>

namespace sulvana {

// Sets a variable (mostly a thread-local one that callbacks read) for the lifetime of a scope
// and puts the previous value back at its end, so that such scopes nest.
template <typename T> class ScopedValue
{
public:
    ScopedValue(T &variable, T value)
        : m_variable(variable)
        , m_previous(std::exchange(variable, std::move(value)))
    {
    }
    ~ScopedValue() { m_variable = std::move(m_previous); }
    ScopedValue(const ScopedValue &) = delete;
    ScopedValue &operator=(const ScopedValue &) = delete;

private:
    T &m_variable;
    T m_previous;
};

} // namespace sulvana
