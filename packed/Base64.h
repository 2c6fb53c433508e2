#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

namespace sulvana {

// Lenient base64 (RFC 2045 alphabet): every byte outside "A-Za-z0-9+/" is skipped wherever it
// stands, "=" included, and decoding goes on after it. A final group of three characters gives
// two bytes, of two characters one byte, of one character nothing; leftover bits are dropped
// unchecked.

// The most bytes n characters can decode to: ((n + 3) / 4) * 3.
constexpr std::size_t base64DecodedBound(std::size_t n)
{
    return (n / 4 + (n % 4 != 0)) * 3;
}

// Decodes n characters into out, which must hold base64DecodedBound(n) bytes, or be in itself:
// output never overtakes input, so a text can be decoded in place. Returns the number of bytes
// written.
std::size_t decodeBase64(const char *in, std::size_t n, char *out);

QByteArray decodeBase64(QByteArrayView text);

// The same decoding for a text that arrives in pieces (as a parser hands it over): the pieces
// decode to what their concatenation decodes to, into one buffer that grows as needed.
class Base64Stream
{
public:
    // Room for the bytes of about this many characters, when the size is known in advance.
    void reserve(std::size_t characters);
    void append(const char *in, std::size_t n);
    // Whether appending n characters keeps the decoded bytes where they are.
    bool staysInPlace(std::size_t n) const { return need(n) <= m_out.size(); }
    // The bytes decoded so far (whole groups only, until finish).
    const char *data() const { return m_out.constData(); }
    std::size_t size() const { return std::size_t(m_size); }
    // Adds the bytes of the final incomplete group, in place.
    void finish();
    // The decoded bytes, the final incomplete group included; the stream is then empty again.
    QByteArray take();

private:
    // The room an append of n characters needs: the whole groups of the carried characters and
    // these, and two bytes more that the fast path may store past the decoded ones (or that the
    // final group takes).
    qsizetype need(std::size_t n) const { return m_size + qsizetype((std::size_t(m_count) + n) / 4 * 3) + 2; }

    QByteArray m_out;
    qsizetype m_size = 0;
    std::uint32_t m_acc = 0; // an incomplete group carried to the next piece
    int m_count = 0;
};

} // namespace sulvana
