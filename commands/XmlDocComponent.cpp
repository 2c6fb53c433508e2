#include "commands/XmlDocComponent.h"
#include "xml/XmlErrors.h"

#include "io/Errors.h"

namespace sulvana {

void XmlDocComponent::setActive(bool active)
{
    if (!active) {
        // Releasing drops the document; nothing is ever written back.
        m_doc.reset();
        m_xml.reset();
        return;
    }
    if (m_doc)
        return;
    m_xml.reset();
    m_doc.emplace(XmlDocument::parseFile(m_fileName));
}

void XmlDocComponent::adopt(XmlDocument &&document)
{
    m_xml.reset();
    m_doc.emplace(std::move(document));
}

const QByteArray &XmlDocComponent::xml()
{
    if (!m_xml)
        m_xml = m_doc ? m_doc->serialize(XmlDocument::LineEnds::CrLf) : QByteArray();
    return *m_xml;
}

const XmlDocument *XmlDocComponent::documentOfText(const QByteArray &text) const
{
    // A buffer that m_xml holds cannot be another text's: equal data means the same text.
    if (!m_doc || !m_xml || m_xml->isEmpty() || text.constData() != m_xml->constData() || text.size() != m_xml->size())
        return nullptr;
    return &*m_doc;
}

XmlNode XmlDocComponent::documentElement() const
{
    if (!m_doc)
        throw DocError(QStringLiteral("No active document"));
    return m_doc->documentElement();
}

std::vector<XmlDocument::TopLevelNode> XmlDocComponent::topLevelNodes() const
{
    if (!m_doc)
        throw DocError(QStringLiteral("No active document"));
    return m_doc->topLevelNodes();
}

} // namespace sulvana
