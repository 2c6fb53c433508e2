#pragma once

#include "xml/XmlDocument.h"
#include "xml/XmlErrors.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace sulvana {

// The window's document component (XMLDoc): holds the loaded source document. Loading reads
// the file afresh; releasing never writes any file.
class XmlDocComponent
{
public:
    bool active() const { return m_doc.has_value(); }
    // true parses fileName() (ParseError leaves the component inactive); false releases.
    void setActive(bool active);
    const QString &fileName() const { return m_fileName; }
    void setFileName(const QString &name) { m_fileName = name; }
    // Takes a document parsed from fileName() elsewhere, as setActive(true) would parse it.
    void adopt(XmlDocument &&document);

    // The serialized lines, each followed by CR LF; empty without a document. Built on the
    // first request after a load and kept until release.
    const QByteArray &xml();

    // The root element, or DocError "No active document".
    XmlNode documentElement() const;
    std::vector<XmlDocument::TopLevelNode> topLevelNodes() const;
    const XmlDocument *document() const { return m_doc ? &*m_doc : nullptr; }
    // The loaded document when text is the very text xml() gave (shared, not an equal copy), so
    // that parsing text would give that document again; otherwise null.
    const XmlDocument *documentOfText(const QByteArray &text) const;

private:
    QString m_fileName;
    std::optional<XmlDocument> m_doc;
    std::optional<QByteArray> m_xml;
};

} // namespace sulvana
