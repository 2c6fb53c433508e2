#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <compare>
#include <vector>

// A place in a memo's text: a line and a byte offset into that line's UTF-8, always on the
// start of a character (or the end of the line).
struct MemoPos {
    qsizetype line = 0;
    qsizetype column = 0;
    friend bool operator==(const MemoPos &, const MemoPos &) = default;
    friend auto operator<=>(const MemoPos &, const MemoPos &) = default;
};

// How a line ends: the last line has no break, every other line keeps the bytes it had.
enum class MemoBreak : quint8 { None = 0, Lf = 1, CrLf = 2, Cr = 3 };

// The text of a memo, built for texts of hundreds of megabytes: UTF-8 lines, each ended by the
// bytes that ended it (CR LF, LF or a lone CR), no NUL.
//
// Setting a text keeps the caller's bytes (shared, not copied) and cuts them into blocks of
// lines in one pass, storing nothing per line: a block knows only its byte range and how many
// lines it has, and its lines are found again when it is looked at. A block that is edited gets
// a table of its lines, each a slice of the text or of one buffer of inserted lines, or an
// edited line's own buffer; so an edit costs the size of its block, never that of the text.
// Blocks count their bytes and (once asked) their UTF-16 units, so an offset anywhere is found
// through sums over blocks and a walk inside one block.
class MemoText
{
public:
    MemoText();

    // Replaces the whole text. Line breaks keep their bytes; the text ends at its first NUL, and
    // bytes that are not UTF-8 become U+FFFD (sulvana::memoTextUtf8). Returns false, changing
    // nothing (undo history included), when the result equals the current text byte for byte.
    bool setUtf8(const QByteArray &bytes);
    // The whole text, byte for byte as set and edited, nothing added after the last line.
    // Joining an edited text rebases it onto the joined bytes, so asking again costs nothing.
    QByteArray utf8() const;

    qsizetype lineCount() const { return m_firstLine.back(); }
    // A line's text without its break.
    QByteArrayView line(qsizetype index) const;
    MemoBreak lineBreak(qsizetype index) const;
    qsizetype lineLength(qsizetype index) const { return line(index).size(); }
    // Bytes of utf8().
    qsizetype size() const { return m_size; }
    // At least the length in bytes of the longest line (it does not shrink on deletion).
    qsizetype longestLineBound() const { return m_longest; }
    // Changes with every edit and every new text.
    quint64 revision() const { return m_revision; }
    MemoPos end() const;

    // pos moved into the text and back onto the start of its character.
    MemoPos clamped(MemoPos pos) const;
    MemoPos nextChar(MemoPos pos) const;
    MemoPos previousChar(MemoPos pos) const;
    // The bytes between two places, line breaks as they are.
    QByteArray slice(MemoPos from, MemoPos to) const;

    // Offsets into utf8() in bytes, and into its UTF-16 in units as QString counts them. An
    // offset inside a character or between the CR and LF of a break goes back to its start
    // (or on to its end with `after`).
    qint64 byteOf(MemoPos pos) const;
    MemoPos posOfByte(qint64 byte, bool after = false) const;
    qint64 unitOf(MemoPos pos) const;
    MemoPos posOfUnit(qint64 unit) const;
    qint64 unitCount() const;

    // The first match of needle starting at or after byte `from`, or the last one ending at or
    // before it when searching backward; -1 when there is none.
    qint64 find(QByteArrayView needle, qint64 from, bool backward) const;

    // Replaces [from, to) by text (normalized as above) and returns the end of the inserted
    // text. Consecutive typing merges into one undo step.
    MemoPos replace(MemoPos from, MemoPos to, QByteArrayView text, bool typing = false);
    // The same on byte offsets of utf8() (moved onto character starts); returns the byte
    // after the inserted text.
    qint64 replaceBytes(qint64 from, qint64 to, QByteArrayView text, bool typing = false);

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    // Both return the end of the text they put back.
    MemoPos undo();
    MemoPos redo();

    // What the last edit, undo or redo did, for those who report changes: at most kChangeHead
    // bytes of the removed and inserted texts are kept.
    static constexpr qsizetype kChangeHead = 64 * 1024;
    struct Change {
        qint64 at = 0;
        qint64 removed = 0;
        qint64 inserted = 0;
        QByteArray removedHead;
        QByteArray insertedHead;
    };
    const Change &lastChange() const { return m_change; }

private:
    enum Kind : quint64 { Base = 0, Added = 1, Owned = 2 };
    // A line of an edited block: a slice of m_base or m_added, or a buffer of its own
    // (m_owned[offset]), and its break.
    struct Line {
        qint64 offset = 0;
        quint64 bits = 0; // size << 4 | break << 2 | kind
    };
    struct Block {
        qint64 begin = 0; // untouched: the lines with their breaks are m_base[begin, end)
        qint64 end = 0;
        qsizetype count = 0;
        qint64 bytes = 0; // with the breaks
        qint64 units = -1; // UTF-16 units with the breaks; -1 until counted
        bool untouched = true;
        std::vector<Line> lines; // an edited block's lines
    };
    struct Decoded {
        qint64 begin = -1;
        qint64 end = -1;
        std::vector<Line> lines;
    };
    struct Edit {
        qint64 at = 0;
        QByteArray removed;
        QByteArray inserted;
        bool typing = false;
    };
    class Walker;

    static Kind kind(const Line &l) { return Kind(l.bits & 3); }
    static MemoBreak breakOf(const Line &l) { return MemoBreak((l.bits >> 2) & 3); }
    static qsizetype sliceSize(const Line &l) { return qsizetype(l.bits >> 4); }
    static Line makeLine(qint64 offset, qsizetype size, MemoBreak brk, Kind kind)
    {
        return { offset, (quint64(size) << 4) | (quint64(brk) << 2) | kind };
    }
    static void setBreak(Line &l, MemoBreak brk) { l.bits = (l.bits & ~quint64(12)) | (quint64(brk) << 2); }
    static void scanLines(
        const char *data, qsizetype size, qint64 base, Kind kind, std::vector<Line> &out, qsizetype &longest);
    void load(const QByteArray &bytes);

    size_t blockOf(qsizetype line) const;
    size_t blockOfByte(qint64 byte) const;
    const std::vector<Line> &linesOf(size_t block) const;
    std::vector<Line> decode(const Block &block) const;
    std::vector<Line> &edit(size_t block);
    void recount(size_t block);
    void renumber(size_t fromBlock);
    bool splitLarge(size_t block);
    void forgetDecoded() const;
    qint64 blockUnits(size_t block) const;
    void countUnitsUpTo(size_t block) const;

    // The line holding a byte and the byte's offset from that line's start (past its text when
    // the byte is one of its break).
    struct Spot {
        qsizetype line = 0;
        qsizetype offset = 0;
        Line l;
    };
    Spot locate(qint64 byte) const;
    char byteAt(qint64 byte) const;

    QByteArrayView view(const Line &l) const;
    QByteArray &own(Line &l);
    Line ownedLine(QByteArray bytes, MemoBreak brk);
    Line joinedLine(const Line &l, qsizetype keep, QByteArrayView rest);
    void release(const Line &l);
    void removeRange(MemoPos from, MemoPos to);
    MemoPos insertAt(MemoPos at, QByteArrayView text);
    void apply(qint64 from, qint64 to, QByteArrayView removed, QByteArrayView text);
    void noteChange(const Edit &edit, bool undone);

    // Mutable: utf8() rebases the text onto the bytes it joins, which changes no content.
    mutable QByteArray m_base;
    mutable QByteArray m_added;
    mutable std::vector<QByteArray> m_owned;
    mutable std::vector<qint64> m_freeSlots;
    mutable std::vector<Block> m_blocks;
    mutable std::vector<qsizetype> m_firstLine; // per block, then the line count
    mutable std::vector<qint64> m_firstByte; // per block, then the size
    mutable std::vector<qint64> m_firstUnit; // valid for its first m_unitsKnown entries
    mutable size_t m_unitsKnown = 1;
    // m_base holds exactly the text, so utf8() is m_base itself.
    mutable bool m_flat = true;
    mutable std::array<Decoded, 4> m_decoded;
    mutable size_t m_nextDecoded = 0;
    qsizetype m_size = 0;
    qsizetype m_longest = 0;
    quint64 m_revision = 0;
    bool m_split = false;
    std::vector<Edit> m_undo;
    std::vector<Edit> m_redo;
    Change m_change;
};
