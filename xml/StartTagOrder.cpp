#include "xml/ParseInternals.h"

#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <cstdint>
#include <cstring>

namespace sulvana::parsing {

namespace {

bool isBlank(xmlChar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool prefixIs(const xmlNs *ns, const xmlChar *prefix, std::size_t length)
{
    if (!ns->prefix)
        return length == 0;
    return std::strlen(reinterpret_cast<const char *>(ns->prefix)) == length
        && std::memcmp(ns->prefix, prefix, length) == 0;
}

} // namespace

// libxml2 hands namespace declarations and attributes over apart, and the tree keeps them in two
// lists, so where a declaration stood among the attributes is lost. When startElementNs is called
// the parser stands at the end of the start tag, and the tag's text lies whole in its input (it
// is not shrunk inside a tag; a literal "<" cannot occur in an attribute value), so the order is
// read from there: each declaration keeps in its _private the number of attributes before it.
void recordStartTagOrder(xmlParserCtxt *ctxt)
{
    xmlNode *element = ctxt->node;
    if (!element || element->type != XML_ELEMENT_NODE || !element->nsDef || !ctxt->input || !ctxt->input->cur
        || !ctxt->input->base)
        return;
    const xmlChar *const base = ctxt->input->base;
    const xmlChar *const end = ctxt->input->cur;
    const xmlChar *p = end;
    while (p > base && *p != '<')
        --p;
    if (*p != '<')
        return;
    ++p;
    while (p < end && !isBlank(*p) && *p != '/' && *p != '>')
        ++p; // the element's name

    std::uintptr_t attributesBefore = 0;
    xmlNs *ns = element->nsDef;
    for (;;) {
        while (p < end && isBlank(*p))
            ++p;
        if (p >= end || *p == '/' || *p == '>')
            return;
        const xmlChar *const name = p;
        while (p < end && !isBlank(*p) && *p != '=')
            ++p;
        const std::size_t nameLength = std::size_t(p - name);
        while (p < end && *p != '\'' && *p != '"')
            ++p;
        if (p >= end)
            return;
        const xmlChar quote = *p++;
        while (p < end && *p != quote)
            ++p;
        ++p;

        const bool isDefault = nameLength == 5 && std::memcmp(name, "xmlns", 5) == 0;
        const bool isPrefixed = nameLength > 6 && std::memcmp(name, "xmlns:", 6) == 0;
        if (!isDefault && !isPrefixed) {
            ++attributesBefore;
            continue;
        }
        // The tree holds the declarations in the tag's order, less those libxml2 drops (xmlns:xml).
        const xmlChar *prefix = isPrefixed ? name + 6 : nullptr;
        if (ns && prefixIs(ns, prefix, isPrefixed ? nameLength - 6 : 0)) {
            ns->_private = reinterpret_cast<void *>(attributesBefore);
            ns = ns->next;
        }
    }
}

} // namespace sulvana::parsing
