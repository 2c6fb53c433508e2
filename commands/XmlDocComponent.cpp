/*
 * Holds one parsed document and a lazily made copy of its serialized text. setActive() drops both
 * or parses the named file; xml() fills the cache, whose buffer documentOfText() compares by
 * address to recognise text that came from this document. The cache therefore has to be cleared
 * whenever the document changes.
 */
#include "commands/XmlDocComponent.h"

#include "xml/XmlDocument.h"
#include "xml/XmlErrors.h"

namespace sulvana {

XmlDocComponent::XmlDocComponent() = default;
XmlDocComponent::XmlDocComponent(QString fileName)
    : m_fileName(std::move(fileName))
{
}

XmlDocComponent::XmlDocComponent(QString fileName, XmlDocument &&document)
    : m_fileName(std::move(fileName))
    , m_doc(std::make_unique<XmlDocument>(std::move(document)))
{
}

XmlDocComponent::~XmlDocComponent() = default;
XmlDocComponent::XmlDocComponent(XmlDocComponent &&other) noexcept = default;
XmlDocComponent &XmlDocComponent::operator=(XmlDocComponent &&other) noexcept = default;

void XmlDocComponent::setActive(bool active, WorkControl *work)
{
    if (!active) {
        // Releasing drops the document; nothing is ever written back.
        m_doc.reset();
        m_xml.reset();
        return;
    }
    // Already loaded means no new parse, even if setFileName() has changed the name since; release
    // first to read again.
    if (m_doc)
        return;
    // xml() called while inactive caches an empty array, which would otherwise be returned for the
    // new document too.
    m_xml.reset();
    m_doc = std::make_unique<XmlDocument>(XmlDocument::parseFile(m_fileName, work));
}

const QByteArray &XmlDocComponent::xml(WorkControl *work)
{
    if (!m_xml)
        m_xml = m_doc ? m_doc->serialize(XmlDocument::LineEnds::CrLf, work) : QByteArray();
    return *m_xml;
}

// An equal but separately allocated copy gives null; empty text is refused because empty arrays
// can share one static buffer.
const XmlDocument *XmlDocComponent::documentOfText(const QByteArray &text) const
{
    // A buffer that m_xml holds cannot be another text's: equal data means the same text.
    if (!m_doc || !m_xml || m_xml->isEmpty() || text.constData() != m_xml->constData() || text.size() != m_xml->size())
        return nullptr;
    return m_doc.get();
}

XmlNode XmlDocComponent::documentElement() const
{
    if (!m_doc)
        throw DocError(QStringLiteral("No active document"));
    return m_doc->documentElement();
}

} // namespace sulvana
