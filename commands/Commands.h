#pragma once

#include "io/WriteCalls.h"
#include "xml/Transform.h"
#include "xml/XmlErrors.h"

#include <QByteArray>
#include <QString>

namespace sulvana {

class XmlDocComponent;

// The work of the window's commands without the widgets, shared by the window and
// sulvana-cli so that both take the same path.

// The unpacking step of "Lae XML fail" with "Fail mille avad on pakitud" ticked: parses the
// chosen file and, when it is packed, unpacks it through "temp.zlb" (current folder) into the
// chosen name + "t", its payload decoded as the parser reads it. Returns the name to go on with.
// A file that is not packed is left loaded in doc; a successful unpacking leaves doc without a
// document (the caller loads the output next); on failure doc holds the packed document.
// calls writes the work file and the unpacked copy.
QString unpackIfPacked(XmlDocComponent &doc, const QString &chosen, const WriteCalls &calls = systemWriteCalls());

struct LoadOutcome {
    QString name; // the file loaded (or meant to be): the chosen one, or its unpacked copy
    bool loaded = false; // false: name is no existing file, which ends the command silently
};

// "Lae XML fail" with the chosen name: the unpacking step when packed is ticked, then the
// existence test and the file parsed afresh into doc (ParseError). A file the unpacking step
// found not packed is already loaded and is not parsed again.
LoadOutcome loadXmlCommand(
    XmlDocComponent &doc, const QString &chosen, bool packed, const WriteCalls &calls = systemWriteCalls());

// The text "Lae XML fail" gives mXML: XMLDoc's serialized lines, each followed by CR LF.
const QByteArray &xmlMemoText(XmlDocComponent &doc);

// "Lae XLS fail": the text mXSL gets from a file (FileOpenError, IoError).
QString stylesheetFileText(const QString &path);

struct TransformOutcome {
    QByteArray text; // UTF-8, line ends as the processor wrote them
    bool failed = false; // text is the message of a failure while transforming
};

// A memo text of page "Tulemus" that does not parse, and which one it was.
class MemoParseError : public ParseError
{
public:
    enum class Memo { Source, Stylesheet };
    MemoParseError(const ParseError &error, Memo memo)
        : ParseError(error)
        , m_memo(memo)
    {
    }
    Memo memo() const noexcept { return m_memo; }

private:
    Memo m_memo;
};

// Page "Tulemus" on the texts of mXML and mXSL (UTF-8); the stylesheet's relative references
// resolve against stylesheetBase. A text that does not parse raises MemoParseError (the
// error box); a failure while transforming becomes the outcome's text, as mRes shows it.
// While sourceMemo is still the text that loaded (XMLDoc) gave, its document stands in for
// the parse of the text where that gives the same output.
TransformOutcome transformPage(const QByteArray &sourceMemo, const QByteArray &stylesheetMemo,
    const QString &stylesheetBase, const StylesheetParams &params = {}, const XmlDocComponent *loaded = nullptr);

// Page "Tulemus" straight after "Lae XML fail" into doc (as sulvana-cli runs it), mXML holding
// doc's text: where doc's document stands in for that text, the text is never made; otherwise it
// is made, doc released and the text parsed.
TransformOutcome transformLoadedPage(XmlDocComponent &doc, const QByteArray &stylesheetMemo,
    const QString &stylesheetBase, const StylesheetParams &params = {});

} // namespace sulvana
