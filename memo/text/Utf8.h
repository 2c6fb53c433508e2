#pragma once

namespace sulvana {

// A byte that carries on a UTF-8 character (10xxxxxx) rather than starting one.
inline bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// Decodes one character of valid UTF-8 and moves p past it; a character cut short by `end`
// gives U+FFFD and moves one byte on.
inline char32_t decodeUtf8(const char *&p, const char *end)
{
    const auto byte = [](char c) { return char32_t(static_cast<unsigned char>(c)); };
    const char32_t lead = byte(*p);
    int extra = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc0 ? 1 : 0;
    if (lead < 0x80 || end - p <= extra) {
        ++p;
        return lead < 0x80 ? lead : 0xfffd;
    }
    char32_t c = lead & (0x3f >> extra);
    ++p;
    while (extra-- > 0)
        c = (c << 6) | (byte(*p++) & 0x3f);
    return c;
}

} // namespace sulvana
