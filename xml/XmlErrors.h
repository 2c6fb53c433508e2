#pragma once

#include "io/Errors.h"

namespace sulvana {

// The parser rejected a file or a text; line is the one the message names (0: none). The message
// is the English one sulvana-cli prints; the window shows localReason (Estonian, or the English
// with its code where the table has none) with the line and the excerpt of that line.
class ParseError : public Error
{
public:
    explicit ParseError(
        QString message, qint64 line = 0, QString localReason = {}, QString excerpt = {}, bool emptyDocument = false)
        : Error(std::move(message))
        , m_line(line)
        , m_localReason(std::move(localReason))
        , m_excerpt(std::move(excerpt))
        , m_emptyDocument(emptyDocument)
    {
    }
    qint64 line() const noexcept { return m_line; }
    const QString &localReason() const noexcept { return m_localReason; }
    const QString &excerpt() const noexcept { return m_excerpt; }
    // The text held no document at all ("Document is empty"): the window names the memo instead.
    bool emptyDocument() const noexcept { return m_emptyDocument; }

private:
    qint64 m_line;
    QString m_localReason;
    QString m_excerpt;
    bool m_emptyDocument;
};
// "No active document" and the payload rule of an element's text.
class DocError : public Error
{
    using Error::Error;
};
// The stylesheet was rejected or failed while running; the page shows it in the result memo.
// A failure while running names the instruction that failed where the processor knew it: its
// stylesheet file (empty for a stylesheet given as text without an address) and line (0: none).
class TransformError : public Error
{
public:
    explicit TransformError(QString message, qint64 line = 0, QString uri = {}, bool terminated = false)
        : Error(std::move(message))
        , m_line(line)
        , m_uri(std::move(uri))
        , m_terminated(terminated)
    {
    }
    qint64 line() const noexcept { return m_line; }
    const QString &uri() const noexcept { return m_uri; }
    // Stopped by xsl:message terminate="yes": the message is that xsl:message's text, which the
    // messages' listener has had already.
    bool terminated() const noexcept { return m_terminated; }

private:
    qint64 m_line;
    QString m_uri;
    bool m_terminated;
};

} // namespace sulvana
