/*
 * Writes an XML element and its subtree as indented text lines, in document order. The exported
 * function walks from element to element and passes each one to a helper that appends its line and
 * then one line per attribute. Text, comments and other non-element siblings are stepped over and
 * get no line of their own. Output buffer and depth counter are shared along the walk, and a small
 * recorder notes each line's position when the caller asks for it.
 */
#include "tree/DumpXMLNode.h"

#include "io/Work.h"
#include "tree/TreeErrors.h"

#include "io/Errors.h"
#include "tree/Tabs.h"

namespace sulvana {

namespace {

// A null attribute selects the element wording; otherwise depth is the attribute's own, one more
// than its element's.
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

// Notes where the line just begun (after its indent) lies once its text is written.
class NodeMarks
{
public:
    explicit NodeMarks(TreeTextNodes *nodes)
        : m_nodes(nodes)
    {
    }
    // Each begin needs its end before the next begin, because end measures from the last start;
    // this keeps the three arrays equally long.
    void begin(const QByteArray &out, int depth)
    {
        if (!m_nodes)
            return;
        m_nodes->start.push_back(out.size());
        // The cast loses nothing, since callers have already limited depth to 0..254.
        m_nodes->level.push_back(std::uint8_t(depth));
    }
    void end(const QByteArray &out)
    {
        if (m_nodes)
            m_nodes->length.push_back(out.size() - m_nodes->start.back());
    }

private:
    TreeTextNodes *m_nodes;
};

void appendElementLines(QByteArray &out, const XmlNode &element, int depth, NodeMarks &marks)
{
    if (depth < 0 || depth > Tabs::kMaxDepth)
        throwTooDeep(element, nullptr, depth);

    out.append(Tabs::indent(depth));
    marks.begin(out, depth);
    if (element.isTextElement()) {
        element.appendName(out);
        out.append(" = ", 3);
        element.appendValue(out);
    } else {
        if (element.hasChildNodes())
            out.append('*');
        element.appendName(out);
    }
    marks.end(out);
    out.append(Tabs::CRLF);

    const std::vector<XmlNode> attributes = element.attributeNodes();
    if (attributes.empty())
        return;
    // One check covers all attributes, as they share a depth: an element at 254 passes without
    // attributes and throws with one.
    if (depth + 1 > Tabs::kMaxDepth)
        throwTooDeep(element, &attributes.front(), depth + 1);
    const QByteArrayView indent = Tabs::indent(depth + 1);
    for (const XmlNode &attribute : attributes) {
        out.append(indent);
        marks.begin(out, depth + 1);
        out.append('[');
        attribute.appendName(out);
        out.append(" = ", 3);
        attribute.appendValue(out);
        out.append(']');
        marks.end(out);
        out.append(Tabs::CRLF);
    }
}

} // namespace

QByteArray DumpXMLNode(const XmlNode &node, int level, WorkControl *work, qsizetype sizeHint, TreeTextNodes *nodes)
{
    QByteArray out;
    // Cleared before the early return, so a non-element leaves no marks from an earlier dump.
    if (nodes)
        *nodes = TreeTextNodes();
    if (node.isNull() || !isElement(node))
        return out;
    out.reserve(sizeHint);
    NodeMarks marks(nodes);

    // Pre-order walk over the element children through the parent links, so a deep document
    // costs no stack.
    XmlNode current = node;
    int depth = level;
    for (unsigned visited = 1;; ++visited) {
        appendElementLines(out, current, depth, marks);
        if (visited % 4096 == 0)
            throwIfCancelled(work);

        const XmlNode child = elementFrom(current.firstChild());
        if (!child.isNull()) {
            current = child;
            ++depth;
            continue;
        }
        // Climbs until an ancestor has a next element. With a(b(c), d) from level 0, c at depth 2
        // has none, so the walk moves up to b at depth 1 and on to d. Testing for the start node
        // first keeps its own siblings out.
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
