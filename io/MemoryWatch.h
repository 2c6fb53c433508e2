#pragma once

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
    // The least the bound leaves to the rest of the system (DataBound.cpp).
    static constexpr quint64 kReserve = quint64(256) << 20;

    constexpr explicit MemoryWatch(
        AvailableMemoryReader read, quint64 interval = kInterval, quint64 reserve = kReserve) noexcept
        : m_read(read)
        , m_interval(interval)
        , m_reserve(reserve)
    {
    }

    // Called before each allocation of size bytes; true when the system has less than the reserve
    // left at this look.
    bool allocating(std::size_t size) noexcept
    {
        m_sinceLook += size;
        if (m_sinceLook < m_interval)
            return false;
        m_sinceLook = 0;
        return tooLittleLeft();
    }

private:
    bool tooLittleLeft() const noexcept;

    AvailableMemoryReader m_read;
    quint64 m_interval;
    quint64 m_reserve;
    quint64 m_sinceLook = 0;
};

} // namespace sulvana
