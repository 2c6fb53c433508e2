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

const QByteArray &XmlDocComponent::xml()
{
    if (!m_xml)
        m_xml = m_doc ? m_doc->serialize(XmlDocument::LineEnds::CrLf) : QByteArray();
    return *m_xml;
}

QList<QByteArray> XmlDocComponent::xmlLines()
{
    return splitLines(xml());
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

namespace {

// Calls line(begin, end) for every line of text.
template <typename Line> void forEachLine(const QByteArray &text, Line line)
{
    const char *p = text.constData();
    const char *end = p + text.size();
    while (p < end) {
        const char *stop = p;
        while (stop < end && *stop != '\r' && *stop != '\n')
            ++stop;
        line(p, stop);
        if (stop < end && *stop == '\r' && stop + 1 < end && stop[1] == '\n')
            ++stop;
        p = stop + 1;
    }
}

} // namespace

QList<QByteArray> splitLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    forEachLine(text, [&](const char *begin, const char *end) { lines.append(QByteArray(begin, end - begin)); });
    return lines;
}

QByteArray joinLinesCrLf(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 16 + 2);
    forEachLine(text, [&](const char *begin, const char *end) {
        out.append(begin, end - begin);
        out.append("\r\n", 2);
    });
    return out;
}

} // namespace sulvana
