/*
 * Compares the memory still available with the reserve.
 */
#include "io/MemoryWatch.h"

namespace sulvana {

bool MemoryWatch::tooLittleLeft() const noexcept
{
    const std::optional<quint64> available = m_read ? m_read() : std::nullopt;
    // No reading counts as enough.
    return available && *available < m_reserve;
}

} // namespace sulvana
