#include "io/DataBound.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sulvana {

namespace {

// Left to the rest of the system: an eighth of what is available, at least 256 MiB and at most
// 1 GiB (an eighth of a large machine refused work that fits it with gigabytes to spare). Work
// always gets some room, so that small documents load on a machine that is short of memory.
constexpr quint64 kMaxMargin = quint64(1) << 30;
constexpr quint64 kMinRoom = quint64(64) << 20;

// A "Name:   N kB" line of a /proc file, in bytes.
std::optional<quint64> procField(const char *file, const char *name)
{
    std::FILE *f = std::fopen(file, "re");
    if (!f)
        return std::nullopt;
    std::optional<quint64> value;
    char line[256];
    const std::size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long kb = 0;
        if (std::strncmp(line, name, length) == 0 && line[length] == ':'
            && std::sscanf(line + length + 1, "%llu", &kb) == 1) {
            value = quint64(kb) * 1024;
            break;
        }
    }
    std::fclose(f);
    return value;
}

} // namespace

DataBound::DataBound(std::optional<quint64> bytes)
{
    if (!bytes || ::getrlimit(RLIMIT_DATA, &m_previous) != 0)
        return;
    rlimit bound = m_previous;
    const rlim_t wanted = rlim_t(*bytes);
    if (m_previous.rlim_cur != RLIM_INFINITY && m_previous.rlim_cur <= wanted)
        return;
    bound.rlim_cur = m_previous.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, m_previous.rlim_max);
    m_set = ::setrlimit(RLIMIT_DATA, &bound) == 0;
}

DataBound::~DataBound()
{
    if (m_set)
        ::setrlimit(RLIMIT_DATA, &m_previous);
}

std::optional<quint64> DataBound::forSystem()
{
    const std::optional<quint64> available = systemAvailable();
    const std::optional<quint64> data = currentDataSize();
    if (!available || !data)
        return std::nullopt;
    return *data + roomFor(*available);
}

quint64 DataBound::roomFor(quint64 available)
{
    const quint64 margin = std::clamp(available / 8, kMinMargin, kMaxMargin);
    return available > margin + kMinRoom ? available - margin : kMinRoom;
}

std::optional<quint64> DataBound::currentDataSize()
{
    return procField("/proc/self/status", "VmData");
}

std::optional<quint64> DataBound::systemAvailable()
{
    return procField("/proc/meminfo", "MemAvailable");
}

} // namespace sulvana
