#pragma once

#include <QString>

namespace sulvana {

class XmlDocComponent;

// The unpacking step of "Lae XML fail" with "Fail mille avad on pakitud" ticked: loads the
// chosen file into doc and, when it is packed, unpacks it through "temp.zlb" (current folder)
// into the chosen name + "t". Returns the name to go on with.
QString unpackIfPacked(XmlDocComponent &doc, const QString &chosen);

} // namespace sulvana
