#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

namespace sulvana {

// Base64 as RFC 4648 has it (alphabet "A-Za-z0-9+/"), with the white space that packed files
// hold between groups: blanks, tabs, CR and LF are skipped wherever they stand. Any other byte is
// damage: a URL-safe or non-ASCII character, an entity's "&" or "<" among the groups, a lone
// character in the final group, "=" anywhere but as the padding of the final group, or data
// after that padding. The final group may come without its padding (two characters give one
// byte, three give two); leftover bits are dropped unchecked.

// The most bytes n characters can decode to: ((n + 3) / 4) * 3.
constexpr std::size_t base64DecodedBound(std::size_t n)
{
    return (n / 4 + (n % 4 != 0)) * 3;
}

// Decodes n characters into out, which must hold base64DecodedBound(n) bytes, or be in itself:
// output never overtakes input, so a text can be decoded in place. Returns the number of bytes
// written; a text that is not base64 raises InflateError "Error", as a damaged stream does.
std::size_t decodeBase64(const char *in, std::size_t n, char *out);

QByteArray decodeBase64(QByteArrayView text);

// The same decoding state carried between pieces: an incomplete group, the padding seen so far,
// and whether the text has turned out not to be base64.
struct Base64Group {
    std::uint32_t acc = 0;
    int count = 0; // characters of the group so far
    int padding = 0; // "=" after them; the text's end once count + padding is 4
    bool damaged = false;
};

// The same decoding for a text that arrives in pieces (as a parser hands it over): the pieces
// decode to what their concatenation decodes to, into one buffer that grows as needed.
class Base64Stream
{
public:
    // Room for the bytes of about this many characters, when the size is known in advance.
    void reserve(std::size_t characters);
    // Never raises, as the parser's callbacks call it: damage is kept for finish and take.
    void append(const char *in, std::size_t n);
    // Whether appending n characters keeps the decoded bytes where they are.
    bool staysInPlace(std::size_t n) const { return need(n) <= m_out.size(); }
    // The bytes decoded so far (whole groups only, until finish).
    const char *data() const { return m_out.constData(); }
    std::size_t size() const { return std::size_t(m_size); }
    // Adds the bytes of the final incomplete group, in place; false when the text was not
    // base64 (the decoded bytes are then not the payload's).
    bool finish();
    // The decoded bytes, the final incomplete group included; the stream is then empty again.
    // InflateError "Error" when the text was not base64.
    QByteArray take();

private:
    // The room an append of n characters needs: the whole groups of the carried characters and
    // these, and two bytes more that the fast path may store past the decoded ones (or that the
    // final group takes).
    qsizetype need(std::size_t n) const { return m_size + qsizetype((std::size_t(m_group.count) + n) / 4 * 3) + 2; }

    QByteArray m_out;
    qsizetype m_size = 0;
    Base64Group m_group; // an incomplete group carried to the next piece
};

} // namespace sulvana
