#pragma once

#include "io/StylesheetMessage.h"

#include <QList>
#include <QString>

namespace sulvana {

// The xsl:messages of one run as the window keeps them: the first kLimit, and how many more.
class MessageLog
{
public:
    static constexpr qsizetype kLimit = 10000;
    void add(const StylesheetMessageView &message)
    {
        if (m_kept.size() < kLimit)
            m_kept.append(message.toMessage());
        else
            ++m_dropped;
    }
    const QList<StylesheetMessage> &kept() const noexcept { return m_kept; }
    qint64 dropped() const noexcept { return m_dropped; }

private:
    QList<StylesheetMessage> m_kept;
    qint64 m_dropped = 0;
};

// Whether a message or failure at uri is in the main stylesheet, the text of mXSL read with
// stylesheetBase as its address, rather than in a module it imports or includes.
inline bool inMainStylesheet(const QString &uri, const QString &stylesheetBase)
{
    return uri == stylesheetBase;
}

} // namespace sulvana
