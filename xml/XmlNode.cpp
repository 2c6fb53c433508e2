/*
 * Reads names, values and neighbours out of a libxml2 tree through two pointers: a node and, for a
 * namespace declaration, the xmlNs beside the element that carries it. libxml2 keeps declarations
 * in a list apart from the attributes, so m_ns has to be tested before m_node's type is trusted,
 * or a declaration would answer as its element. The append methods add UTF-8 bytes to the caller's
 * buffer, and the methods that return a QByteArray wrap them. Nothing here owns or changes a node.
 */
#include "xml/XmlNode.h"
#include "xml/XmlErrors.h"

#include "io/Errors.h"

#include <libxml/tree.h>

#include <cstdint>

namespace sulvana {

namespace {

void appendCString(QByteArray &out, const xmlChar *text)
{
    if (text)
        out.append(reinterpret_cast<const char *>(text));
}

bool isTextLike(const xmlNode *node)
{
    return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE;
}

} // namespace

XmlNode XmlNode::namespaceDeclaration(_xmlNode *element, _xmlNs *ns)
{
    // The element stays in m_node, so parent() can return it; m_ns tells apart two declarations of
    // the same element when views are compared.
    XmlNode node(element);
    node.m_ns = ns;
    return node;
}

XmlNode::Type XmlNode::type() const
{
    if (!m_node)
        return Type::Null;
    if (m_ns)
        return Type::Attribute;
    switch (m_node->type) {
    case XML_ELEMENT_NODE:
        return Type::Element;
    case XML_ATTRIBUTE_NODE:
        return Type::Attribute;
    case XML_TEXT_NODE:
        return Type::Text;
    case XML_CDATA_SECTION_NODE:
        return Type::CData;
    case XML_ENTITY_REF_NODE:
        return Type::EntityReference;
    case XML_PI_NODE:
        return Type::ProcessingInstruction;
    case XML_COMMENT_NODE:
        return Type::Comment;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        return Type::Document;
    case XML_DOCUMENT_TYPE_NODE:
    case XML_DTD_NODE:
        return Type::DocumentType;
    default:
        return Type::Other;
    }
}

void XmlNode::appendName(QByteArray &out) const
{
    if (!m_node)
        return;
    if (m_ns) {
        const auto *ns = m_ns;
        out.append("xmlns");
        // Prefix p gives "xmlns:p"; the default namespace has no prefix and gives plain "xmlns".
        if (ns->prefix) {
            out.append(':');
            appendCString(out, ns->prefix);
        }
        return;
    }
    switch (m_node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
        if (m_node->ns && m_node->ns->prefix) {
            appendCString(out, m_node->ns->prefix);
            out.append(':');
        }
        appendCString(out, m_node->name);
        break;
    case XML_TEXT_NODE:
        out.append("#text");
        break;
    case XML_CDATA_SECTION_NODE:
        out.append("#cdata-section");
        break;
    case XML_COMMENT_NODE:
        out.append("#comment");
        break;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        out.append("#document");
        break;
    default:
        appendCString(out, m_node->name);
        break;
    }
}

QByteArray XmlNode::nameUtf8() const
{
    QByteArray name;
    appendName(name);
    return name;
}

bool XmlNode::isTextElement() const
{
    // children equal to last means exactly one child. A lone CDATA section does not count here,
    // though elementText() accepts it.
    return m_node && !m_ns && m_node->type == XML_ELEMENT_NODE && m_node->children && m_node->children == m_node->last
        && m_node->children->type == XML_TEXT_NODE;
}

void XmlNode::appendValue(QByteArray &out) const
{
    if (!m_node)
        return;
    if (m_ns) {
        appendCString(out, m_ns->href);
        return;
    }
    switch (m_node->type) {
    // An element with mixed, nested or no content appends nothing, which the caller cannot tell
    // from empty text.
    case XML_ELEMENT_NODE:
        if (isTextElement())
            appendCString(out, m_node->children->content);
        break;
    case XML_ATTRIBUTE_NODE: {
        const xmlNode *child = m_node->children;
        // The usual value is one text node and is copied straight from the tree. A value with an
        // entity reference inside, such as "x&e;y", has several children: xmlNodeListGetString
        // joins them with the entity replaced, in a new string that must be freed here.
        if (child && !child->next && child->type == XML_TEXT_NODE) {
            appendCString(out, child->content);
        } else if (child) {
            xmlChar *value = xmlNodeListGetString(m_node->doc, m_node->children, 1);
            appendCString(out, value);
            xmlFree(value);
        }
        break;
    }
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        appendCString(out, m_node->content);
        break;
    default:
        break;
    }
}

QByteArray XmlNode::valueUtf8() const
{
    QByteArray value;
    appendValue(value);
    return value;
}

// An entity reference's children link to the entity's declaration, not to content of the document.
bool XmlNode::hasChildNodes() const
{
    // An attribute's children are the pieces of its value, which appendValue() reads, so they are
    // not shown as child nodes.
    return m_node && !m_ns && m_node->type != XML_ATTRIBUTE_NODE && m_node->type != XML_ENTITY_REF_NODE
        && m_node->children != nullptr;
}

XmlNode XmlNode::firstChild() const
{
    return hasChildNodes() ? XmlNode(m_node->children) : XmlNode();
}

XmlNode XmlNode::nextSibling() const
{
    // For a declaration, m_node->next would be the element's sibling, so the walk ends here;
    // attributeNodes() is the way to see declarations and attributes together.
    return (m_node && !m_ns) ? XmlNode(m_node->next) : XmlNode();
}

XmlNode XmlNode::parent() const
{
    if (!m_node)
        return {};
    // A declaration belongs to m_node itself; m_node->parent would be one level too high.
    if (m_ns)
        return XmlNode(m_node);
    return XmlNode(m_node->parent);
}

std::vector<XmlNode> XmlNode::childNodes() const
{
    std::vector<XmlNode> nodes;
    for (XmlNode child = firstChild(); !child.isNull(); child = child.nextSibling())
        nodes.push_back(child);
    return nodes;
}

std::vector<XmlNode> XmlNode::attributeNodes() const
{
    std::vector<XmlNode> nodes;
    if (!m_node || m_ns || m_node->type != XML_ELEMENT_NODE)
        return nodes;
    // The start tag's order: a declaration's _private holds the number of attributes before it
    // (recorded while parsing; zero, all declarations first, for nodes made otherwise). Attributes
    // supplied by a declared default follow those of the tag.
    xmlNs *ns = m_node->nsDef;
    std::uintptr_t index = 0;
    // For <e a="1" xmlns:p="u" b="2"> the declaration holds 1: at index 0 it waits and a is added,
    // at index 1 it goes in before b. The inner loop stops at the first larger count, so it relies
    // on the counts not falling along nsDef.
    for (xmlAttr *attr = m_node->properties; attr; attr = attr->next, ++index) {
        for (; ns && reinterpret_cast<std::uintptr_t>(ns->_private) <= index; ns = ns->next)
            nodes.push_back(namespaceDeclaration(m_node, ns));
        nodes.push_back(XmlNode(reinterpret_cast<xmlNode *>(attr)));
    }
    // Declarations written after the last attribute, or on an element without attributes, are
    // still left.
    for (; ns; ns = ns->next)
        nodes.push_back(namespaceDeclaration(m_node, ns));
    return nodes;
}

QByteArray XmlNode::elementText() const
{
    if (!m_node || m_ns)
        return {};
    const xmlNode *child = m_node->children;
    if (!child)
        return {};
    // A comment beside the text is a second child and also throws, as does a single child element.
    if (child->next || !isTextLike(child))
        throw DocError(QStringLiteral("Element does not contain a single text node"));
    return QByteArray(reinterpret_cast<const char *>(child->content));
}

} // namespace sulvana
