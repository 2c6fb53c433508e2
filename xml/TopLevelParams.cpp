/*
 * Lists what a stylesheet declares directly under its root element: its imports, includes,
 * parameters and variables. A document already parsed and a module read from disk go through the
 * same walk, which yields the items in document order. Import and include hrefs are reported as
 * written, and nothing here resolves or opens them, so the list covers one module at a time.
 * Results are byte arrays copied out of the tree, so they stay valid after the document is freed.
 */
#include "xml/TopLevelParams.h"

#include "xml/ParseInternals.h"
#include "xml/fastpaths/XmlChars.h"

#include "io/FileServices.h"

#include <QFile>

#include <libxml/tree.h>
#include <libxml/xmlstring.h>

#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace sulvana {

namespace {

constexpr const char *kXsltNamespace = "http://www.w3.org/1999/XSL/Transform";

// Compares the namespace name and not the prefix, so a stylesheet may bind any prefix to it. The
// type is tested first, which rules out the text and comments that stand between declarations.
bool isXslt(const xmlNode *node, const char *localName)
{
    return node->type == XML_ELEMENT_NODE && node->ns && node->ns->href
        && std::strcmp(reinterpret_cast<const char *>(node->ns->href), kXsltNamespace) == 0
        && std::strcmp(reinterpret_cast<const char *>(node->name), localName) == 0;
}

// An absent attribute and an empty one both come back as an empty array; only present tells them
// apart.
QByteArray attribute(xmlNode *node, const char *name, bool *present = nullptr)
{
    const XmlCharPtr value(xmlGetNoNsProp(node, reinterpret_cast<const xmlChar *>(name)));
    if (present)
        *present = value != nullptr;
    return value ? QByteArray(reinterpret_cast<const char *>(value.get())) : QByteArray();
}

// The processor strips text of white space alone from a stylesheet, and comments and processing
// instructions are no content either.
bool hasContent(const xmlNode *param)
{
    for (const xmlNode *child = param->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            return true;
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content
            && !xmlIsBlankNode(child))
            return true;
    }
    return false;
}

// A parameter's name belongs to no namespace unless prefixed (a default namespace does not apply).
QByteArray expanded(xmlDoc *doc, xmlNode *param, const QByteArray &name)
{
    const qsizetype colon = name.indexOf(':');
    // -1 means no prefix; 0 means the name starts with the colon, which leaves no prefix to look
    // up.
    if (colon <= 0)
        return name;
    const QByteArray prefix = name.left(colon);
    const xmlNs *ns = xmlSearchNs(doc, param, reinterpret_cast<const xmlChar *>(prefix.constData()));
    if (!ns || !ns->href)
        return name; // an unbound prefix: the processor reports it when it compiles the stylesheet
    return '{' + QByteArray(reinterpret_cast<const char *>(ns->href)) + '}' + name.mid(colon + 1);
}

} // namespace

bool isStylesheetDocument(const XmlDocument &doc)
{
    xmlNode *root = doc.handle() ? xmlDocGetRootElement(doc.handle()) : nullptr;
    if (!root)
        return false;
    if (isXslt(root, "stylesheet") || isXslt(root, "transform"))
        return true;
    // A root of another name is still a stylesheet when it carries a version attribute in the XSLT
    // namespace: the simplified form, where the root is itself the template's output. Even an
    // empty value counts. Such a document has no top-level declarations, so the listing functions
    // return nothing for it.
    const XmlCharPtr version(xmlGetNsProp(
        root, reinterpret_cast<const xmlChar *>("version"), reinterpret_cast<const xmlChar *>(kXsltNamespace)));
    return version != nullptr;
}

std::vector<QByteArray> topLevelModules(const XmlDocument &stylesheet)
{
    std::vector<QByteArray> hrefs;
    xmlNode *root = stylesheet.handle() ? xmlDocGetRootElement(stylesheet.handle()) : nullptr;
    if (!root || !(isXslt(root, "stylesheet") || isXslt(root, "transform")))
        return hrefs;
    for (xmlNode *child = root->children; child; child = child->next) {
        if (isXslt(child, "import") || isXslt(child, "include"))
            hrefs.push_back(attribute(child, "href"));
    }
    return hrefs;
}

} // namespace sulvana

namespace sulvana {

namespace {

// Joins the markup of all children, comments and blanks included. Prefixes bound on the parameter
// or further out are not declared again in the result, so it may not parse on its own.
QByteArray serializedContent(xmlDoc *doc, xmlNode *param)
{
    struct BufferFree {
        void operator()(xmlBuffer *buffer) const noexcept { xmlBufferFree(buffer); }
    };
    const std::unique_ptr<xmlBuffer, BufferFree> buffer(xmlBufferCreate());
    if (!buffer)
        throw std::bad_alloc();
    for (xmlNode *child = param->children; child; child = child->next)
        xmlNodeDump(buffer.get(), doc, child, 0, 0);
    return QByteArray(reinterpret_cast<const char *>(xmlBufferContent(buffer.get())), xmlBufferLength(buffer.get()));
}

std::vector<TopLevelItem> itemsOf(xmlDoc *doc)
{
    std::vector<TopLevelItem> items;
    xmlNode *root = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (!root || !(isXslt(root, "stylesheet") || isXslt(root, "transform")))
        return items;
    for (xmlNode *child = root->children; child; child = child->next) {
        TopLevelItem item;
        if (isXslt(child, "import") || isXslt(child, "include")) {
            item.kind = isXslt(child, "import") ? TopLevelItem::Kind::Import : TopLevelItem::Kind::Include;
            item.name = attribute(child, "href");
            items.push_back(std::move(item));
            continue;
        }
        const bool param = isXslt(child, "param");
        if (!param && !isXslt(child, "variable"))
            continue;
        bool named = false;
        item.kind = param ? TopLevelItem::Kind::Param : TopLevelItem::Kind::Variable;
        item.name = attribute(child, "name", &named);
        if (!named || item.name.isEmpty())
            continue;
        item.expandedName = expanded(doc, child, item.name);
        item.select = attribute(child, "select");
        // Content of blanks and comments alone leaves item.content unset, so it is not taken for a
        // value.
        if (hasContent(child))
            item.content = serializedContent(doc, child);
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace

std::vector<TopLevelItem> topLevelItems(const XmlDocument &stylesheet)
{
    return itemsOf(stylesheet.handle());
}

// The bytes come from file, but the parser is told they came from address, so relative references
// such as the external subset resolve against address.
std::vector<TopLevelItem> readModuleItems(const QString &file, const QString &address, bool localFiles)
{
    using namespace parsing;
    initXmlLibraries();
    const QByteArray bytes = readWholeFile(file);
    // The parser takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > std::numeric_limits<int>::max())
        throw ParseError(QStringLiteral("The file is too large"));
    // Declared before the context, which keeps a pointer to it, so that it is destroyed after it.
    ParseState state;
    state.loadsLocalFiles = localFiles;
    ParserCtxtPtr ctxt = newParserContext(false, state);
    const QByteArray url = QFile::encodeName(address);
    XmlDocPtr doc(xmlCtxtReadMemory(
        ctxt.get(), bytes.constData(), int(bytes.size()), url.constData(), nullptr, kModuleParseOptions));
    // Comes before finishParse: a callback's exception stops the parse, and the unfinished
    // document would otherwise be reported as a syntax error, hiding the cause.
    state.failure.rethrowIfFailed();
    finishParse(doc.get(), ctxt.get(), state, "The document is not well-formed", false);
    return itemsOf(doc.get());
}

} // namespace sulvana
