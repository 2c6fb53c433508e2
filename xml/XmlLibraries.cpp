#include "xml/AllocationHooks.h"
#include "xml/CallbackGuard.h"
#include "xml/ParseInternals.h"
#include "xml/TransformCall.h"
#include "xml/XmlDocument.h"
#include "xml/fastpaths/FastPaths.h"

#include "io/Errors.h"
#include "io/FileServices.h"
#include "io/OutOfMemory.h"

#include <QFile>

#include <libexslt/exslt.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/xslt.h>

#include <cstring>
#include <mutex>

#include <unistd.h>

namespace sulvana {

using namespace parsing;

namespace {

xmlExternalEntityLoader g_defaultLoader = nullptr;

// libxml2 2.15 marks this loader deprecated; 2.9 (Debian 12 and 13) has nothing to replace it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
xmlParserInputPtr noNetLoad(const char *url, const char *id, xmlParserCtxtPtr ctxt)
{
    return xmlNoNetExternalEntityLoader(url, id, ctxt);
}
#pragma GCC diagnostic pop

// The local file an address names as libxml2's file opener reads it; empty for another scheme.
QByteArray localPathOf(const char *url)
{
    const QByteArray address(url);
    if (address.startsWith("file://localhost/"))
        return address.mid(16);
    if (address.startsWith("file:///"))
        return address.mid(7);
    if (address.startsWith("file:/"))
        return address.mid(5);
    const qsizetype colon = address.indexOf(':');
    const qsizetype slash = address.indexOf('/');
    if (colon > 0 && (slash < 0 || colon < slash))
        return {};
    return address;
}

// libxml2 opens a local file with a blocking open, which a FIFO holds until a writer comes. A
// name that is no regular file is refused before it is handed on (as the address stands, or
// unescaped, the two ways libxml2 tries it); a missing file is left to libxml2 to report.
void refuseIrregularFile(const char *url)
{
    const QByteArray path = url ? localPathOf(url) : QByteArray();
    if (path.isEmpty())
        return;
    for (const QByteArray &name : { path, QByteArray::fromPercentEncoding(path) }) {
        int err = 0;
        const int fd = openRegularFile(name, err);
        if (fd >= 0) {
            ::close(fd);
            return;
        }
        if (err == kNotRegularFile)
            throw FileOpenError(cannotOpenMessage(QFile::decodeName(name), openFailureText(err)));
    }
}

bool webStylesheet()
{
    return t_webModules && *t_webModules;
}

bool isWebAddress(const char *url)
{
    return url && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

// The copy of a web stylesheet's module at url, empty when url is no module of one or has no copy.
QString webModuleCopy(const char *url)
{
    if (!webStylesheet() || !isWebAddress(url))
        return {};
    return (*t_webModules)(QString::fromUtf8(url));
}

// libxslt asks before it reads from the network: a web stylesheet may have the modules fetched
// with it, while it compiles (no context yet); nothing else, and nothing at all for others.
int mayReadNetwork(xsltSecurityPrefsPtr, xsltTransformContextPtr ctxt, const char *url) noexcept
{
    try {
        return !ctxt && !webModuleCopy(url).isEmpty() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// A web stylesheet reads none of the user's files, not as a module nor with document().
int mayReadFile(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char *) noexcept
{
    return webStylesheet() ? 0 : 1;
}

// No document loads external entities or DTDs: ours are parsed with a ParseState, and so are the
// documents a stylesheet loads (stylesheetDocLoader). A stylesheet module reads its own local
// ones; that and anything else that libxml2 loads on its own stays off the network.
xmlParserInputPtr loadEntity(const char *url, const char *id, xmlParserCtxtPtr ctxt, const ParseState *parse)
{
    if (parse && !parse->loadsLocalFiles)
        return nullptr;
    refuseIrregularFile(url);
    return noNetLoad(url, id, ctxt);
}

// Documents that document() reads get the same settings as ours: the named local file is read,
// and no DTD or entity it refers to. A module (xsl:import, xsl:include) is code the user chose to
// run: it also reads its external subset and external entities, resolved against its own address,
// from local files only and within the entity expansion limits (DocBook's modules declare their
// entities in a file beside them). libxslt has already applied the security preferences (no
// network) to the address.
xmlDocPtr loadStylesheetDoc(const xmlChar *uri, xmlDictPtr dict, int options, xsltLoadType type)
{
    const bool module = type == XSLT_LOAD_STYLESHEET;
    const char *address = reinterpret_cast<const char *>(uri);
    // A web stylesheet's module is read from its copy, under its own address.
    const QByteArray copy = module ? QFile::encodeName(webModuleCopy(address)) : QByteArray();
    if (module && copy.isEmpty() && isWebAddress(address))
        return nullptr;
    const char *from = copy.isEmpty() ? address : copy.constData();
    ParseState state; // its errors go to libxslt's report; only the loaders look at it
    state.loadsLocalFiles = module && !webStylesheet();
    ParserCtxtPtr ctxt(xmlNewParserCtxt());
    if (!ctxt || !uri)
        return nullptr;
    refuseIrregularFile(from);
    ctxt->_private = &state;
    installDeclarationHooks(ctxt.get());
    if (dict) { // names are compared by address within one transformation: share its dictionary
        xmlDictFree(ctxt->dict);
        ctxt->dict = dict;
        xmlDictReference(dict);
    }
    xmlCtxtUseOptions(ctxt.get(), (module ? kModuleParseOptions : kParseOptions) | (options & XML_PARSE_NOCDATA));
    xmlParserInputPtr input = noNetLoad(from, nullptr, ctxt.get());
    if (!input)
        return nullptr;
    if (from != address) {
        xmlFree(const_cast<char *>(input->filename));
        input->filename = reinterpret_cast<char *>(xmlStrdup(uri));
    }
    inputPush(ctxt.get(), input);
    if (!ctxt->directory)
        ctxt->directory = xmlParserGetDirectory(reinterpret_cast<const char *>(uri));
    xmlParseDocument(ctxt.get());
    XmlDocPtr doc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    state.failure.rethrowIfFailed();
    if (!ctxt->wellFormed)
        return nullptr;
    if (module && doc && t_rewriteModules)
        rewriteStylesheetExpressions(doc.get()); // as the main stylesheet's
    return doc.release();
}

// What the loaders raise is kept for the parse or transformation in progress to rethrow.
xmlParserInputPtr entityLoader(const char *url, const char *id, xmlParserCtxtPtr ctxt)
{
    ParseState *parse = parseStateOf(ctxt);
    callbacks::Failure *failure = parse ? &parse->failure : callbacks::t_failure;
    return callbacks::guard(callbacks::Site::EntityLoader, failure, xmlParserInputPtr(nullptr),
        [&] { return loadEntity(url, id, ctxt, parse); });
}

xmlDocPtr stylesheetDocLoader(const xmlChar *uri, xmlDictPtr dict, int options, void *ctxt, xsltLoadType type)
{
    // document() while a transformation runs gets its context; an import gets the stylesheet.
    TransformCall *call
        = type == XSLT_LOAD_DOCUMENT ? transformCallOf(static_cast<const xsltTransformContext *>(ctxt)) : nullptr;
    callbacks::Failure *failure = call ? &call->failure : callbacks::t_failure;
    return callbacks::guard(callbacks::Site::DocumentLoader, failure, xmlDocPtr(nullptr),
        [&] { return loadStylesheetDoc(uri, dict, options, type); });
}

} // namespace

void initXmlLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        holdMemoryReserve();
        installAllocationHooks();
        xmlInitParser();
        exsltRegisterAll();
        // libxslt registers its own extras on the first stylesheet it compiles, unguarded: done
        // here, before transformations run on several threads.
        xsltInit();
        g_defaultLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(entityLoader);
        // Stylesheets may read local files (document(), imports) but never write files, make
        // folders or use the network; a stylesheet fetched from the network reads the copies of
        // its modules only.
        xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, mayReadNetwork);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_FILE, mayReadFile);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        xsltSetDefaultSecurityPrefs(prefs); // lives for the whole run
        xsltSetLoaderFunc(stylesheetDocLoader);
    });
}

} // namespace sulvana
