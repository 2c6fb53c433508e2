#pragma once

#include <QByteArrayView>

namespace sulvana {

// The indentation table of tree text and its line break. Every entry of IndentTabs is a
// tail of one shared run of tabs, so an entry is a zero-terminated string of exactly i tabs
// that nobody allocates or frees on its own.
class Tabs
{
public:
    static constexpr int kEntryCount = 255; // entries 0 .. 254
    static constexpr int kMaxDepth = kEntryCount - 1;

    // Builds the table; later calls find it built. The program calls it before the window
    // exists; the accessors call it too, so tools and tests need no set-up.
    static void init();

    // Entry i (0 <= i <= kMaxDepth): i tab characters, followed in memory by a zero.
    static const char *IndentTabs(int i);
    static QByteArrayView indent(int i) { return { IndentTabs(i), i }; }

    static constexpr QByteArrayView CRLF { "\r\n", 2 };
};

} // namespace sulvana
