#include "xml/LibraryMessages.h"
#include "xml/NamespaceHrefs.h"
#include "xml/ParseInternals.h"
#include "xml/XmlErrors.h"
#include "xml/fastpaths/XmlChars.h"

#include "io/Errors.h"

#include <QString>

#include <algorithm>

#include <libxml/SAX2.h>
#include <libxml/hash.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlversion.h>

namespace sulvana::parsing {

namespace {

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

// libxml2 2.12 made the error it passes const.
#if LIBXML_VERSION >= 21200
using ReportedError = const xmlError;
#else
using ReportedError = xmlError;
#endif

void collectError(ParseState &parse, ReportedError *error)
{
    const bool ends = endsParse(error);
    if (ends ? parse.failed : parse.hasFirstError)
        return;
    const QByteArray reason = QByteArray(error->message ? error->message : "Unknown parse error").trimmed();
    const bool fromParser = error->domain == XML_FROM_PARSER || error->domain == XML_FROM_NAMESPACE
        || error->domain == XML_FROM_IO || error->domain == XML_FROM_DTD;
    const QByteArray lineText
        = fromParser && error->ctxt ? currentLineText(static_cast<const xmlParserCtxt *>(error->ctxt)) : QByteArray();
    const QString localReason = estonianLibraryMessage({ error->domain, error->code, reason });
    if (ends) {
        parse.failed = true;
        parse.reason = reason;
        parse.localReason = localReason;
        parse.emptyDocument = error->domain == XML_FROM_PARSER && error->code == XML_ERR_DOCUMENT_EMPTY
            && reason == "Document is empty";
        parse.line = error->line;
        parse.lineText = lineText;
    } else {
        parse.hasFirstError = true;
        parse.firstReason = reason;
        parse.firstLocalReason = localReason;
        parse.firstLine = error->line;
        parse.firstLineText = lineText;
    }
}

// Keeps what a hook raised and stops the parser; the parse function rethrows it.
void stopOnFailure(void *ctx, const ParseState &parse)
{
    if (parse.failure.failed())
        xmlStopParser(static_cast<xmlParserCtxt *>(ctx));
}

void onStructuredError(void *ctx, ReportedError *error)
{
    ParseState *parse = parseStateOf(ctx);
    if (!parse || !error || error->level < XML_ERR_ERROR)
        return;
    callbacks::guardVoid(callbacks::Site::ParseError, &parse->failure, [&] { collectError(*parse, error); });
    stopOnFailure(ctx, *parse);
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
    // The member is const in libxml2 2.9, not in 2.15; it is freed unless the dictionary owns it.
    decl->defaultValue = const_cast<decltype(decl->defaultValue)>(
        dtd->doc && dtd->doc->dict ? xmlDictLookup(dtd->doc->dict, defaultValue, -1) : xmlStrdup(defaultValue));
}

// White space that the parser takes for ignorable (between markup, no text before it in the
// element, outside xml:space="preserve") is held back instead of becoming a text node. If
// text follows, it belongs to that text and goes in first; if markup follows, the held-back
// text node would have held only white space, which the rule removes anyway, so it is never
// made. (The parser's guess alone is not safe: it also takes the blanks before a CR LF that
// ends a piece of text, and with a DTD whole runs of blanks before text.)
void onIgnorableWhiteSpace(void *ctx, const xmlChar *text, int len)
{
    ParseState *parse = parseStateOf(ctx);
    if (!parse)
        return;
    callbacks::guardVoid(callbacks::Site::WhiteSpace, &parse->failure,
        [&] { parse->heldBlanks.append(reinterpret_cast<const char *>(text), len); });
    stopOnFailure(ctx, *parse);
}

void releaseHeldBlanks(void *ctx, ParseState &parse)
{
    if (!parse.heldBlanks.isEmpty()) {
        xmlSAX2Characters(
            ctx, reinterpret_cast<const xmlChar *>(parse.heldBlanks.constData()), int(parse.heldBlanks.size()));
        parse.heldBlanks.clear();
    }
}

void dropHeldBlanks(void *ctx)
{
    if (ParseState *parse = parseStateOf(ctx))
        parse->heldBlanks.clear();
}

void onCharacters(void *ctx, const xmlChar *text, int len)
{
    ParseState *parse = parseStateOf(ctx);
    if (!parse) {
        xmlSAX2Characters(ctx, text, len);
        return;
    }
    callbacks::guardVoid(callbacks::Site::WhiteSpace, &parse->failure, [&] {
        releaseHeldBlanks(ctx, *parse);
        xmlSAX2Characters(ctx, text, len);
    });
    stopOnFailure(ctx, *parse);
}

// Attribute defaults are copied into every element that takes them, so a long default on an
// element that recurs multiplies the document as an entity expansion bomb does, and libxml2's guard
// does not look at them. They may add ten times what has been read (the ratio of that guard) and
// a few MiB to any document. Each is counted as it would stand written out. A namespace
// declaration is copied into each element too; on an element with defaults every one counts.
constexpr quint64 kDefaultsRatio = 10;
constexpr quint64 kDefaultsFloor = quint64(4) << 20;

// False, with the parse stopped and its error kept, once the defaults pass the bound. (libxml2 2.15
// marks the members read here deprecated; 2.9 has no other way to them.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
bool checkDefaults(void *ctx, const xmlChar *localname, const xmlChar *prefix, int nbNamespaces,
    const xmlChar **namespaces, int nbAttributes, int nbDefaulted, const xmlChar **attributes)
{
    auto *ctxt = static_cast<xmlParserCtxt *>(ctx);
    ParseState *parse = parseStateOf(ctxt);
    if (!parse)
        return true;
    quint64 added = 0;
    for (int i = nbAttributes - nbDefaulted; i < nbAttributes; ++i) {
        const xmlChar *const *attribute = attributes + 5 * i;
        added += byteLength(attribute[0]) + (attribute[1] ? byteLength(attribute[1]) + 1 : 0) + 4
            + quint64(attribute[4] - attribute[3]);
    }
    if (nbNamespaces > 0 && ctxt->attsDefault && xmlHashLookup2(ctxt->attsDefault, localname, prefix)) {
        for (int i = 0; i < nbNamespaces; ++i)
            added += byteLength(namespaces[2 * i]) + byteLength(namespaces[2 * i + 1]) + 10;
    }
    if (added == 0)
        return true;
    parse->defaultBytes += added;
    const xmlParserInput *document = ctxt->inputNr > 0 ? ctxt->inputTab[0] : ctxt->input;
    const quint64 read = document ? quint64(document->consumed) + quint64(document->cur - document->base) : 0;
    if (parse->defaultBytes <= std::max(kDefaultsFloor, kDefaultsRatio * read))
        return true;
    callbacks::guardVoid(callbacks::Site::ParseError, &parse->failure, [&] {
        throwParseError("Maximum amplification factor of attribute defaults exceeded", xmlSAX2GetLineNumber(ctxt),
            currentLineText(ctxt), QStringLiteral("Atribuutide vaikeväärtused paisutavad dokumenti liiga palju"));
    });
    xmlStopParser(ctxt);
    return false;
}
#pragma GCC diagnostic pop

// The check, skipped without a call for the start tags that take no defaults and declare nothing.
inline bool defaultsWithinBound(void *ctx, const xmlChar *localname, const xmlChar *prefix, int nbNamespaces,
    const xmlChar **namespaces, int nbAttributes, int nbDefaulted, const xmlChar **attributes)
{
    return (nbDefaulted == 0 && nbNamespaces == 0)
        || checkDefaults(ctx, localname, prefix, nbNamespaces, namespaces, nbAttributes, nbDefaulted, attributes);
}

// For a parse that keeps its white space.
void onStartElementKept(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *uri,
    int nbNamespaces, const xmlChar **namespaces, int nbAttributes, int nbDefaulted, const xmlChar **attributes)
{
    if (defaultsWithinBound(ctx, localname, prefix, nbNamespaces, namespaces, nbAttributes, nbDefaulted, attributes))
        xmlSAX2StartElementNs(
            ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted, attributes);
}

void onStartElement(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *uri, int nbNamespaces,
    const xmlChar **namespaces, int nbAttributes, int nbDefaulted, const xmlChar **attributes)
{
    dropHeldBlanks(ctx);
    if (!defaultsWithinBound(ctx, localname, prefix, nbNamespaces, namespaces, nbAttributes, nbDefaulted, attributes))
        return;
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted, attributes);
    // libxml2 writes a namespace name between quotes as it stands; the serializer is told which
    // documents need it escaped (rare: most never do, and they pay nothing).
    for (int i = 0; i < nbNamespaces; ++i) {
        if (needsEscapeInAttribute(namespaces[2 * i + 1])) {
            if (ParseState *parse = parseStateOf(ctx))
                parse->rawNamespaceHrefs = true;
        }
    }
    if (nbNamespaces > 0 && nbAttributes > nbDefaulted)
        recordStartTagOrder(static_cast<xmlParserCtxt *>(ctx));
}

void onEndElement(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *uri)
{
    dropHeldBlanks(ctx);
    xmlSAX2EndElementNs(ctx, localname, prefix, uri);
}

void onComment(void *ctx, const xmlChar *value)
{
    dropHeldBlanks(ctx);
    xmlSAX2Comment(ctx, value);
}

void onProcessingInstruction(void *ctx, const xmlChar *target, const xmlChar *data)
{
    dropHeldBlanks(ctx);
    xmlSAX2ProcessingInstruction(ctx, target, data);
}

void onCData(void *ctx, const xmlChar *value, int len)
{
    dropHeldBlanks(ctx);
    xmlSAX2CDataBlock(ctx, value, len);
}

// libxml2 2.15 marks these members deprecated; 2.9 (Debian 12 and 13) has no other way to them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
bool substitutes(const xmlParserCtxt *ctxt)
{
    return ctxt->replaceEntities != 0;
}
void setSubstitutes(xmlParserCtxt *ctxt, bool on)
{
    ctxt->replaceEntities = on ? 1 : 0;
}
bool inContent(const xmlParserCtxt *ctxt)
{
    return ctxt->instate == XML_PARSER_CONTENT;
}
#pragma GCC diagnostic pop

void restoreSubstitution(xmlParserCtxt *ctxt)
{
    ParseState *parse = parseStateOf(ctxt);
    if (parse && parse->keepingReference) {
        parse->keepingReference = false;
        setSubstitutes(ctxt, true);
    }
}

// With XML_PARSE_NOENT libxml2 drops a reference to an external entity that it did not load: it
// reports a reference only while entities are not substituted. For a reference in content to an
// external entity that the loader refuses, substitution is off until the reference has been
// reported (onReference), so the tree keeps it as an entity reference with no content.
xmlEntity *onGetEntity(void *ctx, const xmlChar *name)
{
    auto *ctxt = static_cast<xmlParserCtxt *>(ctx);
    restoreSubstitution(ctxt);
    xmlEntity *entity = xmlSAX2GetEntity(ctx, name);
    ParseState *parse = parseStateOf(ctxt);
    if (entity && entity->etype == XML_EXTERNAL_GENERAL_PARSED_ENTITY && inContent(ctxt) && substitutes(ctxt) && parse
        && !parse->loadsLocalFiles) {
        setSubstitutes(ctxt, false);
        parse->keepingReference = true;
    }
    return entity;
}

void onReference(void *ctx, const xmlChar *name)
{
    dropHeldBlanks(ctx);
    xmlSAX2Reference(ctx, name);
    restoreSubstitution(static_cast<xmlParserCtxt *>(ctx));
}

// The first count characters of text; a character outside the BMP is never cut in half.
QString firstCharacters(const QString &text, qsizetype count)
{
    qsizetype end = 0;
    for (qsizetype n = 0; n < count && end < text.size(); ++n)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate() ? 2 : 1;
    return text.left(end);
}

} // namespace

void installDeclarationHooks(xmlParserCtxt *ctxt)
{
    ctxt->sax->entityDecl = onEntityDecl;
    ctxt->sax->attributeDecl = onAttributeDecl;
    ctxt->sax->getEntity = onGetEntity;
    ctxt->sax->reference = onReference;
    if (ctxt->sax->startElementNs == xmlSAX2StartElementNs)
        ctxt->sax->startElementNs = onStartElementKept;
}

ParserCtxtPtr newParserContext(bool dropWhiteSpace, ParseState &state)
{
    ParserCtxtPtr ctxt(xmlNewParserCtxt());
    if (!ctxt)
        throw std::bad_alloc();
    ctxt->_private = &state;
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
    installDeclarationHooks(ctxt.get());
    ctxt->sax->warning = nullptr;
    ctxt->sax->error = nullptr;
    ctxt->sax->fatalError = nullptr;
    return ctxt;
}

void throwParseError(
    const QByteArray &reason, int line, const QByteArray &lineText, const QString &localReason, bool emptyDocument)
{
    const QString excerpt = firstCharacters(QString::fromUtf8(lineText), 40);
    // One pass: a reason quoting the document's "%0" or "%1" must stay as it is.
    throw ParseError(
        QStringLiteral("%1\r\nLine: %2\r\n%3").arg(QString::fromUtf8(reason), QString::number(line), excerpt), line,
        localReason.isEmpty() ? QString::fromUtf8(reason) : localReason, excerpt, emptyDocument);
}

namespace {

// The program's own reasons, in the window's language.
QString ownReason(const QByteArray &reason)
{
    if (reason == "The document is not well-formed")
        return QStringLiteral("Dokument ei ole korrektne XML");
    if (reason == "The file could not be read")
        return QStringLiteral("Faili ei õnnestunud lugeda");
    return QString::fromUtf8(reason);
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
            state.localReason = state.firstLocalReason;
            state.line = state.firstLine;
            state.lineText = state.firstLineText;
        } else {
            state.reason = doc ? "The document is not well-formed" : noDocument;
            state.localReason = ownReason(state.reason);
        }
    }
    throwParseError(state.reason, state.line, state.lineText, state.localReason, state.emptyDocument);
}

} // namespace

int finishParse(xmlDoc *doc, const xmlParserCtxt *ctxt, ParseState &state, const char *noDocument, bool strip)
{
    checkParsed(doc, ctxt, state, noDocument);
    if (!xmlDocGetRootElement(doc))
        throwParseError("The document has no root element", 0, {}, QStringLiteral("Dokumendis pole juurelementi"));
    return stripWhiteSpaceText(doc, strip, &state.preserveScopes);
}

} // namespace sulvana::parsing
