#pragma once

namespace sulvana {

// A byte that carries on a UTF-8 character (10xxxxxx) rather than starting one.
inline bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

} // namespace sulvana
