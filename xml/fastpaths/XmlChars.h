#pragma once

#include <libxml/xmlstring.h>

namespace sulvana {

// A C string as libxml2's character type, for the names the quick paths hand to the libraries.
inline const xmlChar *xc(const char *text)
{
    return reinterpret_cast<const xmlChar *>(text);
}

} // namespace sulvana
