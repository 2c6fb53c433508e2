#include "xml/XmlDocument.h"

#include "io/Work.h"
#include "xml/NamespaceHrefs.h"
#include "xml/ParseInternals.h"

#include "xml/CallbackGuard.h"

#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace sulvana {

namespace {

// Receives the serializer's output; with CR LF line ends each line break (CR LF, lone CR or
// lone LF) becomes CR LF on the way in, so the text is built once.
struct SerializeSink {
    QByteArray *out = nullptr;
    bool crlf = false;
    bool skipLine = false; // the serializer's own declaration, up to its line end
    bool afterCr = false;
    WorkControl *work = nullptr;
    callbacks::Failure failure;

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
    auto *sink = static_cast<SerializeSink *>(context);
    if (stopRequested(sink->work))
        return -1;
    return callbacks::guard(callbacks::Site::SerializeOutput, &sink->failure, -1, [&] {
        sink->append(buffer, buffer + len);
        return len;
    });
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
    decltype(xmlDoc::encoding) m_old; // const in libxml2 2.9, not in 2.15
};

// libxml2's serializer indents the content of an element unless a child is text. Inside an
// xml:space="preserve" scope that indentation would be content once the text is parsed again, so
// while it lives each outermost preserving element whose content has no text gets an empty text
// node in front: nothing is written for it, and nothing inside is indented. The rest of the
// document keeps the serializer's own fast path.
class PreserveScopesUnindented
{
public:
    PreserveScopesUnindented(xmlDoc *doc, const std::vector<xmlNode *> &scopes)
    {
        m_markers.reserve(scopes.size());
        for (xmlNode *element : scopes) {
            if (!element->children || hasTextChild(element))
                continue;
            xmlNode *marker = xmlNewDocText(doc, nullptr); // no content: writes nothing
            if (!marker) {
                removeMarkers();
                throw std::bad_alloc();
            }
            // Linked by hand: xmlAddPrevSibling would merge it into a neighbouring text node.
            marker->parent = element;
            marker->next = element->children;
            element->children->prev = marker;
            element->children = marker;
            m_markers.push_back(marker); // reserved: cannot throw
        }
    }
    ~PreserveScopesUnindented() { removeMarkers(); }
    PreserveScopesUnindented(const PreserveScopesUnindented &) = delete;
    PreserveScopesUnindented &operator=(const PreserveScopesUnindented &) = delete;

private:
    void removeMarkers() noexcept
    {
        for (xmlNode *marker : m_markers) {
            xmlUnlinkNode(marker);
            xmlFreeNode(marker);
        }
        m_markers.clear();
    }
    static bool hasTextChild(const xmlNode *element)
    {
        for (const xmlNode *child = element->children; child; child = child->next) {
            if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE
                || child->type == XML_ENTITY_REF_NODE)
                return true;
        }
        return false;
    }
    std::vector<xmlNode *> m_markers;
};

} // namespace

QByteArray XmlDocument::serialize(LineEnds lineEnds, WorkControl *work) const
{
    QByteArray out;
    if (!m_doc)
        return out;
    enterPhase(work, WorkControl::Phase::Formatting);
    out.reserve(textSizeHint());
    SerializeSink sink;
    sink.out = &out;
    sink.work = work;
    sink.crlf = lineEnds == LineEnds::CrLf;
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
    const PreserveScopesUnindented unindented(m_doc.get(), m_preserveScopes);
    const std::optional<NamespaceHrefsEscaped> hrefs
        = m_rawNamespaceHrefs ? std::optional<NamespaceHrefsEscaped>(std::in_place, m_doc.get()) : std::nullopt;
    const parsing::QuietLibxml2 quiet;
    std::unique_ptr<xmlSaveCtxt, SaveCtxtClose> save(
        xmlSaveToIO(appendToSink, closeNothing, &sink, nullptr, XML_SAVE_FORMAT));
    if (!save)
        throw std::bad_alloc();
    const bool saved = xmlSaveDoc(save.get(), m_doc.get()) >= 0;
    const bool flushed = xmlSaveClose(save.release()) >= 0;
    sink.failure.rethrowIfFailed();
    throwIfCancelled(work);
    // What fails inside libxml2 while it writes UTF-8 from a parsed tree is memory; the text would
    // be cut short.
    if (!saved || !flushed)
        throw std::bad_alloc();
    sink.finish();
    return out;
}

} // namespace sulvana
