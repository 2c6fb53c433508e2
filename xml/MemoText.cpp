/*
 * Cuts text at its first NUL and turns each CR LF pair and each lone CR into one LF, for UTF-16
 * and UTF-8 input. The UTF-8 forms work on the bytes themselves and go through QString only for
 * invalid UTF-8, so that bad sequences come out as replacement characters. The QByteArray overload
 * hands back its argument when nothing would change.
 */
#include "xml/MemoText.h"

#include <cstring>

namespace sulvana {

QString memoText(const QString &text)
{
    QString out = text;
    const qsizetype nul = out.indexOf(QChar(u'\0'));
    if (nul >= 0)
        out.truncate(nul);
    if (out.contains(u'\r')) {
        // Pairs go first: in the other order "\r\n" would end up as two line ends.
        out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        out.replace(u'\r', u'\n');
    }
    return out;
}

QByteArray memoTextUtf8(QByteArrayView utf8)
{
    // An empty view may have no data at all, and memchr must not see a null pointer.
    if (utf8.isEmpty())
        return {};
    const char *nul = static_cast<const char *>(std::memchr(utf8.data(), 0, std::size_t(utf8.size())));
    if (nul)
        utf8 = utf8.first(nul - utf8.data());
    if (!utf8.isValidUtf8())
        return memoText(QString::fromUtf8(utf8)).toUtf8();

    // Only CR changes; everything else is copied in runs.
    const char *p = utf8.data();
    const char *const end = p + utf8.size();
    const char *cr = static_cast<const char *>(std::memchr(p, '\r', std::size_t(utf8.size())));
    if (!cr)
        return utf8.toByteArray();
    QByteArray out;
    out.reserve(utf8.size());
    while (cr) {
        out.append(p, cr - p);
        out.append('\n');
        p = cr + 1;
        if (p < end && *p == '\n')
            ++p;
        // After a CR in last place p equals end, so this finds nothing and the loop ends.
        cr = static_cast<const char *>(std::memchr(p, '\r', std::size_t(end - p)));
    }
    out.append(p, end - p);
    return out;
}

QByteArray memoTextUtf8(const QByteArray &utf8)
{
    const QByteArrayView view(utf8);
    if (!view.contains('\r') && !view.contains('\0') && view.isValidUtf8())
        return utf8;
    return memoTextUtf8(view);
}

} // namespace sulvana
