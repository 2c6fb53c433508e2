#include "tree/DumpXMLNode.h"

#include "io/Work.h"
#include "tree/TreeErrors.h"

#include "io/Errors.h"
#include "tree/Tabs.h"

namespace sulvana {

namespace {

[[noreturn]] void throwTooDeep(const XmlNode &element, const XmlNode *attribute, int depth)
{
    const QString what = attribute
        ? QStringLiteral("Attribute \"%1\" of element \"%2\"").arg(attribute->name(), element.name())
        : QStringLiteral("Element \"%1\"").arg(element.name());
    throw TreeDepthError(QStringLiteral("%1 lies at depth %2; tree text indents to depth %3 at most")
                             .arg(what)
                             .arg(depth)
                             .arg(Tabs::kMaxDepth));
}

bool isElement(const XmlNode &node)
{
    return node.type() == XmlNode::Type::Element;
}

// The node itself when it is an element, else its next sibling that is one (or null).
XmlNode elementFrom(XmlNode node)
{
    while (!node.isNull() && !isElement(node))
        node = node.nextSibling();
    return node;
}

void appendElementLines(QByteArray &out, const XmlNode &element, int depth)
{
    if (depth < 0 || depth > Tabs::kMaxDepth)
        throwTooDeep(element, nullptr, depth);

    out.append(Tabs::indent(depth));
    if (element.isTextElement()) {
        element.appendName(out);
        out.append(" = ", 3);
        element.appendValue(out);
    } else {
        if (element.hasChildNodes())
            out.append('*');
        element.appendName(out);
    }
    out.append(Tabs::CRLF);

    const std::vector<XmlNode> attributes = element.attributeNodes();
    if (attributes.empty())
        return;
    if (depth + 1 > Tabs::kMaxDepth)
        throwTooDeep(element, &attributes.front(), depth + 1);
    const QByteArrayView indent = Tabs::indent(depth + 1);
    for (const XmlNode &attribute : attributes) {
        out.append(indent);
        out.append('[');
        attribute.appendName(out);
        out.append(" = ", 3);
        attribute.appendValue(out);
        out.append(']');
        out.append(Tabs::CRLF);
    }
}

} // namespace

QByteArray DumpXMLNode(const XmlNode &node, int level, WorkControl *work, qsizetype sizeHint)
{
    QByteArray out;
    if (node.isNull() || !isElement(node))
        return out;
    out.reserve(sizeHint);

    // Pre-order walk over the element children through the parent links, so a deep document
    // costs no stack.
    XmlNode current = node;
    int depth = level;
    for (unsigned visited = 1;; ++visited) {
        appendElementLines(out, current, depth);
        if (visited % 4096 == 0)
            throwIfCancelled(work);

        const XmlNode child = elementFrom(current.firstChild());
        if (!child.isNull()) {
            current = child;
            ++depth;
            continue;
        }
        for (;;) {
            if (current == node)
                return out;
            const XmlNode sibling = elementFrom(current.nextSibling());
            if (!sibling.isNull()) {
                current = sibling;
                break;
            }
            current = current.parent();
            --depth;
        }
    }
}

} // namespace sulvana
