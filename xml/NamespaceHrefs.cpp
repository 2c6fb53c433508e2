/*
 * Replaces namespace names in a document's tree with escaped copies and puts the originals back on
 * destruction. The constructor walks the elements and records each declaration it changes with its
 * original pointer; restore() works from that list, so the document and its declarations must
 * outlive the object.
 */
#include "xml/NamespaceHrefs.h"

#include <QByteArray>

#include <new>

namespace sulvana {

namespace {

const char *replacementFor(xmlChar c) noexcept
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '\t':
        return "&#9;";
    case '\n':
        return "&#10;";
    case '\r':
        return "&#13;";
    default:
        return nullptr;
    }
}

// The caller owns the copy, which libxml2 allocates so that restore() can pass it to xmlFree.
// "a&b" becomes "a&amp;b".
xmlChar *escaped(const xmlChar *text)
{
    QByteArray out;
    for (const xmlChar *p = text; *p; ++p) {
        if (const char *replacement = replacementFor(*p))
            out.append(replacement);
        else
            out.append(char(*p));
    }
    xmlChar *copy = xmlStrndup(reinterpret_cast<const xmlChar *>(out.constData()), int(out.size()));
    if (!copy)
        throw std::bad_alloc();
    return copy;
}

} // namespace

bool needsEscapeInAttribute(const xmlChar *text) noexcept
{
    for (const xmlChar *p = text; p && *p; ++p) {
        if (replacementFor(*p))
            return true;
    }
    return false;
}

NamespaceHrefsEscaped::NamespaceHrefsEscaped(xmlDoc *doc)
{
    try {
        // Iterative: a document may nest deeper than the stack would take.
        xmlNode *node = doc ? doc->children : nullptr;
        while (node) {
            if (node->type == XML_ELEMENT_NODE) {
                for (xmlNs *ns = node->nsDef; ns; ns = ns->next) {
                    if (!needsEscapeInAttribute(ns->href))
                        continue;
                    m_swapped.reserve(m_swapped.size() + 1);
                    xmlChar *replacement = escaped(ns->href);
                    m_swapped.push_back({ ns, ns->href }); // reserved: cannot throw
                    ns->href = replacement;
                }
                // Only elements are entered: an entity reference's child is the entity's
                // declaration, whose parent is the DTD, so climbing from it would lose the place.
                if (node->children) {
                    node = node->children;
                    continue;
                }
            }
            // Climbs to the nearest ancestor with a next sibling; at the top level the parent is
            // the document, which gives null and ends the walk.
            while (node && !node->next)
                node = node->parent && node->parent->type != XML_DOCUMENT_NODE ? node->parent : nullptr;
            if (node)
                node = node->next;
        }
    } catch (...) {
        // The destructor does not run when a constructor throws, so the names already swapped are
        // put back here.
        restore();
        throw;
    }
}

NamespaceHrefsEscaped::~NamespaceHrefsEscaped()
{
    restore();
}

void NamespaceHrefsEscaped::restore() noexcept
{
    for (const Swapped &swapped : m_swapped) {
        xmlFree(const_cast<xmlChar *>(swapped.ns->href));
        swapped.ns->href = swapped.original;
    }
    m_swapped.clear();
}

} // namespace sulvana
