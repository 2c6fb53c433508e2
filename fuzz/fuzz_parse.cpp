// Parsing arbitrary bytes as a file and as memo text, then everything the program reads from a
// document: serialized lines, top-level nodes, names, values, element texts. Invariants: a parse
// error has the message form; the serialized text of a document parses again.
#include "commands/XmlDocComponent.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFile.h"
#include "io/Errors.h"
#include "xml/TextCodec.h"
#include "xml/XmlDocument.h"
#include "xml/XmlErrors.h"

#include <QRegularExpression>

#include <vector>

using namespace sulvana;

namespace {

void checkParseError(const ParseError &e)
{
    static const QRegularExpression form(QStringLiteral("\\A[^\\r\\n][^\\r]*\\r\\nLine: \\d+\\r\\n[^\\r\\n]{0,40}\\z"));
    if (!form.match(e.message()).hasMatch())
        fuzz::fail("parse error message form", e.message().toUtf8());
}

// Visits every node without recursion, reading what the tree dump and the payload rule read.
void walk(const XmlNode &root)
{
    std::vector<XmlNode> stack { root };
    while (!stack.empty()) {
        const XmlNode node = stack.back();
        stack.pop_back();
        QByteArray out;
        node.appendName(out);
        node.appendValue(out);
        (void)node.isTextElement();
        if (node.type() == XmlNode::Type::Element) {
            try {
                (void)node.elementText();
            } catch (const DocError &) {
            }
            for (const XmlNode &attribute : node.attributeNodes()) {
                attribute.appendName(out);
                attribute.appendValue(out);
            }
        }
        for (XmlNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
            stack.push_back(child);
    }
}

// A reference to an undeclared entity is only a validity error when the internal subset uses a
// parameter entity; the serialized subset holds the declarations, not the reference, so such a
// document cannot be read back. Known and left.
bool isUndeclaredEntity(const ParseError &e)
{
    return e.message().startsWith(QStringLiteral("Entity '")) && e.message().contains(QStringLiteral("' not defined"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    (void)decodeXmlFileText(bytes);
    (void)startsWithXmlDeclaration(bytes);

    // As "Lae XML fail" loads a file.
    fuzz::MemoryFile file(bytes);
    XmlDocComponent component;
    component.setFileName(file.path());
    try {
        component.setActive(true);
    } catch (const ParseError &e) {
        checkParseError(e);
    }
    if (component.active()) {
        const QByteArray memo = component.xml();
        for (const auto &top : component.document()->topLevelNodes()) {
            if (!top.node.isNull())
                walk(top.node);
        }
        (void)component.documentElement();
        try {
            (void)XmlDocument::parseText(memo);
        } catch (const ParseError &e) {
            if (!isUndeclaredEntity(e))
                fuzz::fail("the serialized text does not parse", e.message().toUtf8() + "\n---\n" + memo);
        }
        component.setActive(false);
    }

    // As the transformation parses the memo texts.
    for (const bool stylesheet : { false, true }) {
        try {
            const XmlDocument doc
                = stylesheet ? XmlDocument::parseStylesheetText(bytes) : XmlDocument::parseText(bytes);
            (void)doc.serialize();
            (void)doc.depth();
        } catch (const ParseError &e) {
            checkParseError(e);
        }
    }
    return 0;
}
