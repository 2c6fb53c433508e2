#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace sulvana {

// The tokens of an XPath 1.0 expression (or an XSLT pattern), with byte offsets into its text so
// that a rewrite can splice the text, and the bracket depth of each token. Kept to what the quick
// paths ask: a name followed by "(" is a function (node type tests such as text() included), a
// name followed by "::" an axis, and "*" and the names and, or, div, mod are operators only after
// an operand, as XPath reads them.
class XPathTokens
{
public:
    enum class Kind {
        Literal, // '...' or "..."
        Number,
        Name, // a name test: QName, *, prefix:*
        Function, // the name of a call; the "(" is the next token
        Axis, // name:: (the token holds the "::")
        Variable, // $QName
        Operator, // and or div mod * + - = != < <= > >= |
        Slash,
        DoubleSlash,
        At,
        Dot, // . or ..
        Comma,
        OpenParen,
        CloseParen,
        OpenBracket,
        CloseBracket,
    };

    struct Token {
        Kind kind;
        qsizetype begin;
        qsizetype end;
        int depth; // "(" and "[" open around it; a bracket has the depth of its pair's outside
        qsizetype partner; // for a bracket, the index of the one that pairs with it; else -1
    };

    explicit XPathTokens(const QByteArray &source);

    // Whether the whole text was read: every literal closed, every character part of a token,
    // every bracket paired with one of its own kind. The other members describe what was read
    // until the first fault.
    bool isClean() const { return m_clean; }

    qsizetype size() const { return qsizetype(m_tokens.size()); }
    const Token &operator[](qsizetype i) const { return m_tokens[size_t(i)]; }
    QByteArrayView text(qsizetype i) const;

    // Whether token i exists and is of kind (and, when given, has exactly this text).
    bool is(qsizetype i, Kind kind) const;
    bool is(qsizetype i, Kind kind, QByteArrayView text) const;
    // A Function token whose name without prefix is name.
    bool isCallOf(qsizetype i, QByteArrayView name) const;

    // Whether the token before i ends an operand, so that "*" and the operator names that follow
    // it are operators.
    bool followsOperand(qsizetype i) const;
    // Whether token i stands where an operand begins: first, or after "(", "[", "," or an
    // operator (not a step after "/", "@" or an axis).
    bool startsOperand(qsizetype i) const;

private:
    void read();

    QByteArray m_source;
    std::vector<Token> m_tokens;
    bool m_clean = false;
};

// One replacement of source bytes [begin, end).
struct XPathSplice {
    qsizetype begin;
    qsizetype end;
    QByteArray replacement;
};

// source with the splices applied, in any order; they do not overlap.
QByteArray spliced(const QByteArray &source, std::vector<XPathSplice> splices);

} // namespace sulvana
