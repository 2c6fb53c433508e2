#include "xml/KeyFirst.h"

#include "xml/CallbackGuard.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxslt/extensions.h>
#include <libxslt/functions.h>
#include <libxslt/keys.h>
#include <libxslt/xsltInternals.h>

#include <unordered_map>

namespace sulvana {

const char kKeyFirstFunction[] = "sulvana-key-first";

namespace {

const xmlChar *xc(const char *text)
{
    return reinterpret_cast<const xmlChar *>(text);
}

bool isNameChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == '.' || c == ':' || u >= 0x80;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

qsizetype skipSpace(const QByteArray &s, qsizetype i)
{
    while (i < s.size() && isSpace(s[i]))
        ++i;
    return i;
}

// The index just past the string literal that starts at i (at its quote).
qsizetype skipLiteral(const QByteArray &s, qsizetype i)
{
    const qsizetype close = s.indexOf(s[i], i + 1);
    return close < 0 ? s.size() : close + 1;
}

// The index of the ")" that closes the "(" at open, or -1.
qsizetype closingParen(const QByteArray &s, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < s.size();) {
        const char c = s[i];
        if (c == '\'' || c == '"') {
            i = skipLiteral(s, i);
            continue;
        }
        if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return i;
        ++i;
    }
    return -1;
}

// Whether the text between the parentheses of a call holds exactly two arguments.
bool twoArguments(const QByteArray &s, qsizetype open, qsizetype close)
{
    int depth = 0;
    int commas = 0;
    for (qsizetype i = open + 1; i < close;) {
        const char c = s[i];
        if (c == '\'' || c == '"') {
            i = skipLiteral(s, i);
            continue;
        }
        if (c == '(' || c == '[')
            ++depth;
        else if (c == ')' || c == ']')
            --depth;
        else if (c == ',' && depth == 0)
            ++commas;
        ++i;
    }
    return commas == 1;
}

// The character before i that is not white space, or 0.
char previousToken(const QByteArray &s, qsizetype i)
{
    while (i > 0 && isSpace(s[i - 1]))
        --i;
    return i > 0 ? s[i - 1] : 0;
}

bool compiles(const QByteArray &expression)
{
    xmlXPathCompExprPtr comp = xmlXPathCompile(xc(expression.constData()));
    xmlXPathFreeCompExpr(comp);
    return comp != nullptr;
}

} // namespace

QByteArray rewriteKeyFirst(const QByteArray &expression)
{
    const QByteArray &s = expression;
    QByteArray out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '\'' || c == '"') {
            i = skipLiteral(s, i);
            continue;
        }
        // key as a whole name, called as a function, not after a step ("/", "@", "$", "::")
        const bool atKey
            = s.mid(i, 3) == "key" && (i == 0 || !isNameChar(s[i - 1])) && (i + 3 >= s.size() || !isNameChar(s[i + 3]));
        if (!atKey) {
            ++i;
            continue;
        }
        const char before = previousToken(s, i);
        const qsizetype open = skipSpace(s, i + 3);
        if (before == '/' || before == '@' || before == '$' || before == ':' || open >= s.size() || s[open] != '(') {
            i += 3;
            continue;
        }
        const qsizetype close = closingParen(s, open);
        if (close < 0)
            break;
        qsizetype p = skipSpace(s, close + 1);
        bool first = twoArguments(s, open, close) && p < s.size() && s[p] == '[';
        if (first) {
            p = skipSpace(s, p + 1);
            first = p < s.size() && s[p] == '1';
            if (first) {
                p = skipSpace(s, p + 1);
                first = p < s.size() && s[p] == ']';
            }
        }
        const QByteArray arguments = rewriteKeyFirst(s.mid(open + 1, close - open - 1));
        if (!first) {
            // Plain key(...): only its arguments may change.
            out.append(s.mid(copied, open + 1 - copied)).append(arguments).append(')');
            copied = close + 1;
            i = close + 1;
            continue;
        }
        out.append(s.mid(copied, i - copied)).append(kKeyFirstFunction).append('(').append(arguments).append(')');
        copied = p + 1;
        i = p + 1;
    }
    if (copied == 0)
        return expression;
    return out.append(s.mid(copied));
}

void rewriteKeyFirstInStylesheet(_xmlDoc *stylesheet)
{
    static const xmlChar *const attributes[] = { xc("select"), xc("test") };
    xmlNode *node = xmlDocGetRootElement(stylesheet);
    // Iterative walk: stylesheets may be deeply nested too.
    while (node) {
        if (node->type == XML_ELEMENT_NODE && node->ns && xmlStrEqual(node->ns->href, XSLT_NAMESPACE)) {
            for (const xmlChar *name : attributes) {
                xmlAttr *attr = xmlHasNsProp(node, name, nullptr);
                if (!attr || !attr->children || attr->children->next || attr->children->type != XML_TEXT_NODE)
                    continue;
                const QByteArray value(reinterpret_cast<const char *>(attr->children->content));
                if (!value.contains("key"))
                    continue;
                const QByteArray rewritten = rewriteKeyFirst(value);
                // An expression that does not compile stays as written, so that the error
                // message quotes the user's own text.
                if (rewritten != value && compiles(value))
                    xmlNodeSetContent(attr->children, xc(rewritten.constData()));
            }
        }
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        while (node && !node->next) {
            node = node->parent;
            if (node && node->type == XML_DOCUMENT_NODE)
                node = nullptr;
        }
        if (node)
            node = node->next;
    }
}

namespace {

// key(name, value)[1] the long way: libxslt's key(), then its first node.
void keyFirstByKey(xmlXPathParserContextPtr ctxt, int nargs)
{
    xsltKeyFunction(ctxt, nargs);
    if (ctxt->error != XPATH_EXPRESSION_OK || !ctxt->value || ctxt->value->type != XPATH_NODESET)
        return;
    const xmlNodeSet *set = ctxt->value->nodesetval;
    if (!set || set->nodeNr <= 1)
        return;
    xmlXPathObjectPtr all = valuePop(ctxt);
    valuePush(ctxt, xmlXPathNewNodeSet(all->nodesetval->nodeTab[0]));
    xmlXPathFreeObject(all);
}

// The first node of a group as key() lists it, or nothing.
xmlNode *groupFirst(xsltTransformContextPtr tctxt, const xmlChar *name, const xmlChar *value)
{
    const xmlNodeSet *set = xsltGetKey(tctxt, name, nullptr, value ? value : xc(""));
    return set && set->nodeNr > 0 ? set->nodeTab[0] : nullptr;
}

// key(name, value)[1] without copying the group. The predicate takes the first node in the
// order key() returns (libxml2 does not sort a function's result before a predicate): the
// group's first entry, and for a node-set value the first entry of the first value that has
// a group.
void keyFirstHere(xmlXPathParserContextPtr ctxt, int nargs)
{
    xsltTransformContextPtr tctxt = xsltXPathGetTransformContext(ctxt);
    xmlNode *contextNode = ctxt->context ? ctxt->context->node : nullptr;
    // The quick way covers an unprefixed key name given as a string, a string or node-set
    // value, and a context node in the document whose keys are current; the rest goes the
    // long way, with libxslt's own checks and messages.
    if (!tctxt || nargs != 2 || ctxt->valueNr < 2 || !contextNode || contextNode->type == XML_NAMESPACE_DECL
        || !contextNode->doc || !tctxt->document || tctxt->document->doc != contextNode->doc) {
        keyFirstByKey(ctxt, nargs);
        return;
    }
    xmlXPathObjectPtr valueArg = ctxt->valueTab[ctxt->valueNr - 1];
    xmlXPathObjectPtr nameArg = ctxt->valueTab[ctxt->valueNr - 2];
    if (!nameArg || nameArg->type != XPATH_STRING || !nameArg->stringval || xmlStrchr(nameArg->stringval, ':')
        || !valueArg || (valueArg->type != XPATH_STRING && valueArg->type != XPATH_NODESET)) {
        keyFirstByKey(ctxt, nargs);
        return;
    }
    xmlNode *first = nullptr;
    if (valueArg->type == XPATH_STRING) {
        first = groupFirst(tctxt, nameArg->stringval, valueArg->stringval);
    } else if (valueArg->nodesetval) {
        for (int i = 0; i < valueArg->nodesetval->nodeNr && !first; ++i) {
            xmlChar *value = xmlXPathCastNodeToString(valueArg->nodesetval->nodeTab[i]);
            first = groupFirst(tctxt, nameArg->stringval, value);
            xmlFree(value);
        }
    }
    xmlXPathFreeObject(valuePop(ctxt));
    xmlXPathFreeObject(valuePop(ctxt));
    valuePush(ctxt, xmlXPathNewNodeSet(first)); // copies a namespace node, as key() does
}

// Called from the XPath evaluator: what it raises is kept for the transformation to rethrow, and
// the evaluation fails.
void keyFirst(xmlXPathParserContextPtr ctxt, int nargs)
{
    const bool done = callbacks::guard(callbacks::Site::KeyFirst, callbacks::t_failure, false, [&] {
        keyFirstHere(ctxt, nargs);
        return true;
    });
    if (!done)
        xmlXPathErr(ctxt, XPATH_MEMORY_ERROR);
}

} // namespace

void registerKeyFirst(_xsltTransformContext *ctxt)
{
    xmlXPathRegisterFunc(ctxt->xpathCtxt, xc(kKeyFirstFunction), keyFirst);
}

} // namespace sulvana
