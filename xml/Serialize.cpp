#include "xml/XmlDocument.h"

#include <libxml/xmlsave.h>

#include <cstring>
#include <memory>
#include <new>

namespace sulvana {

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
    decltype(xmlDoc::encoding) m_old; // const in libxml2 2.9, not in 2.15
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
