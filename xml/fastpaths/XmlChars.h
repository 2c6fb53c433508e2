#pragma once

#include <libxml/xmlmemory.h>
#include <libxml/xmlstring.h>

#include <memory>

namespace sulvana {

// A C string as libxml2's character type, for the names the quick paths hand to the libraries.
inline const xmlChar *xc(const char *text)
{
    return reinterpret_cast<const xmlChar *>(text);
}

// A string libxml2 allocated, freed with xmlFree.
struct XmlCharFree {
    void operator()(xmlChar *text) const noexcept { xmlFree(text); }
};
using XmlCharPtr = std::unique_ptr<xmlChar, XmlCharFree>;

} // namespace sulvana
