#include "xml/ParseInternals.h"
#include "xml/XmlDocument.h"

#include <libexslt/exslt.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/xslt.h>

#include <atomic>
#include <mutex>

namespace sulvana {

using namespace parsing;

namespace {

xmlExternalEntityLoader g_defaultLoader = nullptr;
std::atomic<int> g_refusedEntityLoads { 0 };

// libxml2 2.15 marks this loader deprecated; 2.9 (Debian 12 and 13) has nothing to replace it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
xmlParserInputPtr noNetLoad(const char *url, const char *id, xmlParserCtxtPtr ctxt)
{
    return xmlNoNetExternalEntityLoader(url, id, ctxt);
}
#pragma GCC diagnostic pop

// documents a stylesheet loads (stylesheetDocLoader). Anything else that libxml2 loads on its own
// stays local.
xmlParserInputPtr entityLoader(const char *url, const char *id, xmlParserCtxtPtr ctxt)
{
    if (t_parse) {
        ++g_refusedEntityLoads;
        return nullptr;
    }
    return noNetLoad(url, id, ctxt);
}

// Documents that a stylesheet loads (document(), xsl:import, xsl:include) are read with the same
// settings as ours: the named local file is read, and no DTD or entity it refers to. libxslt has
// already applied the security preferences (no network) to the address.
xmlDocPtr stylesheetDocLoader(const xmlChar *uri, xmlDictPtr dict, int options, void *, xsltLoadType)
{
    ParserCtxtPtr ctxt(xmlNewParserCtxt());
    if (!ctxt || !uri)
        return nullptr;
    installDeclarationHooks(ctxt.get());
    if (dict) { // names are compared by address within one transformation: share its dictionary
        xmlDictFree(ctxt->dict);
        ctxt->dict = dict;
        xmlDictReference(dict);
    }
    xmlCtxtUseOptions(ctxt.get(), kParseOptions | (options & XML_PARSE_NOCDATA));
    xmlParserInputPtr input = noNetLoad(reinterpret_cast<const char *>(uri), nullptr, ctxt.get());
    if (!input)
        return nullptr;
    inputPush(ctxt.get(), input);
    if (!ctxt->directory)
        ctxt->directory = xmlParserGetDirectory(reinterpret_cast<const char *>(uri));
    {
        ParseState refuseEverything; // its errors go to libxslt's report; only the loader looks at it
        ParseScope scope(refuseEverything);
        xmlParseDocument(ctxt.get());
    }
    XmlDocPtr doc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    if (!ctxt->wellFormed)
        return nullptr;
    return doc.release();
}

} // namespace

void initXmlLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        exsltRegisterAll();
        g_defaultLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(entityLoader);
        // Stylesheets may read local files (document(), imports) but never write files, make
        // folders or use the network.
        xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        xsltSetDefaultSecurityPrefs(prefs); // lives for the whole run
        xsltSetLoaderFunc(stylesheetDocLoader);
    });
}

int XmlDocument::refusedEntityLoads()
{
    return g_refusedEntityLoads;
}

} // namespace sulvana
