#include "xml/TransformLoaded.h"

#include <libxml/tree.h>

namespace sulvana {

namespace {

// While it lives the document has no address, as a document parsed from a memo text has none.
class NoAddress
{
public:
    explicit NoAddress(xmlDoc *doc)
        : m_doc(doc)
        , m_url(doc->URL)
    {
        m_doc->URL = nullptr;
    }
    ~NoAddress() { m_doc->URL = m_url; }
    NoAddress(const NoAddress &) = delete;
    NoAddress &operator=(const NoAddress &) = delete;

private:
    xmlDoc *m_doc;
    decltype(xmlDoc::URL) m_url;
};

} // namespace

bool transformsLikeItsText(const XmlDocument &source)
{
    const xmlDoc *doc = source.handle();
    return doc && !doc->intSubset && !doc->extSubset && !source.hasPreserveScopes();
}

QByteArray transformLikeItsText(const XmlDocument &source, XmlDocument &&stylesheet, const StylesheetParams &params,
    WorkControl *work, const MessageSink &messages, const TransformOptions &options)
{
    const NoAddress noAddress(source.handle());
    return transformDocument(source, std::move(stylesheet), params, 0, work, messages, options);
}

} // namespace sulvana
