/*
 * Fills libxslt's own key tables for the current document ahead of a lookup, so that libxslt's
 * lookup code then finds them ready. A key() call passes through buildKeyTablesForCall, which
 * checks the context node's document, to buildKeyTables, which decides whether to build at all,
 * and then buildAll runs buildOne for each definition. Two fields steer this: the document's
 * nbKeysComputed tells that its tables are done, and the context's keyInitLevel keeps a lookup
 * made during the building from starting another. The verdict on the stylesheet's keys is kept in
 * the TransformCall. Building borrows the running XPath context, so buildAll has to put it back
 * before the caller's evaluation goes on.
 */
#include "xml/fastpaths/KeyTables.h"

#include "io/OutOfMemory.h"

#include "xml/CallbackGuard.h"
#include "xml/TransformCall.h"
#include "xml/fastpaths/XmlChars.h"

#include <libxml/hash.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxslt/functions.h>
#include <libxslt/imports.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstring>
#include <memory>

namespace sulvana {

namespace {

struct XPathObjectFree {
    void operator()(xmlXPathObject *object) const { xmlXPathFreeObject(object); }
};
using XPathObjectPtr = std::unique_ptr<xmlXPathObject, XPathObjectFree>;

// A plain substring test, so an element called "monkey" counts as well; such a match only means
// that libxslt builds the tables. A null expression mentions nothing.
bool mentionsKey(const xmlChar *expression)
{
    return expression && xmlStrstr(expression, xc("key"));
}

// xmlStrEqual takes two null pointers as equal, so two names without a namespace compare by name
// alone.
bool sameName(const xsltKeyDef *a, const xsltKeyDef *b)
{
    return xmlStrEqual(a->name, b->name) && xmlStrEqual(a->nameURI, b->nameURI);
}

// The case the header describes, where building here gives libxslt's tables exactly.
bool plainKeys(xsltTransformContextPtr ctxt)
{
    if (ctxt->hasTemplKeyPatterns)
        return false;
    for (xsltStylesheetPtr style = ctxt->style; style; style = xsltNextImport(style)) {
        for (auto *keyd = static_cast<xsltKeyDefPtr>(style->keys); keyd; keyd = keyd->next) {
            if (!keyd->comp || !keyd->usecomp || mentionsKey(keyd->match) || mentionsKey(keyd->use))
                return false;
            // Another definition of the same name, in this module or any before it.
            for (xsltStylesheetPtr other = ctxt->style; other; other = xsltNextImport(other)) {
                // Stopping at keyd keeps a definition from matching itself, and the break below
                // ends the search at keyd's own module. With definitions a, b, a, the third meets
                // the first and the answer is false.
                for (auto *seen = static_cast<xsltKeyDefPtr>(other->keys); seen && seen != keyd; seen = seen->next) {
                    if (sameName(seen, keyd))
                        return false;
                }
                if (other == style)
                    break;
            }
        }
    }
    return true;
}

// The document's table for keyd's name, made as libxslt makes it (freed by libxslt with the
// document).
xsltKeyTablePtr tableFor(xsltDocumentPtr idoc, xsltKeyDefPtr keyd)
{
    for (auto *table = static_cast<xsltKeyTablePtr>(idoc->keys); table; table = table->next) {
        if (xmlStrEqual(table->name, keyd->name) && xmlStrEqual(table->nameURI, keyd->nameURI))
            return table;
    }
    auto *table = static_cast<xsltKeyTablePtr>(xmlMalloc(sizeof(xsltKeyTable)));
    if (!table)
        return nullptr;
    std::memset(table, 0, sizeof(xsltKeyTable));
    table->name = xmlStrdup(keyd->name);
    table->nameURI = keyd->nameURI ? xmlStrdup(keyd->nameURI) : nullptr;
    // The hash may fail to be made while the table is still linked in and returned, so a caller
    // has to test table->keys as well as table.
    table->keys = xmlHashCreate(0);
    table->next = static_cast<xsltKeyTablePtr>(idoc->keys);
    idoc->keys = table;
    return table;
}

// Adds node under value (taken over and freed). The nodes of one definition are added in turn,
// each with all its values, so a node already under value is the list's last entry.
void addUnder(xsltKeyTablePtr table, xmlChar *value, xmlNode *node)
{
    if (!value)
        return;
    // If a node's values are "x", "x", the second finds the node last in the list and adds
    // nothing; the next node with "x" is appended.
    auto *list = static_cast<xmlNodeSetPtr>(xmlHashLookup(table->keys, value));
    if (!list) {
        list = xmlXPathNodeSetCreate(node);
        if (list && xmlHashAddEntry(table->keys, value, list) < 0)
            xmlXPathFreeNodeSet(list);
    } else if (list->nodeNr == 0 || list->nodeTab[list->nodeNr - 1] != node) {
        // Appends without searching the list, which is what the last-entry test above makes
        // possible.
        xmlXPathNodeSetAddUnique(list, node);
    }
    // The hash keeps its own copy of the key, so value is still ours to free on both paths.
    xmlFree(value);
}

// One definition over the document, with libxslt's evaluation context and messages.
void buildOne(xsltTransformContextPtr ctxt, xsltDocumentPtr idoc, xsltKeyDefPtr keyd)
{
    // The match expression is evaluated from the document node with the namespaces in scope at the
    // definition. None of these fields is restored here, not even on an early return: buildAll
    // does that.
    xmlXPathContextPtr xpath = ctxt->xpathCtxt;
    ctxt->document = idoc;
    ctxt->node = reinterpret_cast<xmlNode *>(idoc->doc);
    ctxt->inst = keyd->inst;
    xpath->doc = idoc->doc;
    xpath->node = reinterpret_cast<xmlNode *>(idoc->doc);
    xpath->namespaces = keyd->nsList;
    xpath->nsNr = keyd->nsNr;

    const XPathObjectPtr matched(xmlXPathCompiledEval(keyd->comp, xpath));
    if (!matched || matched->type != XPATH_NODESET) {
        xsltTransformError(ctxt, nullptr, keyd->inst,
            matched ? "The 'match' expression did not evaluate to a node set.\n"
                    : "Failed to evaluate the 'match' expression.\n");
        ctxt->state = XSLT_STATE_STOPPED;
        return;
    }
    const xmlNodeSet *nodes = matched->nodesetval;
    if (!nodes || nodes->nodeNr <= 0)
        return;
    xsltKeyTablePtr table = tableFor(idoc, keyd);
    if (!table || !table->keys)
        return;
    // Each node is the current node, and the only one of the current node list.
    xpath->contextSize = 1;
    xpath->proximityPosition = 1;
    for (int i = 0; i < nodes->nodeNr; ++i) {
        xmlNode *node = nodes->nodeTab[i];
        // A namespace node in a node set is an xmlNs behind an xmlNode pointer, so it must not
        // become the current node.
        if (!IS_XSLT_REAL_NODE(node))
            continue;
        ctxt->node = node;
        xpath->node = node;
        const XPathObjectPtr used(xmlXPathCompiledEval(keyd->usecomp, xpath));
        if (!used) {
            xsltTransformError(ctxt, nullptr, keyd->inst, "Failed to evaluate the 'use' expression.\n");
            ctxt->state = XSLT_STATE_STOPPED;
            return;
        }
        // A node set gives one key value per node: with children "Ann" and "Bob" the node is
        // listed under both, with an empty set under neither.
        if (used->type == XPATH_NODESET) {
            for (int k = 0; used->nodesetval && k < used->nodesetval->nodeNr; ++k)
                addUnder(table, xmlXPathCastNodeToString(used->nodesetval->nodeTab[k]), node);
        } else if (used->type == XPATH_STRING) {
            xmlChar *value = used->stringval;
            // The string now belongs to addUnder, which frees it; left in place, it would be freed
            // again with the result object.
            used->stringval = nullptr;
            addUnder(table, value, node);
        } else {
            addUnder(table, xmlXPathCastToString(used.get()), node);
        }
    }
}

void buildAll(xsltTransformContextPtr ctxt, xsltDocumentPtr idoc)
{
    xmlXPathContextPtr xpath = ctxt->xpathCtxt;
    // These nine fields are the ones buildOne overwrites. A key() call arrives in the middle of an
    // evaluation that still needs them.
    xmlNode *const oldInst = ctxt->inst;
    xsltDocumentPtr const oldDocument = ctxt->document;
    xmlNode *const oldNode = ctxt->node;
    xmlNode *const oldXPathNode = xpath->node;
    xmlDoc *const oldXPathDoc = xpath->doc;
    const int oldPosition = xpath->proximityPosition;
    const int oldSize = xpath->contextSize;
    const int oldNsNr = xpath->nsNr;
    xmlNs **const oldNamespaces = xpath->namespaces;

    // What libxslt does while it builds: a lookup meanwhile takes the tables as they stand.
    ++ctxt->keyInitLevel;
    for (xsltStylesheetPtr style = ctxt->style; style; style = xsltNextImport(style)) {
        for (auto *keyd = static_cast<xsltKeyDefPtr>(style->keys); keyd; keyd = keyd->next)
            buildOne(ctxt, idoc, keyd);
    }
    --ctxt->keyInitLevel;
    // Set even if a definition failed, so the same document is not built again by the next lookup.
    idoc->nbKeysComputed = ctxt->nbKeys;

    ctxt->inst = oldInst;
    ctxt->document = oldDocument;
    ctxt->node = oldNode;
    xpath->node = oldXPathNode;
    xpath->doc = oldXPathDoc;
    xpath->proximityPosition = oldPosition;
    xpath->contextSize = oldSize;
    xpath->nsNr = oldNsNr;
    xpath->namespaces = oldNamespaces;
}

void keyWithTables(xmlXPathParserContextPtr ctxt, int nargs)
{
    // The arguments stay untouched on the XPath stack whether or not tables are built, so libxslt
    // still checks their number and types itself.
    buildKeyTablesForCall(ctxt);
    xsltKeyFunction(ctxt, nargs);
}

} // namespace

void buildKeyTables(_xsltTransformContext *ctxt)
{
    xsltDocumentPtr idoc = ctxt ? ctxt->document : nullptr;
    // A nonzero keyInitLevel means tables are being built right now, here or in libxslt.
    if (!idoc || !idoc->doc || idoc->nbKeysComputed >= ctxt->nbKeys || ctxt->keyInitLevel != 0 || memoryRanOut())
        return;
    TransformCall *call = transformCallOf(ctxt);
    if (!call)
        return;
    // A negative value means not yet decided. The check compares definitions pairwise, so its
    // result, 1 or 0, is kept for later documents and lookups.
    if (call->plainKeys < 0)
        call->plainKeys = plainKeys(ctxt) ? 1 : 0;
    if (call->plainKeys == 1)
        buildAll(ctxt, idoc);
}

void buildKeyTablesForCall(_xmlXPathParserContext *ctxt)
{
    xsltTransformContextPtr tctxt = xsltXPathGetTransformContext(ctxt);
    const xmlNode *contextNode = ctxt->context ? ctxt->context->node : nullptr;
    // The type is tested before doc is read, because a namespace node has no such field.
    if (tctxt && tctxt->document && contextNode && contextNode->type != XML_NAMESPACE_DECL
        && contextNode->doc == tctxt->document->doc)
        buildKeyTables(tctxt);
}

void registerKeyFunction(_xsltTransformContext *ctxt)
{
    // Registering a name again does not replace it: remove libxslt's first.
    xmlXPathRegisterFuncNS(ctxt->xpathCtxt, xc("key"), nullptr, nullptr);
    // Registered without a namespace, which is where XPath looks up an unprefixed function name,
    // and in this transformation's context only.
    xmlXPathRegisterFunc(ctxt->xpathCtxt, xc("key"), keyWithTables);
}

} // namespace sulvana
