#pragma once

#include "io/Errors.h"

#include <QString>

namespace sulvana {

// A memo text of page "Tulemus" (or mXSL's text where its parameters are listed) that does not
// parse: the parser's message and line (0: none), and which memo it was. The message is English
// (as sulvana-cli prints it); the window shows shownText.
class MemoParseError : public Error
{
public:
    enum class Memo { Source, Stylesheet };
    struct Shown {
        QString reason; // in the window's language
        QString excerpt; // the start of the line the parser stood on
        bool emptyDocument = false;
    };
    MemoParseError(QString message, qint64 line, Memo memo, Shown shown)
        : Error(std::move(message))
        , m_line(line)
        , m_memo(memo)
        , m_shown(std::move(shown))
    {
    }
    MemoParseError(QString message, qint64 line, Memo memo)
        : MemoParseError(std::move(message), line, memo, Shown {})
    {
    }
    qint64 line() const noexcept { return m_line; }
    Memo memo() const noexcept { return m_memo; }

    // The failure as the window names it, the memo by its page's name: "XML lähtefail, rida 5: ...",
    // "XSL fail on tühi".
    QString shownText(const QString &memoName) const
    {
        if (m_shown.emptyDocument)
            return QStringLiteral("%1 on tühi").arg(memoName);
        const QString reason = m_shown.reason.isEmpty() ? message() : m_shown.reason;
        if (m_line <= 0)
            return memoName + QStringLiteral(": ") + reason;
        return QStringLiteral("%1, rida %2: ").arg(memoName, QString::number(m_line)) + reason;
    }
    // What the error box shows: shownText and the line's excerpt below it.
    QString boxText(const QString &memoName) const
    {
        const QString text = shownText(memoName);
        if (m_shown.emptyDocument || m_shown.excerpt.trimmed().isEmpty())
            return text;
        return text + QStringLiteral("\r\n") + m_shown.excerpt;
    }

private:
    qint64 m_line;
    Memo m_memo;
    Shown m_shown;
};

} // namespace sulvana
