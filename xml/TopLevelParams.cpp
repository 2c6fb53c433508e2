#include "xml/TopLevelParams.h"

#include "xml/fastpaths/XmlChars.h"

#include <libxml/tree.h>
#include <libxml/xmlstring.h>

#include <cstring>
#include <memory>

namespace sulvana {

namespace {

constexpr const char *kXsltNamespace = "http://www.w3.org/1999/XSL/Transform";

bool isXslt(const xmlNode *node, const char *localName)
{
    return node->type == XML_ELEMENT_NODE && node->ns && node->ns->href
        && std::strcmp(reinterpret_cast<const char *>(node->ns->href), kXsltNamespace) == 0
        && std::strcmp(reinterpret_cast<const char *>(node->name), localName) == 0;
}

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
    if (colon <= 0)
        return name;
    const QByteArray prefix = name.left(colon);
    const xmlNs *ns = xmlSearchNs(doc, param, reinterpret_cast<const xmlChar *>(prefix.constData()));
    if (!ns || !ns->href)
        return name; // an unbound prefix: the processor reports it when it compiles the stylesheet
    return '{' + QByteArray(reinterpret_cast<const char *>(ns->href)) + '}' + name.mid(colon + 1);
}

} // namespace

std::vector<TopLevelParam> topLevelParams(const XmlDocument &stylesheet)
{
    std::vector<TopLevelParam> params;
    xmlDoc *doc = stylesheet.handle();
    xmlNode *root = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (!root || !(isXslt(root, "stylesheet") || isXslt(root, "transform")))
        return params;
    for (xmlNode *child = root->children; child; child = child->next) {
        if (!isXslt(child, "param"))
            continue;
        bool named = false;
        TopLevelParam param;
        param.name = attribute(child, "name", &named);
        if (!named || param.name.isEmpty())
            continue;
        param.expandedName = expanded(doc, child, param.name);
        bool seen = false;
        for (const TopLevelParam &earlier : params)
            seen = seen || earlier.expandedName == param.expandedName;
        if (seen)
            continue;
        param.select = attribute(child, "select");
        param.hasContent = hasContent(child);
        params.push_back(std::move(param));
    }
    return params;
}

} // namespace sulvana

namespace sulvana {

bool isStylesheetDocument(const XmlDocument &doc)
{
    xmlNode *root = doc.handle() ? xmlDocGetRootElement(doc.handle()) : nullptr;
    if (!root)
        return false;
    if (isXslt(root, "stylesheet") || isXslt(root, "transform"))
        return true;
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
