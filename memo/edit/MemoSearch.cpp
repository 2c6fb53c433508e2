#include "memo/edit/MemoSearch.h"

#include "memo/text/Utf8.h"

#include <cstring>

namespace {

// The UTF-16 units of a prefix of valid UTF-8: one per character, two for one past U+FFFF.
qsizetype unitsOf(QByteArrayView bytes)
{
    qsizetype units = 0;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (!sulvana::isContinuation(c))
            units += b >= 0xf0 ? 2 : 1;
    }
    return units;
}

// UTF-8 bytes of one UTF-16 unit; a surrogate pair's four fall on its first half.
int bytesOfUnit(char16_t u)
{
    if (u < 0x80)
        return 1;
    if (u < 0x800)
        return 2;
    if (QChar::isHighSurrogate(u))
        return 4;
    return QChar::isLowSurrogate(u) ? 0 : 3;
}

} // namespace

MemoSearch::MemoSearch(const QString &pattern, Options options)
    : m_pattern(pattern)
    , m_options(options)
{
    if (pattern.isEmpty())
        return;
    if (options.caseSensitive && !options.wholeWord && !options.regex) {
        m_literal = true;
        m_needle = pattern.toUtf8();
        return;
    }
    QRegularExpression::PatternOptions flags = QRegularExpression::UseUnicodePropertiesOption;
    if (!options.caseSensitive)
        flags |= QRegularExpression::CaseInsensitiveOption;
    QString body = options.regex ? pattern : QRegularExpression::escape(pattern);
    if (options.regex) {
        // Checked alone, so that the place of a fault is the user's own.
        const QRegularExpression own(body, flags);
        if (!own.isValid()) {
            m_error
                = QStringLiteral("Vigane regulaaravaldis (viga %1. märgi juures)").arg(own.patternErrorOffset() + 1);
            return;
        }
    }
    // A word is a run of letters, digits and underscores, as for the memo's word moves.
    if (options.wholeWord)
        body = QStringLiteral("(?<![\\p{L}\\p{N}_])(?:") + body + QStringLiteral(")(?![\\p{L}\\p{N}_])");
    m_regex = QRegularExpression(body, flags);
    m_regex.optimize();
}

template <typename Visit> void MemoSearch::forEach(QByteArrayView line, qsizetype from, Visit visit) const
{
    if (isEmpty() || !isValid() || from > line.size())
        return;
    if (m_literal) {
        const char *begin = line.data();
        qsizetype at = from;
        while (line.size() - at >= m_needle.size()) {
            const void *hit
                = memmem(begin + at, size_t(line.size() - at), m_needle.constData(), size_t(m_needle.size()));
            if (!hit)
                return;
            const qsizetype start = static_cast<const char *>(hit) - begin;
            if (!visit(Match { start, start + m_needle.size() }))
                return;
            at = start + m_needle.size();
        }
        return;
    }
    const QString subject = QString::fromUtf8(line);
    // Matches come in order: their byte offsets are found walking on from the last one.
    qsizetype unit = unitsOf(line.first(from));
    qsizetype byte = from;
    const auto byteAt = [&](qsizetype target) {
        for (; unit < target; ++unit)
            byte += bytesOfUnit(subject[unit].unicode());
        return byte;
    };
    QRegularExpressionMatchIterator it = m_regex.globalMatch(subject, unit);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedLength() == 0)
            continue;
        const qsizetype start = byteAt(match.capturedStart());
        if (!visit(Match { start, byteAt(match.capturedEnd()) }))
            return;
    }
}

std::optional<MemoSearch::Match> MemoSearch::next(QByteArrayView line, qsizetype from) const
{
    std::optional<Match> found;
    forEach(line, from, [&](Match m) {
        found = m;
        return false;
    });
    return found;
}

std::optional<MemoSearch::Match> MemoSearch::previous(QByteArrayView line, qsizetype to) const
{
    if (m_literal) {
        // Not QByteArrayView::lastIndexOf: Qt 6.4 looks one byte past the view for one byte.
        const size_t hit = std::string_view(line.data(), size_t(std::clamp<qsizetype>(to, 0, line.size())))
                               .rfind(std::string_view(m_needle.constData(), size_t(m_needle.size())));
        if (hit == std::string_view::npos)
            return std::nullopt;
        return Match { qsizetype(hit), qsizetype(hit) + m_needle.size() };
    }
    std::optional<Match> found;
    forEach(line, 0, [&](Match m) {
        if (m.to > to)
            return false;
        found = m;
        return true;
    });
    return found;
}

qsizetype MemoSearch::count(QByteArrayView line, qsizetype before) const
{
    qsizetype n = 0;
    forEach(line, 0, [&](Match m) {
        if (before >= 0 && m.from >= before)
            return false;
        ++n;
        return true;
    });
    return n;
}

qint64 MemoSearch::count(const MemoText &text, qsizetype from, qsizetype to) const
{
    to = std::min(to, text.lineCount());
    if (from >= to)
        return 0;
    if (m_literal) {
        // The bytes of the lines at once, as the memo's own find reads them.
        const QByteArray all = text.utf8();
        const qint64 begin = text.byteOf({ from, 0 });
        const qint64 end = to >= text.lineCount() ? all.size() : text.byteOf({ to, 0 });
        return count(QByteArrayView(all).sliced(begin, end - begin));
    }
    qint64 n = 0;
    for (qsizetype line = from; line < to; ++line)
        n += count(text.line(line));
    return n;
}
