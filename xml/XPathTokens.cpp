/*
 * Splits an expression into tokens in one left-to-right pass, run by the constructor, and
 * afterwards answers questions about them by index. While reading, followsOperand is asked about
 * the index the next token will get, which decides whether a star or a name such as div is an
 * operator. A fault ends the pass early: the tokens read so far stay and m_clean stays false.
 * Token offsets count bytes of the source, as the ranges given to spliced do.
 */
#include "xml/XPathTokens.h"

#include <algorithm>

namespace sulvana {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Bytes of multi-byte UTF-8 count as letters: the expressions come from well-formed XML.
bool isNameStart(char c)
{
    // Where char is signed these bytes are negative, so without the cast the comparison with 0x80
    // would fail for them.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

bool isNameChar(char c)
{
    return isNameStart(c) || isDigit(c) || c == '-' || c == '.';
}

bool isOperatorName(QByteArrayView name)
{
    return name == "and" || name == "or" || name == "div" || name == "mod";
}

} // namespace

XPathTokens::XPathTokens(const QByteArray &source)
    : m_source(source)
{
    read();
}

QByteArrayView XPathTokens::text(qsizetype i) const
{
    const Token &t = (*this)[i];
    return QByteArrayView(m_source).sliced(t.begin, t.end - t.begin);
}

bool XPathTokens::is(qsizetype i, Kind kind) const
{
    // An index outside the tokens gives false, so callers may ask about i - 1 or i + 1 unchecked.
    return i >= 0 && i < size() && (*this)[i].kind == kind;
}

bool XPathTokens::is(qsizetype i, Kind kind, QByteArrayView text) const
{
    return is(i, kind) && this->text(i) == text;
}

bool XPathTokens::isCallOf(qsizetype i, QByteArrayView name) const
{
    if (!is(i, Kind::Function))
        return false;
    const QByteArrayView called = text(i);
    const qsizetype colon = called.indexOf(':');
    // The prefix is cut off, not resolved: ext:trim has its colon at 3 and compares as trim.
    return (colon < 0 ? called : called.sliced(colon + 1)) == name;
}

bool XPathTokens::followsOperand(qsizetype i) const
{
    if (i <= 0)
        return false;
    // Only the token before i is read, so i may equal size(). In "* * 2" the first star is a Name,
    // having nothing before it; the second follows that Name and is an Operator.
    switch ((*this)[i - 1].kind) {
    case Kind::At:
    case Kind::Axis:
    case Kind::OpenParen:
    case Kind::OpenBracket:
    case Kind::Comma:
    case Kind::Operator:
    case Kind::Slash:
    case Kind::DoubleSlash:
    case Kind::Function:
        return false;
    default:
        return true;
    }
}

bool XPathTokens::startsOperand(qsizetype i) const
{
    return i == 0 || is(i - 1, Kind::OpenParen) || is(i - 1, Kind::OpenBracket) || is(i - 1, Kind::Comma)
        || is(i - 1, Kind::Operator);
}

void XPathTokens::read()
{
    const QByteArray &s = m_source;
    const qsizetype n = s.size();
    // Past the end this gives a NUL, which no test below accepts, so looking ahead needs no bounds
    // check.
    const auto at = [&](qsizetype i) { return i < n ? s[i] : '\0'; };
    std::vector<qsizetype> open; // indices of the brackets not yet closed
    qsizetype i = 0;
    const auto add = [&](Kind kind, qsizetype begin, qsizetype end) {
        m_tokens.push_back(Token { kind, begin, end, int(open.size()), -1 });
        i = end;
    };
    // The end of the NCName starting at i.
    const auto ncName = [&](qsizetype from) {
        while (from < n && isNameChar(s[from]))
            ++from;
        return from;
    };

    for (;;) {
        while (i < n && isSpace(s[i]))
            ++i;
        if (i >= n)
            break;
        const qsizetype begin = i;
        const char c = s[i];
        const char next = at(i + 1);
        if (c == '\'' || c == '"') {
            const qsizetype close = s.indexOf(c, i + 1);
            if (close < 0)
                return;
            add(Kind::Literal, begin, close + 1);
        } else if (isDigit(c) || (c == '.' && isDigit(next))) {
            qsizetype end = i;
            while (end < n && isDigit(s[end]))
                ++end;
            // For ".5" the first loop takes nothing and the point is met here; "5." ends after the
            // point.
            if (at(end) == '.')
                for (++end; end < n && isDigit(s[end]);)
                    ++end;
            add(Kind::Number, begin, end);
        } else if (c == '.') {
            add(Kind::Dot, begin, next == '.' ? i + 2 : i + 1);
        } else if (c == '/') {
            next == '/' ? add(Kind::DoubleSlash, begin, i + 2) : add(Kind::Slash, begin, i + 1);
        } else if (c == '(' || c == '[') {
            // Added before it is pushed, as a closing bracket is added after the pop, so both get
            // the outer depth: in "a[(b)]" the square brackets have 0, the round ones 1 and b has
            // 2.
            add(c == '(' ? Kind::OpenParen : Kind::OpenBracket, begin, i + 1);
            open.push_back(size() - 1);
        } else if (c == ')' || c == ']') {
            const Kind opener = c == ')' ? Kind::OpenParen : Kind::OpenBracket;
            if (open.empty() || (*this)[open.back()].kind != opener)
                return;
            const qsizetype pair = open.back();
            open.pop_back();
            add(c == ')' ? Kind::CloseParen : Kind::CloseBracket, begin, i + 1);
            m_tokens.back().partner = pair;
            m_tokens[size_t(pair)].partner = size() - 1;
        } else if (c == ',') {
            add(Kind::Comma, begin, i + 1);
        } else if (c == '@') {
            add(Kind::At, begin, i + 1);
        } else if (c == '|' || c == '+' || c == '-' || c == '=') {
            add(Kind::Operator, begin, i + 1);
        } else if (c == '!') {
            if (next != '=')
                return;
            add(Kind::Operator, begin, i + 2);
        } else if (c == '<' || c == '>') {
            add(Kind::Operator, begin, next == '=' ? i + 2 : i + 1);
        } else if (c == '*' && followsOperand(size())) {
            add(Kind::Operator, begin, i + 1);
        } else if (c == '$' || c == '*' || isNameStart(c)) {
            const bool variable = c == '$';
            qsizetype end = variable ? i + 1 : i;
            if (c == '*') {
                add(Kind::Name, begin, i + 1);
                continue;
            }
            if (!isNameStart(at(end)))
                return;
            end = ncName(end);
            // In "div div 2" the first div is a Name and only the second an Operator; in "a/div"
            // it follows a slash and stays a name.
            if (!variable && followsOperand(size()) && isOperatorName(QByteArrayView(s).sliced(i, end - i))) {
                add(Kind::Operator, begin, end);
                continue;
            }
            // prefix:local or prefix:*, never the "::" of an axis
            bool wildcard = false;
            // For "p:*" end moves from 1 to 3; for "child::a" it stays at 5 and the axis test
            // below takes over.
            if (at(end) == ':' && at(end + 1) != ':') {
                if (at(end + 1) == '*' && !variable) {
                    end += 2;
                    wildcard = true;
                } else if (isNameStart(at(end + 1))) {
                    end = ncName(end + 1);
                } else {
                    return;
                }
            }
            if (variable) {
                add(Kind::Variable, begin, end);
                continue;
            }
            // White space may stand before "(" or "::". In "child :: a" the Axis token runs from 0
            // to 8 and its text keeps the blank.
            qsizetype after = end;
            while (after < n && isSpace(s[after]))
                ++after;
            if (!wildcard && at(after) == '(')
                add(Kind::Function, begin, end);
            else if (!wildcard && at(after) == ':' && at(after + 1) == ':')
                add(Kind::Axis, begin, after + 2);
            else
                add(Kind::Name, begin, end);
        } else {
            return;
        }
    }
    // Reached only when the text ran out without a fault; a bracket still open then makes it
    // false.
    m_clean = open.empty();
}

QByteArray spliced(const QByteArray &source, std::vector<XPathSplice> splices)
{
    if (splices.empty())
        return source;
    std::sort(
        splices.begin(), splices.end(), [](const XPathSplice &a, const XPathSplice &b) { return a.begin < b.begin; });
    QByteArray out;
    qsizetype copied = 0;
    for (const XPathSplice &splice : splices) {
        // Offsets refer to source, not to out. With "a+b+c", [0, 1) becoming xx and [4, 5)
        // becoming y, the gap copied second is "+b+" and the result xx+b+y.
        out.append(source.mid(copied, splice.begin - copied)).append(splice.replacement);
        copied = splice.end;
    }
    return out.append(source.mid(copied));
}

} // namespace sulvana
