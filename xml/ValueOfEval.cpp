/*
 * Lends the transformation's XPath context to one precompiled expression, then puts the borrowed
 * fields back whether or not evaluation succeeded.
 */
#include "xml/ValueOfEval.h"

#include <libxml/xpathInternals.h>

namespace sulvana {

xmlXPathObjectPtr evaluateAsValueOf(xsltTransformContextPtr ctxt, xmlNodePtr node, const xsltStylePreComp &comp)
{
    xmlXPathContextPtr xpath = ctxt->xpathCtxt;
    xmlNodePtr oldNode = xpath->node;
    // Position and size are not set for the call, so position() sees the caller's value.
    const int oldPosition = xpath->proximityPosition;
    const int oldSize = xpath->contextSize;
    xmlNsPtr *oldNamespaces = xpath->namespaces;
    const int oldNsNr = xpath->nsNr;
    xpath->node = node;
    xpath->namespaces = comp.nsList;
    xpath->nsNr = comp.nsNr;
    xmlXPathObjectPtr result = xmlXPathCompiledEval(comp.comp, xpath);
    xpath->node = oldNode;
    xpath->proximityPosition = oldPosition;
    xpath->contextSize = oldSize;
    xpath->namespaces = oldNamespaces;
    xpath->nsNr = oldNsNr;
    return result;
}

} // namespace sulvana
