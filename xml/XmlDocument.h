#pragma once

#include "xml/XmlErrors.h"
#include "xml/XmlNode.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

struct _xmlDoc;

namespace sulvana {

class WorkControl;

namespace parsing {
struct ContextWatch;
}

struct XmlDocFree {
    void operator()(_xmlDoc *doc) const noexcept;
};
using XmlDocPtr = std::unique_ptr<_xmlDoc, XmlDocFree>;

// One parsed document, owned. Every document is parsed the same way: not validated, no DTD
// or external entity fetched, internal entities substituted, any size and depth, and
// afterwards text nodes holding only XML white space removed (xml:space="preserve" kept).
class XmlDocument
{
public:
    // Parses a file from disk. ParseError on any failure (missing, unreadable, malformed).
    // Inside the xml layer a watch may be installed on the parser (ParseWatch.h).
    // work, when given, sees the reading's progress and may stop it (Cancelled).
    static XmlDocument parseFile(
        const QString &path, WorkControl *work = nullptr, const parsing::ContextWatch *watch = nullptr);
    // Parses text as UTF-8 whatever its declaration names. baseUrl is the document's address
    // for relative references (empty: the current folder).
    static XmlDocument parseText(const QByteArray &utf8, const QString &baseUrl = {}, WorkControl *work = nullptr);
    // The same for a stylesheet, whose white space the XSLT processor strips by its own rules
    // (so that xsl:text keeps a lone blank).
    static XmlDocument parseStylesheetText(
        const QByteArray &utf8, const QString &baseUrl = {}, WorkControl *work = nullptr);

    XmlDocument(XmlDocument &&) noexcept;
    XmlDocument &operator=(XmlDocument &&) noexcept;
    ~XmlDocument();

    XmlNode documentNode() const;
    XmlNode documentElement() const; // null when the document has none

    struct TopLevelNode {
        XmlNode::Type type;
        QByteArray name;
        XmlNode node; // null for the XML declaration
    };
    // The children of the document node in order, the XML declaration first (as a processing
    // instruction named "xml") when the source had one.
    std::vector<TopLevelNode> topLevelNodes() const;

    bool hasXmlDeclaration() const { return m_hasDeclaration; }
    // The deepest element nesting (the root element is at depth 1).
    int depth() const { return m_depth; }
    // Room to reserve for a text made from the whole document (serialized or the tree's): the
    // size it was parsed from and a little more. Reserved up front, a gigabyte of text is not
    // copied on every doubling, and the memory it is built in is touched once.
    qsizetype textSizeHint() const { return qsizetype(m_sourceBytes + m_sourceBytes / 16); }
    // Whether it has elements with content under xml:space="preserve" (the only place where text
    // of white space alone is kept).
    bool hasPreserveScopes() const { return !m_preserveScopes.empty(); }

    enum class LineEnds { Lf, CrLf };
    // The serialized document as UTF-8 text with LF line ends. It starts with an XML
    // declaration exactly when the source had one; that declaration names UTF-8.
    // With CrLf every line, the last included, ends with CR LF instead (a lone CR inside a
    // comment counts as a line end), written straight into the text.
    // work, when given, is told the phase and may stop it (Cancelled).
    QByteArray serialize(LineEnds lineEnds = LineEnds::Lf, WorkControl *work = nullptr) const;

    _xmlDoc *handle() const { return m_doc.get(); }
    // Hands the document over (to a stylesheet, which then owns it).
    _xmlDoc *release() { return m_doc.release(); }

private:
    XmlDocument() = default;
    static XmlDocument parseMemory(
        const QByteArray &utf8, const QString &baseUrl, bool stripWhiteSpace, WorkControl *work);
    XmlDocPtr m_doc;
    std::vector<_xmlNode *> m_preserveScopes; // outermost elements under xml:space="preserve"
    bool m_hasDeclaration = false;
    bool m_rawNamespaceHrefs = false; // see ParseState::rawNamespaceHrefs
    int m_depth = 0;
    qint64 m_sourceBytes = 0;
};

// Initialises libxml2/libxslt once (entity loader, security preferences, EXSLT).
void initXmlLibraries();

} // namespace sulvana
