#pragma once

#include "io/DataBound.h"

#include <QtGlobal>

#include <cstddef>
#include <optional>

namespace sulvana {

// What the system has available now (MemAvailable); nullopt when it cannot be read.
using AvailableMemoryReader = std::optional<quint64> (*)();

// The data bound is fixed when work starts, from the memory available then; another program that
// grows meanwhile would still tip the work into the kernel's out-of-memory killer. So the
// allocations of the work are counted, and every interval bytes the watch looks at what the
// system has left: below the reserve, the work is to stop as if an allocation had failed. A look
// costs a read of /proc/meminfo; the count between looks costs an addition. One watch per thread.
class MemoryWatch
{
public:
    static constexpr quint64 kInterval = quint64(64) << 20;
    static constexpr quint64 kReserve = DataBound::kMinMargin;

    constexpr explicit MemoryWatch(
        AvailableMemoryReader read, quint64 interval = kInterval, quint64 reserve = kReserve) noexcept
        : m_untilLook(qint64(interval))
        , m_read(read)
        , m_interval(interval)
        , m_reserve(reserve)
    {
    }

    // Called before each allocation of size bytes; true when the system has less than the reserve
    // left at this look.
    bool allocating(std::size_t size) noexcept
    {
        m_untilLook -= qint64(size);
        if (m_untilLook > 0) [[likely]]
            return false;
        m_untilLook = qint64(m_interval);
        return tooLittleLeft();
    }

private:
    bool tooLittleLeft() const noexcept;

    qint64 m_untilLook; // first: the one member the allocations touch
    AvailableMemoryReader m_read;
    quint64 m_interval;
    quint64 m_reserve;
};

} // namespace sulvana
