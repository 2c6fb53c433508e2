// The rule: an xsl:number level="any" with a count pattern, numbering a node of the source
// document, counts as libxslt's walk back does, but stops at an element an earlier walk of the
// same instruction passed and adds the count remembered there. Patterns that read a variable or
// current() go libxslt's way, since their matches may differ from one call to the next.

#include "xml/fastpaths/NumberAny.h"

#include "xml/TransformCall.h"
#include "xml/XPathTokens.h"
#include "xml/fastpaths/TransformMemoState.h"
#include "xml/fastpaths/XmlChars.h"

#include <libxml/tree.h>
#include <libxslt/numbersInternals.h>
#include <libxslt/pattern.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>

#include <cstdio>
#include <unordered_map>
#include <vector>

namespace sulvana {

namespace {

using Kind = XPathTokens::Kind;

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

// Whether a pattern has a variable reference or a call of current(); one that does not read as
// XPath counts as such.
bool dependsOnContext(const xmlChar *pattern)
{
    if (!pattern)
        return false;
    const XPathTokens t(QByteArray(reinterpret_cast<const char *>(pattern)));
    if (!t.isClean())
        return true;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t.is(i, Kind::Variable) || t.isCallOf(i, "current"))
            return true;
    }
    return false;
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
    const TransformCall *call = transformCallOf(ctxt);
    TransformMemo::State *state = call ? &call->memo.state() : nullptr;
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

} // namespace sulvana
