#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>
#include <sys/resource.h>

namespace sulvana {

// While one lives, the process's data size (RLIMIT_DATA, which counts anonymous mappings, the
// heap and thread stacks included) is bound. On Linux a process rarely sees an allocation fail:
// the kernel's out-of-memory killer ends it first, and the window with it. Under the bound, work
// that outgrows the machine meets a failed allocation instead, which ends it as "Out of memory".
// The previous soft limit comes back at the end; a lower one already set is kept, and the bound
// never exceeds the hard limit.
class DataBound
{
public:
    explicit DataBound(std::optional<quint64> bytes);
    ~DataBound();
    DataBound(const DataBound &) = delete;
    DataBound &operator=(const DataBound &) = delete;

    // The bound for the machine as it is now: what the system has available (MemAvailable) plus
    // what the process holds already (VmData), less a margin for everything else; nullopt when
    // the figures cannot be read.
    static std::optional<quint64> forSystem();
    // The room work gets beyond what the process holds when the system has available bytes.
    static quint64 roomFor(quint64 available);
    // The process's data size now (VmData).
    static std::optional<quint64> currentDataSize();
    // What the system has available now (MemAvailable).
    static std::optional<quint64> systemAvailable();
    // The least the bound leaves to the rest of the system.
    static constexpr quint64 kMinMargin = quint64(256) << 20;

private:
    bool m_set = false;
    rlimit m_previous {};
};

// How the bound for a piece of work is found (DataBound::forSystem, or a test's own).
using DataBoundRule = std::function<std::optional<quint64>()>;

} // namespace sulvana
