#include "xml/KeyFirst.h"

#include "xml/CallbackGuard.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxslt/extensions.h>
#include <libxslt/functions.h>
#include <libxslt/keys.h>
#include <libxslt/xsltInternals.h>

#include <libxslt/numbersInternals.h>
#include <libxslt/pattern.h>
#include <libxslt/transform.h>

#include <cstdio>
#include <unordered_map>
#include <vector>

namespace sulvana {

const char kKeyFirstFunction[] = "sulvana-key-first";
const char kDescendantsFunction[] = "sulvana-descendants";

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

namespace {

bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// The index of the "]" that closes the "[" at open, or -1.
qsizetype closingBracket(const QByteArray &s, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < s.size();) {
        const char c = s[i];
        if (c == '\'' || c == '"') {
            i = skipLiteral(s, i);
            continue;
        }
        if (c == '[' || c == '(')
            ++depth;
        else if ((c == ']' || c == ')') && --depth == 0)
            return c == ']' ? i : -1;
        ++i;
    }
    return -1;
}

// Whether a predicate's value is a boolean that does not depend on the position: a comparison at
// its top level ("or", "and" and the comparisons bind loosest, and only comparisons use these
// characters), and no position() or last() anywhere.
bool isPlainCondition(const QByteArray &p)
{
    bool compares = false;
    int depth = 0;
    for (qsizetype i = 0; i < p.size();) {
        const char c = p[i];
        if (c == '\'' || c == '"') {
            i = skipLiteral(p, i);
            continue;
        }
        if (c == '(' || c == '[')
            ++depth;
        else if (c == ')' || c == ']')
            --depth;
        else if (depth == 0 && (c == '=' || c == '<' || c == '>'))
            compares = true;
        ++i;
    }
    return compares && !p.contains("position") && !p.contains("last");
}

} // namespace

QByteArray rewriteDescendants(const QByteArray &expression)
{
    const QByteArray &s = expression;
    QByteArray out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i + 2 < s.size();) {
        const char c = s[i];
        if (c == '\'' || c == '"') {
            i = skipLiteral(s, i);
            continue;
        }
        if (c != '/' || s[i + 1] != '/') {
            ++i;
            continue;
        }
        // An absolute path: at the start, or after "(", "|", ",", "[" or "=".
        const char before = previousToken(s, i);
        qsizetype end = i + 2;
        if ((before != 0 && before != '(' && before != '|' && before != ',' && before != '[' && before != '=')
            || !isNameStart(s[end])) {
            i += 2;
            continue;
        }
        while (end < s.size() && isNameChar(s[end]) && s[end] != ':')
            ++end;
        const QByteArray name = s.mid(i + 2, end - i - 2);
        qsizetype next = skipSpace(s, end);
        if (name.endsWith('.') || name.endsWith('-') || (next < s.size() && (s[next] == '(' || s[next] == ':'))) {
            i = end;
            continue;
        }
        QByteArray predicate;
        if (next < s.size() && s[next] == '[') {
            const qsizetype close = closingBracket(s, next);
            if (close < 0)
                break;
            predicate = s.mid(next + 1, close - next - 1);
            const qsizetype after = skipSpace(s, close + 1);
            if (!isPlainCondition(predicate) || (after < s.size() && s[after] == '[')) {
                i = end;
                continue;
            }
            end = close + 1;
        }
        out.append(s.mid(copied, i - copied)).append(kDescendantsFunction).append("('").append(name).append("')");
        if (!predicate.isNull())
            out.append('[').append(rewriteDescendants(predicate)).append(']');
        copied = end;
        i = end;
    }
    if (copied == 0)
        return expression;
    return out.append(s.mid(copied));
}

void rewriteStylesheetExpressions(_xmlDoc *stylesheet)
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
                if (!value.contains("key") && !value.contains("//"))
                    continue;
                const QByteArray rewritten = rewriteDescendants(rewriteKeyFirst(value));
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

struct TransformMemo::State {
    xmlDoc *source;
    // per xsl:number instruction: element -> the count of the walk from that element
    std::unordered_map<const void *, std::unordered_map<xmlNode *, int>> counts;
    // element name -> the source document's elements of that name (no namespace), in order
    std::unordered_map<std::string, std::vector<xmlNode *>> descendants;
};

namespace {

thread_local TransformMemo::State *t_memo = nullptr;

// The elements named name (no namespace) below doc in document order, as libxml2's descendant
// axis finds them: not inside DTDs or the declarations entity references point to.
std::vector<xmlNode *> elementsNamed(xmlDoc *doc, const xmlChar *name)
{
    std::vector<xmlNode *> found;
    xmlNode *const top = reinterpret_cast<xmlNode *>(doc);
    xmlNode *node = doc->children;
    while (node) {
        if (node->type == XML_ELEMENT_NODE && !node->ns && xmlStrEqual(node->name, name))
            found.push_back(node);
        if (node->children && node->type != XML_DTD_NODE && node->children->type != XML_ENTITY_DECL
            && node->type != XML_ATTRIBUTE_NODE) {
            node = node->children;
            continue;
        }
        while (node && node != top && !node->next)
            node = node->parent;
        node = node && node != top ? node->next : nullptr;
    }
    return found;
}

// //name from the root of the evaluation's document (XPath's "/" is the context's document).
void descendantsNamed(xmlXPathParserContextPtr ctxt, int nargs)
{
    if (nargs != 1) {
        xmlXPathErr(ctxt, XPATH_INVALID_ARITY);
        return;
    }
    xmlChar *name = xmlXPathPopString(ctxt);
    xmlDoc *doc = ctxt->context ? ctxt->context->doc : nullptr;
    xmlNodeSetPtr set = xmlXPathNodeSetCreate(nullptr);
    if (doc && name && set) {
        TransformMemo::State *memo = t_memo;
        if (memo && doc == memo->source) {
            const std::string key(reinterpret_cast<const char *>(name));
            auto it = memo->descendants.find(key);
            if (it == memo->descendants.end())
                it = memo->descendants.emplace(key, elementsNamed(doc, name)).first;
            for (xmlNode *node : it->second)
                xmlXPathNodeSetAddUnique(set, node);
        } else {
            for (xmlNode *node : elementsNamed(doc, name))
                xmlXPathNodeSetAddUnique(set, node);
        }
    }
    xmlFree(name);
    valuePush(ctxt, xmlXPathWrapNodeSet(set));
}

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
    xmlXPathRegisterFunc(ctxt->xpathCtxt, xc(kDescendantsFunction), descendantsNamed);
}

namespace {

// The step of libxslt's level="any" walk: the previous node in document order (the deepest last
// descendant of the previous sibling, else the parent), DTD and XInclude markers skipped.
xmlNode *previousInWalk(xmlNode *cur)
{
    while (cur->prev
        && (cur->prev->type == XML_DTD_NODE || cur->prev->type == XML_XINCLUDE_START
            || cur->prev->type == XML_XINCLUDE_END))
        cur = cur->prev;
    if (!cur->prev)
        return cur->parent;
    for (cur = cur->prev; cur->last; cur = cur->last) { }
    return cur;
}

bool dependsOnContext(const xmlChar *pattern)
{
    return pattern && (xmlStrchr(pattern, '$') || xmlStrstr(pattern, xc("current")));
}

// The count libxslt's walk from node gives: nodes matching count up to and including the first
// that matches from (or the document node). Elements passed remember their own count.
int countBack(
    xsltTransformContextPtr ctxt, const xsltNumberData &data, xmlNode *node, std::unordered_map<xmlNode *, int> &known)
{
    std::vector<std::pair<xmlNode *, int>> passed; // element, count before reaching it
    int count = 0;
    int rest = 0;
    for (xmlNode *cur = node; cur;) {
        if (cur->type == XML_ELEMENT_NODE) {
            const auto it = known.find(cur);
            if (it != known.end()) {
                rest = it->second;
                break;
            }
            passed.emplace_back(cur, count);
        }
        if (xsltTestCompMatchList(ctxt, cur, data.countPat))
            ++count;
        if (data.fromPat && xsltTestCompMatchList(ctxt, cur, data.fromPat))
            break;
        if (cur->type == XML_DOCUMENT_NODE || cur->type == XML_HTML_DOCUMENT_NODE)
            break;
        cur = previousInWalk(cur);
    }
    const int total = count + rest;
    for (const auto &[element, before] : passed)
        known.emplace(element, total - before);
    return total;
}

void numberInstruction(xsltTransformContextPtr ctxt, xmlNodePtr node, xmlNodePtr inst, xsltElemPreCompPtr castedComp)
{
    auto *comp = reinterpret_cast<xsltStylePreCompPtr>(castedComp);
    TransformMemo::State *state = t_memo;
    // The quick way covers a count pattern and an element, text, comment or processing
    // instruction of the source document; the rest goes libxslt's way.
    if (!state || !ctxt || !comp || !inst || !node || node->doc != state->source
        || (node->type != XML_ELEMENT_NODE && node->type != XML_TEXT_NODE && node->type != XML_CDATA_SECTION_NODE
            && node->type != XML_COMMENT_NODE && node->type != XML_PI_NODE)
        || comp->numdata.value || !comp->numdata.level || !xmlStrEqual(comp->numdata.level, xc("any"))
        || !comp->numdata.countPat || dependsOnContext(comp->numdata.count) || dependsOnContext(comp->numdata.from)) {
        xsltNumber(ctxt, node, inst, castedComp);
        return;
    }
    const int count = countBack(ctxt, comp->numdata, node, state->counts[comp]);
    // libxslt formats the count as the value it is.
    char value[16];
    std::snprintf(value, sizeof value, "%d", count);
    xsltNumberData data = comp->numdata;
    data.doc = inst->doc;
    data.node = inst;
    data.value = xc(value);
    xsltNumberFormat(ctxt, &data, node);
}

// A stylesheet, the ones after it and everything they import.
void countAnyLevelIn(xsltStylesheetPtr style)
{
    for (; style; style = style->next) {
        for (xsltElemPreCompPtr comp = style->preComps; comp; comp = comp->next) {
            if (comp->type == XSLT_FUNC_NUMBER && comp->func == xsltNumber)
                comp->func = numberInstruction;
        }
        countAnyLevelIn(style->imports);
    }
}

} // namespace

void countAnyLevelOnce(_xsltStylesheet *style)
{
    countAnyLevelIn(style); // the main stylesheet has no next
}

TransformMemo::TransformMemo(_xmlDoc *source)
    : m_state(new State { source, {}, {} })
    , m_scope(t_memo, m_state.get())
{
}

TransformMemo::~TransformMemo() = default;

} // namespace sulvana
