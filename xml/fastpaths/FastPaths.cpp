/*
 * Replaces XPath expressions in a parsed stylesheet, in place, with calls of this program's own
 * functions, and installs those functions in a transformation context. The two halves belong
 * together: a rewritten expression can be evaluated only in a context that registerKeyFirst has
 * prepared.
 */
#include "xml/fastpaths/FastPaths.h"
#include "xml/fastpaths/XmlChars.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxslt/xsltInternals.h>

namespace sulvana {

namespace {

// Checks syntax only: no context is given, so an unknown function name still passes.
bool compiles(const QByteArray &expression)
{
    xmlXPathCompExprPtr comp = xmlXPathCompile(xc(expression.constData()));
    xmlXPathFreeCompExpr(comp);
    return comp != nullptr;
}

} // namespace

void rewriteStylesheetExpressions(_xmlDoc *stylesheet)
{
    // Match patterns and other attributes stay as written.
    static const xmlChar *const attributes[] = { xc("select"), xc("test") };
    xmlNode *node = xmlDocGetRootElement(stylesheet);
    // Iterative walk: stylesheets may be deeply nested too.
    while (node) {
        if (node->type == XML_ELEMENT_NODE && node->ns && xmlStrEqual(node->ns->href, XSLT_NAMESPACE)) {
            for (const xmlChar *name : attributes) {
                xmlAttr *attr = xmlHasNsProp(node, name, nullptr);
                // Only a value held in a single text node is handled; one split by entity
                // references is skipped.
                if (!attr || !attr->children || attr->children->next || attr->children->type != XML_TEXT_NODE)
                    continue;
                const QByteArray value(reinterpret_cast<const char *>(attr->children->content));
                // Neither rewriting applies without these: spare the tokenizer.
                if (!value.contains("key") && !value.contains("//"))
                    continue;
                const QByteArray rewritten = rewriteDescendants(rewriteKeyFirst(value));
                // An expression that does not compile stays as written, so that the error
                // message quotes the user's own text.
                if (rewritten != value && compiles(value))
                    xmlNodeSetContent(attr->children, xc(rewritten.constData()));
            }
        }
        // Only elements are entered, so the declarations behind an entity reference are not
        // walked.
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        // Climbs to the nearest ancestor with a next sibling; reaching the document sets node to
        // null, which ends both loops.
        while (node && !node->next) {
            node = node->parent;
            if (node && node->type == XML_DOCUMENT_NODE)
                node = nullptr;
        }
        if (node)
            node = node->next;
    }
}

void registerKeyFirst(_xsltTransformContext *ctxt)
{
    registerKeyFirstFunction(ctxt);
    registerDescendantsFunction(ctxt);
    // Has no effect unless the context already leads to its TransformCall.
    registerGenerateIdFunction(ctxt);
    registerKeyFunction(ctxt);
}

} // namespace sulvana
