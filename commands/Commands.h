#pragma once

#include "io/Errors.h"
#include "io/StylesheetMessage.h"
#include "io/StylesheetParams.h"
#include "io/WriteCalls.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace sulvana {

class WorkControl;
class XmlDocComponent;

// The work of the window's commands without the widgets, shared by the window and
// sulvana-cli so that both take the same path. A command given work (not null) tells it its
// phases and progress, and stops with Cancelled once it is asked to.

// The unpacking step of "Lae XML fail" with "Fail mille avad on pakitud" ticked: parses the
// chosen file and, when it is packed, unpacks it through "temp.zlb" (current folder) into the
// chosen name + "t", its payload decoded as the parser reads it. Returns the name to go on with.
// A file that is not packed is left loaded in doc; a successful unpacking leaves doc without a
// document (the caller loads the output next); on failure doc holds the packed document.
// calls writes the work file and the unpacked copy.
QString unpackIfPacked(XmlDocComponent &doc, const QString &chosen, const WriteCalls &calls = systemWriteCalls(),
    WorkControl *work = nullptr);

struct LoadOutcome {
    QString name; // the file loaded (or meant to be): the chosen one, or its unpacked copy
    bool loaded = false; // false: name is no existing file, which ends the command silently
};

// "Lae XML fail" with the chosen name: the unpacking step when packed is ticked, then the
// existence test and the file parsed afresh into doc (ParseError). A file the unpacking step
// found not packed is already loaded and is not parsed again.
LoadOutcome loadXmlCommand(XmlDocComponent &doc, const QString &chosen, bool packed,
    const WriteCalls &calls = systemWriteCalls(), WorkControl *work = nullptr);

// The text "Lae XML fail" gives mXML: XMLDoc's serialized lines, each followed by CR LF.
const QByteArray &xmlMemoText(XmlDocComponent &doc, WorkControl *work = nullptr);

// The window's commands end silently when a chosen name is no file; where a name was given
// rather than chosen (sulvana-cli, the window's command line) the user hears of it, in the
// program's own message for a file that cannot be opened (FileOpenError).
[[noreturn]] void throwNoFile(const QString &name);

// "Lae XLS fail": the text mXSL gets from a file (FileOpenError, IoError).
QString stylesheetFileText(const QString &path);

struct StylesheetFile {
    QString text; // what mXSL gets
    QString path; // the full path, the stylesheet's address for relative references
};

// "Lae XLS fail" with the chosen name: nothing when it is no existing file, which ends the
// command silently; otherwise the file's text and full path.
std::optional<StylesheetFile> loadXslCommand(const QString &chosen);

struct TransformOutcome {
    QByteArray text; // UTF-8, line ends as the processor wrote them
    bool failed = false; // text is the message of a failure while transforming
    // The main stylesheet's line of the instruction that failed (0: not known, or in a module,
    // which the text then names with its line).
    qint64 failedLine = 0;
};

// The xsl:messages of one run as the window keeps them: the first kLimit, and how many more.
class MessageLog
{
public:
    static constexpr qsizetype kLimit = 10000;
    void add(const StylesheetMessageView &message)
    {
        if (m_kept.size() < kLimit)
            m_kept.append(message.toMessage());
        else
            ++m_dropped;
    }
    const QList<StylesheetMessage> &kept() const noexcept { return m_kept; }
    qint64 dropped() const noexcept { return m_dropped; }

private:
    QList<StylesheetMessage> m_kept;
    qint64 m_dropped = 0;
};

// Whether a message or failure at uri is in the main stylesheet, the text of mXSL read with
// stylesheetBase as its address, rather than in a module it imports or includes.
bool inMainStylesheet(const QString &uri, const QString &stylesheetBase);

// A memo text of page "Tulemus" that does not parse: the parser's message and line (0: none),
// and which memo it was.
class MemoParseError : public Error
{
public:
    enum class Memo { Source, Stylesheet };
    MemoParseError(QString message, qint64 line, Memo memo)
        : Error(std::move(message))
        , m_line(line)
        , m_memo(memo)
    {
    }
    qint64 line() const noexcept { return m_line; }
    Memo memo() const noexcept { return m_memo; }

private:
    qint64 m_line;
    Memo m_memo;
};

// mXML's text as page "Tulemus" takes it: the memo's own bytes, for which the document loaded
// stands in while they are still the very text it gave; or, straight after "Lae XML fail" (as
// sulvana-cli runs it), the text the loaded document gives, made only where its document
// cannot stand in, and the document then released.
class PageSource
{
public:
    PageSource(const QByteArray &memo, const XmlDocComponent *loaded = nullptr)
        : m_memo(&memo)
        , m_loaded(loaded)
    {
    }
    static PageSource loadedText(XmlDocComponent &doc) { return PageSource(doc); }

    const QByteArray *memo() const { return m_memo; }
    const XmlDocComponent *loaded() const { return m_loaded; }
    XmlDocComponent *loadedToRelease() const { return m_release; }

private:
    explicit PageSource(XmlDocComponent &doc)
        : m_loaded(&doc)
        , m_release(&doc)
    {
    }
    const QByteArray *m_memo = nullptr;
    const XmlDocComponent *m_loaded = nullptr;
    XmlDocComponent *m_release = nullptr;
};

// Page "Tulemus" on mXML's text and mXSL's (UTF-8); the stylesheet's relative references
// resolve against stylesheetBase. A text that does not parse raises MemoParseError (the
// error box); a failure while transforming becomes the outcome's text, as mRes shows it.
// Running out of memory raises std::bad_alloc (the error box, mRes unchanged). messages gets each
// xsl:message as it comes, on the thread the transformation runs on.
TransformOutcome transformPage(const PageSource &source, const QByteArray &stylesheetMemo,
    const QString &stylesheetBase, const StylesheetParams &params = {}, WorkControl *work = nullptr,
    const MessageSink &messages = {});

} // namespace sulvana
