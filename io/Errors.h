#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace sulvana {

// Every failure the user can see travels as one of these (each layer derives its own kinds); the message is the text
// the error box shows (before the period rule is applied).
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
// Every failed write or close of a stream says the same, so the text lives here alone.
class StreamWriteError : public Error
{
public:
    StreamWriteError()
        : Error(QStringLiteral("Stream write error"))
    {
    }
};

// Ends an operation without any message.
class Abort : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

} // namespace sulvana
