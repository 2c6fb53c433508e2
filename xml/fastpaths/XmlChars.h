#pragma once

#include <libxml/xmlmemory.h>
#include <libxml/xmlstring.h>

#include <cstddef>
#include <cstring>
#include <memory>

namespace sulvana {

// A C string as libxml2's character type, for the names the quick paths hand to the libraries.
inline const xmlChar *xc(const char *text)
{
    return reinterpret_cast<const xmlChar *>(text);
}

// The bytes of a string, 0 for none; in size_t, where libxml2's xmlStrlen stops at INT_MAX.
inline std::size_t byteLength(const xmlChar *text)
{
    return text ? std::strlen(reinterpret_cast<const char *>(text)) : 0;
}

// A string libxml2 allocated, freed with xmlFree.
struct XmlCharFree {
    void operator()(xmlChar *text) const noexcept { xmlFree(text); }
};
using XmlCharPtr = std::unique_ptr<xmlChar, XmlCharFree>;

} // namespace sulvana
