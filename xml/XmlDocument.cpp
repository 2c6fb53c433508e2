#include "xml/XmlDocument.h"

#include "io/Errors.h"
#include "io/FileServices.h"
#include "xml/TextCodec.h"

#include <QFile>

#include <libexslt/exslt.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/xslt.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace sulvana {

void XmlDocFree::operator()(_xmlDoc *doc) const noexcept
{
    xmlFreeDoc(doc);
}

namespace {

// Settings of every parse: internal entities substituted, attribute defaults of the internal
// subset supplied (as XML requires of every processor), no network, documents of any size and
// depth. The external subset that DTDATTR would read is refused by entityLoader. Entity expansion
// bombs stay guarded: see onEntityDecl.
constexpr int kParseOptions
    = XML_PARSE_NOENT | XML_PARSE_DTDATTR | XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_BIG_LINES;
// Source documents are only read after the parse: their short texts are stored inside the
// node, which saves an allocation per text. Stylesheets are changed while they compile.
constexpr int kSourceParseOptions = kParseOptions | XML_PARSE_COMPACT;

xmlExternalEntityLoader g_defaultLoader = nullptr;
std::atomic<int> g_refusedEntityLoads { 0 };

// What one parse collects from libxml2's callbacks; reported after the parser returns.
struct ParseState {
    bool failed = false; // an error that makes the document not well-formed
    QByteArray reason;
    int line = 0;
    QByteArray lineText;
    bool hasFirstError = false; // the first error of any kind, for a message when nothing else explains
    QByteArray firstReason;
    int firstLine = 0;
    QByteArray firstLineText;
    QByteArray heldBlanks; // see onIgnorableWhiteSpace
};
thread_local ParseState *t_parse = nullptr;

class ParseScope
{
public:
    explicit ParseScope(ParseState &state)
        : m_previous(t_parse)
    {
        t_parse = &state;
    }
    ~ParseScope() { t_parse = m_previous; }
    ParseScope(const ParseScope &) = delete;
    ParseScope &operator=(const ParseScope &) = delete;

private:
    ParseState *m_previous;
};

struct ParserCtxtFree {
    void operator()(xmlParserCtxt *ctxt) const noexcept { xmlFreeParserCtxt(ctxt); }
};
using ParserCtxtPtr = std::unique_ptr<xmlParserCtxt, ParserCtxtFree>;

// The text of the line the parser stood on, from its decoded input buffer.
QByteArray currentLineText(const xmlParserCtxt *ctxt)
{
    if (!ctxt || !ctxt->input || !ctxt->input->cur || !ctxt->input->base)
        return {};
    const xmlChar *base = ctxt->input->base;
    const xmlChar *cur = ctxt->input->cur;
    const xmlChar *end = ctxt->input->end ? ctxt->input->end : cur;
    if (cur > end)
        cur = end;
    // An error found at a line break belongs to the line that the break ends.
    if (cur > base && cur == end)
        --cur;
    if (cur > base && (*cur == '\n' || *cur == '\r') && cur[-1] != '\n')
        --cur;
    const xmlChar *start = cur;
    while (start > base && start[-1] != '\n' && start[-1] != '\r')
        --start;
    const xmlChar *stop = cur;
    while (stop < end && *stop != '\n' && *stop != '\r' && *stop != 0)
        ++stop;
    return QByteArray(reinterpret_cast<const char *>(start), stop - start);
}

// Only well-formedness errors end a parse. The parser also reports validity errors (a repeated
// element declaration, a bad attribute default, a duplicate ID) at error level even though it does
// not validate; a document with those is well-formed and loads.
bool endsParse(const xmlError *error)
{
    return error->level == XML_ERR_FATAL || error->domain == XML_FROM_NAMESPACE || error->domain == XML_FROM_IO;
}

void onStructuredError(void *, xmlError *error)
{
    if (!t_parse || !error || error->level < XML_ERR_ERROR)
        return;
    const bool ends = endsParse(error);
    if (ends ? t_parse->failed : t_parse->hasFirstError)
        return;
    const QByteArray reason = QByteArray(error->message ? error->message : "Unknown parse error").trimmed();
    const bool fromParser = error->domain == XML_FROM_PARSER || error->domain == XML_FROM_NAMESPACE
        || error->domain == XML_FROM_IO || error->domain == XML_FROM_DTD;
    const QByteArray lineText
        = fromParser && error->ctxt ? currentLineText(static_cast<const xmlParserCtxt *>(error->ctxt)) : QByteArray();
    if (ends) {
        t_parse->failed = true;
        t_parse->reason = reason;
        t_parse->line = error->line;
        t_parse->lineText = lineText;
    } else {
        t_parse->hasFirstError = true;
        t_parse->firstReason = reason;
        t_parse->firstLine = error->line;
        t_parse->firstLineText = lineText;
    }
}

// A document that declares entities gives up the relaxed limits, so that libxml2's guard
// against entity expansion bombs (off under XML_PARSE_HUGE) is in force for it.
void onEntityDecl(
    void *ctx, const xmlChar *name, int type, const xmlChar *publicId, const xmlChar *systemId, xmlChar *content)
{
    auto *ctxt = static_cast<xmlParserCtxt *>(ctx);
    ctxt->options &= ~XML_PARSE_HUGE;
    xmlSAX2EntityDecl(ctx, name, type, publicId, systemId, content);
}

// An attribute default that does not fit its declared type (an IDREF default that is no Name) is
// only a validity error, but libxml2 drops the value from the declaration and would then
// serialize "<!ATTLIST e a IDREF>", which no parser reads back. The declaration keeps its value.
void onAttributeDecl(void *ctx, const xmlChar *elem, const xmlChar *fullname, int type, int def,
    const xmlChar *defaultValue, xmlEnumerationPtr tree)
{
    auto *ctxt = static_cast<xmlParserCtxt *>(ctx);
    xmlSAX2AttributeDecl(ctx, elem, fullname, type, def, defaultValue, tree); // takes tree
    if (!defaultValue || !ctxt->myDoc || (def != XML_ATTRIBUTE_NONE && def != XML_ATTRIBUTE_FIXED))
        return;
    xmlDtd *dtd = ctxt->inSubset == 2 ? ctxt->myDoc->extSubset : ctxt->myDoc->intSubset;
    if (!dtd)
        return;
    xmlChar *prefix = nullptr;
    xmlChar *name = xmlSplitQName(ctxt, fullname, &prefix);
    xmlAttribute *decl = name ? xmlGetDtdQAttrDesc(dtd, elem, name, prefix) : nullptr;
    xmlFree(name);
    xmlFree(prefix);
    if (!decl || decl->defaultValue || decl->def != xmlAttributeDefault(def))
        return;
    decl->defaultValue
        = dtd->doc && dtd->doc->dict ? xmlDictLookup(dtd->doc->dict, defaultValue, -1) : xmlStrdup(defaultValue);
}

// No document loads external entities or DTDs: ours are parsed inside a ParseScope, and so are the
// documents a stylesheet loads (stylesheetDocLoader). Anything else that libxml2 loads on its own
// stays local.
xmlParserInputPtr entityLoader(const char *url, const char *id, xmlParserCtxtPtr ctxt)
{
    if (t_parse) {
        ++g_refusedEntityLoads;
        return nullptr;
    }
    return xmlNoNetExternalEntityLoader(url, id, ctxt);
}

// Documents that a stylesheet loads (document(), xsl:import, xsl:include) are read with the same
// settings as ours: the named local file is read, and no DTD or entity it refers to. libxslt has
// already applied the security preferences (no network) to the address.
xmlDocPtr stylesheetDocLoader(const xmlChar *uri, xmlDictPtr dict, int options, void *, xsltLoadType)
{
    ParserCtxtPtr ctxt(xmlNewParserCtxt());
    if (!ctxt || !uri)
        return nullptr;
    ctxt->sax->entityDecl = onEntityDecl;
    ctxt->sax->attributeDecl = onAttributeDecl;
    if (dict) { // names are compared by address within one transformation: share its dictionary
        xmlDictFree(ctxt->dict);
        ctxt->dict = dict;
        xmlDictReference(dict);
    }
    xmlCtxtUseOptions(ctxt.get(), kParseOptions | (options & XML_PARSE_NOCDATA));
    xmlParserInputPtr input = xmlNoNetExternalEntityLoader(reinterpret_cast<const char *>(uri), nullptr, ctxt.get());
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

// White space that the parser takes for ignorable (between markup, no text before it in the
// element, outside xml:space="preserve") is held back instead of becoming a text node. If
// text follows, it belongs to that text and goes in first; if markup follows, the held-back
// text node would have held only white space, which the rule removes anyway, so it is never
// made. (The parser's guess alone is not safe: it also takes the blanks before a CR LF that
// ends a piece of text, and with a DTD whole runs of blanks before text.)
void onIgnorableWhiteSpace(void *, const xmlChar *text, int len)
{
    if (t_parse)
        t_parse->heldBlanks.append(reinterpret_cast<const char *>(text), len);
}

void releaseHeldBlanks(void *ctx)
{
    if (t_parse && !t_parse->heldBlanks.isEmpty()) {
        xmlSAX2Characters(
            ctx, reinterpret_cast<const xmlChar *>(t_parse->heldBlanks.constData()), int(t_parse->heldBlanks.size()));
        t_parse->heldBlanks.clear();
    }
}

void dropHeldBlanks()
{
    if (t_parse)
        t_parse->heldBlanks.clear();
}

void onCharacters(void *ctx, const xmlChar *text, int len)
{
    releaseHeldBlanks(ctx);
    xmlSAX2Characters(ctx, text, len);
}

void onStartElement(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *uri, int nbNamespaces,
    const xmlChar **namespaces, int nbAttributes, int nbDefaulted, const xmlChar **attributes)
{
    dropHeldBlanks();
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted, attributes);
}

void onEndElement(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *uri)
{
    dropHeldBlanks();
    xmlSAX2EndElementNs(ctx, localname, prefix, uri);
}

void onComment(void *ctx, const xmlChar *value)
{
    dropHeldBlanks();
    xmlSAX2Comment(ctx, value);
}

void onProcessingInstruction(void *ctx, const xmlChar *target, const xmlChar *data)
{
    dropHeldBlanks();
    xmlSAX2ProcessingInstruction(ctx, target, data);
}

void onCData(void *ctx, const xmlChar *value, int len)
{
    dropHeldBlanks();
    xmlSAX2CDataBlock(ctx, value, len);
}

void onReference(void *ctx, const xmlChar *name)
{
    dropHeldBlanks();
    xmlSAX2Reference(ctx, name);
}

ParserCtxtPtr newParserContext(bool dropWhiteSpace)
{
    ParserCtxtPtr ctxt(xmlNewParserCtxt());
    if (!ctxt)
        throw std::bad_alloc();
    if (dropWhiteSpace) {
        ctxt->sax->ignorableWhitespace = onIgnorableWhiteSpace;
        ctxt->sax->characters = onCharacters;
        ctxt->sax->startElementNs = onStartElement;
        ctxt->sax->endElementNs = onEndElement;
        ctxt->sax->comment = onComment;
        ctxt->sax->processingInstruction = onProcessingInstruction;
        ctxt->sax->cdataBlock = onCData;
        ctxt->sax->reference = onReference;
    }
    ctxt->sax->serror = onStructuredError;
    ctxt->sax->entityDecl = onEntityDecl;
    ctxt->sax->attributeDecl = onAttributeDecl;
    ctxt->sax->warning = nullptr;
    ctxt->sax->error = nullptr;
    ctxt->sax->fatalError = nullptr;
    return ctxt;
}

// The first count characters of text; a character outside the BMP is never cut in half.
QString firstCharacters(const QString &text, qsizetype count)
{
    qsizetype end = 0;
    for (qsizetype n = 0; n < count && end < text.size(); ++n)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate() ? 2 : 1;
    return text.left(end);
}

[[noreturn]] void throwParseError(const QByteArray &reason, int line, const QByteArray &lineText)
{
    throw ParseError(QStringLiteral("%1\r\nLine: %2\r\n%3")
                         .arg(QString::fromUtf8(reason))
                         .arg(line)
                         .arg(firstCharacters(QString::fromUtf8(lineText), 40)));
}

// Raises the parse error when the parser judged the document not well-formed (namespace
// well-formedness included) or gave no document.
void checkParsed(const xmlDoc *doc, const xmlParserCtxt *ctxt, ParseState &state, const char *noDocument)
{
    if (doc && !state.failed && ctxt->wellFormed && ctxt->nsWellFormed)
        return;
    if (!state.failed) {
        if (state.hasFirstError) {
            state.reason = state.firstReason;
            state.line = state.firstLine;
            state.lineText = state.firstLineText;
        } else {
            state.reason = doc ? "The document is not well-formed" : noDocument;
        }
    }
    throwParseError(state.reason, state.line, state.lineText);
}

bool isXmlSpace(xmlChar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isWhiteSpaceOnly(const xmlChar *text)
{
    if (!text)
        return true;
    for (; *text; ++text) {
        if (!isXmlSpace(*text))
            return false;
    }
    return true;
}

// Whether xml:space on this element switches preserving on (1), off (0) or leaves it (-1).
int spaceSetting(const xmlNode *element)
{
    for (const xmlAttr *attr = element->properties; attr; attr = attr->next) {
        if (attr->ns && xmlStrEqual(attr->ns->href, XML_XML_NAMESPACE)
            && xmlStrEqual(attr->name, reinterpret_cast<const xmlChar *>("space"))) {
            const xmlNode *value = attr->children;
            if (value && value->content) {
                if (xmlStrEqual(value->content, reinterpret_cast<const xmlChar *>("preserve")))
                    return 1;
                if (xmlStrEqual(value->content, reinterpret_cast<const xmlChar *>("default")))
                    return 0;
            }
        }
    }
    return -1;
}

// Drops every text node that holds only XML white space (when strip is set), except under
// xml:space="preserve". Iterative, so that depth costs no stack. Returns the deepest nesting.
int stripWhiteSpaceText(xmlDoc *doc, bool strip)
{
    std::size_t depth = 0;
    xmlNode *const top = reinterpret_cast<xmlNode *>(doc);
    std::vector<bool> preserve; // one entry per open element
    xmlNode *node = doc->children;
    while (node) {
        const bool preserving = !preserve.empty() && preserve.back();
        if (node->type == XML_ELEMENT_NODE) {
            depth = std::max(depth, preserve.size() + 1);
            if (node->children) {
                const int setting = spaceSetting(node);
                preserve.push_back(setting < 0 ? preserving : setting == 1);
                node = node->children;
                continue;
            }
        }
        xmlNode *parent = node->parent;
        xmlNode *sibling = node->next;
        if (strip && node->type == XML_TEXT_NODE && !preserving && isWhiteSpaceOnly(node->content)) {
            xmlUnlinkNode(node);
            xmlFreeNode(node);
        }
        if (sibling) {
            node = sibling;
            continue;
        }
        // Climb until an ancestor has a next sibling.
        node = nullptr;
        while (parent && parent != top) {
            preserve.pop_back();
            if (parent->next) {
                node = parent->next;
                break;
            }
            parent = parent->parent;
        }
    }
    return int(std::min<std::size_t>(depth, std::numeric_limits<int>::max()));
}

// Reads a file for the parser through a descriptor we own, keeping its first bytes.
struct FileInput {
    int fd = -1;
    int readError = 0; // errno of a failed read (a folder gives EISDIR)
    QByteArray head;
    ~FileInput()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

int readFileInput(void *context, char *buffer, int len)
{
    auto *input = static_cast<FileInput *>(context);
    for (;;) {
        const ssize_t n = ::read(input->fd, buffer, std::size_t(len));
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0 && input->head.size() < 256)
            input->head.append(buffer, qMin<qsizetype>(n, 256 - input->head.size()));
        if (n < 0)
            input->readError = errno;
        return n < 0 ? -1 : int(n);
    }
}

int closeFileInput(void *)
{
    return 0;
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

XmlDocument XmlDocument::parseFile(const QString &path)
{
    initXmlLibraries();
    FileInput input;
    const QByteArray native = QFile::encodeName(path);
    do {
        input.fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    } while (input.fd < 0 && errno == EINTR);
    if (input.fd < 0)
        throwParseError(systemErrorText(errno).toUtf8(), 0, {});

    ParseState state;
    ParserCtxtPtr ctxt = newParserContext(true);
    XmlDocPtr doc;
    {
        ParseScope scope(state);
        const QByteArray url = QFile::encodeName(fullPath(path));
        doc.reset(xmlCtxtReadIO(
            ctxt.get(), readFileInput, closeFileInput, &input, url.constData(), nullptr, kSourceParseOptions));
    }
    if (input.readError != 0) // the parser would only see the text end early
        throwParseError(systemErrorText(input.readError).toUtf8(), 0, {});
    checkParsed(doc.get(), ctxt.get(), state, "The file could not be read");
    if (!xmlDocGetRootElement(doc.get()))
        throwParseError("The document has no root element", 0, {});
    const int depth = stripWhiteSpaceText(doc.get(), true);

    XmlDocument result;
    result.m_doc = std::move(doc);
    result.m_depth = depth;
    result.m_hasDeclaration = startsWithXmlDeclaration(input.head);
    return result;
}

XmlDocument XmlDocument::parseText(const QByteArray &utf8, const QString &baseUrl)
{
    return parseMemory(utf8, baseUrl, true);
}

XmlDocument XmlDocument::parseStylesheetText(const QByteArray &utf8, const QString &baseUrl)
{
    return parseMemory(utf8, baseUrl, false);
}

XmlDocument XmlDocument::parseMemory(const QByteArray &utf8, const QString &baseUrl, bool stripWhiteSpace)
{
    initXmlLibraries();
    ParseState state;
    ParserCtxtPtr ctxt = newParserContext(stripWhiteSpace);
    XmlDocPtr doc;
    const QByteArray url = baseUrl.isEmpty() ? QByteArray() : QFile::encodeName(baseUrl);
    if (utf8.size() > std::numeric_limits<int>::max())
        throwParseError("The text is too large to parse", 0, {});
    {
        ParseScope scope(state);
        // What the memo shows is UTF-8; a declaration naming another encoding must not
        // make the parser read it otherwise.
        doc.reset(
            xmlCtxtReadMemory(ctxt.get(), utf8.constData(), int(utf8.size()), url.isEmpty() ? nullptr : url.constData(),
                "UTF-8", (stripWhiteSpace ? kSourceParseOptions : kParseOptions) | XML_PARSE_IGNORE_ENC));
    }
    checkParsed(doc.get(), ctxt.get(), state, "The document is not well-formed");
    if (!xmlDocGetRootElement(doc.get()))
        throwParseError("The document has no root element", 0, {});
    const int depth = stripWhiteSpaceText(doc.get(), stripWhiteSpace);

    XmlDocument result;
    result.m_doc = std::move(doc);
    result.m_depth = depth;
    result.m_hasDeclaration = startsWithXmlDeclaration(utf8.left(256));
    return result;
}

XmlDocument::XmlDocument(XmlDocument &&) noexcept = default;
XmlDocument &XmlDocument::operator=(XmlDocument &&) noexcept = default;
XmlDocument::~XmlDocument() = default;

XmlNode XmlDocument::documentNode() const
{
    return XmlNode(reinterpret_cast<xmlNode *>(m_doc.get()));
}

XmlNode XmlDocument::documentElement() const
{
    return XmlNode(m_doc ? xmlDocGetRootElement(m_doc.get()) : nullptr);
}

std::vector<XmlDocument::TopLevelNode> XmlDocument::topLevelNodes() const
{
    std::vector<TopLevelNode> nodes;
    if (!m_doc)
        return nodes;
    if (m_hasDeclaration)
        nodes.push_back({ XmlNode::Type::ProcessingInstruction, QByteArrayLiteral("xml"), XmlNode() });
    for (xmlNode *child = m_doc->children; child; child = child->next) {
        const XmlNode node(child);
        nodes.push_back({ node.type(), node.nameUtf8(), node });
    }
    return nodes;
}

namespace {

// Receives the serializer's output; with CR LF line ends each line break (CR LF, lone CR or
// lone LF) becomes CR LF on the way in, so the text is built once.
struct SerializeSink {
    QByteArray *out;
    bool crlf;
    bool skipLine = false; // the serializer's own declaration, up to its line end
    bool afterCr = false;

    void append(const char *p, const char *end)
    {
        if (skipLine) {
            const char *lf = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
            if (!lf)
                return;
            skipLine = false;
            p = lf + 1;
        }
        if (!crlf) {
            out->append(p, end - p);
            return;
        }
        while (p < end) {
            if (afterCr && *p == '\n') {
                ++p;
                afterCr = false;
                continue;
            }
            const char *stop = p;
            while (stop < end && *stop != '\n' && *stop != '\r')
                ++stop;
            out->append(p, stop - p);
            afterCr = false;
            if (stop == end)
                break;
            out->append("\r\n", 2);
            afterCr = *stop == '\r';
            p = stop + 1;
        }
    }
    void append(const char *text) { append(text, text + std::strlen(text)); }
    // The last line gets its line end too.
    void finish()
    {
        if (crlf && !out->isEmpty() && !out->endsWith('\n'))
            out->append("\r\n", 2);
    }
};

int appendToSink(void *context, const char *buffer, int len)
{
    static_cast<SerializeSink *>(context)->append(buffer, buffer + len);
    return len;
}

int closeNothing(void *)
{
    return 0;
}

struct SaveCtxtClose {
    void operator()(xmlSaveCtxt *ctxt) const noexcept { xmlSaveClose(ctxt); }
};

// While it lives, the document says it is in UTF-8: the serializer then writes UTF-8 as it
// stands instead of passing every byte through an encoder (or escaping all non-ASCII).
class Utf8Label
{
public:
    explicit Utf8Label(xmlDoc *doc)
        : m_doc(doc)
        , m_old(doc->encoding)
    {
        doc->encoding = xmlStrdup(reinterpret_cast<const xmlChar *>("UTF-8"));
    }
    ~Utf8Label()
    {
        xmlFree(const_cast<xmlChar *>(m_doc->encoding));
        m_doc->encoding = m_old;
    }
    Utf8Label(const Utf8Label &) = delete;
    Utf8Label &operator=(const Utf8Label &) = delete;

private:
    xmlDoc *m_doc;
    const xmlChar *m_old;
};

} // namespace

QByteArray XmlDocument::serialize(LineEnds lineEnds) const
{
    QByteArray out;
    if (!m_doc)
        return out;
    SerializeSink sink { &out, lineEnds == LineEnds::CrLf };
    if (m_hasDeclaration) {
        sink.append("<?xml version=\"");
        sink.append(m_doc->version ? reinterpret_cast<const char *>(m_doc->version) : "1.0");
        sink.append("\"");
        if (m_doc->encoding)
            sink.append(" encoding=\"UTF-8\"");
        if (m_doc->standalone == 1)
            sink.append(" standalone=\"yes\"");
        else if (m_doc->standalone == 0)
            sink.append(" standalone=\"no\"");
        sink.append("?>\n");
    }
    // Our declaration stands above; the one the serializer writes is skipped.
    sink.skipLine = true;
    const Utf8Label utf8(m_doc.get());
    std::unique_ptr<xmlSaveCtxt, SaveCtxtClose> save(
        xmlSaveToIO(appendToSink, closeNothing, &sink, nullptr, XML_SAVE_FORMAT));
    if (!save)
        throw std::bad_alloc();
    xmlSaveDoc(save.get(), m_doc.get());
    save.reset(); // flushes
    sink.finish();
    return out;
}

} // namespace sulvana
