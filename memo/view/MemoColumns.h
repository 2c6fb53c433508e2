#pragma once

#include "memo/edit/MemoGrid.h"
#include "memo/text/MemoText.h"

#include <QFont>
#include <QHash>

#include <array>
#include <vector>

// Where the characters of a memo's lines stand on a grid of equal cells: a tab reaches the next
// multiple of 8 cells, a wide character takes two cells and a combining mark none. Only the
// cells of the part of a line that is asked about are counted; a line of many megabytes keeps
// checkpoints, so that painting a slice of it or moving the caret along it stays quick. The
// memo's editor keeps Up and Down to these columns.
class MemoColumns final : public MemoGrid
{
public:
    void setFont(const QFont &font);
    qreal cellWidth() const { return m_cell; }

    // The character drawn for c (control characters are shown as their pictures), its cells and
    // whether the font's advance equals its cells, so that a run of such characters is drawn
    // as one string.
    static char32_t shown(char32_t c);
    int cells(char32_t c) const;
    bool fitsCells(char32_t c) const;

    struct Spot {
        qsizetype byte = 0;
        qint64 column = 0;
    };
    // The cell column where the character at byte offset `byte` of a line starts.
    qint64 columnAt(const MemoText &text, qsizetype line, qsizetype byte) const override;
    // The start of the character that covers cell `column`, or the end of the line.
    Spot charAt(const MemoText &text, qsizetype line, qint64 column) const;
    qsizetype byteAtColumn(const MemoText &text, qsizetype line, qint64 column) const override
    {
        return charAt(text, line, column).byte;
    }
    // The cells of a whole line.
    qint64 lineColumns(const MemoText &text, qsizetype line) const;

    // Decodes one character of valid UTF-8 and moves p past it.
    static char32_t decode(const char *&p, const char *end);

private:
    struct Checkpoints {
        qsizetype line = -1;
        std::vector<qsizetype> bytes;
        std::vector<qint64> columns;
        qint64 total = 0;
    };
    qint64 advance(const char *p, const char *end, qint64 column) const;
    Spot locate(const char *begin, const char *p, const char *end, qint64 column, qint64 target) const;
    const Checkpoints *checkpoints(const MemoText &text, qsizetype line) const;
    quint8 measure(char32_t c) const;

    QFont m_font;
    qreal m_cell = 8;
    std::array<bool, 128> m_asciiFits {};
    mutable QHash<char32_t, quint8> m_measured; // cells | fits << 2
    mutable std::vector<Checkpoints> m_cache;
    mutable const MemoText *m_cacheText = nullptr;
    mutable quint64 m_cacheRevision = 0;
};
