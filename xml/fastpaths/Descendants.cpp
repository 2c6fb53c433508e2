// The rule: //name or //name[p], standing where an operand starts, with name a plain element
// name and p one predicate that compares at its top level (so its value is a boolean) and calls
// neither position() nor last(), becomes kDescendantsFunction('name') or
// kDescendantsFunction('name')[p].

#include "xml/fastpaths/Descendants.h"

#include "io/OutOfMemory.h"
#include "xml/TransformCall.h"
#include "xml/XPathTokens.h"
#include "xml/fastpaths/TransformMemoState.h"
#include "xml/fastpaths/XmlChars.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxslt/xsltInternals.h>

#include <memory>
#include <new>
#include <string>

namespace sulvana {

const char kDescendantsFunction[] = "sulvana-descendants";

namespace {

using Kind = XPathTokens::Kind;

// An element name without prefix. Names ending in "." or "-" are left alone: rare, and not
// worth a doubt about where the name ends.
bool isPlainName(const XPathTokens &t, qsizetype i)
{
    if (!t.is(i, Kind::Name))
        return false;
    const QByteArrayView name = t.text(i);
    return name != "*" && !name.contains(':') && !name.endsWith('.') && !name.endsWith('-');
}

bool isComparison(QByteArrayView op)
{
    return op == "=" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

// Whether the predicate between the brackets at open and its pair is a boolean that does not
// depend on the position: a comparison at its top level ("or", "and" and the comparisons bind
// loosest), and no call of position() or last() anywhere in it.
bool isPlainCondition(const XPathTokens &t, qsizetype open)
{
    bool compares = false;
    for (qsizetype i = open + 1; i < t[open].partner; ++i) {
        if (t.isCallOf(i, "position") || t.isCallOf(i, "last"))
            return false;
        compares = compares || (t.is(i, Kind::Operator) && t[i].depth == t[open].depth + 1 && isComparison(t.text(i)));
    }
    return compares;
}

} // namespace

QByteArray rewriteDescendants(const QByteArray &expression)
{
    const XPathTokens t(expression);
    if (!t.isClean())
        return expression;
    std::vector<XPathSplice> splices;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const qsizetype name = i + 1;
        // elsewhere "//" goes on with a relative path
        if (!t.is(i, Kind::DoubleSlash) || !t.startsOperand(i) || !isPlainName(t, name))
            continue;
        const QByteArray call = QByteArray(kDescendantsFunction).append("('").append(t.text(name)).append("')");
        if (!t.is(name + 1, Kind::OpenBracket)) {
            splices.push_back({ t[i].begin, t[name].end, call });
            continue;
        }
        const qsizetype open = name + 1;
        if (isPlainCondition(t, open) && !t.is(t[open].partner + 1, Kind::OpenBracket))
            splices.push_back({ t[i].begin, t[open].begin, call });
    }
    return spliced(expression, splices);
}

namespace {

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

struct NodeSetFree {
    void operator()(xmlNodeSet *set) const noexcept { xmlXPathFreeNodeSet(set); }
};

// //name from the root of the evaluation's document (XPath's "/" is the context's document).
void descendantsHere(xmlXPathParserContextPtr ctxt)
{
    const XmlCharPtr name(xmlXPathPopString(ctxt));
    xmlDoc *doc = ctxt->context ? ctxt->context->doc : nullptr;
    std::unique_ptr<xmlNodeSet, NodeSetFree> set(xmlXPathNodeSetCreate(nullptr));
    if (!set)
        throw std::bad_alloc();
    if (doc && name) {
        const TransformCall *call = transformCallOf(ctxt);
        TransformMemo::State *memo = call ? &call->memo.state() : nullptr;
        if (memo && doc == memo->source) {
            const std::string key(reinterpret_cast<const char *>(name.get()));
            auto it = memo->descendants.find(key);
            if (it == memo->descendants.end())
                it = memo->descendants.emplace(key, elementsNamed(doc, name.get())).first;
            for (xmlNode *node : it->second)
                xmlXPathNodeSetAddUnique(set.get(), node);
        } else {
            for (xmlNode *node : elementsNamed(doc, name.get()))
                xmlXPathNodeSetAddUnique(set.get(), node);
        }
    }
    valuePush(ctxt, xmlXPathWrapNodeSet(set.release()));
}

// Called from the XPath evaluator: what it raises is kept for the transformation to rethrow, and
// the evaluation fails; so does it once memory ran out.
void descendantsNamed(xmlXPathParserContextPtr ctxt, int nargs)
{
    if (nargs != 1) {
        xmlXPathErr(ctxt, XPATH_INVALID_ARITY);
        return;
    }
    TransformCall *call = transformCallOf(ctxt);
    callbacks::Failure *failure = call ? &call->failure : nullptr;
    const bool done = !memoryRanOut() && callbacks::guard(callbacks::Site::Descendants, failure, false, [&] {
        descendantsHere(ctxt);
        return true;
    });
    if (!done)
        xmlXPathErr(ctxt, XPATH_MEMORY_ERROR);
}

} // namespace

void registerDescendantsFunction(_xsltTransformContext *ctxt)
{
    xmlXPathRegisterFunc(ctxt->xpathCtxt, xc(kDescendantsFunction), descendantsNamed);
}

} // namespace sulvana
