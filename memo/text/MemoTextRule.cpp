#include "memo/text/MemoTextRule.h"

#include <cstring>

namespace sulvana {

QString memoText(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul >= 0 ? text.left(nul) : text;
}

bool isMemoText(QByteArrayView utf8)
{
    // An empty view may have no data at all, and memchr must not see a null pointer.
    if (utf8.isEmpty())
        return true;
    return !std::memchr(utf8.data(), 0, std::size_t(utf8.size())) && utf8.isValidUtf8();
}

QByteArray memoTextUtf8(QByteArrayView utf8)
{
    if (utf8.isEmpty())
        return {};
    const char *nul = static_cast<const char *>(std::memchr(utf8.data(), 0, std::size_t(utf8.size())));
    if (nul)
        utf8 = utf8.first(nul - utf8.data());
    if (!utf8.isValidUtf8())
        return QString::fromUtf8(utf8).toUtf8();
    return utf8.toByteArray();
}

QByteArray memoTextUtf8(const QByteArray &utf8)
{
    if (isMemoText(utf8))
        return utf8;
    return memoTextUtf8(QByteArrayView(utf8));
}

} // namespace sulvana
