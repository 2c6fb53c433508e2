#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace sulvana {

class WorkControl;
class XmlDocument;
class XmlNode;

// The window's document component (XMLDoc): holds the loaded source document. Loading reads
// the file afresh; releasing never writes any file. The document layer stays out of this
// header, so that the window and sulvana-cli do not see it.
class XmlDocComponent
{
public:
    XmlDocComponent();
    // Named fileName, without a document or with one parsed from that file elsewhere, as
    // setActive(true) would parse it.
    explicit XmlDocComponent(QString fileName);
    XmlDocComponent(QString fileName, XmlDocument &&document);
    ~XmlDocComponent();
    XmlDocComponent(XmlDocComponent &&other) noexcept;
    XmlDocComponent &operator=(XmlDocComponent &&other) noexcept;

    bool active() const { return m_doc != nullptr; }
    // true parses fileName() (ParseError leaves the component inactive); false releases. work
    // watches the parse (see XmlDocument::parseFile).
    void setActive(bool active, WorkControl *work = nullptr);
    const QString &fileName() const { return m_fileName; }
    void setFileName(const QString &name) { m_fileName = name; }

    // The serialized lines, each followed by CR LF; empty without a document. Built on the
    // first request after a load and kept until release; work watches the building.
    const QByteArray &xml(WorkControl *work = nullptr);

    // The root element, or DocError "No active document".
    XmlNode documentElement() const;
    const XmlDocument *document() const { return m_doc.get(); }
    // The loaded document when text is the very text xml() gave (shared, not an equal copy), so
    // that parsing text would give that document again; otherwise null.
    const XmlDocument *documentOfText(const QByteArray &text) const;

private:
    QString m_fileName;
    std::unique_ptr<XmlDocument> m_doc;
    std::optional<QByteArray> m_xml;
};

} // namespace sulvana
