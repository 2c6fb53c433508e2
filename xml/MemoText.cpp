#include "xml/MemoText.h"

#include <cstring>

namespace sulvana {

namespace {

bool isParagraphBreak(char16_t c)
{
    return c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}

} // namespace

QString memoText(const QString &text)
{
    QString out = text;
    const qsizetype nul = out.indexOf(QChar(u'\0'));
    if (nul >= 0)
        out.truncate(nul);
    if (out.contains(u'\r')) {
        out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        out.replace(u'\r', u'\n');
    }
    for (QChar &c : out) {
        if (isParagraphBreak(c.unicode()))
            c = u'\n';
    }
    return out;
}

QByteArray memoTextUtf8(QByteArrayView utf8)
{
    const char *nul = static_cast<const char *>(std::memchr(utf8.data(), 0, std::size_t(utf8.size())));
    if (nul)
        utf8 = utf8.first(nul - utf8.data());
    if (!utf8.isValidUtf8())
        return memoText(QString::fromUtf8(utf8)).toUtf8();

    // Only CR and the three-byte forms of the paragraph breaks change; everything else is
    // copied in runs.
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *const end = p + utf8.size();
    const auto *run = p;
    QByteArray out;
    out.reserve(utf8.size());
    auto flush = [&](const unsigned char *to) { out.append(reinterpret_cast<const char *>(run), to - run); };
    while (p < end) {
        const unsigned char c = *p;
        if (c == '\r') {
            flush(p);
            out.append('\n');
            p += (p + 1 < end && p[1] == '\n') ? 2 : 1;
            run = p;
        } else if (c == 0xE2 && end - p >= 3 && p[1] == 0x80 && p[2] == 0xA9) {
            flush(p);
            out.append('\n');
            p += 3;
            run = p;
        } else if (c == 0xEF && end - p >= 3 && p[1] == 0xB7 && (p[2] == 0x90 || p[2] == 0x91)) {
            flush(p);
            out.append('\n');
            p += 3;
            run = p;
        } else {
            ++p;
        }
    }
    flush(p);
    return out;
}

} // namespace sulvana
