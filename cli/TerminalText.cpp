/*
 * Copies UTF-8 text byte by byte, turning control characters into visible escapes and leaving
 * other bytes as they are.
 */
#include "cli/TerminalText.h"

namespace sulvana::cli {

namespace {

// Takes code points up to 0xff, as just two digits are written: 0x1b gives \x1b.
void appendEscape(QByteArray &out, unsigned codePoint)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[(codePoint >> 4) & 0xf];
    out += digits[codePoint & 0xf];
}

} // namespace

QByteArray terminalText(QByteArrayView utf8)
{
    QByteArray out;
    out.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7f) {
            // The second byte equals the code point here, so C2 9B becomes \x9b; the increment
            // keeps that byte from being handled again.
            appendEscape(out, c);
        } else if (c == 0xc2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80
            && static_cast<unsigned char>(utf8[i + 1]) <= 0x9f) {
            // C1 controls are two bytes in UTF-8; a terminal acts on U+009B as on ESC [.
            appendEscape(out, static_cast<unsigned char>(utf8[++i]));
        } else {
            out += char(c);
        }
    }
    return out;
}

} // namespace sulvana::cli
