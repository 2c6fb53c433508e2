/*
 * Keeps a text as blocks of lines, where a line is a slice of the loaded bytes, a slice of a
 * buffer of added bytes, or an array of its own. Loading only marks where blocks begin; a block is
 * decoded when it is read and gets a stored list of lines when it is edited. Running totals per
 * block turn positions, byte offsets and UTF-16 units into one another. Edits go through
 * replaceBytes(), which records them for undo, and apply(), which widens them to whole breaks,
 * removes and then inserts. utf8() joins the pieces into one buffer again.
 */
#include "memo/text/MemoText.h"

#include "memo/text/MemoTextRule.h"
#include "memo/text/Utf8.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

const char *findByte(const char *from, const char *end, char c)
{
    // A miss gives end, not null, so that two cursors can be compared with < to find the nearer
    // break.
    if (from == end)
        return end;
    const void *hit = std::memchr(from, c, size_t(end - from));
    return hit ? static_cast<const char *>(hit) : end;
}

// The memo's text of bytes; a caller's raw (unowned) bytes are copied, since we keep them.
QByteArray ownMemoText(const QByteArray &bytes)
{
    QByteArray text = sulvana::memoTextUtf8(bytes);
    if (!text.isEmpty() && !text.data_ptr().d_ptr())
        return QByteArray(text.constData(), text.size());
    return text;
}

// An untouched text is cut into blocks of this many lines; an edited block that grows beyond
// kMaxBlockLines is cut again.
constexpr qsizetype kBlockLines = 128;
constexpr size_t kMaxBlockLines = 4 * kBlockLines;

int breakBytes(MemoBreak brk)
{
    return brk == MemoBreak::None ? 0 : brk == MemoBreak::CrLf ? 2 : 1;
}

const char *breakText(MemoBreak brk)
{
    switch (brk) {
    case MemoBreak::Lf:
        return "\n";
    case MemoBreak::CrLf:
        return "\r\n";
    case MemoBreak::Cr:
        return "\r";
    case MemoBreak::None:
    default:
        return "";
    }
}

// UTF-16 units of valid UTF-8: one per character, two for a character beyond the BMP. A plain
// loop the compiler vectorises.
qint64 countUnits(const char *p, qsizetype size)
{
    qint64 units = 0;
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    // The first test counts a character's lead byte, the second adds one for a four-byte lead: "é"
    // has two bytes and gives 1, a character of four bytes gives 2. CR and LF count as one unit
    // apiece, so CRLF gives 2, which matches breakBytes().
    for (qsizetype i = 0; i < size; ++i)
        units += int((b[i] & 0xc0) != 0x80) + int((b[i] & 0xf8) == 0xf0);
    return units;
}

qint64 countUnits(QByteArrayView bytes)
{
    return countUnits(bytes.data(), bytes.size());
}

} // namespace

// Reads the lines one after another from a given line on, decoding each untouched block once.
class MemoText::Walker
{
public:
    Walker(const MemoText &text, qsizetype line)
        : m_text(text)
        , m_block(text.blockOf(line))
    {
        // The place within the block; from here on next() needs no search for the block.
        m_index = size_t(line - text.m_firstLine[m_block]);
        load();
    }
    // The line returned may lie in m_scratch, so it holds only until the next call. The caller
    // must not ask for more lines than the text has, and must not edit the text meanwhile.
    const Line &next()
    {
        while (m_index >= m_lines->size()) {
            ++m_block;
            m_index = 0;
            load();
        }
        return (*m_lines)[m_index++];
    }

private:
    void load()
    {
        const Block &block = m_text.m_blocks[m_block];
        if (block.untouched) {
            // Decoded into the walker's own list and not through linesOf(), so a long walk does
            // not push other blocks out of that small cache.
            m_scratch = m_text.decode(block);
            m_lines = &m_scratch;
        } else {
            m_lines = &block.lines;
        }
    }

    const MemoText &m_text;
    size_t m_block;
    size_t m_index = 0;
    std::vector<Line> m_scratch;
    const std::vector<Line> *m_lines = nullptr;
};

MemoText::MemoText()
{
    // An empty text still has one block with one empty line, so lookups have a block to land on.
    m_blocks.push_back(Block {});
    m_blocks.back().count = 1;
    m_blocks.back().units = 0;
    renumber(0);
}

void MemoText::scanLines(
    const char *data, qsizetype size, qint64 base, Kind kind, std::vector<Line> &out, qsizetype &longest)
{
    // Two memchr cursors: a text without CR costs one vectorised pass over LF.
    const char *end = data + size;
    const char *p = data;
    // The CR cursor is searched again only after a CR has been used up, while LF is searched on
    // every round.
    const char *cr = findByte(p, end, '\r');
    for (;;) {
        const char *lf = findByte(p, end, '\n');
        const char *brk = cr < lf ? cr : lf;
        MemoBreak type = MemoBreak::None;
        const char *next = brk + 1;
        if (brk == end) {
            type = MemoBreak::None;
        } else if (brk == cr) {
            // A CR directly followed by LF is one break: "a\r\nb" gives a line at offset 0 of
            // length 1 ended by CrLf, and a line at offset 3 of length 1 without a break.
            type = next < end && *next == '\n' ? MemoBreak::CrLf : MemoBreak::Cr;
            if (type == MemoBreak::CrLf)
                ++next;
        } else {
            type = MemoBreak::Lf;
        }
        // Offsets count from the start of the whole buffer, hence base. The line after the last
        // break is added too, even when empty, so the result has one line more than there are
        // breaks.
        out.push_back(makeLine(base + (p - data), brk - p, type, kind));
        longest = std::max(longest, qsizetype(brk - p));
        if (brk == end)
            return;
        p = next;
        if (brk == cr)
            cr = findByte(p, end, '\r');
    }
}

void MemoText::load(const QByteArray &bytes)
{
    m_base = ownMemoText(bytes);
    // One pass that stores nothing per line: only where each block of lines begins.
    const char *data = m_base.constData();
    const char *end = data + m_base.size();
    const char *p = data;
    const char *cr = findByte(p, end, '\r');
    m_blocks.clear();
    const char *blockBegin = p;
    qsizetype count = 0;
    qsizetype longest = 0;
    const auto close = [&](const char *blockEnd) {
        Block block;
        block.begin = blockBegin - data;
        block.end = blockEnd - data;
        block.count = count;
        block.bytes = block.end - block.begin;
        m_blocks.push_back(std::move(block));
    };
    for (;;) {
        const char *lf = findByte(p, end, '\n');
        const char *brk = cr < lf ? cr : lf;
        longest = std::max(longest, qsizetype(brk - p));
        ++count;
        if (brk == end)
            break;
        p = brk + 1;
        if (brk == cr) {
            if (p < end && *p == '\n')
                ++p;
            cr = findByte(p, end, '\r');
        }
        // The block is closed only after the whole break, so no CRLF is cut in two. A text of
        // exactly 128 breaks closes one block here and then gets a second block with no bytes but
        // one empty line.
        if (count == kBlockLines) {
            close(p);
            blockBegin = p;
            count = 0;
        }
    }
    close(end);
    m_unitsKnown = 1;
    renumber(0);
    m_size = m_base.size();
    // Exact after a load. Later edits here only raise it, so after a line has been shortened it is
    // an upper bound.
    m_longest = longest;
    m_flat = true;
}

bool MemoText::setUtf8(const QByteArray &bytes)
{
    // The same buffer at the same size is the same text, which spares a conversion and a
    // comparison.
    if (m_flat && bytes.constData() == m_base.constData() && bytes.size() == m_base.size())
        return false;
    MemoText next;
    next.load(bytes);
    // Sizes are compared first, since utf8() may have to join an edited text.
    if (next.m_size == m_size && utf8() == next.m_base)
        return false;
    // The new object starts without undo or redo steps, and the assignment puts that in place of
    // the old history. Only the revision carries on, so a reader that compares revisions sees the
    // change.
    next.m_revision = m_revision + 1;
    next.m_change = { 0, m_size, next.m_size, {}, {} };
    *this = std::move(next);
    return true;
}

QByteArray MemoText::utf8() const
{
    if (m_flat)
        return m_base;
    // Joining changes how the text is held but not the text, so m_size, the block boundaries, the
    // running totals and the revision stay as they are. Views from line() may point into the
    // buffers dropped below, so they must not be kept across this call.
    QByteArray out(m_size, Qt::Uninitialized);
    char *dst = out.data();
    qint64 pos = 0;
    std::vector<Block> rebased;
    rebased.reserve(m_blocks.size());
    for (size_t k = 0; k < m_blocks.size(); ++k) {
        const Block &block = m_blocks[k];
        const qint64 begin = pos;
        if (block.untouched) {
            const qsizetype size = block.end - block.begin;
            if (size > 0)
                std::memcpy(dst + pos, m_base.constData() + block.begin, size_t(size));
            pos += size;
        } else {
            for (const Line &l : block.lines) {
                const QByteArrayView v = view(l);
                if (!v.isEmpty())
                    std::memcpy(dst + pos, v.data(), size_t(v.size()));
                pos += v.size();
                const int n = breakBytes(breakOf(l));
                std::memcpy(dst + pos, breakText(breakOf(l)), size_t(n));
                pos += n;
            }
        }
        Block flat;
        flat.begin = begin;
        flat.end = pos;
        // Taken from the running totals, which hold the same line counts for edited and untouched
        // blocks.
        flat.count = m_firstLine[k + 1] - m_firstLine[k];
        flat.bytes = pos - begin;
        // The unit count is carried over, known or not, because the block's bytes are the same as
        // before.
        flat.units = block.units;
        rebased.push_back(std::move(flat));
    }
    m_base = out;
    m_blocks = std::move(rebased);
    // No line refers to the added bytes or the owned arrays any more, since the blocks are now
    // ranges of m_base.
    m_added = QByteArray();
    std::vector<QByteArray>().swap(m_owned);
    std::vector<qint64>().swap(m_freeSlots);
    // The decoded lists are found by offsets into m_base, and the same offsets may now mean other
    // bytes.
    forgetDecoded();
    m_flat = true;
    return out;
}

size_t MemoText::blockOf(qsizetype line) const
{
    const auto after = std::upper_bound(m_firstLine.begin(), m_firstLine.end() - 1, line);
    return std::min(size_t(after - m_firstLine.begin()) - 1, m_blocks.size() - 1);
}

size_t MemoText::blockOfByte(qint64 byte) const
{
    // As blockOf(), but by bytes: an offset on the border of two blocks belongs to the later one,
    // and a negative offset gives the first block.
    const auto after = std::upper_bound(m_firstByte.begin(), m_firstByte.end() - 1, byte);
    return std::min(size_t(std::max<qsizetype>(1, after - m_firstByte.begin())) - 1, m_blocks.size() - 1);
}

std::vector<MemoText::Line> MemoText::decode(const Block &block) const
{
    std::vector<Line> lines;
    lines.reserve(size_t(block.count) + 1);
    qsizetype longest = 0;
    scanLines(m_base.constData() + block.begin, block.end - block.begin, block.begin, Base, lines, longest);
    // A block's range ends after its last line break, which scanLines reads as one more line.
    lines.resize(size_t(block.count));
    return lines;
}

const std::vector<MemoText::Line> &MemoText::linesOf(size_t index) const
{
    const Block &block = m_blocks[index];
    if (!block.untouched)
        return block.lines;
    // The key is the byte range and not the block's index, because edits add and remove blocks and
    // shift the indexes, while an untouched range of m_base keeps its bytes.
    for (const Decoded &d : m_decoded) {
        if (d.begin == block.begin && d.end == block.end)
            return d.lines;
    }
    // The slots are reused in turn, so a returned list of an untouched block holds only until
    // enough other blocks have been decoded to come round to its slot.
    Decoded &d = m_decoded[m_nextDecoded++ % m_decoded.size()];
    d.begin = block.begin;
    d.end = block.end;
    d.lines = decode(block);
    return d.lines;
}

void MemoText::forgetDecoded() const
{
    for (Decoded &d : m_decoded)
        d = Decoded();
}

std::vector<MemoText::Line> &MemoText::edit(size_t index)
{
    Block &block = m_blocks[index];
    if (block.untouched) {
        // The lines still point into m_base: making a block editable copies no text. After this
        // its begin and end are no longer read, and the list of lines is what counts.
        block.lines = decode(block);
        block.untouched = false;
    }
    m_flat = false;
    return block.lines;
}

void MemoText::recount(size_t index)
{
    // Untouched blocks keep the counts they were made with. The unit count is left alone here, and
    // apply() sets it.
    Block &block = m_blocks[index];
    if (block.untouched)
        return;
    qint64 bytes = 0;
    for (const Line &l : block.lines)
        bytes += view(l).size() + breakBytes(breakOf(l));
    block.bytes = bytes;
    block.count = qsizetype(block.lines.size());
}

void MemoText::renumber(size_t fromBlock)
{
    // One entry more than there are blocks: the last one holds the totals for the whole text.
    m_firstLine.resize(m_blocks.size() + 1);
    m_firstByte.resize(m_blocks.size() + 1);
    m_firstUnit.resize(m_blocks.size() + 1);
    if (fromBlock == 0) {
        m_firstLine[0] = 0;
        m_firstByte[0] = 0;
        m_firstUnit[0] = 0;
    }
    for (size_t k = fromBlock; k < m_blocks.size(); ++k) {
        const Block &block = m_blocks[k];
        m_firstLine[k + 1] = m_firstLine[k] + block.count;
        m_firstByte[k + 1] = m_firstByte[k] + block.bytes;
    }
    // m_unitsKnown is the number of valid entries in m_firstUnit. The start of the changed block
    // itself is still right, so a change in block 3 leaves entries 0 to 3, which makes 4.
    m_unitsKnown = std::min(m_unitsKnown, fromBlock + 1);
}

bool MemoText::splitLarge(size_t index)
{
    std::vector<Line> &lines = m_blocks[index].lines;
    if (m_blocks[index].untouched || lines.size() <= kMaxBlockLines)
        return false;
    std::vector<Block> parts;
    // The first 128 lines stay in the block and the rest go into new blocks. For 600 lines that
    // makes four new blocks, the last with 88.
    for (size_t i = kBlockLines; i < lines.size(); i += kBlockLines) {
        Block part;
        part.untouched = false;
        part.lines.assign(
            lines.begin() + qsizetype(i), lines.begin() + qsizetype(std::min<size_t>(i + kBlockLines, lines.size())));
        parts.push_back(std::move(part));
    }
    lines.resize(kBlockLines);
    // The old count was for the block before the cut, so it has to be counted afresh.
    m_blocks[index].units = -1;
    const size_t count = parts.size();
    m_blocks.insert(m_blocks.begin() + qsizetype(index) + 1, std::make_move_iterator(parts.begin()),
        std::make_move_iterator(parts.end()));
    // Counts come before renumber(), which adds them up.
    for (size_t k = index; k <= index + count; ++k)
        recount(k);
    renumber(index);
    return true;
}

qint64 MemoText::blockUnits(size_t index) const
{
    Block &block = m_blocks[index];
    if (block.units >= 0)
        return block.units;
    // The raw range includes its breaks, so this gives the same number as the line by line sum
    // below.
    if (block.untouched) {
        block.units = countUnits(m_base.constData() + block.begin, block.end - block.begin);
    } else {
        qint64 units = 0;
        for (const Line &l : block.lines)
            units += countUnits(view(l)) + breakBytes(breakOf(l));
        block.units = units;
    }
    return block.units;
}

void MemoText::countUnitsUpTo(size_t index) const
{
    // Extends the totals from the last valid entry only, so repeated questions about the start of
    // a long text do not count all of it.
    for (; m_unitsKnown <= index + 1; ++m_unitsKnown)
        m_firstUnit[m_unitsKnown] = m_firstUnit[m_unitsKnown - 1] + blockUnits(m_unitsKnown - 1);
}

QByteArrayView MemoText::view(const Line &l) const
{
    // For an owned line the offset is a slot in m_owned and the array's size is the length. For
    // the other two kinds the offset is a place in the buffer, kept as a number so that the buffer
    // may move when it grows.
    switch (kind(l)) {
    case Owned:
        return m_owned[size_t(l.offset)];
    case Added:
        return QByteArrayView(m_added.constData() + l.offset, sliceSize(l));
    case Base:
    default:
        return QByteArrayView(m_base.constData() + l.offset, sliceSize(l));
    }
}

QByteArrayView MemoText::line(qsizetype index) const
{
    const size_t block = blockOf(index);
    return view(linesOf(block)[size_t(index - m_firstLine[block])]);
}

MemoBreak MemoText::lineBreak(qsizetype index) const
{
    const size_t block = blockOf(index);
    return breakOf(linesOf(block)[size_t(index - m_firstLine[block])]);
}

MemoPos MemoText::end() const
{
    return { lineCount() - 1, lineLength(lineCount() - 1) };
}

MemoPos MemoText::clamped(MemoPos pos) const
{
    if (pos.line < 0)
        return {};
    if (pos.line >= lineCount())
        return end();
    const QByteArrayView text = line(pos.line);
    pos.column = std::clamp<qsizetype>(pos.column, 0, text.size());
    // A column inside a character goes back to its lead byte; the end of the line is a valid
    // column and stays.
    while (pos.column > 0 && pos.column < text.size() && sulvana::isContinuation(text[pos.column]))
        --pos.column;
    return pos;
}

MemoPos MemoText::nextChar(MemoPos pos) const
{
    pos = clamped(pos);
    const QByteArrayView text = line(pos.line);
    if (pos.column < text.size()) {
        ++pos.column;
        while (pos.column < text.size() && sulvana::isContinuation(text[pos.column]))
            ++pos.column;
    } else if (pos.line + 1 < lineCount()) {
        // A break is one step, whether it has one byte or two. At the end of the text the position
        // stays.
        pos = { pos.line + 1, 0 };
    }
    return pos;
}

MemoPos MemoText::previousChar(MemoPos pos) const
{
    pos = clamped(pos);
    if (pos.column > 0) {
        const QByteArrayView text = line(pos.line);
        --pos.column;
        while (pos.column > 0 && sulvana::isContinuation(text[pos.column]))
            --pos.column;
    } else if (pos.line > 0) {
        pos = { pos.line - 1, lineLength(pos.line - 1) };
    }
    return pos;
}

QByteArray MemoText::slice(MemoPos from, MemoPos to) const
{
    from = clamped(from);
    to = clamped(to);
    if (to < from)
        std::swap(from, to);
    if (from.line == to.line)
        return line(from.line).sliced(from.column, to.column - from.column).toByteArray();
    QByteArray out;
    // Reserves the exact size, since positions and offsets count breaks as the bytes they have.
    out.reserve(byteOf(to) - byteOf(from));
    Walker lines(*this, from.line);
    const Line &first = lines.next();
    out.append(view(first).sliced(from.column)).append(breakText(breakOf(first)));
    for (qsizetype i = from.line + 1; i < to.line; ++i) {
        const Line &l = lines.next();
        out.append(view(l)).append(breakText(breakOf(l)));
    }
    out.append(view(lines.next()).first(to.column));
    return out;
}

// ---- offsets ----

MemoText::Spot MemoText::locate(qint64 byte) const
{
    const size_t k = blockOfByte(byte);
    const std::vector<Line> &lines = linesOf(k);
    qint64 start = m_firstByte[k];
    qsizetype index = m_firstLine[k];
    for (size_t i = 0; i < lines.size(); ++i, ++index) {
        const qint64 length = view(lines[i]).size() + breakBytes(breakOf(lines[i]));
        // An offset on a line's break is still that line's, so the offset within the line may
        // exceed its text. The last line takes whatever lies beyond.
        if (byte < start + length || i + 1 == lines.size())
            return { index, qsizetype(byte - start), lines[i] };
        start += length;
    }
    return { index, 0, Line {} };
}

char MemoText::byteAt(qint64 byte) const
{
    const Spot spot = locate(byte);
    const QByteArrayView text = view(spot.l);
    if (spot.offset < text.size())
        return text[spot.offset];
    const char *brk = breakText(breakOf(spot.l));
    // Past the end of the text the answer is '\0'.
    return spot.offset - text.size() < breakBytes(breakOf(spot.l)) ? brk[spot.offset - text.size()] : '\0';
}

qint64 MemoText::byteOf(MemoPos pos) const
{
    pos = clamped(pos);
    const size_t k = blockOf(pos.line);
    const std::vector<Line> &lines = linesOf(k);
    qint64 byte = m_firstByte[k];
    for (size_t i = 0; i < size_t(pos.line - m_firstLine[k]); ++i)
        byte += view(lines[i]).size() + breakBytes(breakOf(lines[i]));
    return byte + pos.column;
}

MemoPos MemoText::posOfByte(qint64 byte, bool after) const
{
    byte = std::clamp<qint64>(byte, 0, m_size);
    const Spot spot = locate(byte);
    const QByteArrayView text = view(spot.l);
    if (spot.offset > text.size())
        return after ? MemoPos { spot.line + 1, 0 } : MemoPos { spot.line, text.size() };
    qsizetype column = spot.offset;
    // A byte inside a character goes to the next character or back to its own start: byte 1 of "é"
    // gives column 2 with after and column 0 without.
    if (after) {
        while (column < text.size() && sulvana::isContinuation(text[column]))
            ++column;
    } else {
        while (column > 0 && column < text.size() && sulvana::isContinuation(text[column]))
            --column;
    }
    return { spot.line, column };
}

qint64 MemoText::unitOf(MemoPos pos) const
{
    pos = clamped(pos);
    const size_t k = blockOf(pos.line);
    // Must come before m_firstUnit[k] is read, as that entry may still be stale from an edit.
    countUnitsUpTo(k);
    const std::vector<Line> &lines = linesOf(k);
    qint64 unit = m_firstUnit[k];
    for (size_t i = 0; i < size_t(pos.line - m_firstLine[k]); ++i)
        unit += countUnits(view(lines[i])) + breakBytes(breakOf(lines[i]));
    return unit + countUnits(line(pos.line).first(pos.column));
}

MemoPos MemoText::posOfUnit(qint64 unit) const
{
    // The block that holds the unit is not known beforehand, so the totals are needed to the end.
    countUnitsUpTo(m_blocks.size() - 1);
    unit = std::clamp<qint64>(unit, 0, m_firstUnit.back());
    const auto after = std::upper_bound(m_firstUnit.begin(), m_firstUnit.end() - 1, unit);
    const size_t k = std::min(size_t(std::max<qsizetype>(1, after - m_firstUnit.begin())) - 1, m_blocks.size() - 1);
    const std::vector<Line> &lines = linesOf(k);
    qint64 start = m_firstUnit[k];
    qsizetype index = m_firstLine[k];
    for (size_t i = 0; i < lines.size(); ++i, ++index) {
        const QByteArrayView text = view(lines[i]);
        const qint64 textUnits = countUnits(text);
        const bool last = i + 1 == lines.size();
        if (unit < start + textUnits + breakBytes(breakOf(lines[i])) || last) {
            // A unit on the break, also between CR and LF, gives the end of the line's text.
            if (unit >= start + textUnits)
                return { index, text.size() };
            // Walk the characters; a unit inside a surrogate pair goes to the pair's start.
            qsizetype column = 0;
            // Relies on valid UTF-8, where the lead byte tells the length. With a four-byte
            // character first on the line, unit 1 stops at column 0 and unit 2 goes on to column
            // 4.
            while (column < text.size()) {
                const auto lead = static_cast<unsigned char>(text[column]);
                const int n = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
                const int units = n == 4 ? 2 : 1;
                if (start + units > unit)
                    break;
                start += units;
                column += n;
            }
            return { index, std::min(column, text.size()) };
        }
        start += textUnits + breakBytes(breakOf(lines[i]));
    }
    return end();
}

qint64 MemoText::unitCount() const
{
    countUnitsUpTo(m_blocks.size() - 1);
    return m_firstUnit.back();
}

qint64 MemoText::find(QByteArrayView needle, qint64 from, bool backward) const
{
    if (needle.isEmpty())
        return -1;
    // The joined text is searched in one pass; an edited text is joined once (and stays
    // joined until the next edit).
    const QByteArray all = utf8();
    // Backward searches look only at the bytes before from, so a match must end there at the
    // latest: "xa" in "xaxa" from 3 gives 0, not 2.
    from = std::clamp<qint64>(from, 0, all.size());
    if (backward) {
        // Not QByteArrayView::lastIndexOf: Qt 6.4 looks one byte past the view for one byte.
        const size_t hit = std::string_view(all.constData(), size_t(from))
                               .rfind(std::string_view(needle.data(), size_t(needle.size())));
        return hit == std::string_view::npos ? -1 : qint64(hit);
    }
    if (all.size() - from < needle.size())
        return -1;
    const void *hit = memmem(all.constData() + from, size_t(all.size() - from), needle.data(), size_t(needle.size()));
    return hit ? static_cast<const char *>(hit) - all.constData() : -1;
}

// ---- editing ----

QByteArray &MemoText::own(Line &l)
{
    // The returned reference points into m_owned and holds only until another line gets a slot,
    // since that may move the vector's elements.
    if (kind(l) != Owned) {
        // Room to type into: growing a line of many megabytes would copy it once more.
        const QByteArrayView bytes = view(l);
        QByteArray copy;
        copy.reserve(bytes.size() + bytes.size() / 8 + 16);
        copy.append(bytes);
        l = ownedLine(std::move(copy), breakOf(l));
    }
    return m_owned[size_t(l.offset)];
}

MemoText::Line MemoText::ownedLine(QByteArray bytes, MemoBreak brk)
{
    qint64 slot;
    // Slots given back by release() are used first, so splitting and joining lines again and again
    // does not grow the vector.
    if (!m_freeSlots.empty()) {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
        m_owned[size_t(slot)] = std::move(bytes);
    } else {
        slot = qint64(m_owned.size());
        m_owned.push_back(std::move(bytes));
    }
    return makeLine(slot, 0, brk, Owned);
}

MemoText::Line MemoText::joinedLine(const Line &l, qsizetype keep, QByteArrayView rest)
{
    // An owned line is changed in place and keeps its slot. The rest must not point into that same
    // array, because the truncation comes first.
    if (kind(l) == Owned) {
        QByteArray &bytes = m_owned[size_t(l.offset)];
        bytes.truncate(keep);
        bytes.append(rest);
        m_longest = std::max(m_longest, bytes.size());
        return l;
    }
    // Copy only what stays of a slice: it may be the start of a line of many megabytes.
    QByteArray bytes;
    bytes.reserve(keep + rest.size());
    bytes.append(view(l).first(keep)).append(rest);
    m_longest = std::max(m_longest, bytes.size());
    return ownedLine(std::move(bytes), breakOf(l));
}

void MemoText::release(const Line &l)
{
    // To be called once for a line that goes away: a slot listed twice would be handed to two
    // lines. Slices own nothing and need no release.
    if (kind(l) == Owned) {
        m_owned[size_t(l.offset)] = QByteArray();
        m_freeSlots.push_back(l.offset);
    }
}

void MemoText::removeRange(MemoPos from, MemoPos to)
{
    if (from == to)
        return;
    // Expects from before to, both on starts of characters. The totals are only brought up to date
    // at the end, so m_firstLine still describes the old layout throughout.
    const size_t index = blockOf(from.line);
    std::vector<Line> &lines = edit(index);
    const size_t last = blockOf(to.line);
    if (last != index) {
        // Whole blocks between go; what follows `to` in its block joins the first block.
        for (size_t k = index + 1; k < last; ++k) {
            // An untouched block has no stored lines, so this loop finds nothing to release in it.
            for (const Line &l : m_blocks[k].lines)
                release(l);
        }
        std::vector<Line> &tail = edit(last);
        const qsizetype keepFrom = to.line - m_firstLine[last];
        for (qsizetype i = 0; i < keepFrom; ++i)
            release(tail[size_t(i)]);
        to.line = m_firstLine[index] + qsizetype(lines.size());
        lines.insert(lines.end(), tail.begin() + keepFrom, tail.end());
        m_blocks.erase(m_blocks.begin() + qsizetype(index) + 1, m_blocks.begin() + qsizetype(last) + 1);
    }
    const size_t a = size_t(from.line - m_firstLine[index]);
    const size_t b = size_t(to.line - m_firstLine[index]);
    Line &first = lines[a];
    if (a == b) {
        const qsizetype len = view(first).size();
        // Cutting the start or the end of a slice needs no copy.
        if (kind(first) != Owned && from.column == 0)
            first = makeLine(first.offset + to.column, len - to.column, breakOf(first), kind(first));
        else if (kind(first) != Owned && to.column == len)
            first = makeLine(first.offset, from.column, breakOf(first), kind(first));
        else
            own(first).remove(from.column, to.column - from.column);
    } else {
        // The joined line ends as the last removed line ended.
        const Line lastLine = lines[b];
        const qsizetype lastLen = view(lastLine).size();
        bool lastMoved = false;
        // Nothing of the last line's text stays, so the first line is only shortened, without a
        // copy if it is a slice.
        if (to.column == lastLen) {
            if (kind(first) == Owned)
                m_owned[size_t(first.offset)].truncate(from.column);
            else
                first = makeLine(first.offset, from.column, breakOf(first), kind(first));
        } else if (from.column == 0 && kind(lastLine) != Owned) {
            // Nothing of the first line's text stays, so its slot goes back and it becomes the
            // remaining slice of the last line.
            release(first);
            first = makeLine(lastLine.offset + to.column, lastLen - to.column, breakOf(lastLine), kind(lastLine));
            lastMoved = true;
        } else {
            first = joinedLine(first, from.column, view(lastLine).sliced(to.column));
        }
        setBreak(first, breakOf(lastLine));
        for (size_t i = a + 1; i < b; ++i)
            release(lines[i]);
        // Only now, because the joining above still read the last line's bytes from its slot.
        if (!lastMoved)
            release(lastLine);
        lines.erase(lines.begin() + qsizetype(a) + 1, lines.begin() + qsizetype(b) + 1);
    }
    // recount() first, as renumber() adds up the block's new counts.
    recount(index);
    renumber(index);
}

MemoPos MemoText::insertAt(MemoPos at, QByteArrayView text)
{
    if (text.isEmpty())
        return at;
    const size_t index = blockOf(at.line);
    std::vector<Line> &lines = edit(index);
    const size_t local = size_t(at.line - m_firstLine[index]);
    const char *begin = text.data();
    const char *end = begin + text.size();
    const char *firstBreak = std::min(findByte(begin, end, '\n'), findByte(begin, end, '\r'));
    // Without a break the line count stays, and the bytes go into the line's own array, so further
    // typing there changes that array in place.
    if (firstBreak == end) {
        QByteArray &target = own(lines[local]);
        target.insert(at.column, text);
        m_longest = std::max(m_longest, target.size());
        recount(index);
        renumber(index);
        return { at.line, at.column + text.size() };
    }
    MemoBreak headBreak = MemoBreak::Lf;
    const char *afterFirst = firstBreak + 1;
    if (*firstBreak == '\r') {
        headBreak = afterFirst < end && *afterFirst == '\n' ? MemoBreak::CrLf : MemoBreak::Cr;
        if (headBreak == MemoBreak::CrLf)
            ++afterFirst;
    }
    // The text falls into a head before its first break, whole lines, and a tail after its last
    // break. "x\ny\nz" put at column 2 of "abcd" gives "abx", "y" and "zcd", and the end returned
    // is two lines down at column 1.
    const char *afterLast = end;
    while (afterLast > afterFirst && afterLast[-1] != '\n' && afterLast[-1] != '\r')
        --afterLast;
    if (afterLast < afterFirst)
        afterLast = afterFirst;
    const QByteArrayView head(begin, firstBreak - begin);
    const QByteArrayView tail(afterLast, end - afterLast);

    // The last new line: the tail of the text, then the rest of the line it was put into,
    // ended as that line was.
    const Line split = lines[local];
    // The last new line is made before the split line is cut, since joinedLine() truncates an
    // owned line in place and would lose the text after the caret.
    const qsizetype splitLen = view(split).size();
    Line last;
    if (tail.isEmpty() && kind(split) != Owned) {
        // Pressing Enter inside a slice copies no text: both halves stay slices of the same
        // buffer.
        last = makeLine(split.offset + at.column, splitLen - at.column, breakOf(split), kind(split));
    } else {
        QByteArray bytes;
        bytes.reserve(tail.size() + splitLen - at.column);
        bytes.append(tail).append(view(split).sliced(at.column));
        m_longest = std::max(m_longest, bytes.size());
        last = ownedLine(std::move(bytes), breakOf(split));
    }
    if (kind(split) != Owned && head.isEmpty())
        lines[local] = makeLine(split.offset, at.column, headBreak, kind(split));
    else
        lines[local] = joinedLine(split, at.column, head);
    setBreak(lines[local], headBreak);

    std::vector<Line> fresh;
    if (afterLast > afterFirst) {
        const qint64 base = m_added.size();
        // Appending may move the buffer, which is harmless to the earlier lines as they keep
        // offsets.
        m_added.append(afterFirst, afterLast - afterFirst);
        scanLines(m_added.constData() + base, afterLast - afterFirst, base, Added, fresh, m_longest);
        fresh.pop_back(); // the empty rest after the last break
    }
    fresh.push_back(last);
    lines.insert(lines.begin() + qsizetype(local) + 1, fresh.begin(), fresh.end());
    recount(index);
    renumber(index);
    // Tells apply() that the block's unit count no longer covers one block. The position returned
    // counts lines of the text, so the cut does not change it.
    m_split = splitLarge(index) || m_split;
    return { at.line + qsizetype(fresh.size()), tail.size() };
}

// Changes the text without touching the history, so edits, undo and redo share it. `removed` must
// be the bytes that stand at [from, to); it is used only for the unit count. The difference is
// taken before the range is widened, because bytes taken in on both sides cancel out.
void MemoText::apply(qint64 from, qint64 to, QByteArrayView removed, QByteArrayView text)
{
    // The line engine works between whole breaks: a place between the CR and LF of a break,
    // or a CR and an LF that the edit brings together, takes those bytes into the edit.
    const qint64 unitDelta = countUnits(text) - countUnits(removed);
    QByteArray own;
    const auto prepend = [&](char c) {
        own = c + (own.isNull() ? text.toByteArray() : own);
        text = own;
        --from;
    };
    const auto append = [&](char c) {
        own = (own.isNull() ? text.toByteArray() : own) + c;
        text = own;
        ++to;
    };
    const auto insideCrLf
        = [&](qint64 at) { return at > 0 && at < m_size && byteAt(at - 1) == '\r' && byteAt(at) == '\n'; };
    // Undo gets here: when an LF was put after the CR of "a\r", taking it back removes [2, 3) from
    // "a\r\n". The edit becomes [1, 3) replaced by "\r".
    if (insideCrLf(from))
        prepend('\r');
    if (insideCrLf(to))
        append('\n');
    // Deleting X from "a\rX\n" brings CR and LF together. This takes in the CR and the check below
    // takes in the LF, so [1, 4) is replaced by "\r\n" and one break results.
    if (from > 0 && byteAt(from - 1) == '\r') {
        const char next = !text.isEmpty() ? text.front() : to < m_size ? byteAt(to) : '\0';
        if (next == '\n')
            prepend('\r');
    }
    if (!text.isEmpty() && text.back() == '\r' && to < m_size && byteAt(to) == '\n')
        append('\n');

    // After the widening neither end lies inside a break, so the positions stand for exactly these
    // bytes.
    const MemoPos a = posOfByte(from);
    const MemoPos b = posOfByte(to);
    const size_t first = blockOf(a.line);
    const size_t last = blockOf(b.line);
    qint64 units = 0;
    // The removal merges these blocks into the first, so its new unit count is their sum plus the
    // difference, provided that every one of them was counted.
    for (size_t k = first; k <= last && units >= 0; ++k)
        units = m_blocks[k].units < 0 ? -1 : units + m_blocks[k].units;
    m_split = false;
    removeRange(a, b);
    insertAt(a, text);
    // Set after both steps, as neither of them works it out. After a cut, or with an uncounted
    // block, it is left to blockUnits().
    m_blocks[first].units = units < 0 || m_split ? -1 : units + unitDelta;
    m_size += text.size() - (to - from);
    m_flat = false;
    ++m_revision;
}

void MemoText::noteChange(const Edit &edit, bool undone)
{
    // Undoing swaps the roles of the two texts. Only their first kChangeHead bytes are kept, but
    // the sizes are the full ones.
    const QByteArray &removed = undone ? edit.inserted : edit.removed;
    const QByteArray &inserted = undone ? edit.removed : edit.inserted;
    m_change = { edit.at, removed.size(), inserted.size(), removed.left(kChangeHead), inserted.left(kChangeHead) };
}

qint64 MemoText::replaceBytes(qint64 from, qint64 to, QByteArrayView text, bool typing)
{
    if (to < from)
        std::swap(from, to);
    // Both ends go back to the start of a character or of a break, so a range that ends inside a
    // character leaves that character in place.
    from = byteOf(posOfByte(from));
    to = byteOf(posOfByte(to));
    QByteArray clean;
    if (!sulvana::isMemoText(text)) {
        clean = sulvana::memoTextUtf8(text);
        text = clean;
    }
    if (from == to && text.isEmpty())
        return from;
    // Both texts are copied before apply(), which may change the buffers they come from.
    Edit edit { from, slice(posOfByte(from), posOfByte(to)), text.toByteArray(), typing };
    apply(from, to, edit.removed, edit.inserted);
    noteChange(edit, false);
    // Redo steps hold offsets into a text that this edit has just replaced.
    m_redo.clear();
    Edit *previous = m_undo.empty() ? nullptr : &m_undo.back();
    // Joins only pure insertions right behind the last typed step. Typing "a", a line break and
    // "b" gives two steps: the break starts a new one and "b" joins it.
    if (typing && from == to && previous && previous->typing && previous->at + previous->inserted.size() == from
        && !text.contains('\n') && !text.contains('\r')) {
        previous->inserted += edit.inserted;
    } else {
        m_undo.push_back(std::move(edit));
    }
    return from + text.size();
}

MemoPos MemoText::replace(MemoPos from, MemoPos to, QByteArrayView text, bool typing)
{
    const qint64 end = replaceBytes(byteOf(from), byteOf(to), text, typing);
    // If the text ended in a CR that now forms a CRLF with the LF behind it, the end lies inside
    // that break and the caret goes to the next line.
    return posOfByte(end, true);
}

MemoPos MemoText::undo()
{
    // With no step left the result is the start of the text, which looks like a real place, so
    // canUndo() has to be asked first.
    if (m_undo.empty())
        return {};
    Edit edit = std::move(m_undo.back());
    m_undo.pop_back();
    // The offsets fit because steps are taken back in reverse order, so the text is again as it
    // was right after this edit.
    apply(edit.at, edit.at + edit.inserted.size(), edit.inserted, edit.removed);
    noteChange(edit, true);
    const qint64 end = edit.at + edit.removed.size();
    m_redo.push_back(std::move(edit));
    return posOfByte(end, true);
}

MemoPos MemoText::redo()
{
    if (m_redo.empty())
        return {};
    Edit edit = std::move(m_redo.back());
    m_redo.pop_back();
    apply(edit.at, edit.at + edit.removed.size(), edit.removed, edit.inserted);
    noteChange(edit, false);
    const qint64 end = edit.at + edit.inserted.size();
    // Typing that follows a redo starts a step of its own and does not join the restored one.
    edit.typing = false;
    m_undo.push_back(std::move(edit));
    return posOfByte(end, true);
}
