#pragma once

#include "memo/text/MemoText.h"

#include <QColor>

#include <vector>

class QPalette;

// XML highlighting for a memo. Only lines about to be painted are lexed: the lexer's state is
// kept at the start of every kStride-th line, so painting a line lexes at most the lines since
// the last kept state, and an edit forgets only the states after it. Where no state is kept
// within kLookBack strides before a line (a jump to the end of a large text), lexing starts
// there as if in plain text; XML falls back into step at the next tag.
class MemoHighlighter
{
public:
    enum class Token : quint8 {
        Text,
        Markup,
        ElementName,
        AttributeName,
        AttributeValue,
        Comment,
        CData,
        Instruction,
        Entity,
    };
    // Where the lexer stands at a line's start.
    enum class State : quint8 { Text, Tag, DoubleQuoted, SingleQuoted, Comment, CData, Instruction, Declaration };
    struct Span {
        qsizetype from = 0; // bytes of the line
        qsizetype to = 0;
        Token token = Token::Text;
    };

    static constexpr qsizetype kStride = 64;
    static constexpr qsizetype kLookBack = 16;
    // A line longer than this is lexed only around what is painted of it.
    static constexpr qsizetype kLongLine = 64 * 1024;

    // Lexes bytes from state; spans (when given) get the tokens, merged where they touch.
    static State lex(QByteArrayView bytes, State state, std::vector<Span> *spans);
    static QColor color(Token token, const QPalette &palette);
    // Whether a text looks like markup: the first thing after white space (and a byte-order
    // mark) is a tag.
    static bool startsWithMarkup(const MemoText &text);

    // The spans of bytes [from, to) of a line (all of it for a line of ordinary length).
    std::vector<Span> spans(const MemoText &text, qsizetype line, qsizetype from, qsizetype to);
    State stateAt(const MemoText &text, qsizetype line);
    // Forgets what was learnt from the given line on (the text changed there).
    void invalidateFrom(qsizetype line);
    void clear();

private:
    std::vector<qint8> m_states; // per stride, -1 unknown
    // The state after the line painted last: painting goes line after line.
    qsizetype m_nextLine = -1;
    State m_nextState = State::Text;
};
