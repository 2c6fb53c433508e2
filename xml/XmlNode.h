#pragma once

#include "xml/XmlErrors.h"

#include <QByteArray>
#include <QString>

#include <vector>

struct _xmlNode;
struct _xmlNs;

namespace sulvana {

// A non-owning view of one node of a parsed document, valid while its document lives.
// Attribute nodes include namespace declarations (xmlns, xmlns:prefix), in the order of the start
// tag for documents parsed here.
class XmlNode
{
public:
    enum class Type {
        Null,
        Element,
        Attribute,
        Text,
        CData,
        EntityReference,
        ProcessingInstruction,
        Comment,
        Document,
        DocumentType,
        Other
    };

    XmlNode() = default;
    explicit XmlNode(_xmlNode *node)
        : m_node(node)
    {
    }
    // A namespace declaration of an element, seen as an attribute node.
    static XmlNode namespaceDeclaration(_xmlNode *element, _xmlNs *ns);

    bool isNull() const { return m_node == nullptr; }
    Type type() const;

    // The qualified name as written (prefix included); a processing instruction's target;
    // a document type's root name; "#text", "#cdata-section", "#comment", "#document".
    QByteArray nameUtf8() const;
    QString name() const { return QString::fromUtf8(nameUtf8()); }
    void appendName(QByteArray &out) const;

    // Element with exactly one child, and that child a text node.
    bool isTextElement() const;
    // A text element's text; an attribute's value; the content of text-like nodes.
    QByteArray valueUtf8() const;
    void appendValue(QByteArray &out) const;

    bool hasChildNodes() const;
    XmlNode firstChild() const;
    XmlNode nextSibling() const;
    XmlNode parent() const;
    std::vector<XmlNode> childNodes() const;
    std::vector<XmlNode> attributeNodes() const;

    // The payload rule: the value of a single text or CDATA child, empty for no child,
    // otherwise DocError "Element does not contain a single text node".
    QByteArray elementText() const;

    _xmlNode *handle() const { return m_node; }
    bool operator==(const XmlNode &other) const = default;

private:
    _xmlNode *m_node = nullptr;
    _xmlNs *m_ns = nullptr; // set for a namespace declaration seen as an attribute
};

} // namespace sulvana
