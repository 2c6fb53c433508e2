#pragma once

#include "commands/MemoParseError.h"
#include "io/StylesheetMessage.h"
#include "io/StylesheetParams.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace sulvana {

class WorkControl;
class XmlDocComponent;
struct TransformOptions;

struct TransformOutcome {
    QByteArray text; // UTF-8, line ends as the processor wrote them
    bool failed = false; // text is the message of a failure while transforming
    // The main stylesheet's line of the instruction that failed (0: not known, or in a module,
    // which the text then names with its line).
    qint64 failedLine = 0;
    // Stopped by xsl:message terminate="yes": text is that message's, which the messages' sink
    // has had already.
    bool terminated = false;
    // Where a failure stood (0: not known): its stylesheet file (the main stylesheet's address or
    // a module's) and line; and the failure in the window's language, as the messages strip shows it.
    QString failureFile = {};
    qint64 failureLine = 0;
    QString shownFailure = {};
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
// xsl:message as it comes, on the thread the transformation runs on. work (not null) is told the
// phases and stops the page with Cancelled once it is asked to. options, when given, are the
// transformation's (xml/Transform.h). moduleFiles, when given, gets the files of the modules the
// stylesheet imports or includes, once it has compiled. A stylesheetBase on the network (a
// stylesheet fetched before) takes its modules from the copies in webCache, and nothing else from
// the network or the user's files (see NetworkStylesheet.h).
TransformOutcome transformPage(const PageSource &source, const QByteArray &stylesheetMemo,
    const QString &stylesheetBase, const StylesheetParams &params = {}, WorkControl *work = nullptr,
    const MessageSink &messages = {}, const TransformOptions *options = nullptr, QStringList *moduleFiles = nullptr,
    const QString &webCache = {});

} // namespace sulvana
