/*
 * Converts between byte offsets in a line's UTF-8 text and columns on a grid of equal cells. Both
 * directions walk forward from a known pair of byte and column: the line's start or, in a line
 * over 64 KiB, the last checkpoint not past the target. Character widths come from the font and
 * are remembered until setFont. Const methods fill these caches, so a lookup also writes to the
 * object.
 */
#include "memo/view/MemoColumns.h"

#include "memo/text/Utf8.h"

#include <QChar>
#include <QFontMetricsF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Lines longer than this keep checkpoints, one every kStride bytes.
constexpr qsizetype kLongLine = 64 * 1024;
constexpr qsizetype kStride = 16 * 1024;
constexpr size_t kCachedLines = 32;

constexpr quint64 kOnes = 0x0101010101010101ULL;
constexpr quint64 kHighs = 0x8080808080808080ULL;

// Eight bytes that are ASCII and no tab: one cell each.
bool plainWord(const char *p)
{
    quint64 w;
    std::memcpy(&w, p, sizeof w);
    // The XOR turns each tab byte into zero. The test below then finds a zero byte: 0 - 1 borrows
    // and sets the high bit, while 'a' becomes 0x68 and then 0x67, which leaves it clear.
    const quint64 tabs = w ^ (kOnes * '\t');
    return !(w & kHighs) && !((tabs - kOnes) & ~tabs & kHighs);
}

qint64 nextTabStop(qint64 column)
{
    // A tab is at least one cell wide: with stops every 8 cells, column 5 goes to 8 and column 8
    // to 16.
    return (column / MemoColumns::kTabCells + 1) * MemoColumns::kTabCells;
}

} // namespace

void MemoColumns::setFont(const QFont &font)
{
    m_font = font;
    const QFontMetricsF metrics(font);
    m_cell = metrics.horizontalAdvance(QString(100, u'x')) / 100;
    // With a cell of 0, every character with a positive advance would count as two cells wide.
    if (m_cell <= 0)
        m_cell = 1;
    for (int c = 0; c < 128; ++c)
        m_asciiFits[size_t(c)]
            = std::abs(metrics.horizontalAdvance(QChar(char16_t(shown(char32_t(c))))) - m_cell) < 0.05;
    // Widths and checkpoint columns both derive from the old font, so both go.
    m_measured.clear();
    m_cache.clear();
}

char32_t MemoColumns::shown(char32_t c)
{
    if (c < 0x20 && c != '\t')
        return 0x2400 + c;
    if (c == 0x7f)
        return 0x2421;
    return c;
}

quint8 MemoColumns::measure(char32_t c) const
{
    const auto found = m_measured.constFind(c);
    if (found != m_measured.constEnd())
        return *found;
    const QChar::Category category = QChar::category(c);
    int cells = 0;
    bool fits = true;
    if (category != QChar::Mark_NonSpacing && category != QChar::Mark_Enclosing) {
        const qreal advance = QFontMetricsF(m_font).horizontalAdvance(QString::fromUcs4(&c, 1));
        // With a cell of 8, an advance of 13 takes two cells and one of 11 takes one. Neither fits
        // its cells, as 13 is not 16 and 11 is not 8.
        cells = advance > 1.5 * m_cell ? 2 : 1;
        fits = std::abs(advance - cells * m_cell) < 0.05;
    }
    // The low two bits hold the cells and bit 2 the fit, so a wide character that fits is 6.
    // Nonspacing and enclosing marks are 4, without asking the font.
    const quint8 value = quint8(cells | (fits ? 4 : 0));
    m_measured.insert(c, value);
    return value;
}

int MemoColumns::cells(char32_t c) const
{
    // A tab gets 1 here too, so callers that track columns must handle it first.
    if (c < 128)
        return 1;
    return measure(shown(c)) & 3;
}

bool MemoColumns::fitsCells(char32_t c) const
{
    if (c < 128)
        return m_asciiFits[c];
    return measure(shown(c)) & 4;
}

char32_t MemoColumns::decode(const char *&p, const char *end)
{
    return sulvana::decodeUtf8(p, end);
}

// The column passed in must be the true one at p, since a tab's width depends on it.
qint64 MemoColumns::advance(const char *p, const char *end, qint64 column) const
{
    while (p < end) {
        if (end - p >= 8 && plainWord(p)) {
            p += 8;
            column += 8;
            continue;
        }
        if (static_cast<unsigned char>(*p) < 0x80) {
            column = *p == '\t' ? nextTabStop(column) : column + 1;
            ++p;
        } else {
            column += cells(decode(p, end));
        }
    }
    return column;
}

MemoColumns::Spot MemoColumns::locate(
    const char *begin, const char *p, const char *end, qint64 column, qint64 target) const
{
    while (p < end) {
        // A word is skipped only when the target lies beyond its eight cells: from column 0,
        // target 8 skips it and target 7 is stepped through.
        if (column + 8 <= target && end - p >= 8 && plainWord(p)) {
            p += 8;
            column += 8;
            continue;
        }
        const char *next = p;
        const char32_t c = decode(next, end);
        const qint64 after = c == '\t' ? nextTabStop(column) : column + cells(c);
        // In "ab", tab, "c", target 5 gives byte 2, column 2, because the tab covers columns 2 to
        // 7. Zero-width marks are never the answer.
        if (after > target && after > column)
            return { p - begin, column };
        p = next;
        column = after;
    }
    return { end - begin, column };
}

// The pointer is into m_cache and holds only until the next call, which may erase or move entries.
const MemoColumns::Checkpoints *MemoColumns::checkpoints(const MemoText &text, qsizetype line) const
{
    if (text.lineLength(line) <= kLongLine)
        return nullptr;
    if (m_cacheText != &text || m_cacheRevision != text.revision()) {
        m_cache.clear();
        m_cacheText = &text;
        m_cacheRevision = text.revision();
    }
    for (const Checkpoints &entry : m_cache) {
        if (entry.line == line)
            return &entry;
    }
    // The entry built first is dropped, however recently it was used.
    if (m_cache.size() >= kCachedLines)
        m_cache.erase(m_cache.begin());
    Checkpoints entry;
    entry.line = line;
    const QByteArrayView bytes = text.line(line);
    const char *begin = bytes.data();
    qsizetype at = 0;
    qint64 column = 0;
    while (at < bytes.size()) {
        entry.bytes.push_back(at);
        entry.columns.push_back(column);
        qsizetype next = std::min(at + kStride, bytes.size());
        // A checkpoint must start on a whole character, as decoding resumes there.
        while (next < bytes.size() && sulvana::isContinuation(begin[next]))
            ++next;
        column = advance(begin + at, begin + next, column);
        at = next;
    }
    entry.total = column;
    m_cache.push_back(std::move(entry));
    return &m_cache.back();
}

qint64 MemoColumns::columnAt(const MemoText &text, qsizetype line, qsizetype byte) const
{
    const QByteArrayView bytes = text.line(line);
    byte = std::clamp<qsizetype>(byte, 0, bytes.size());
    qsizetype from = 0;
    qint64 column = 0;
    if (const Checkpoints *marks = checkpoints(text, line)) {
        // Byte 40000 in an ASCII line finds the checkpoint at 32768 and leaves 7232 bytes to walk.
        // The first checkpoint is at byte 0, so k is never negative.
        const auto k = std::upper_bound(marks->bytes.begin(), marks->bytes.end(), byte) - marks->bytes.begin() - 1;
        from = marks->bytes[size_t(k)];
        column = marks->columns[size_t(k)];
    }
    return advance(bytes.data() + from, bytes.data() + byte, column);
}

MemoColumns::Spot MemoColumns::charAt(const MemoText &text, qsizetype line, qint64 column) const
{
    const QByteArrayView bytes = text.line(line);
    qsizetype from = 0;
    qint64 start = 0;
    if (const Checkpoints *marks = checkpoints(text, line)) {
        const auto k
            = std::upper_bound(marks->columns.begin(), marks->columns.end(), column) - marks->columns.begin() - 1;
        // A negative column precedes every checkpoint, and the walk then starts at the line's
        // start.
        if (k >= 0) {
            from = marks->bytes[size_t(k)];
            start = marks->columns[size_t(k)];
        }
    }
    return locate(bytes.data(), bytes.data() + from, bytes.data() + bytes.size(), start, column);
}

qint64 MemoColumns::lineColumns(const MemoText &text, qsizetype line) const
{
    if (const Checkpoints *marks = checkpoints(text, line))
        return marks->total;
    const QByteArrayView bytes = text.line(line);
    return advance(bytes.data(), bytes.data() + bytes.size(), 0);
}
