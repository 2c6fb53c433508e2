#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace sulvana {

// Every failure the user can see travels as one of these; the message is the text the
// error box shows (before the period rule is applied).
class Error : public std::exception
{
public:
    explicit Error(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    {
    }
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The parser rejected a file or a text.
class ParseError : public Error
{
public:
    using Error::Error;
    // The line the message names after "Line: ", 0 when it names none.
    qint64 line() const
    {
        const QString mark = QStringLiteral("\r\nLine: ");
        const qsizetype at = message().indexOf(mark);
        if (at < 0)
            return 0;
        qsizetype end = at + mark.size();
        while (end < message().size() && message().at(end).isDigit())
            ++end;
        return QStringView(message()).sliced(at + mark.size(), end - at - mark.size()).toLongLong();
    }
};
// "No active document" and the payload rule of an element's text.
class DocError : public Error
{
    using Error::Error;
};
// Text-file operations; the message is chosen by the system's error code.
class IoError : public Error
{
public:
    IoError(int code, QString message)
        : Error(std::move(message))
        , m_code(code)
    {
    }
    int code() const noexcept { return m_code; }

private:
    int m_code;
};
// File streams: "Cannot open file ...", "Cannot create file ...", "Stream write error".
class FileOpenError : public Error
{
    using Error::Error;
};
class FileCreateError : public Error
{
    using Error::Error;
};
class StreamWriteError : public Error
{
    using Error::Error;
};
// The zlib stream of a packed file is not valid: "Error".
class InflateError : public Error
{
    using Error::Error;
};
// The tree text has a line more than one level below the previous one.
class TreeLoadError : public Error
{
    using Error::Error;
};
// An element or attribute lies deeper than the indentation table reaches.
class TreeDepthError : public Error
{
    using Error::Error;
};
// The stylesheet was rejected or failed while running; the page shows it in the result memo.
class TransformError : public Error
{
    using Error::Error;
};

// Ends an operation without any message.
class Abort : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

} // namespace sulvana
