/*
 * Replaces the xsl:value-of handler and the XPath functions concat() and string-length() with
 * versions that measure strings in std::size_t, because libxml2 and libxslt keep such lengths in
 * an int. guardLongValues works on a compiled stylesheet, registerLongStringFunctions on the
 * context of one transformation, so both have to run before the templates do. A string of more
 * than INT_MAX bytes met by xsl:value-of or built by concat() stops the transformation with a
 * message; string-length() has no such limit and returns its count as a double.
 */
#include "xml/LongStrings.h"
#include "xml/ValueOfEval.h"
#include "xml/fastpaths/XmlChars.h"

#include <libxml/xpathInternals.h>
#include <libxslt/extensions.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <climits>
#include <cstring>

namespace sulvana {

namespace {

// Stops the transformation with the reason in its messages.
void refuseTooLong(xsltTransformContextPtr ctxt, xmlNodePtr inst, const char *what, std::size_t bytes)
{
    xsltTransformError(ctxt, nullptr, inst,
        "%s: the string would be %zu bytes long, longer than the %d the XSLT processor holds\n", what, bytes, INT_MAX);
    // Reporting alone does not set this state; with it the processor gives up instead of going on
    // with a value missing from the output.
    if (ctxt)
        ctxt->state = XSLT_STATE_STOPPED;
}

// libxslt's xsl:value-of, which copies its string with a length from xmlStrlen.
void valueOf(xsltTransformContextPtr ctxt, xmlNodePtr node, xmlNodePtr inst, xsltElemPreCompPtr castedComp)
{
    auto *comp = reinterpret_cast<xsltStylePreCompPtr>(castedComp);
    if (!ctxt || !node || !inst || !comp || !comp->select || !comp->comp) {
        xsltValueOf(ctxt, node, inst, castedComp); // for its own messages
        return;
    }
    xmlXPathObjectPtr result = evaluateAsValueOf(ctxt, node, *comp);
    if (!result) {
        xsltTransformError(ctxt, nullptr, inst, "XPath evaluation returned no result.\n");
        ctxt->state = XSLT_STATE_STOPPED;
        return;
    }
    // The cast returns a string of its own, so the XPath result can be freed before the text is
    // used.
    const XmlCharPtr value(xmlXPathCastToString(result));
    xmlXPathFreeObject(result);
    if (!value) {
        xsltTransformError(
            ctxt, nullptr, inst, "Internal error in xsltValueOf(): failed to cast an XPath object to string.\n");
        ctxt->state = XSLT_STATE_STOPPED;
        return;
    }
    const std::size_t length = byteLength(value.get());
    // Exactly INT_MAX bytes still pass, one more is refused; an empty string adds no text node.
    if (length > std::size_t(INT_MAX))
        refuseTooLong(ctxt, inst, "xsl:value-of", length);
    else if (length > 0)
        xsltCopyTextString(ctxt, ctxt->insert, value.get(), comp->noescape);
}

void guardValuesIn(xsltStylesheetPtr style)
{
    // Siblings in an import list are reached through next, deeper imports by recursion. Only
    // entries that still hold xsltValueOf change, so a second run does nothing.
    for (; style; style = style->next) {
        for (xsltElemPreCompPtr comp = style->preComps; comp; comp = comp->next) {
            if (comp->type == XSLT_FUNC_VALUEOF && comp->func == xsltValueOf)
                comp->func = valueOf;
        }
        guardValuesIn(style->imports);
    }
}

// Characters, not bytes, of a UTF-8 string, in a count that does not overflow.
std::size_t characters(const xmlChar *text)
{
    std::size_t count = 0;
    if (text) {
        // Continuation bytes have the form 10xxxxxx and are skipped: "õ" is C3 B5, where C3 counts
        // 1 and B5 counts 0.
        for (; *text; ++text)
            count += (*text & 0xC0) != 0x80;
    }
    return count;
}

void refuseTooLong(xmlXPathParserContextPtr ctxt, const char *what, std::size_t bytes)
{
    // Outside a transformation this is null; the evaluation then still ends through the error set
    // below.
    xsltTransformContextPtr transform = xsltXPathGetTransformContext(ctxt);
    refuseTooLong(transform, transform ? transform->inst : nullptr, what, bytes);
    ctxt->error = XPATH_MEMORY_ERROR; // ends the evaluation; the message above says why
}

// libxml2's concat() joins with xmlStrncat, which gives null past INT_MAX bytes.
void concat(xmlXPathParserContextPtr ctxt, int nargs)
{
    if (!ctxt)
        return;
    // The macro demands an exact count and returns on a mismatch, so it is reached only with too
    // few arguments; concat() takes any number from two up.
    if (nargs < 2) {
        CHECK_ARITY(2);
    }
    // The evaluator has checked that nargs values are on the stack.
    xmlXPathObjectPtr *args = ctxt->valueTab + (ctxt->valueNr - nargs);
    std::size_t total = 0;
    for (int i = 0; i < nargs; ++i) {
        if (args[i]->type != XPATH_STRING) {
            args[i] = xmlXPathConvertString(args[i]); // frees what it converts
            // value mirrors the top of the stack and would otherwise point at the object just
            // freed.
            if (i == nargs - 1)
                ctxt->value = args[i];
            if (!args[i]) {
                xmlXPathErr(ctxt, XPATH_MEMORY_ERROR);
                return;
            }
        }
        total += byteLength(args[i]->stringval);
    }
    if (total > std::size_t(INT_MAX)) {
        refuseTooLong(ctxt, "concat()", total);
        return;
    }
    auto *joined = static_cast<xmlChar *>(xmlMalloc(total + 1));
    if (!joined) {
        xmlXPathErr(ctxt, XPATH_MEMORY_ERROR);
        return;
    }
    // For "ab", "" and "c" total is 3, at runs 0, 2, 2, 3, and the terminator takes the fourth
    // byte.
    std::size_t at = 0;
    for (int i = 0; i < nargs; ++i) {
        const std::size_t n = byteLength(args[i]->stringval);
        if (n > 0)
            std::memcpy(joined + at, args[i]->stringval, n);
        at += n;
    }
    joined[at] = 0;
    // Popping comes after the copying, since args points into the stack and the strings die with
    // their objects. The new object then takes over joined without a copy.
    for (int i = 0; i < nargs; ++i)
        xmlXPathFreeObject(valuePop(ctxt));
    valuePush(ctxt, xmlXPathWrapString(joined));
}

// libxml2's string-length() counts in an int: 0 past INT_MAX characters, -1 for a null string.
void stringLength(xmlXPathParserContextPtr ctxt, int nargs)
{
    if (!ctxt || !ctxt->context)
        return;
    // Without an argument the string value of the context node is measured.
    if (nargs == 0) {
        if (!ctxt->context->node) {
            valuePush(ctxt, xmlXPathNewFloat(0));
            return;
        }
        const XmlCharPtr content(xmlXPathCastNodeToString(ctxt->context->node));
        valuePush(ctxt, xmlXPathNewFloat(double(characters(content.get()))));
        return;
    }
    CHECK_ARITY(1);
    CAST_TO_STRING;
    CHECK_TYPE(XPATH_STRING);
    // Popping hands the object over to this function, which frees it once its characters are
    // counted.
    xmlXPathObjectPtr string = valuePop(ctxt);
    valuePush(ctxt, xmlXPathNewFloat(double(characters(string->stringval))));
    xmlXPathFreeObject(string);
}

} // namespace

void guardLongValues(_xsltStylesheet *style)
{
    guardValuesIn(style);
}

void registerLongStringFunctions(_xsltTransformContext *ctxt)
{
    // Registering a name again does not replace it: remove libxml2's first.
    for (const auto &[name, function] :
        { std::pair { "concat", &concat }, std::pair { "string-length", &stringLength } }) {
        // A null function removes the entry.
        xmlXPathRegisterFuncNS(ctxt->xpathCtxt, xc(name), nullptr, nullptr);
        xmlXPathRegisterFunc(ctxt->xpathCtxt, xc(name), function);
    }
}

} // namespace sulvana
