#include "xml/ParseInternals.h"

#include <libxml/tree.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace sulvana::parsing {

namespace {

bool isXmlSpace(xmlChar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isWhiteSpaceOnly(const xmlChar *text)
{
    if (!text)
        return true;
    for (; *text; ++text) {
        if (!isXmlSpace(*text))
            return false;
    }
    return true;
}

// Whether xml:space on this element switches preserving on (1), off (0) or leaves it (-1).
int spaceSetting(const xmlNode *element)
{
    for (const xmlAttr *attr = element->properties; attr; attr = attr->next) {
        if (attr->ns && xmlStrEqual(attr->ns->href, XML_XML_NAMESPACE)
            && xmlStrEqual(attr->name, reinterpret_cast<const xmlChar *>("space"))) {
            const xmlNode *value = attr->children;
            if (value && value->content) {
                if (xmlStrEqual(value->content, reinterpret_cast<const xmlChar *>("preserve")))
                    return 1;
                if (xmlStrEqual(value->content, reinterpret_cast<const xmlChar *>("default")))
                    return 0;
            }
        }
    }
    return -1;
}

// Drops every text node that holds only XML white space (when strip is set), except under

} // namespace

// xml:space="preserve". Iterative, so that depth costs no stack. Returns the deepest nesting.
int stripWhiteSpaceText(xmlDoc *doc, bool strip, std::vector<xmlNode *> *preserveScopes)
{
    std::size_t depth = 0;
    xmlNode *const top = reinterpret_cast<xmlNode *>(doc);
    std::vector<bool> preserve; // one entry per open element
    xmlNode *node = doc->children;
    while (node) {
        const bool preserving = !preserve.empty() && preserve.back();
        if (node->type == XML_ELEMENT_NODE) {
            depth = std::max(depth, preserve.size() + 1);
            if (node->children) {
                const int setting = spaceSetting(node);
                if (setting == 1 && !preserving && preserveScopes)
                    preserveScopes->push_back(node);
                preserve.push_back(setting < 0 ? preserving : setting == 1);
                node = node->children;
                continue;
            }
        }
        xmlNode *parent = node->parent;
        xmlNode *sibling = node->next;
        if (strip && node->type == XML_TEXT_NODE && !preserving && isWhiteSpaceOnly(node->content)) {
            xmlUnlinkNode(node);
            xmlFreeNode(node);
        }
        if (sibling) {
            node = sibling;
            continue;
        }
        // Climb until an ancestor has a next sibling.
        node = nullptr;
        while (parent && parent != top) {
            preserve.pop_back();
            if (parent->next) {
                node = parent->next;
                break;
            }
            parent = parent->parent;
        }
    }
    return int(std::min<std::size_t>(depth, std::numeric_limits<int>::max()));
}

} // namespace sulvana::parsing
