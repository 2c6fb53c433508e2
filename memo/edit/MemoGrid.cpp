/*
 * Both walks start at the line's first byte, skip continuation bytes and advance through after(),
 * so columnAt() and byteAtColumn() agree on the cells a tab takes.
 */
#include "memo/edit/MemoGrid.h"

#include "memo/text/Utf8.h"

#include <algorithm>

namespace {

qint64 after(char lead, qint64 column)
{
    // From column 3 a tab reaches 8, and from column 8 it reaches 16.
    return lead == '\t' ? (column / MemoGrid::kTabCells + 1) * MemoGrid::kTabCells : column + 1;
}

} // namespace

qint64 MemoGrid::columnAt(const MemoText &text, qsizetype line, qsizetype byte) const
{
    const QByteArrayView bytes = text.line(line);
    byte = std::clamp<qsizetype>(byte, 0, bytes.size());
    qint64 column = 0;
    for (qsizetype i = 0; i < byte; ++i) {
        if (!sulvana::isContinuation(bytes[i]))
            column = after(bytes[i], column);
    }
    return column;
}

qsizetype MemoGrid::byteAtColumn(const MemoText &text, qsizetype line, qint64 column) const
{
    const QByteArrayView bytes = text.line(line);
    qint64 at = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (sulvana::isContinuation(bytes[i]))
            continue;
        const qint64 next = after(bytes[i], at);
        // In "a\tb", column 5 lies inside the tab and gives byte 1.
        if (next > column)
            return i;
        at = next;
    }
    return bytes.size();
}
