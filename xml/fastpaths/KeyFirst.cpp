// The rule: key(a, b)[1], a call of key with two arguments and the one predicate [1], standing
// where an operand starts, becomes kKeyFirstFunction(a, b), which returns key(a, b)'s first node.

#include "xml/fastpaths/KeyFirst.h"

#include "io/OutOfMemory.h"

#include "xml/CallbackGuard.h"
#include "xml/TransformCall.h"
#include "xml/XPathTokens.h"
#include "xml/fastpaths/KeyTables.h"
#include "xml/fastpaths/XmlChars.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxslt/extensions.h>
#include <libxslt/functions.h>
#include <libxslt/keys.h>
#include <libxslt/xsltInternals.h>

namespace sulvana {

const char kKeyFirstFunction[] = "sulvana-key-first";

namespace {

using Kind = XPathTokens::Kind;

// Whether the call whose "(" is token open has exactly two arguments.
bool twoArguments(const XPathTokens &t, qsizetype open)
{
    const qsizetype close = t[open].partner;
    int commas = 0;
    for (qsizetype i = open + 1; i < close; ++i)
        commas += t.is(i, Kind::Comma) && t[i].depth == t[open].depth + 1;
    return commas == 1;
}

} // namespace

QByteArray rewriteKeyFirst(const QByteArray &expression)
{
    const XPathTokens t(expression);
    if (!t.isClean())
        return expression;
    std::vector<XPathSplice> splices;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (!t.is(i, Kind::Function, "key") || !t.startsOperand(i))
            continue;
        const qsizetype open = i + 1;
        const qsizetype close = t[open].partner;
        if (!twoArguments(t, open) || !t.is(close + 1, Kind::OpenBracket) || !t.is(close + 2, Kind::Number, "1")
            || !t.is(close + 3, Kind::CloseBracket))
            continue;
        splices.push_back({ t[i].begin, t[open].begin, kKeyFirstFunction });
        splices.push_back({ t[close].end, t[close + 3].end, {} });
    }
    return spliced(expression, splices);
}

namespace {

// key(name, value)[1] the long way: libxslt's key(), then its first node.
void keyFirstByKey(xmlXPathParserContextPtr ctxt, int nargs)
{
    buildKeyTablesForCall(ctxt);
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
    buildKeyTables(tctxt);
    xmlNode *first = nullptr;
    if (valueArg->type == XPATH_STRING) {
        first = groupFirst(tctxt, nameArg->stringval, valueArg->stringval);
    } else if (valueArg->nodesetval) {
        for (int i = 0; i < valueArg->nodesetval->nodeNr && !first; ++i) {
            const XmlCharPtr value(xmlXPathCastNodeToString(valueArg->nodesetval->nodeTab[i]));
            first = groupFirst(tctxt, nameArg->stringval, value.get());
        }
    }
    xmlXPathFreeObject(valuePop(ctxt));
    xmlXPathFreeObject(valuePop(ctxt));
    valuePush(ctxt, xmlXPathNewNodeSet(first)); // copies a namespace node, as key() does
}

// Called from the XPath evaluator: what it raises is kept for the transformation to rethrow, and
// the evaluation fails; so does it once memory ran out.
void keyFirst(xmlXPathParserContextPtr ctxt, int nargs)
{
    TransformCall *call = transformCallOf(ctxt);
    callbacks::Failure *failure = call ? &call->failure : nullptr;
    const bool done = !memoryRanOut() && callbacks::guard(callbacks::Site::KeyFirst, failure, false, [&] {
        keyFirstHere(ctxt, nargs);
        return true;
    });
    if (!done)
        xmlXPathErr(ctxt, XPATH_MEMORY_ERROR);
}

} // namespace

void registerKeyFirstFunction(_xsltTransformContext *ctxt)
{
    xmlXPathRegisterFunc(ctxt->xpathCtxt, xc(kKeyFirstFunction), keyFirst);
}

} // namespace sulvana
