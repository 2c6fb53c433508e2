#include "tree/Tabs.h"

#include <array>
#include <stdexcept>

namespace sulvana {

namespace {

struct IndentTable {
    std::array<char, Tabs::kEntryCount> run; // 254 tabs and the terminating zero
    std::array<const char *, Tabs::kEntryCount> entries;

    IndentTable()
    {
        run.fill('\t');
        run.back() = '\0';
        const char *terminator = run.data() + Tabs::kMaxDepth;
        for (int i = 0; i < Tabs::kEntryCount; ++i)
            entries[std::size_t(i)] = terminator - i;
    }
};

const IndentTable &table()
{
    static const IndentTable instance;
    return instance;
}

} // namespace

void Tabs::init()
{
    table();
}

const char *Tabs::IndentTabs(int i)
{
    // Callers check the depth first; this only keeps a slip from reading outside the run.
    if (i < 0 || i > kMaxDepth)
        throw std::out_of_range("IndentTabs has no entry for this depth");
    return table().entries[std::size_t(i)];
}

} // namespace sulvana
