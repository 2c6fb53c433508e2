// Parsing arbitrary XML and transforming it with a fixed set of stylesheets that reach the
// processor's main paths: copying, templates and modes, sorting, keys and numbering, string
// functions, HTML and text output, EXSLT, and document() on the source itself.
#include "fuzz/FuzzInput.h"
#include "io/Errors.h"
#include "xml/Transform.h"
#include "xml/XmlDocument.h"
#include "xml/XmlErrors.h"

using namespace sulvana;

namespace {

#define XSL_OPEN "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'"

const char *const kStylesheets[] = {
    // identity
    XSL_OPEN "><xsl:template match='@*|node()'><xsl:copy><xsl:apply-templates select='@*|node()'/></xsl:copy>"
             "</xsl:template></xsl:stylesheet>",
    // copy-of with XML output
    XSL_OPEN "><xsl:output indent='yes'/><xsl:template match='/'><out><xsl:copy-of select='.'/></out>"
             "</xsl:template></xsl:stylesheet>",
    // text output of names, values, counts, numbers and string functions
    XSL_OPEN "><xsl:output method='text'/>"
             "<xsl:template match='/'><xsl:for-each select='//*'><xsl:sort select='name()'/>"
             "<xsl:number level='multiple' format='1.a.I '/><xsl:value-of select='concat(name(), \"=\", "
             "normalize-space(.), \";\", count(@*), \";\", string-length(.), \";\", translate(., \"abc\", \"ABC\"), "
             "\";\", substring-before(., \" \"), \";\", sum(@*[number(.) = number(.)]))'/>"
             "<xsl:text>&#10;</xsl:text></xsl:for-each></xsl:template></xsl:stylesheet>",
    // HTML output with keys, modes, attribute value templates and format-number
    XSL_OPEN
    "><xsl:output method='html'/><xsl:key name='k' match='*' use='name()'/>"
    "<xsl:template match='/'><html><body><xsl:apply-templates mode='m'/></body></html></xsl:template>"
    "<xsl:template match='*' mode='m'><div class='{name()}' title='{@*[1]}'>"
    "<xsl:value-of select='count(key(\"k\", name()))'/>:<xsl:value-of select='format-number(count(*), \"#,##0.00\")'/>"
    "<xsl:apply-templates select='node()' mode='m'/></div></xsl:template>"
    "<xsl:template match='text()' mode='m'><span><xsl:value-of select='.'/></span></xsl:template>"
    "</xsl:stylesheet>",
    // EXSLT string, set, math and dynamic functions
    XSL_OPEN
    " xmlns:str='http://exslt.org/strings' xmlns:set='http://exslt.org/sets' "
    "xmlns:math='http://exslt.org/math' xmlns:dyn='http://exslt.org/dynamic' "
    "xmlns:exsl='http://exslt.org/common'><xsl:output method='text'/>"
    "<xsl:template match='/'><xsl:variable name='t'><xsl:for-each select='//*'><i><xsl:value-of select='name()'/></i>"
    "</xsl:for-each></xsl:variable>"
    "<xsl:value-of select='count(set:distinct(exsl:node-set($t)/i))'/>|"
    "<xsl:for-each select='str:tokenize(string(.), \" ,\")'><xsl:value-of select='.'/>/</xsl:for-each>|"
    "<xsl:value-of select='math:max(//@*)'/>|<xsl:value-of select='str:replace(string(/*), \"a\", \"b\")'/>"
    "</xsl:template></xsl:stylesheet>",
    // document() on the empty URI reads the stylesheet itself; ids, langs and the namespace axis
    XSL_OPEN "><xsl:output method='xml' cdata-section-elements='c'/>"
             "<xsl:template match='/'><r><c><xsl:value-of select='count(document(\"\")//*)'/></c>"
             "<xsl:for-each select='//*'><e n='{name()}' ns='{count(namespace::*)}' id='{count(id(@*))}' "
             "l='{lang(\"en\")}' u='{namespace-uri()}'><xsl:value-of select='generate-id()' /></e></xsl:for-each>"
             "</r></xsl:template></xsl:stylesheet>",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the stylesheet, the rest is the source document.
    const std::size_t count = sizeof kStylesheets / sizeof kStylesheets[0];
    const char *xsl = kStylesheets[data[0] % count];
    try {
        const XmlDocument source = XmlDocument::parseText(fuzz::bytesOf(data + 1, size - 1));
        (void)transformDocument(source, XmlDocument::parseStylesheetText(QByteArray(xsl)));
    } catch (const ParseError &) {
    } catch (const TransformError &) {
    }
    return 0;
}
