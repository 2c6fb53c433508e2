#pragma once

// Inside the xml layer only: strings longer than libxml2 and libxslt can hold. Their lengths are
// ints: past INT_MAX bytes xmlStrlen gives 0, so xsl:value-of writes nothing; xmlStrncat gives
// null, so concat() yields an empty string whose string-length() is -1; xmlUTF8Strlen gives 0. Each
// such value ends the transformation with a message instead, and string-length() counts on.

struct _xsltStylesheet;
struct _xsltTransformContext;

namespace sulvana {

// xsl:value-of in a compiled stylesheet, the ones after it and everything they import.
void guardLongValues(_xsltStylesheet *style);

// concat() and string-length() in the transformation's XPath context.
void registerLongStringFunctions(_xsltTransformContext *ctxt);

} // namespace sulvana
