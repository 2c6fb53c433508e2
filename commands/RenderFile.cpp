#include "commands/RenderFile.h"

#include "commands/DocumentProlog.h"
#include "commands/ResultFiles.h"
#include "commands/StylesheetLink.h"
#include "commands/TransformPage.h"
#include "commands/XmlDocComponent.h"
#include "commands/XmlLoad.h"
#include "commands/XslLoad.h"
#include "io/Errors.h"
#include "io/FileServices.h"
#include "memo/text/MemoTextRule.h"
#include "xml/Transform.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <optional>

namespace sulvana {

namespace {

// The stylesheet the document's prolog names, or the reason there is none to use.
QString stylesheetOf(const QString &source)
{
    const std::optional<DocumentProlog> prolog = readDocumentProlog(source);
    if (!prolog) {
        // Not readable or not well-formed up to its root: the load says which, in its words.
        XmlDocComponent doc;
        if (!swapIn(doc, loadXml(source, false)))
            throwNoFile(source);
        throw Error(QStringLiteral("no root element within its first 256 KB, so no stylesheet line"));
    }
    const std::optional<QString> href = linkedStylesheetHref(prolog->instructions);
    if (!href)
        throw Error(QStringLiteral("no xml-stylesheet line names an XSLT stylesheet for the screen"));
    if (const std::optional<QString> local = localStylesheetFile(*href, source))
        return *local;
    const QString scheme = QUrl(href->trimmed()).scheme().toLower();
    if (scheme == u"http" || scheme == u"https")
        throw Error(QStringLiteral("the stylesheet %1 is on the network and was not fetched").arg(href->trimmed()));
    throw Error(QStringLiteral("the stylesheet %1 is no local file and was not read").arg(href->trimmed()));
}

bool isOneOf(const QString &path, const QSet<QString> &files)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && files.contains(canonical);
}

} // namespace

const StylesheetTexts::Text &StylesheetTexts::text(const QString &path)
{
    const auto known = m_texts.constFind(path);
    if (known != m_texts.constEnd())
        return *known;
    const std::optional<StylesheetFile> xsl = loadXsl(path);
    if (!xsl)
        throwNoFile(path);
    return *m_texts.insert(path, { memoText(xsl->text).toUtf8(), xsl->path });
}

QString renderedExtension(const QByteArray &method)
{
    if (method == "text")
        return QStringLiteral(".txt");
    if (method == "xml")
        return QStringLiteral(".xml");
    return QStringLiteral(".html");
}

QString renderFile(const RenderJob &job, const QSet<QString> &inputs, StylesheetTexts &texts, WorkControl *work,
    const MessageSink &messages, std::size_t largestStack)
{
    const QString stylesheet = stylesheetOf(job.source);
    const StylesheetTexts::Text &xsl = texts.text(stylesheet);

    LoadedXml load = loadXml(job.source, false, systemWriteCalls(), work);
    XmlDocComponent doc;
    if (!swapIn(doc, std::move(load)))
        throwNoFile(job.source);
    QByteArray method;
    TransformOptions options;
    options.namedEncoding = true;
    options.outputMethod = &method;
    options.largestStack = largestStack;
    TransformOutcome outcome
        = transformPage(PageSource::loadedText(doc), xsl.memo, xsl.path, {}, work, messages, &options);
    doc.setActive(false);
    if (outcome.terminated)
        throw Error(QStringLiteral("the stylesheet stopped it with xsl:message terminate=\"yes\""));
    if (outcome.failed)
        throw Error(QString::fromUtf8(outcome.text));

    const QString output = job.outputStem + renderedExtension(method);
    if (isOneOf(output, inputs) || isOneOf(output, { QFileInfo(xsl.path).canonicalFilePath() }))
        throw Error(QStringLiteral("its output %1 would replace a file that is read; nothing was written").arg(output));
    QDir().mkpath(QFileInfo(output).absolutePath()); // a failure shows when the file is made
    try {
        saveResultFile(output, outcome.text);
    } catch (const StreamWriteError &e) {
        throw Error(QStringLiteral("%1: %2").arg(output, e.message()));
    }
    return output;
}

} // namespace sulvana
