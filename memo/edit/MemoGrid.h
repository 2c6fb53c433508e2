#pragma once

#include "memo/text/MemoText.h"

// Where the characters of a memo's lines stand on a grid of equal cells, as far as the caret's
// moves need it: Up and Down keep to a cell column, not to a byte offset. This plain grid gives
// every character one cell and a tab the cells up to the next multiple of kTabCells; the
// widget's MemoColumns measures the characters in its font instead.
class MemoGrid
{
public:
    static constexpr int kTabCells = 8;

    virtual ~MemoGrid() = default;

    // The cell column where the character at byte offset `byte` of a line starts.
    virtual qint64 columnAt(const MemoText &text, qsizetype line, qsizetype byte) const;
    // The start of the character that covers cell `column`, or the end of the line.
    virtual qsizetype byteAtColumn(const MemoText &text, qsizetype line, qint64 column) const;
};
