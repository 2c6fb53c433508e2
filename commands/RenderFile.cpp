/*
 * Renders one source file through the stylesheet its own prolog names and saves the result. The
 * prolog gives a local file or a network address; StylesheetTexts turns either into memo text and
 * keeps it, so jobs sharing a stylesheet read it once. The document is then loaded and
 * transformed, and the output method picks the extension. Failures leave as exceptions. Network
 * stylesheets are expected in the cache beforehand: webStylesheetsNamed lists the addresses to
 * fetch, and renderFile only looks at the outcome.
 */
#include "commands/RenderFile.h"

#include "commands/DocumentProlog.h"
#include "commands/NetworkStylesheet.h"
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

#include <optional>

namespace sulvana {

namespace {

// The stylesheet the document's prolog names, or the reason there is none to use.
NamedStylesheet stylesheetOf(const QString &source)
{
    const std::optional<DocumentProlog> prolog = readDocumentProlog(source);
    if (!prolog) {
        // Not readable or not well-formed up to its root: the load says which, in its words.
        XmlDocComponent doc;
        // The full load is made for its error. If it succeeds, the prolog reader merely gave up at
        // its size limit, and the error below says so.
        if (!swapIn(doc, loadXml(source, false)))
            throwNoFile(source);
        throw Error(QStringLiteral("no root element within its first 256 KB, so no stylesheet line"));
    }
    const std::optional<QString> href = linkedStylesheetHref(prolog->instructions);
    if (!href)
        throw Error(QStringLiteral("no xml-stylesheet line names an XSLT stylesheet for the screen"));
    // A reference was found but may still lead to nothing usable; the two errors below tell a
    // network address from other references.
    if (std::optional<NamedStylesheet> named = namedStylesheet(prolog->instructions, source))
        return *named;
    if (isWebAddress(href->trimmed()))
        throw Error(QStringLiteral("the stylesheet %1 is on the network and was not fetched").arg(href->trimmed()));
    throw Error(QStringLiteral("the stylesheet %1 is no local file and was not read").arg(href->trimmed()));
}

// Expects files to hold canonical paths, so that a link to an input is recognised as that input. A
// path that does not exist yet has an empty canonical form and never matches.
bool isOneOf(const QString &path, const QSet<QString> &files)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && files.contains(canonical);
}

} // namespace

// The key is the path as passed in, while the entry carries the full path that serves as the
// stylesheet's base. A failure throws before the insert, so the next job naming the file tries
// again.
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

// Shares m_texts with text(), but under the address key, so spellings with the same key share one
// entry. The entry's path is the address itself, against which relative references resolve.
const StylesheetTexts::Text &StylesheetTexts::webText(const QString &cache, const QString &address)
{
    const QString key = webAddressKey(address);
    const auto known = m_texts.constFind(key);
    if (known != m_texts.constEnd())
        return *known;
    const std::optional<QString> text = cachedWebStylesheet(cache, address);
    if (!text)
        throw Error(QStringLiteral("the stylesheet %1 came, but its copy in %2 cannot be read").arg(address, cache));
    return *m_texts.insert(key, { memoText(*text).toUtf8(), address });
}

// Returns keys, each once, in the order the jobs first name them. Jobs with no usable prolog or
// with a local stylesheet are passed over here.
QStringList webStylesheetsNamed(const QList<RenderJob> &jobs)
{
    QStringList addresses;
    QSet<QString> seen;
    for (const RenderJob &job : jobs) {
        std::optional<DocumentProlog> prolog;
        try {
            prolog = readDocumentProlog(job.source);
        } catch (const Error &) {
            continue; // its own run says why
        }
        if (!prolog)
            continue;
        const std::optional<NamedStylesheet> named = namedStylesheet(prolog->instructions, job.source);
        if (!named || named->address.isEmpty())
            continue;
        const QString key = webAddressKey(named->address);
        if (!seen.contains(key)) {
            seen.insert(key);
            addresses << key;
        }
    }
    return addresses;
}

// Anything but text and xml gets .html, including xhtml and a method left empty.
QString renderedExtension(const QByteArray &method)
{
    if (method == "text")
        return QStringLiteral(".txt");
    if (method == "xml")
        return QStringLiteral(".xml");
    return QStringLiteral(".html");
}

// Settles the stylesheet before loading the document, so a missing or refused one costs no full
// parse. The output file is written only at the very end, after every check has passed.
QString renderFile(const RenderJob &job, const QSet<QString> &inputs, StylesheetTexts &texts, const WebStylesheets &web,
    WorkControl *work, const MessageSink &messages, std::size_t largestStack)
{
    const NamedStylesheet stylesheet = stylesheetOf(job.source);
    const bool onNetwork = stylesheet.file.isEmpty();
    if (onNetwork) {
        if (!web.allowed)
            throw Error(QStringLiteral("the stylesheet %1 is on the network and was not fetched; --allow-network "
                                       "fetches it")
                            .arg(stylesheet.address));
        // Failures are looked up under the same key that webStylesheetsNamed hands out; a map
        // filled under raw addresses would be missed here.
        const auto failure = web.failures.constFind(webAddressKey(stylesheet.address));
        if (failure != web.failures.constEnd())
            throw Error(*failure);
    }
    const StylesheetTexts::Text &xsl
        = onNetwork ? texts.webText(web.cache, stylesheet.address) : texts.text(stylesheet.file);

    LoadedXml load = loadXml(job.source, false, systemWriteCalls(), work);
    XmlDocComponent doc;
    if (!swapIn(doc, std::move(load)))
        throwNoFile(job.source);
    QByteArray method;
    TransformOptions options;
    options.namedEncoding = true;
    // The transformation reports its output method through this pointer, so method has to outlive
    // the call.
    options.outputMethod = &method;
    options.largestStack = largestStack;
    TransformOutcome outcome = transformPage(PageSource::loadedText(doc), xsl.memo, xsl.path, {}, work, messages,
        &options, nullptr, onNetwork ? web.cache : QString());
    // The outcome holds its own bytes, so nothing below needs the document.
    doc.setActive(false);
    // Tested before failed, so that a deliberate stop gets this message and not the outcome's
    // text.
    if (outcome.terminated)
        throw Error(QStringLiteral("the stylesheet stopped it with xsl:message terminate=\"yes\""));
    if (outcome.failed)
        throw Error(QString::fromUtf8(outcome.text));

    // The name is known only now, as the method comes from the run: stem out/a with method xml
    // gives out/a.xml. The clash test therefore cannot come earlier, but it must precede the save,
    // which would overwrite the input.
    const QString output = job.outputStem + renderedExtension(method);
    if (isOneOf(output, inputs) || isOneOf(output, { QFileInfo(xsl.path).canonicalFilePath() }))
        throw Error(QStringLiteral("its output %1 would replace a file that is read; nothing was written").arg(output));
    QDir().mkpath(QFileInfo(output).absolutePath()); // a failure shows when the file is made
    try {
        saveResultFile(output, outcome.text);
    } catch (const StreamWriteError &e) {
        // Adds the output's path to the write error's message; other errors pass through
        // unchanged.
        throw Error(QStringLiteral("%1: %2").arg(output, e.message()));
    }
    return output;
}

} // namespace sulvana
