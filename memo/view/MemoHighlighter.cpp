/*
 * Splits lines of XML into coloured spans with a small state machine. lex() keeps nothing between
 * calls: it takes bytes and the state they start in, and returns the state they end in. For
 * painting, spans() gets the starting state from stateAt(), lexes the line and remembers the end
 * state for the next one. stateAt() resumes from the states kept in m_states and fills in more on
 * its way. Nothing here notices a changed text, so invalidateFrom() or clear() has to be called
 * after a change.
 */
#include "memo/view/MemoHighlighter.h"

#include <QPalette>

#include <algorithm>
#include <cstring>

namespace {

using Token = MemoHighlighter::Token;
using State = MemoHighlighter::State;
using Span = MemoHighlighter::Span;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Bytes of multi-byte UTF-8 characters are not among these, so a name with such letters stays in
// one piece.
bool endsName(char c)
{
    return isSpace(c) || c == '>' || c == '/' || c == '=' || c == '<' || c == '"' || c == '\'' || c == '?';
}

bool startsWith(const char *p, const char *end, const char *what)
{
    const size_t n = std::strlen(what);
    return size_t(end - p) >= n && std::memcmp(p, what, n) == 0;
}

// The end of a construct closed by `close`, or `end` when the line ends inside it.
const char *until(const char *p, const char *end, const char *close, bool &closed)
{
    const size_t n = std::strlen(close);
    for (; p < end; ++p) {
        if (*p == close[0] && size_t(end - p) >= n && std::memcmp(p, close, n) == 0) {
            closed = true;
            return p + n;
        }
    }
    closed = false;
    return end;
}

class Spans
{
public:
    Spans(std::vector<Span> *out, const char *base)
        : m_out(out)
        , m_base(base)
    {
    }
    void add(const char *from, const char *to, Token token)
    {
        // Without a vector, lex() is run for its end state alone. Empty ranges are dropped too,
        // such as the missing name in "< ".
        if (!m_out || from >= to)
            return;
        const qsizetype a = from - m_base;
        const qsizetype b = to - m_base;
        // For "<!-- a -->" lex() adds 0 to 4 and then 4 to 10, both Comment, and this makes them
        // one span from 0 to 10.
        if (!m_out->empty() && m_out->back().token == token && m_out->back().to == a)
            m_out->back().to = b;
        else
            m_out->push_back({ a, b, token });
    }

private:
    std::vector<Span> *m_out;
    const char *m_base;
};

} // namespace

MemoHighlighter::State MemoHighlighter::lex(QByteArrayView bytes, State state, std::vector<Span> *spans)
{
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    Spans out(spans, p);
    bool closed = false;
    // Each turn takes at least one byte or, at a '<' inside a tag, changes to Text, which takes it
    // on the next turn; so the loop ends. A construct cut off by the line's end leaves its state
    // standing, and the next line goes on from there.
    while (p < end) {
        const char *start = p;
        switch (state) {
        case State::Comment:
            p = until(p, end, "-->", closed);
            out.add(start, p, Token::Comment);
            state = closed ? State::Text : state;
            break;
        case State::CData:
            p = until(p, end, "]]>", closed);
            out.add(start, p, Token::CData);
            state = closed ? State::Text : state;
            break;
        case State::Instruction:
            p = until(p, end, "?>", closed);
            out.add(start, p, Token::Instruction);
            state = closed ? State::Text : state;
            break;
        case State::Declaration:
            p = until(p, end, ">", closed);
            out.add(start, p, Token::Instruction);
            state = closed ? State::Text : state;
            break;
        case State::DoubleQuoted:
        case State::SingleQuoted: {
            const char quote = state == State::DoubleQuoted ? '"' : '\'';
            const void *hit = std::memchr(p, quote, size_t(end - p));
            p = hit ? static_cast<const char *>(hit) + 1 : end;
            out.add(start, p, Token::AttributeValue);
            state = hit ? State::Tag : state;
            break;
        }
        case State::Tag:
            if (isSpace(*p)) {
                ++p;
            } else if (*p == '>') {
                out.add(p, p + 1, Token::Markup);
                ++p;
                state = State::Text;
            } else if (*p == '/' || *p == '=' || *p == '?') {
                out.add(p, p + 1, Token::Markup);
                ++p;
            } else if (*p == '"' || *p == '\'') {
                state = *p == '"' ? State::DoubleQuoted : State::SingleQuoted;
                out.add(p, p + 1, Token::AttributeValue);
                ++p;
            } else if (*p == '<') {
                state = State::Text; // a tag left open: take the new one
            } else {
                // The branches above have taken every byte that endsName() knows, so this moves on
                // by at least one. A byte added to endsName() needs a branch here too, or the
                // outer loop would stand still.
                while (p < end && !endsName(*p))
                    ++p;
                out.add(start, p, Token::AttributeName);
            }
            break;
        case State::Text:
        default:
            if (*p == '<') {
                // The longer openings are tried first, because "<!" is also the beginning of
                // "<!--" and "<![CDATA[".
                if (startsWith(p, end, "<!--")) {
                    state = State::Comment;
                    // Past the whole opening, so that its dashes cannot count towards the closing
                    // "-->": after "<!-->" the comment is still open.
                    p += 4;
                    out.add(start, p, Token::Comment);
                } else if (startsWith(p, end, "<![CDATA[")) {
                    state = State::CData;
                    p += 9;
                    out.add(start, p, Token::CData);
                } else if (startsWith(p, end, "<?")) {
                    state = State::Instruction;
                    p += 2;
                    out.add(start, p, Token::Instruction);
                } else if (startsWith(p, end, "<!")) {
                    state = State::Declaration;
                    p += 2;
                    out.add(start, p, Token::Instruction);
                } else {
                    p += startsWith(p, end, "</") ? 2 : 1;
                    out.add(start, p, Token::Markup);
                    const char *name = p;
                    while (p < end && !endsName(*p))
                        ++p;
                    out.add(name, p, Token::ElementName);
                    state = State::Tag;
                }
            } else if (*p == '&') {
                // A reference such as "&amp;" becomes one span of five bytes. The search for ';'
                // gives up 40 bytes after the '&', and a '&' without one is passed over as plain
                // text, which gets no span.
                const char *q = p + 1;
                while (q < end && q - p < 40 && *q != ';' && !isSpace(*q) && *q != '<' && *q != '&')
                    ++q;
                if (q < end && *q == ';') {
                    out.add(p, q + 1, Token::Entity);
                    p = q + 1;
                } else {
                    ++p;
                }
            } else {
                // Plain text up to the next markup.
                const char *next = p + 1;
                while (next < end && *next != '<' && *next != '&')
                    ++next;
                p = next;
            }
            break;
        }
    }
    return state;
}

QColor MemoHighlighter::color(Token token, const QPalette &palette)
{
    // Roles of the palette, so that a dark theme gives light colours and the other way round.
    const QColor text = palette.color(QPalette::Text);
    // t is the share of b: 0.35 gives 65% of a and 35% of b. Alpha is not carried over, so a mixed
    // colour is opaque.
    const auto mix = [](const QColor &a, const QColor &b, qreal t) {
        return QColor::fromRgbF(a.redF() * (1 - t) + b.redF() * t, a.greenF() * (1 - t) + b.greenF() * t,
            a.blueF() * (1 - t) + b.blueF() * t);
    };
    switch (token) {
    case Token::ElementName:
        return palette.color(QPalette::Link);
    case Token::AttributeName:
        return palette.color(QPalette::LinkVisited);
    case Token::AttributeValue:
        return mix(palette.color(QPalette::Highlight), text, 0.35);
    case Token::Comment:
        return palette.color(QPalette::PlaceholderText);
    case Token::CData:
        return mix(palette.color(QPalette::PlaceholderText), palette.color(QPalette::Link), 0.5);
    case Token::Instruction:
        return mix(palette.color(QPalette::PlaceholderText), palette.color(QPalette::LinkVisited), 0.5);
    case Token::Entity:
        return mix(palette.color(QPalette::LinkVisited), text, 0.3);
    case Token::Markup:
        return mix(palette.color(QPalette::Link), text, 0.5);
    case Token::Text:
    default:
        return text;
    }
}

bool MemoHighlighter::startsWithMarkup(const MemoText &text)
{
    // Blank lines are skipped, but no more than the first 64 lines are looked at; the first line
    // with anything else on it decides.
    for (qsizetype i = 0; i < std::min<qsizetype>(text.lineCount(), 64); ++i) {
        QByteArrayView line = text.line(i);
        if (i == 0 && line.startsWith("\xef\xbb\xbf"))
            line = line.sliced(3);
        qsizetype first = 0;
        while (first < line.size() && (line[first] == ' ' || line[first] == '\t'))
            ++first;
        if (first < line.size())
            return line[first] == '<';
    }
    return false;
}

void MemoHighlighter::clear()
{
    m_states.clear();
    m_nextLine = -1;
}

void MemoHighlighter::invalidateFrom(qsizetype line)
{
    // The state at the start of the changed line depends only on the lines before it, so an
    // m_nextLine equal to line stays valid.
    if (m_nextLine > line)
        m_nextLine = -1;
    const size_t keep = size_t(line / kStride) + 1;
    if (m_states.size() > keep)
        std::fill(m_states.begin() + qsizetype(keep), m_states.end(), qint8(-1));
}

MemoHighlighter::State MemoHighlighter::stateAt(const MemoText &text, qsizetype line)
{
    if (line == m_nextLine)
        return m_nextState;
    const size_t strides = size_t(text.lineCount() / kStride) + 1;
    if (m_states.size() != strides)
        m_states.resize(strides, -1);
    m_states[0] = qint8(State::Text);
    const size_t target = size_t(line / kStride);
    // The nearest kept state at or before the line, looking back a bounded way.
    size_t from = target;
    while (from > 0 && m_states[from] < 0 && target - from < size_t(kLookBack))
        --from;
    // Still unknown after 16 strides means a guess of Text, and the states reached from it are
    // kept like the others. One call lexes at most 16 * 64 + 63 = 1087 lines.
    State state = m_states[from] < 0 ? State::Text : State(m_states[from]);
    for (qsizetype i = qsizetype(from) * kStride; i < line; ++i) {
        state = lex(text.line(i), state, nullptr);
        if ((i + 1) % kStride == 0)
            m_states[size_t((i + 1) / kStride)] = qint8(state);
    }
    return state;
}

std::vector<MemoHighlighter::Span> MemoHighlighter::spans(
    const MemoText &text, qsizetype line, qsizetype from, qsizetype to)
{
    std::vector<Span> out;
    const QByteArrayView bytes = text.line(line);
    if (bytes.size() <= kLongLine) {
        m_nextState = lex(bytes, stateAt(text, line), &out);
        m_nextLine = line + 1;
        // The size is tested because stateAt() may have answered from m_nextState, without fitting
        // m_states to the text.
        const size_t stride = size_t(m_nextLine / kStride);
        if (m_nextLine % kStride == 0 && stride < m_states.size())
            m_states[stride] = qint8(m_nextState);
        return out;
    }
    // Below byte 32768 the state at the line's start is still used, and at least 64 KiB are lexed.
    // m_nextState is left alone here and below, since lexing may stop before the line's end.
    if (from < kLongLine / 2) {
        lex(bytes.first(std::min(bytes.size(), std::max(to, kLongLine))), stateAt(text, line), &out);
        return out;
    }
    // Far into a long line: from a little before what is painted, as if in plain text.
    const qsizetype start = from - kLongLine / 2;
    // With from = 100000, start is 67232; lex() counts from there, so the spans are then shifted
    // by start to be offsets in the line again.
    lex(bytes.sliced(start, std::min(bytes.size(), to) - start), State::Text, &out);
    for (Span &span : out) {
        span.from += start;
        span.to += start;
    }
    return out;
}
