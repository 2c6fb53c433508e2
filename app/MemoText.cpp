/*
 * Holds UTF-8 text as blocks of lines and edits it by swapping small line records instead of
 * moving the text. load() cuts the bytes into untouched blocks; edit() gives a block its own line
 * table the first time it changes, and line lookups read both sorts through linesOf() or a Walker.
 * replace(), undo() and redo() go through apply(), which removes, then inserts, and keeps size and
 * revision in step. Lookups by line number rely on m_firstLine matching m_blocks, so a change in
 * the number of lines ends in renumber(). utf8() joins the pieces and makes the result the new
 * base.
 */
#include "app/MemoText.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// True for the second and later bytes of a UTF-8 character, which have the bits 10xxxxxx: in C3 B5
// ("õ") it holds for B5 only.
bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// Returns end, not null, when c is absent, so callers can compare and subtract the result without
// a separate test.
const char *find(const char *from, const char *end, char c)
{
    // An empty view may carry a null pointer, which memchr must not get even with size 0.
    if (from == end)
        return end;
    const void *hit = std::memchr(from, c, size_t(end - from));
    return hit ? static_cast<const char *>(hit) : end;
}

// Lets replace() use clean text as it is and pay for a normalized copy only when there is
// something to change.
bool needsNormalizing(QByteArrayView bytes)
{
    const char *end = bytes.data() + bytes.size();
    return find(bytes.data(), end, '\r') != end || find(bytes.data(), end, '\0') != end || !bytes.isValidUtf8();
}

// The text before its first NUL; a caller's raw (unowned) bytes are copied, since we keep them.
QByteArray cutAtNul(const QByteArray &bytes)
{
    const char *end = bytes.constData() + bytes.size();
    const char *nul = find(bytes.constData(), end, '\0');
    if (nul != end)
        return bytes.left(nul - bytes.constData());
    // A null data header marks bytes that QByteArray does not own. An empty array may have none
    // either, but there is nothing in it to copy.
    if (!bytes.isEmpty() && !const_cast<QByteArray &>(bytes).data_ptr().d_ptr())
        return QByteArray(bytes.constData(), bytes.size());
    return bytes;
}

// An untouched text is cut into blocks of this many lines; an edited block that grows beyond
// kMaxBlockLines is cut again.
constexpr qsizetype kBlockLines = 128;
constexpr size_t kMaxBlockLines = 4 * kBlockLines;

// Copies bytes with CR LF and lone CR turned into LF; returns the bytes written.
qsizetype copyNormalized(char *dst, const char *src, qsizetype size)
{
    const char *p = src;
    const char *end = src + size;
    char *out = dst;
    for (;;) {
        const char *cr = find(p, end, '\r');
        // Nothing lies between two neighbouring CRs, or in an empty source whose pointers may be
        // null, so memcpy is skipped. The output never outgrows the source: "a\r\nb\rc" goes from
        // 6 bytes to 5, so dst needs size bytes at most.
        if (cr != p)
            std::memcpy(out, p, size_t(cr - p));
        out += cr - p;
        if (cr == end)
            return out - dst;
        *out++ = '\n';
        p = cr + 1;
        if (p < end && *p == '\n')
            ++p;
    }
}

} // namespace

// Reads the lines one after another from a given line on, decoding each untouched block once.
class MemoText::Walker
{
public:
    // The caller must not ask for more lines than the text has from here on: next() does not check
    // for the last block.
    Walker(const MemoText &text, qsizetype line)
        : m_text(text)
        , m_block(text.blockOf(line))
    {
        m_index = size_t(line - text.m_firstLine[m_block]);
        load();
    }
    QByteArrayView next()
    {
        // The following block is loaded only when a line of it is asked for, so reading the last
        // line of the text does not step past m_blocks.
        while (m_index >= m_lines->size()) {
            ++m_block;
            m_index = 0;
            load();
        }
        return m_text.view((*m_lines)[m_index++]);
    }

private:
    void load()
    {
        const Block &block = m_text.m_blocks[m_block];
        if (block.untouched) {
            // Decodes into its own table, so a long walk does not push the blocks in m_decoded out
            // of that small cache.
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
    // Even an empty text has one line, of length 0; end() and clamped() count on lineCount() being
    // at least 1.
    m_blocks.push_back(Block { 0, 0, 1, true, {} });
    renumber(0);
}

// Appends a record for each line of the range, its offset counted from base. The piece after the
// last break is a line too, so an empty range gives one empty line. With base 10, "a\r\nb" gives
// the records (10, size 1) and (13, size 1).
void MemoText::scanLines(
    const char *data, qsizetype size, qint64 base, Kind kind, std::vector<Line> &out, qsizetype &longest)
{
    // Two memchr cursors: a text without CR costs one vectorised pass over LF.
    const char *end = data + size;
    const char *p = data;
    const char *cr = find(p, end, '\r');
    for (;;) {
        const char *lf = find(p, end, '\n');
        const char *brk = cr < lf ? cr : lf;
        out.push_back(makeLine(base + (p - data), brk - p, kind));
        longest = std::max(longest, qsizetype(brk - p));
        // Tested before the CR case: when no break is left, cr and lf both equal end, and brk ==
        // cr would hold without there being a CR.
        if (brk == end)
            return;
        p = brk + 1;
        if (brk == cr) {
            if (p < end && *p == '\n')
                ++p;
            // The CR cursor moves only once its CR is used up; while LFs come first it still
            // points at the next CR.
            cr = find(p, end, '\r');
        }
    }
}

void MemoText::load(const QByteArray &bytes)
{
    // The cut at NUL and the UTF-8 repair may replace the buffer, so they come before pointers
    // into m_base are taken.
    m_base = cutAtNul(bytes);
    if (!QByteArrayView(m_base).isValidUtf8())
        m_base = QString::fromUtf8(m_base).toUtf8();
    // One pass that stores nothing per line: only where each block of lines begins.
    const char *data = m_base.constData();
    const char *end = data + m_base.size();
    const char *p = data;
    const char *cr = find(p, end, '\r');
    m_baseHasCr = cr != end;
    m_blocks.clear();
    const char *blockBegin = p;
    qsizetype count = 0;
    qsizetype lines = 0;
    qsizetype content = 0;
    qsizetype longest = 0;
    for (;;) {
        const char *lf = find(p, end, '\n');
        const char *brk = cr < lf ? cr : lf;
        longest = std::max(longest, qsizetype(brk - p));
        content += brk - p;
        ++count;
        ++lines;
        if (brk == end)
            break;
        p = brk + 1;
        if (brk == cr) {
            if (p < end && *p == '\n')
                ++p;
            cr = find(p, end, '\r');
        }
        // Checked after a whole break is passed, so CR LF is never shared by two blocks and each
        // can be decoded or copied alone. With exactly 128 lines and a final break, the loop still
        // goes round once more and the last block holds the one empty line.
        if (count == kBlockLines) {
            m_blocks.push_back(Block { blockBegin - data, p - data, count, true, {} });
            blockBegin = p;
            count = 0;
        }
    }
    m_blocks.push_back(Block { blockBegin - data, end - data, count, true, {} });
    renumber(0);
    // One byte per break, however it was written: "a\r\nb" has content 2 and 2 lines, so the size
    // is 3, that of "a\nb".
    m_size = content + lines - 1;
    m_longest = longest;
    m_flat = !m_baseHasCr;
}

// Both texts must have the same number of lines; setUtf8() checks this first. Flat texts are
// compared as bytes, others line by line, since CR LF and LF may stand for the same break.
bool MemoText::sameLines(const MemoText &other) const
{
    if (m_flat && other.m_flat)
        return m_base == other.m_base;
    Walker mine(*this, 0);
    Walker theirs(other, 0);
    for (qsizetype i = 0; i < lineCount(); ++i) {
        const QByteArrayView a = mine.next();
        const QByteArrayView b = theirs.next();
        if (a.size() != b.size() || (!a.isEmpty() && std::memcmp(a.data(), b.data(), size_t(a.size())) != 0))
            return false;
    }
    return true;
}

bool MemoText::setUtf8(const QByteArray &bytes)
{
    // Setting back the shared array that utf8() returned ends here without reading the text.
    if (m_flat && bytes.constData() == m_base.constData() && bytes.size() == m_base.size())
        return false;
    MemoText next;
    next.load(bytes);
    if (next.m_size == m_size && next.lineCount() == lineCount() && sameLines(next))
        return false;
    // The new text starts with empty undo and redo lists, but the revision goes on counting, so it
    // differs from the one before.
    next.m_revision = m_revision + 1;
    *this = std::move(next);
    return true;
}

// Writes the blocks into one buffer of m_size bytes, which must therefore be exact, and records
// where each lands. Views taken earlier from line() must not be used afterwards, because the
// buffers they point into are replaced.
QByteArray MemoText::utf8() const
{
    if (m_flat)
        return m_base;
    QByteArray out(m_size, Qt::Uninitialized);
    char *dst = out.data();
    qint64 pos = 0;
    std::vector<Block> rebased;
    rebased.reserve(m_blocks.size());
    for (size_t k = 0; k < m_blocks.size(); ++k) {
        const Block &block = m_blocks[k];
        const qint64 begin = pos;
        if (block.untouched) {
            const char *src = m_base.constData() + block.begin;
            const qsizetype size = block.end - block.begin;
            if (m_baseHasCr) {
                pos += copyNormalized(dst + pos, src, size);
            } else if (size > 0) {
                std::memcpy(dst + pos, src, size_t(size));
                pos += size;
            }
        } else {
            // Breaks stand between lines, so the last line of the text gets none: a last block of
            // three lines writes two.
            const bool lastBlock = k + 1 == m_blocks.size();
            for (size_t i = 0; i < block.lines.size(); ++i) {
                const QByteArrayView v = view(block.lines[i]);
                if (!v.isEmpty())
                    std::memcpy(dst + pos, v.data(), size_t(v.size()));
                pos += v.size();
                if (!lastBlock || i + 1 < block.lines.size())
                    dst[pos++] = '\n';
            }
        }
        // The line count of a block does not change by joining, so m_firstLine stays right without
        // renumber().
        rebased.push_back(Block { begin, pos, m_firstLine[k + 1] - m_firstLine[k], true, {} });
    }
    // Only now may the old storage go: the loop above read from m_base, m_added and m_owned.
    m_base = out;
    m_baseHasCr = false;
    m_blocks = std::move(rebased);
    m_added = QByteArray();
    std::vector<QByteArray>().swap(m_owned);
    std::vector<qint64>().swap(m_freeSlots);
    // The cached tables hold offsets into the old base and could match a new block's byte range by
    // chance.
    forgetDecoded();
    m_flat = true;
    return out;
}

// Cuts at NUL first, then turns the breaks into LF in a buffer of the source's size, and repairs
// UTF-8 last, since U+FFFD takes three bytes and may make the text longer.
QByteArray MemoText::normalized(QByteArrayView bytes)
{
    const char *begin = bytes.data();
    const char *end = find(begin, begin + bytes.size(), '\0');
    QByteArray out(end - begin, Qt::Uninitialized);
    out.truncate(copyNormalized(out.data(), begin, end - begin));
    if (!QByteArrayView(out).isValidUtf8())
        out = QString::fromUtf8(out).toUtf8();
    return out;
}

size_t MemoText::blockOf(qsizetype line) const
{
    const auto after = std::upper_bound(m_firstLine.begin(), m_firstLine.end() - 1, line);
    return std::min(size_t(after - m_firstLine.begin()) - 1, m_blocks.size() - 1);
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

// Returns the table of an edited block or a cached decoding. The reference is for use at once,
// since later misses overwrite the entries in turn.
const std::vector<MemoText::Line> &MemoText::linesOf(size_t index) const
{
    const Block &block = m_blocks[index];
    if (!block.untouched)
        return block.lines;
    // Matched by byte range, not block index: inserting or erasing blocks shifts the indices but
    // not the ranges. An unused entry has begin -1 and matches nothing.
    for (const Decoded &d : m_decoded) {
        if (d.begin == block.begin && d.end == block.end)
            return d.lines;
    }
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

// Makes the block editable. From here its table counts and its byte range is no longer read.
// Callers that add or drop lines must call renumber() themselves.
std::vector<MemoText::Line> &MemoText::edit(size_t index)
{
    Block &block = m_blocks[index];
    if (block.untouched) {
        block.lines = decode(block);
        block.untouched = false;
    }
    m_flat = false;
    return block.lines;
}

// Rebuilds the first line numbers after fromBlock; the entry of fromBlock itself must still be
// right. Only edited blocks are counted anew.
void MemoText::renumber(size_t fromBlock)
{
    m_firstLine.resize(m_blocks.size() + 1);
    if (fromBlock == 0)
        m_firstLine[0] = 0;
    for (size_t k = fromBlock; k < m_blocks.size(); ++k) {
        Block &block = m_blocks[k];
        if (!block.untouched)
            block.count = qsizetype(block.lines.size());
        m_firstLine[k + 1] = m_firstLine[k] + block.count;
    }
}

// Cuts an oversized table into pieces of 128 lines, the first staying in place: 600 lines become
// 128, 128, 128, 128 and 88.
void MemoText::splitLarge(size_t index)
{
    std::vector<Line> &lines = m_blocks[index].lines;
    if (m_blocks[index].untouched || lines.size() <= kMaxBlockLines)
        return;
    std::vector<Block> parts;
    for (size_t i = kBlockLines; i < lines.size(); i += kBlockLines) {
        Block part;
        part.untouched = false;
        part.lines.assign(
            lines.begin() + qsizetype(i), lines.begin() + qsizetype(std::min<size_t>(i + kBlockLines, lines.size())));
        parts.push_back(std::move(part));
    }
    // Shortened before the insert, which may move the blocks and leave the reference dangling.
    lines.resize(kBlockLines);
    m_blocks.insert(m_blocks.begin() + qsizetype(index) + 1, std::make_move_iterator(parts.begin()),
        std::make_move_iterator(parts.end()));
    renumber(index);
}

QByteArrayView MemoText::view(const Line &l) const
{
    switch (kind(l)) {
    case Owned:
        // For an owned line the offset is a slot number, and the length comes from the buffer, not
        // from sizeKind.
        return m_owned[size_t(l.offset)];
    case Added:
        return QByteArrayView(m_added.constData() + l.offset, qsizetype(l.sizeKind >> 2));
    case Base:
    default:
        return QByteArrayView(m_base.constData() + l.offset, qsizetype(l.sizeKind >> 2));
    }
}

QByteArrayView MemoText::line(qsizetype index) const
{
    const size_t block = blockOf(index);
    return view(linesOf(block)[size_t(index - m_firstLine[block])]);
}

MemoPos MemoText::end() const
{
    return { lineCount() - 1, lineLength(lineCount() - 1) };
}

// A line before the text gives its start, a line past it gives its end. A column inside a
// character moves back: in "õ", column 1 becomes 0. A column at the end of the line stays.
MemoPos MemoText::clamped(MemoPos pos) const
{
    if (pos.line < 0)
        return {};
    if (pos.line >= lineCount())
        return end();
    const QByteArrayView text = line(pos.line);
    pos.column = std::clamp<qsizetype>(pos.column, 0, text.size());
    while (pos.column > 0 && pos.column < text.size() && isContinuation(text[pos.column]))
        --pos.column;
    return pos;
}

// A line break counts as one step, from the end of a line to the start of the next; at the end of
// the text the position stays.
MemoPos MemoText::nextChar(MemoPos pos) const
{
    pos = clamped(pos);
    const QByteArrayView text = line(pos.line);
    if (pos.column < text.size()) {
        ++pos.column;
        while (pos.column < text.size() && isContinuation(text[pos.column]))
            ++pos.column;
    } else if (pos.line + 1 < lineCount()) {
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
        while (pos.column > 0 && isContinuation(text[pos.column]))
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
    qsizetype size = m_size;
    // Adds up the exact size first, so the copy is allocated once; for the whole text m_size
    // already has it. In "abc\ndef", from (0,1) to (1,2) gives 2 + 4 - 1 = 5 bytes, "bc\nde".
    if (from != MemoPos {} || to != end()) {
        Walker sizes(*this, from.line);
        size = sizes.next().size() - from.column;
        for (qsizetype i = from.line + 1; i <= to.line; ++i)
            size += 1 + sizes.next().size();
        size -= lineLength(to.line) - to.column;
    }
    QByteArray out;
    out.reserve(size);
    Walker lines(*this, from.line);
    out.append(lines.next().sliced(from.column));
    for (qsizetype i = from.line + 1; i < to.line; ++i)
        out.append('\n').append(lines.next());
    out.append('\n').append(lines.next().first(to.column));
    return out;
}

// Gives the line a buffer of its own, rewriting the record l in place, so l must be the entry in
// the block's table and not a copy.
QByteArray &MemoText::own(Line &l)
{
    if (kind(l) != Owned) {
        // Room to type into: growing a line of many megabytes would copy it once more.
        const QByteArrayView bytes = view(l);
        QByteArray copy;
        copy.reserve(bytes.size() + bytes.size() / 8 + 16);
        copy.append(bytes);
        l = ownedLine(std::move(copy));
    }
    return m_owned[size_t(l.offset)];
}

// Stores the bytes in a released slot if there is one. The size in the record stays 0, as view()
// takes it from the buffer.
MemoText::Line MemoText::ownedLine(QByteArray bytes)
{
    qint64 slot;
    if (!m_freeSlots.empty()) {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
        m_owned[size_t(slot)] = std::move(bytes);
    } else {
        slot = qint64(m_owned.size());
        m_owned.push_back(std::move(bytes));
    }
    return makeLine(slot, 0, Owned);
}

// Keeps the first `keep` bytes of l and appends rest. An owned line is changed in its own slot, so
// what follows `keep` is lost and rest must not point into that buffer.
MemoText::Line MemoText::joinedLine(const Line &l, qsizetype keep, QByteArrayView rest)
{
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
    return ownedLine(std::move(bytes));
}

// Gives back the memory and the slot. Call it once for a line that leaves the text: a slot freed
// twice would be handed to two lines.
void MemoText::release(const Line &l)
{
    if (kind(l) == Owned) {
        m_owned[size_t(l.offset)] = QByteArray();
        m_freeSlots.push_back(l.offset);
    }
}

// Expects clamped positions with from not after to. It leaves m_size to apply().
void MemoText::removeRange(MemoPos from, MemoPos to)
{
    if (from == to)
        return;
    const size_t index = blockOf(from.line);
    std::vector<Line> &lines = edit(index);
    const size_t last = blockOf(to.line);
    if (last != index) {
        // Whole blocks between go; what follows `to` in its block joins the first block.
        for (size_t k = index + 1; k < last; ++k) {
            // Blocks never edited have an empty table here and own no buffers.
            for (const Line &l : m_blocks[k].lines)
                release(l);
        }
        std::vector<Line> &tail = edit(last);
        const qsizetype keepFrom = to.line - m_firstLine[last];
        for (qsizetype i = 0; i < keepFrom; ++i)
            release(tail[size_t(i)]);
        to.line = m_firstLine[index] + qsizetype(lines.size());
        lines.insert(lines.end(), tail.begin() + keepFrom, tail.end());
        // Only blocks after index are erased, so the reference `lines` stays valid.
        m_blocks.erase(m_blocks.begin() + qsizetype(index) + 1, m_blocks.begin() + qsizetype(last) + 1);
    }
    const size_t a = size_t(from.line - m_firstLine[index]);
    const size_t b = size_t(to.line - m_firstLine[index]);
    Line &first = lines[a];
    if (a == b) {
        const qsizetype len = view(first).size();
        // Cutting the start or the end of a slice needs no copy.
        if (kind(first) != Owned && from.column == 0)
            first = makeLine(first.offset + to.column, len - to.column, kind(first));
        else if (kind(first) != Owned && to.column == len)
            first = makeLine(first.offset, from.column, kind(first));
        else
            own(first).remove(from.column, to.column - from.column);
    } else {
        const Line lastLine = lines[b];
        const qsizetype lastLen = view(lastLine).size();
        bool lastMoved = false;
        // Nothing of the last line remains, so cutting the first line short is enough.
        if (to.column == lastLen) {
            if (kind(first) == Owned)
                m_owned[size_t(first.offset)].truncate(from.column);
            else
                first = makeLine(first.offset, from.column, kind(first));
        } else if (from.column == 0 && kind(lastLine) != Owned) {
            release(first);
            first = makeLine(lastLine.offset + to.column, lastLen - to.column, kind(lastLine));
            lastMoved = true;
        } else {
            // Copies the rest of the last line before that line is released below.
            first = joinedLine(first, from.column, view(lastLine).sliced(to.column));
        }
        for (size_t i = a + 1; i < b; ++i)
            release(lines[i]);
        if (!lastMoved)
            release(lastLine);
        lines.erase(lines.begin() + qsizetype(a) + 1, lines.begin() + qsizetype(b) + 1);
    }
    renumber(index);
}

// Inserts normalized text at a clamped position. Putting "ab\ncd\nef" into "XY" at column 1 gives
// "Xab", "cd" and "efY", and returns column 2 two lines further down.
MemoPos MemoText::insertAt(MemoPos at, QByteArrayView text)
{
    if (text.isEmpty())
        return at;
    const size_t index = blockOf(at.line);
    std::vector<Line> &lines = edit(index);
    const size_t local = size_t(at.line - m_firstLine[index]);
    const char *begin = text.data();
    const char *end = begin + text.size();
    const char *firstBreak = find(begin, end, '\n');
    if (firstBreak == end) {
        QByteArray &target = own(lines[local]);
        target.insert(at.column, text);
        m_longest = std::max(m_longest, target.size());
        return { at.line, at.column + text.size() };
    }
    const char *lastBreak = firstBreak;
    for (const char *p = end - 1; p > firstBreak; --p) {
        if (*p == '\n') {
            lastBreak = p;
            break;
        }
    }
    const QByteArrayView head(begin, firstBreak - begin);
    const QByteArrayView tail(lastBreak + 1, end - lastBreak - 1);

    // The last new line: the tail of the text, then the rest of the line it was put into.
    const Line split = lines[local];
    const qsizetype splitLen = view(split).size();
    Line last;
    // With a bare line break put into an unowned line, both halves stay slices of the old bytes
    // and nothing is copied.
    if (tail.isEmpty() && kind(split) != Owned) {
        last = makeLine(split.offset + at.column, splitLen - at.column, kind(split));
    } else {
        QByteArray bytes;
        bytes.reserve(tail.size() + splitLen - at.column);
        bytes.append(tail).append(view(split).sliced(at.column));
        m_longest = std::max(m_longest, bytes.size());
        last = ownedLine(std::move(bytes));
    }
    // Done after `last` is built: joinedLine() cuts an owned line in place, and the bytes behind
    // the split would be gone.
    if (kind(split) != Owned && head.isEmpty())
        lines[local] = makeLine(split.offset, at.column, kind(split));
    else
        lines[local] = joinedLine(split, at.column, head);

    std::vector<Line> fresh;
    // With a single break there are no lines between head and tail, and scanLines() would add an
    // empty one. Records hold offsets, so m_added may move as it grows.
    if (lastBreak != firstBreak) {
        const qint64 base = m_added.size();
        m_added.append(firstBreak + 1, lastBreak - firstBreak - 1);
        scanLines(m_added.constData() + base, lastBreak - firstBreak - 1, base, Added, fresh, m_longest);
    }
    fresh.push_back(last);
    lines.insert(lines.begin() + qsizetype(local) + 1, fresh.begin(), fresh.end());
    renumber(index);
    splitLarge(index);
    return { at.line + qsizetype(fresh.size()), tail.size() };
}

// removedBytes is the length of [from, to) with its breaks; the callers already have that text in
// their Edit.
MemoPos MemoText::apply(MemoPos from, MemoPos to, qsizetype removedBytes, QByteArrayView text)
{
    removeRange(from, to);
    const MemoPos end = insertAt(from, text);
    m_size += text.size() - removedBytes;
    m_flat = false;
    ++m_revision;
    return end;
}

// Puts the positions in order, cleans the text and records the step. A call that would remove and
// insert nothing leaves undo, redo and revision alone.
MemoPos MemoText::replace(MemoPos from, MemoPos to, QByteArrayView text, bool typing)
{
    from = clamped(from);
    to = clamped(to);
    if (to < from)
        std::swap(from, to);
    QByteArray clean;
    if (needsNormalizing(text)) {
        clean = normalized(text);
        text = clean;
    }
    if (from == to && text.isEmpty())
        return from;
    // Both texts are copied before apply() changes the buffers, as `text` may be a view into this
    // memo.
    Edit edit { from, slice(from, to), text.toByteArray(), {}, typing };
    edit.insertedEnd = apply(from, to, edit.removed.size(), edit.inserted);
    m_redo.clear();
    // Joins typing that goes on exactly where the last typed step ended: "a", then "b" right after
    // it, become one step inserting "ab". Typing over a selection or typing a line break starts a
    // new step.
    if (typing && from == to && !m_undo.empty() && m_undo.back().typing && m_undo.back().insertedEnd == from
        && !text.contains('\n')) {
        m_undo.back().inserted += edit.inserted;
        m_undo.back().insertedEnd = edit.insertedEnd;
    } else {
        m_undo.push_back(std::move(edit));
    }
    return m_undo.back().insertedEnd;
}

// Steps are undone newest first, so the text is just as the step left it and its stored positions
// still fit. With no step left it returns the start of the text.
MemoPos MemoText::undo()
{
    if (m_undo.empty())
        return {};
    Edit edit = std::move(m_undo.back());
    m_undo.pop_back();
    const MemoPos end = apply(edit.at, edit.insertedEnd, edit.inserted.size(), edit.removed);
    m_redo.push_back(std::move(edit));
    return end;
}

MemoPos MemoText::redo()
{
    if (m_redo.empty())
        return {};
    Edit edit = std::move(m_redo.back());
    m_redo.pop_back();
    // Where the text put back by the undo ends.
    MemoPos removedEnd = edit.at;
    // Removed text "ab\ncd" at (3,4) ends one line down at column 5 - 2 - 1 = 2, that is (4,2);
    // without a break only the column grows.
    const qsizetype lastBreak = edit.removed.lastIndexOf('\n');
    if (lastBreak < 0) {
        removedEnd.column += edit.removed.size();
    } else {
        removedEnd.line += edit.removed.count('\n');
        removedEnd.column = edit.removed.size() - lastBreak - 1;
    }
    edit.insertedEnd = apply(edit.at, removedEnd, edit.removed.size(), edit.inserted);
    // Typing after a redo begins a step of its own instead of growing this one.
    edit.typing = false;
    m_undo.push_back(std::move(edit));
    return m_undo.back().insertedEnd;
}
