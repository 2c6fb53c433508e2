#pragma once

// Inside the xml layer only: an xsl:value-of's expression evaluated as libxslt evaluates it, for
// the instructions we compile or run ourselves.

#include <libxml/xpath.h>
#include <libxslt/xsltInternals.h>

namespace sulvana {

// At node, with the instruction's namespaces; the context node, position, size and namespaces
// are left as they were. The caller owns the result (null on an error, which libxml2 reported).
xmlXPathObjectPtr evaluateAsValueOf(xsltTransformContextPtr ctxt, xmlNodePtr node, const xsltStylePreComp &comp);

} // namespace sulvana
