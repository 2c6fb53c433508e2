#pragma once

#include "io/Errors.h"

#include <QString>

namespace sulvana {

// A memo text of page "Tulemus" (or mXSL's text where its parameters are listed) that does not
// parse: the parser's message and line (0: none), and which memo it was.
class MemoParseError : public Error
{
public:
    enum class Memo { Source, Stylesheet };
    MemoParseError(QString message, qint64 line, Memo memo)
        : Error(std::move(message))
        , m_line(line)
        , m_memo(memo)
    {
    }
    qint64 line() const noexcept { return m_line; }
    Memo memo() const noexcept { return m_memo; }

private:
    qint64 m_line;
    Memo m_memo;
};

} // namespace sulvana
