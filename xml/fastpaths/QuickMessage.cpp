// The rule: the content of a message after compilation (xsl:text is replaced by its text then,
// comments are gone) may hold text, CDATA and xsl:value-of; a message with anything else, or
// with a terminate attribute other than "no", stays libxslt's. The text is what libxslt's would
// be: each value-of's result as a string, in order, and on a failed expression the error libxslt
// raises there, the run stopped and the text so far still reported.

#include "xml/fastpaths/QuickMessage.h"

#include "io/ScopedValue.h"
#include "xml/CallbackGuard.h"
#include "xml/TransformCall.h"
#include "xml/ValueOfEval.h"
#include "xml/XPathTokens.h"
#include "xml/fastpaths/XmlChars.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxslt/extensions.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <memory>
#include <string>
#include <vector>

namespace sulvana {

namespace {

// How a value-of's expression is evaluated: the common forms that name one node relative to
// the current one are read off the tree, anything else goes to XPath.
enum class Path { Expression, Self, Child, Attribute };

struct MessagePart {
    const xmlChar *text = nullptr; // a piece of text, or
    xsltStylePreComp *valueOf = nullptr; // a compiled xsl:value-of
    Path path = Path::Expression;
    std::string name; // of Child and Attribute
};

// libxslt keeps it in the stylesheet's list of compiled items and frees it with the stylesheet.
struct QuickMessage {
    xsltElemPreComp head; // libxslt's view of it: first
    std::vector<MessagePart> parts;
};

void freeQuickMessage(xsltElemPreCompPtr comp)
{
    delete reinterpret_cast<QuickMessage *>(comp);
}

// Appends the string value of a value-of to text; false (the error raised, the run stopped)
// when it has none.
bool appendValue(xsltTransformContextPtr ctxt, xmlNodePtr node, const xsltStylePreComp &comp, std::string &text)
{
    xmlXPathObjectPtr result = evaluateAsValueOf(ctxt, node, comp);
    if (!result) {
        xsltTransformError(ctxt, nullptr, comp.inst, "XPath evaluation returned no result.\n");
        ctxt->state = XSLT_STATE_STOPPED;
        return false;
    }
    const XmlCharPtr value(xmlXPathCastToString(result));
    xmlXPathFreeObject(result);
    if (!value) {
        xsltTransformError(
            ctxt, nullptr, comp.inst, "Internal error in xsltValueOf(): failed to cast an XPath object to string.\n");
        ctxt->state = XSLT_STATE_STOPPED;
        return false;
    }
    text += reinterpret_cast<const char *>(value.get());
    return true;
}

// Appends the string value of node (an element, or an attribute made of text) to text, as
// XPath's string() has it; false, with text as it was, for what holds an entity reference.
bool appendStringValue(xmlNodePtr node, std::string &text)
{
    const std::size_t mark = text.size();
    if (node->type == XML_ATTRIBUTE_NODE) {
        for (xmlNodePtr child = node->children; child; child = child->next) {
            if (child->type != XML_TEXT_NODE) {
                text.resize(mark);
                return false;
            }
            if (child->content)
                text += reinterpret_cast<const char *>(child->content);
        }
        return true;
    }
    for (xmlNodePtr cur = node->children; cur && cur != node;) {
        if (cur->type == XML_TEXT_NODE || cur->type == XML_CDATA_SECTION_NODE) {
            if (cur->content)
                text += reinterpret_cast<const char *>(cur->content);
        } else if (cur->type == XML_ENTITY_REF_NODE) {
            text.resize(mark);
            return false;
        } else if (cur->type == XML_ELEMENT_NODE && cur->children) {
            cur = cur->children;
            continue;
        }
        while (cur != node && !cur->next)
            cur = cur->parent;
        if (cur != node)
            cur = cur->next;
    }
    return true;
}

// The node a simple path names from node: its first such child element or its attribute of no
// namespace, node itself for "."; nullptr when there is none. *known is false where the
// simple reading does not apply and XPath has to answer.
xmlNodePtr nodeOfPath(const MessagePart &part, xmlNodePtr node, bool *known)
{
    *known = true;
    const xmlChar *name = reinterpret_cast<const xmlChar *>(part.name.c_str());
    switch (part.path) {
    case Path::Self:
        if (node->type == XML_ELEMENT_NODE)
            return node;
        break;
    case Path::Child:
        if (node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE) {
            for (xmlNodePtr child = node->children; child; child = child->next) {
                if (child->type == XML_ELEMENT_NODE && !child->ns && xmlStrEqual(child->name, name))
                    return child;
            }
            return nullptr;
        }
        break;
    case Path::Attribute:
        if (node->type == XML_ELEMENT_NODE) {
            for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
                if (!attribute->ns && xmlStrEqual(attribute->name, name))
                    return reinterpret_cast<xmlNodePtr>(attribute);
            }
            return nullptr;
        }
        break;
    case Path::Expression:
        break;
    }
    *known = false;
    return nullptr;
}

// The path an expression is, when it is ".", an unprefixed name or "@" and one.
Path pathOf(const xmlChar *select, std::string *name)
{
    using Kind = XPathTokens::Kind;
    const XPathTokens t(QByteArray(reinterpret_cast<const char *>(select)));
    if (!t.isClean())
        return Path::Expression;
    if (t.size() == 1 && t.is(0, Kind::Dot, "."))
        return Path::Self;
    const bool attribute = t.size() == 2 && t.is(0, Kind::At);
    const qsizetype last = attribute ? 1 : 0;
    if (t.size() != last + 1 || !t.is(last, Kind::Name))
        return Path::Expression;
    const QByteArrayView text = t.text(last);
    if (text.contains(':') || text.contains('*'))
        return Path::Expression;
    name->assign(text.data(), std::size_t(text.size()));
    return attribute ? Path::Attribute : Path::Child;
}

// The text to libxslt's handler, as xsltMessage hands it.
void report(xsltTransformContextPtr ctxt, const std::string &text)
{
    xmlGenericErrorFunc handler = ctxt->error ? ctxt->error : xsltGenericError;
    void *context = ctxt->error ? ctxt->errctx : xsltGenericErrorContext;
    handler(context, "%s", text.c_str());
    if (!text.empty() && text.back() != '\n')
        handler(context, "\n");
}

// The text of the message; the run is stopped when an expression in it fails.
std::string messageText(xsltTransformContextPtr ctxt, xmlNodePtr node, const QuickMessage &message)
{
    std::string text;
    for (const MessagePart &part : message.parts) {
        if (part.text) {
            text += reinterpret_cast<const char *>(part.text);
            continue;
        }
        bool known = false;
        if (xmlNodePtr named = node ? nodeOfPath(part, node, &known) : nullptr) {
            if (appendStringValue(named, text))
                continue;
        } else if (known) {
            continue; // no such node: an empty string
        }
        // An error in the expression names the value-of, as when libxslt runs it.
        const ScopedValue<xmlNodePtr> running(ctxt->inst, part.valueOf->inst);
        if (!appendValue(ctxt, node, *part.valueOf, text))
            break;
    }
    return text;
}

void messageInstruction(xsltTransformContextPtr ctxt, xmlNodePtr node, xmlNodePtr inst, xsltElemPreCompPtr comp)
{
    if (!ctxt || !inst || !comp)
        return;
    TransformCall *call = transformCallOf(ctxt);
    callbacks::Failure *failure = call ? &call->failure : callbacks::t_failure;
    const bool handed = callbacks::guard(callbacks::Site::TransformMessage, failure, false, [&] {
        const std::string text = messageText(ctxt, node, *reinterpret_cast<const QuickMessage *>(comp));
        if (call && call->message && call->message(inst, text.data(), text.size()))
            return true;
        report(ctxt, text);
        return true;
    });
    if (!handed)
        ctxt->state = XSLT_STATE_STOPPED; // what was raised is rethrown when the run returns
}

// The parts of a message libxslt would report, or none when it is not one for us.
std::unique_ptr<QuickMessage> quickMessageOf(xmlNodePtr inst)
{
    if (!inst->children)
        return nullptr; // reports nothing at all: libxslt's, as it costs nothing
    if (xmlAttrPtr terminate = xmlHasNsProp(inst, xc("terminate"), nullptr)) {
        const XmlCharPtr value(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(terminate)));
        if (!value || !xmlStrEqual(value.get(), xc("no")))
            return nullptr;
    }
    auto message = std::make_unique<QuickMessage>();
    for (xmlNodePtr child = inst->children; child; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            if (child->content) {
                MessagePart part;
                part.text = child->content;
                message->parts.push_back(std::move(part));
            }
            continue;
        }
        if (child->type == XML_COMMENT_NODE || child->type == XML_PI_NODE)
            continue;
        auto *comp = static_cast<xsltStylePreComp *>(child->psvi);
        if (child->type != XML_ELEMENT_NODE || !IS_XSLT_ELEM(child) || !IS_XSLT_NAME(child, "value-of") || !comp
            || comp->type != XSLT_FUNC_VALUEOF || !comp->comp)
            return nullptr;
        MessagePart part;
        part.valueOf = comp;
        part.path = comp->select ? pathOf(comp->select, &part.name) : Path::Expression;
        message->parts.push_back(std::move(part));
    }
    return message;
}

// Every xsl:message of a stylesheet module's tree that libxslt left uncompiled.
void prepareMessagesIn(xsltStylesheetPtr style, xmlDocPtr doc)
{
    if (!doc)
        return;
    for (xmlNodePtr cur = xmlDocGetRootElement(doc); cur;) {
        if (cur->type == XML_ELEMENT_NODE && !cur->psvi && IS_XSLT_ELEM(cur) && IS_XSLT_NAME(cur, "message")) {
            if (std::unique_ptr<QuickMessage> message = quickMessageOf(cur)) {
                xsltInitElemPreComp(&message->head, style, cur, messageInstruction, freeQuickMessage);
                cur->psvi = message.release();
            }
        }
        // Down, else along, else up and along.
        if (cur->type == XML_ELEMENT_NODE && cur->children) {
            cur = cur->children;
            continue;
        }
        while (cur && !cur->next) {
            cur = cur->parent;
            if (cur && cur->type != XML_ELEMENT_NODE)
                cur = nullptr;
        }
        if (cur)
            cur = cur->next;
    }
}

void quickMessagesIn(xsltStylesheetPtr style)
{
    for (; style; style = style->next) {
        prepareMessagesIn(style, style->doc);
        for (xsltDocumentPtr included = style->docList; included; included = included->next)
            prepareMessagesIn(style, included->doc);
        quickMessagesIn(style->imports);
    }
}

} // namespace

void quickMessagesOnce(_xsltStylesheet *style)
{
    quickMessagesIn(style);
}

} // namespace sulvana
