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

// The text of a memo, built for texts of hundreds of megabytes: UTF-8 lines with LF between
// them, no CR and no NUL.
//
// Setting a text keeps the caller's bytes (shared, not copied) and cuts them into blocks of
// lines in one pass, storing nothing per line: a block knows only its byte range and how many
// lines it has, and its lines are found again when it is looked at. A block that is edited gets
// a table of its lines, each a slice of the text or of one buffer of inserted lines, or an
// edited line's own buffer; so an edit costs the size of its block, never that of the text.
class MemoText
{
public:
    MemoText();

    // Replaces the whole text: CR LF and lone CR end a line like LF, the text ends at its first
    // NUL, and bytes that are not UTF-8 become U+FFFD. Returns false, changing nothing (undo
    // history included), when the result equals the current text.
    bool setUtf8(const QByteArray &bytes);
    // The whole text with LF line ends and nothing added after the last line. Joining an edited
    // text rebases it onto the joined bytes, so asking again costs nothing.
    QByteArray utf8() const;
    // The rules of setUtf8 applied to a piece of text (pasted or typed).
    static QByteArray normalized(QByteArrayView bytes);

    qsizetype lineCount() const { return m_firstLine.back(); }
    QByteArrayView line(qsizetype index) const;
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
    QByteArray slice(MemoPos from, MemoPos to) const;

    // Replaces [from, to) by text (normalized as above) and returns the end of the inserted
    // text. Consecutive typing merges into one undo step.
    MemoPos replace(MemoPos from, MemoPos to, QByteArrayView text, bool typing = false);

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    // Both return the end of the text they put back.
    MemoPos undo();
    MemoPos redo();

private:
    enum Kind : quint64 { Base = 0, Added = 1, Owned = 2 };
    // A line of an edited block: a slice of m_base or m_added, or a buffer of its own
    // (m_owned[offset]).
    struct Line {
        qint64 offset = 0;
        quint64 sizeKind = 0; // size << 2 | kind
    };
    struct Block {
        qint64 begin = 0; // untouched: the lines with their breaks are m_base[begin, end)
        qint64 end = 0;
        qsizetype count = 0;
        bool untouched = true;
        std::vector<Line> lines; // an edited block's lines
    };
    struct Decoded {
        qint64 begin = -1;
        qint64 end = -1;
        std::vector<Line> lines;
    };
    struct Edit {
        MemoPos at;
        QByteArray removed;
        QByteArray inserted;
        MemoPos insertedEnd;
        bool typing = false;
    };
    class Walker;

    static Kind kind(const Line &l) { return Kind(l.sizeKind & 3); }
    static Line makeLine(qint64 offset, qsizetype size, Kind kind) { return { offset, (quint64(size) << 2) | kind }; }
    static void scanLines(
        const char *data, qsizetype size, qint64 base, Kind kind, std::vector<Line> &out, qsizetype &longest);
    void load(const QByteArray &bytes);
    bool sameLines(const MemoText &other) const;

    size_t blockOf(qsizetype line) const;
    const std::vector<Line> &linesOf(size_t block) const;
    std::vector<Line> decode(const Block &block) const;
    std::vector<Line> &edit(size_t block);
    void renumber(size_t fromBlock);
    void splitLarge(size_t block);
    void forgetDecoded() const;

    QByteArrayView view(const Line &l) const;
    QByteArray &own(Line &l);
    Line ownedLine(QByteArray bytes);
    Line joinedLine(const Line &l, qsizetype keep, QByteArrayView rest);
    void release(const Line &l);
    void removeRange(MemoPos from, MemoPos to);
    MemoPos insertAt(MemoPos at, QByteArrayView text);
    MemoPos apply(MemoPos from, MemoPos to, qsizetype removedBytes, QByteArrayView text);

    // Mutable: utf8() rebases the text onto the bytes it joins, which changes no content.
    mutable QByteArray m_base;
    mutable bool m_baseHasCr = false;
    mutable QByteArray m_added;
    mutable std::vector<QByteArray> m_owned;
    mutable std::vector<qint64> m_freeSlots;
    mutable std::vector<Block> m_blocks;
    mutable std::vector<qsizetype> m_firstLine; // per block, then the line count
    // m_base holds exactly the text, so utf8() is m_base itself.
    mutable bool m_flat = true;
    mutable std::array<Decoded, 4> m_decoded;
    mutable size_t m_nextDecoded = 0;
    qsizetype m_size = 0;
    qsizetype m_longest = 0;
    quint64 m_revision = 0;
    std::vector<Edit> m_undo;
    std::vector<Edit> m_redo;
};
