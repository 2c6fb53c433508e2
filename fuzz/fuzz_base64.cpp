// The lenient base64 decoder on arbitrary text: in place and into a buffer alike, within the
// bound, and equal to a plain decoder fed only the alphabet's characters.
#include "fuzz/FuzzInput.h"
#include "packed/Base64.h"

using namespace sulvana;

namespace {

bool inAlphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Every alphabet character kept, groups of four decoded by Qt; a lone last character gives
// nothing, two or three give one or two bytes.
QByteArray reference(const QByteArray &text)
{
    QByteArray chars;
    for (const char c : text) {
        if (inAlphabet(c))
            chars.append(c);
    }
    if (chars.size() % 4 == 1)
        chars.chop(1);
    while (chars.size() % 4 != 0)
        chars.append('=');
    // Qt checks that leftover bits are zero only in strict mode; the lenient rule drops them.
    return QByteArray::fromBase64(chars);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text = fuzz::bytesOf(data, size);
    const QByteArray decoded = decodeBase64(QByteArrayView(text));
    if (std::size_t(decoded.size()) > base64DecodedBound(std::size_t(text.size())))
        fuzz::fail("more bytes than the bound", text);

    QByteArray inPlace = text;
    const std::size_t n = decodeBase64(inPlace.data(), std::size_t(inPlace.size()), inPlace.data());
    if (QByteArrayView(inPlace.constData(), qsizetype(n)) != QByteArrayView(decoded))
        fuzz::fail("decoding in place differs", text);

    if (decoded != reference(text))
        fuzz::fail("differs from the plain decoder", text);
    return 0;
}
