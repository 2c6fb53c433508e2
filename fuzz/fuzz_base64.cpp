// The base64 decoder on arbitrary text: in place and into a buffer alike, within the bound, in
// pieces as whole, and equal to a plain decoder that checks the text first (the alphabet, white
// space between, RFC 4648 padding); damage raises "Error" on every path.
#include "fuzz/FuzzInput.h"
#include "packed/Base64.h"
#include "packed/PackedErrors.h"

#include <optional>

using namespace sulvana;

namespace {

bool inAlphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// White space dropped; then groups of the alphabet, the last one with two or three characters,
// padded to four or not; Qt decodes what passes.
std::optional<QByteArray> reference(const QByteArray &text)
{
    QByteArray chars;
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            chars.append(c);
    }
    qsizetype data = 0;
    while (data < chars.size() && inAlphabet(chars[data]))
        ++data;
    const qsizetype padding = chars.size() - data;
    if (chars.mid(data) != QByteArray(padding, '=') || padding > 2 || data % 4 == 1)
        return std::nullopt;
    if (padding > 0 && (data + padding) % 4 != 0)
        return std::nullopt;
    chars.truncate(data);
    while (chars.size() % 4 != 0)
        chars.append('=');
    // Qt checks that leftover bits are zero only in strict mode; the decoder drops them.
    return QByteArray::fromBase64(chars);
}

template <typename Decode> std::optional<QByteArray> outcome(Decode decode)
{
    try {
        return decode();
    } catch (const InflateError &) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text = fuzz::bytesOf(data, size);
    const std::optional<QByteArray> decoded = outcome([&] { return decodeBase64(QByteArrayView(text)); });
    if (decoded && std::size_t(decoded->size()) > base64DecodedBound(std::size_t(text.size())))
        fuzz::fail("more bytes than the bound", text);

    const std::optional<QByteArray> inPlace = outcome([&] {
        QByteArray bytes = text;
        bytes.truncate(qsizetype(decodeBase64(bytes.data(), std::size_t(bytes.size()), bytes.data())));
        return bytes;
    });
    if (inPlace != decoded)
        fuzz::fail("decoding in place differs", text);

    const std::optional<QByteArray> inPieces = outcome([&] {
        Base64Stream stream;
        for (qsizetype i = 0; i < text.size(); i += 7)
            stream.append(text.constData() + i, std::size_t(qMin<qsizetype>(7, text.size() - i)));
        return stream.take();
    });
    if (inPieces != decoded)
        fuzz::fail("decoding in pieces differs", text);

    if (decoded != reference(text))
        fuzz::fail("differs from the plain decoder", text);
    return 0;
}
