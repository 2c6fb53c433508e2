#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>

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

} // namespace sulvana
