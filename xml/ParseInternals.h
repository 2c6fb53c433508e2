#pragma once

// Inside the xml layer only: the settings of every parse and what the parser's callbacks
// collect while a document is parsed.

#include "xml/CallbackGuard.h"

#include <QByteArray>
#include <QString>

#include <libxml/globals.h>
#include <libxml/parser.h>

#include <memory>
#include <vector>

namespace sulvana::parsing {

// Settings of every parse: internal entities substituted, attribute defaults of the internal
// subset supplied (as XML requires of every processor), no network, documents of any size and
// depth. The external subset that DTDATTR would read is refused by entityLoader. Entity expansion
// bombs stay guarded: see onEntityDecl. A stylesheet module also reads its external subset
// (kModuleParseOptions), from local files only.
constexpr int kParseOptions
    = XML_PARSE_NOENT | XML_PARSE_DTDATTR | XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_BIG_LINES;
// Source documents are only read after the parse: their short texts are stored inside the
// node, which saves an allocation per text. Stylesheets are changed while they compile.
constexpr int kSourceParseOptions = kParseOptions | XML_PARSE_COMPACT;
constexpr int kModuleParseOptions = kParseOptions | XML_PARSE_DTDLOAD;

// What one parse collects from libxml2's callbacks; reported after the parser returns.
struct ParseState {
    bool failed = false; // an error that makes the document not well-formed
    QByteArray reason;
    QString localReason; // reason in the window's language (LibraryMessages.h)
    bool emptyDocument = false;
    int line = 0;
    QByteArray lineText;
    bool hasFirstError = false; // the first error of any kind, for a message when nothing else explains
    QByteArray firstReason;
    QString firstLocalReason;
    int firstLine = 0;
    QByteArray firstLineText;
    QByteArray heldBlanks; // see onIgnorableWhiteSpace
    callbacks::Failure failure; // what a callback raised; the parse is stopped and it is rethrown
    std::vector<xmlNode *> preserveScopes; // see stripWhiteSpaceText
    bool rawNamespaceHrefs = false; // a namespace name the serializer would write unescaped (& < tab CR LF)
    // A stylesheet module: its external subset and entities are read (local files only).
    bool loadsLocalFiles = false;
    bool keepingReference = false; // see onGetEntity
    quint64 defaultBytes = 0; // what attribute defaults added to the document so far, see checkDefaults
    void *watch = nullptr; // what a ContextWatch installed on the parse watches with (ParseWatch.h)
};

// The parse a parser context belongs to: its state rides in the context's user-data pointer, so
// the callbacks report into it, and the entity loader refuses everything for it unless it
// loadsLocalFiles. No code of ours sets that pointer otherwise, and libxml2 copies it into the
// contexts it makes for an entity of the parse. nullptr for a context that is not ours.
inline ParseState *parseStateOf(const xmlParserCtxt *ctxt)
{
    return ctxt ? static_cast<ParseState *>(ctxt->_private) : nullptr;
}
inline ParseState *parseStateOf(void *ctx)
{
    return parseStateOf(static_cast<const xmlParserCtxt *>(ctx));
}

struct ParserCtxtFree {
    void operator()(xmlParserCtxt *ctxt) const noexcept { xmlFreeParserCtxt(ctxt); }
};
using ParserCtxtPtr = std::unique_ptr<xmlParserCtxt, ParserCtxtFree>;

// A parser context with our callbacks, for a parse that reports into state: errors collected,
// entity and attribute declarations guarded, the attribute defaults supplied bounded and
// references to external entities not loaded kept (these also for the documents a stylesheet
// loads), and with dropWhiteSpace the ignorable blanks held back instead of becoming text nodes.
ParserCtxtPtr newParserContext(bool dropWhiteSpace, ParseState &state);
void installDeclarationHooks(xmlParserCtxt *ctxt);

// Called when an element's start tag with namespace declarations and attributes has been
// parsed: records where each declaration stood among the attributes (see XmlNode::attributeNodes).
void recordStartTagOrder(xmlParserCtxt *ctxt);

// localReason: the reason in the window's language (empty: reason is shown as it is).
[[noreturn]] void throwParseError(const QByteArray &reason, int line, const QByteArray &lineText,
    const QString &localReason = {}, bool emptyDocument = false);

// The tail every parse shares: raises the parse error when the parser judged the document
// not well-formed or gave no document or no root element, then drops the white-space-only
// text (when strip is set) and returns the deepest element nesting.
int finishParse(xmlDoc *doc, const xmlParserCtxt *ctxt, ParseState &state, const char *noDocument, bool strip);

// Drops every text node that holds only XML white space (when strip is set), except under
// xml:space="preserve". Returns the deepest nesting. Lists in preserveScopes the outermost
// elements with content that switch preserving on (the serializer must not indent inside them).
int stripWhiteSpaceText(xmlDoc *doc, bool strip, std::vector<xmlNode *> *preserveScopes = nullptr);

// While it lives libxml2's messages on this thread go nowhere, for work whose failures are
// reported otherwise (an exception, a replacement character) rather than on standard error.
class QuietLibxml2
{
public:
    QuietLibxml2()
        : m_handler(xmlGenericError)
        , m_context(xmlGenericErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, &QuietLibxml2::drop);
    }
    ~QuietLibxml2() { xmlSetGenericErrorFunc(m_context, m_handler); }
    QuietLibxml2(const QuietLibxml2 &) = delete;
    QuietLibxml2 &operator=(const QuietLibxml2 &) = delete;

private:
    static void drop(void *, const char *, ...) { }
    xmlGenericErrorFunc m_handler;
    void *m_context;
};

} // namespace sulvana::parsing
