#include "packed/Unpack.h"

namespace sulvana {

QString unpackIfPacked(XmlDocComponent &, const QString &chosen)
{
    return chosen;
}

} // namespace sulvana
