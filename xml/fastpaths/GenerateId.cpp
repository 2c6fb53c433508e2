#include "xml/fastpaths/GenerateId.h"

#include "io/OutOfMemory.h"

#include "xml/TransformCall.h"
#include "xml/fastpaths/XmlChars.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxslt/functions.h>
#include <libxslt/xsltInternals.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace sulvana {

namespace {

// The application pointer holds the transformation's serial in its high half and the id in its
// low half; nothing of ours or of the libraries sets it on a document's nodes.
static_assert(sizeof(std::uintptr_t) == 8, "ids ride in a 64-bit pointer");
constexpr int kIdBits = 32;
constexpr std::uintptr_t kIdMask = (std::uintptr_t(1) << kIdBits) - 1;

std::atomic<std::uint32_t> g_lastSerial { 0 };

std::uint32_t nextSerial()
{
    std::uint32_t serial = g_lastSerial.fetch_add(1, std::memory_order_relaxed) + 1;
    // Zero is a node that never got an id.
    if (serial == 0)
        serial = g_lastSerial.fetch_add(1, std::memory_order_relaxed) + 1;
    return serial;
}

// Every node kind but a namespace declaration starts with its application pointer (a temporary
// tree's document node excepted, see generateId).
std::uintptr_t idOf(xmlNode *node, TransformCall::GeneratedIds &ids)
{
    void *&slot = node->_private;
    const std::uintptr_t held = reinterpret_cast<std::uintptr_t>(slot);
    if ((held >> kIdBits) == ids.serial && (held & kIdMask) != 0)
        return held & kIdMask;
    const std::uintptr_t id = ++ids.last & kIdMask;
    slot = reinterpret_cast<void *>((std::uintptr_t(ids.serial) << kIdBits) | id);
    return id;
}

// The first node of set in document order.
xmlNode *firstInDocumentOrder(const xmlNodeSet *set)
{
    xmlNode *first = set->nodeTab[0];
    for (int i = 1; i < set->nodeNr; ++i) {
        if (xmlXPathCmpNodes(first, set->nodeTab[i]) == -1)
            first = set->nodeTab[i];
    }
    return first;
}

void pushIdOf(xmlXPathParserContextPtr ctxt, xmlNode *node, TransformCall::GeneratedIds &ids)
{
    char text[32 + 2 * 64];
    int length = 0;
    if (node->type == XML_NAMESPACE_DECL) {
        // XPath's namespace nodes are copies whose next is the element they belong to.
        const xmlNs *ns = reinterpret_cast<const xmlNs *>(node);
        xmlNode *element = reinterpret_cast<xmlNode *>(ns->next);
        if (!element || element->type != XML_ELEMENT_NODE) {
            xmlXPathErr(ctxt, XPATH_INVALID_TYPE);
            return;
        }
        length = std::snprintf(text, sizeof text, "id%luns", static_cast<unsigned long>(idOf(element, ids)));
        xmlChar *const id = xmlStrndup(xc(text), length);
        xmlChar *withPrefix = id;
        for (const xmlChar *p = ns->prefix; p && *p && withPrefix; ++p) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", unsigned(*p));
            withPrefix = xmlStrcat(withPrefix, xc(hex));
        }
        if (!withPrefix) {
            xmlXPathErr(ctxt, XPATH_MEMORY_ERROR);
            return;
        }
        valuePush(ctxt, xmlXPathWrapString(withPrefix));
        return;
    }
    length = std::snprintf(text, sizeof text, "id%lu", static_cast<unsigned long>(idOf(node, ids)));
    valuePush(ctxt, xmlXPathNewString(xc(text)));
}

void generateId(xmlXPathParserContextPtr ctxt, int nargs)
{
    TransformCall *call = transformCallOf(ctxt);
    if (memoryRanOut()) {
        xmlXPathErr(ctxt, XPATH_MEMORY_ERROR);
        return;
    }
    // Anything but a node-set argument or none goes to libxslt, for its own messages.
    if (!call || nargs > 1
        || (nargs == 1 && (ctxt->valueNr < 1 || !ctxt->value || ctxt->value->type != XPATH_NODESET))) {
        xsltGenerateIdFunction(ctxt, nargs);
        return;
    }
    const xmlNodeSet *set = nargs == 1 ? ctxt->value->nodesetval : nullptr;
    xmlNode *node = nargs == 0 ? ctxt->context->node : (set && set->nodeNr > 0 ? firstInDocumentOrder(set) : nullptr);
    // The root of a temporary tree keeps libxslt's record of that tree (its keys) in its
    // application pointer, freed with the tree: libxslt's way, which refuses it (Debian 12's) or
    // numbers it from its own counter (Debian 13's), which must go on from ours, or the root and
    // a node of ours would get the same id.
    if ((nargs == 0 && !node) || XSLT_IS_RES_TREE_FRAG(node)) {
        xsltTransformContextPtr transform = xsltXPathGetTransformContext(ctxt);
        if (transform)
            transform->currentId = static_cast<unsigned long>(call->ids.last);
        xsltGenerateIdFunction(ctxt, nargs);
        if (transform)
            call->ids.last = transform->currentId;
        return;
    }
    if (nargs == 0) {
        pushIdOf(ctxt, node, call->ids);
        return;
    }
    xmlXPathObjectPtr arg = valuePop(ctxt);
    if (!node)
        valuePush(ctxt, xmlXPathNewString(xc("")));
    else
        pushIdOf(ctxt, node, call->ids);
    xmlXPathFreeObject(arg);
}

} // namespace

void registerGenerateIdFunction(_xsltTransformContext *ctxt)
{
    TransformCall *call = transformCallOf(ctxt);
    if (!call)
        return;
    call->ids.serial = nextSerial();
    call->ids.last = 0;
    // Registering a name again does not replace it: remove libxslt's first.
    xmlXPathRegisterFuncNS(ctxt->xpathCtxt, xc("generate-id"), nullptr, nullptr);
    xmlXPathRegisterFunc(ctxt->xpathCtxt, xc("generate-id"), generateId);
}

} // namespace sulvana
