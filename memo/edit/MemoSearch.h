#pragma once

#include "memo/text/MemoText.h"

#include <QRegularExpression>
#include <QString>

#include <optional>

// What the find bar asks for: a text or a regular expression, with or without regard to case,
// anywhere or as a whole word. A match lies within one line and is never empty. A plain text
// matched with regard to case is looked for byte by byte; everything else goes through one
// regular expression over a line at a time.
class MemoSearch
{
public:
    struct Options {
        bool caseSensitive = true;
        bool wholeWord = false;
        bool regex = false;
        friend bool operator==(const Options &, const Options &) = default;
    };
    struct Match {
        qsizetype from = 0; // bytes of the line
        qsizetype to = 0;
    };

    MemoSearch() = default;
    MemoSearch(const QString &pattern, Options options);

    bool isEmpty() const { return m_pattern.isEmpty(); }
    // False for a regular expression that does not compile; error() says why, in Estonian.
    bool isValid() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    const QString &pattern() const { return m_pattern; }
    Options options() const { return m_options; }
    // Plain text with regard to case: the bytes of needle() are looked for as they are.
    bool isLiteral() const { return m_literal; }
    const QByteArray &needle() const { return m_needle; }

    // The first match of a line that starts at or after byte `from`.
    std::optional<Match> next(QByteArrayView line, qsizetype from) const;
    // The last match of a line that ends at or before byte `to`.
    std::optional<Match> previous(QByteArrayView line, qsizetype to) const;
    // The matches of a line that start before byte `before` (all of them with -1), counted left
    // to right as next() steps over them.
    qsizetype count(QByteArrayView line, qsizetype before = -1) const;
    // The matches of lines [from, to) of a text.
    qint64 count(const MemoText &text, qsizetype from, qsizetype to) const;

private:
    template <typename Visit> void forEach(QByteArrayView line, qsizetype from, Visit visit) const;

    QString m_pattern;
    Options m_options;
    QString m_error;
    bool m_literal = false;
    QByteArray m_needle;
    QRegularExpression m_regex;
};
