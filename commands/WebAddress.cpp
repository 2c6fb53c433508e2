#include "commands/WebAddress.h"

#include <QUrl>

namespace sulvana {

// As the processor resolves a module's href: "a/../b" and "b" are one module, and so are an
// escaped and an unescaped letter.
QString webAddressKey(const QString &address)
{
    return QUrl(address)
        .adjusted(QUrl::NormalizePathSegments | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString(QUrl::FullyEncoded);
}

bool isWebAddress(const QString &address)
{
    const QString scheme = QUrl(address).scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

bool sameOrigin(const QString &a, const QString &b)
{
    const QUrl first(a);
    const QUrl second(b);
    const QString scheme = first.scheme().toLower();
    const int defaultPort = scheme == u"https" ? 443 : 80;
    return scheme == second.scheme().toLower() && first.host().toLower() == second.host().toLower()
        && first.port(defaultPort) == second.port(defaultPort);
}

} // namespace sulvana
