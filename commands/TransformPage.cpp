#include "commands/TransformPage.h"

#include "commands/MemoParseError.h"
#include "commands/MessageLog.h"
#include "commands/NetworkStylesheet.h"
#include "commands/XmlDocComponent.h"
#include "io/Errors.h"
#include "io/OutOfMemory.h"
#include "memo/text/MemoTextRule.h"
#include "xml/LibraryMessages.h"
#include "xml/TransformLoaded.h"
#include "xml/XmlDocument.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <new>
#include <optional>

namespace sulvana {

namespace {

// Nothing but XML white space: the window calls the memo empty, as for no text at all.
bool blank(const QByteArray &text)
{
    return std::all_of(
        text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

template <typename Parse> XmlDocument parseMemo(Parse parse, const QByteArray &text, MemoParseError::Memo memo)
{
    try {
        return parse();
    } catch (const ParseError &e) {
        throw MemoParseError(
            e.message(), e.line(), memo, { e.localReason(), e.excerpt(), e.emptyDocument() || blank(text) });
    }
}

XmlDocument parseStylesheetMemo(const QByteArray &memo, const QString &base, WorkControl *work)
{
    return parseMemo(
        [&] { return XmlDocument::parseStylesheetText(memo, base, work); }, memo, MemoParseError::Memo::Stylesheet);
}

// libxslt names the place of a compile error only in its text: "compilation error: file F line N".
std::pair<QString, qint64> placeInText(const QString &text)
{
    static const QRegularExpression heading(
        QStringLiteral("^compilation error: file (.+) line (\\d+) element "), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = heading.match(text);
    if (!match.hasMatch())
        return {};
    QByteArray path = QByteArray::fromPercentEncoding(match.captured(1).toUtf8());
    if (path.startsWith("file://"))
        path.remove(0, 7);
    return { QString::fromUtf8(path), match.captured(2).toLongLong() };
}

// The failure in the window's language on one line, for the messages strip: the processor's
// heading with the place left out (the strip names the place itself), the other lines joined.
QString shownFailureOf(const QString &text)
{
    static const QRegularExpression heading(
        QStringLiteral("^(?:compilation|runtime) error: (?:file .+ line \\d+ )?element \\S+$"));
    QStringList kept;
    for (const QString &line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !heading.match(trimmed).hasMatch())
            kept.append(estonianStylesheetMessage(trimmed));
    }
    return kept.isEmpty() ? estonianStylesheetMessage(text.trimmed()) : kept.join(QStringLiteral("; "));
}

// A failure while running in the main stylesheet carries its line for the caret; one in a module
// names the module and line, where the processor's text does not already.
TransformOutcome failureOutcome(const TransformError &e, const QString &stylesheetBase)
{
    TransformOutcome outcome { e.message().toUtf8(), true };
    outcome.terminated = e.terminated();
    outcome.shownFailure
        = e.terminated() ? QStringLiteral("Teisendus peatati (xsl:message terminate)") : shownFailureOf(e.message());
    auto [uri, line] = e.line() > 0 ? std::pair<QString, qint64>(e.uri(), e.line()) : placeInText(e.message());
    outcome.failureFile = uri;
    outcome.failureLine = line;
    if (line <= 0)
        return outcome;
    if (inMainStylesheet(uri, stylesheetBase)) {
        outcome.failedLine = line;
        return outcome;
    }
    if (e.line() <= 0)
        return outcome; // the heading in the text names the module
    // libxslt's own heading names the file (escaped) and the line: "file ... line N element".
    if (!e.message().contains(QStringLiteral(" line %1 element ").arg(e.line())))
        outcome.text += QStringLiteral("\nfile %1 line %2").arg(e.uri(), QString::number(e.line())).toUtf8();
    return outcome;
}

// A failure while transforming becomes the outcome's text, as mRes shows it. Running out of
// memory is no failure of the stylesheet either: it goes to the error box, mRes unchanged.
template <typename Run> TransformOutcome outcomeOf(Run run, const QString &stylesheetBase)
{
    try {
        return { run(), false };
    } catch (const Abort &) {
        throw; // a request to stop is no failure of the stylesheet
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const TransformError &e) {
        if (memoryRanOut()) // the processor stopped for want of memory
            throw std::bad_alloc();
        return failureOutcome(e, stylesheetBase);
    } catch (const Error &e) {
        if (memoryRanOut())
            throw std::bad_alloc();
        TransformOutcome outcome { e.message().toUtf8(), true };
        outcome.shownFailure = shownFailureOf(e.message());
        return outcome;
    } catch (const std::exception &e) {
        TransformOutcome outcome { QByteArray(e.what()), true };
        outcome.shownFailure = QString::fromUtf8(e.what());
        return outcome;
    }
}

} // namespace

TransformOutcome transformPage(const PageSource &source, const QByteArray &stylesheetMemo,
    const QString &stylesheetBase, const StylesheetParams &params, WorkControl *work, const MessageSink &messages,
    const TransformOptions *options, QStringList *moduleFiles, const QString &webCache)
{
    TransformOptions how = options ? *options : TransformOptions {};
    if (moduleFiles)
        how.moduleFiles = moduleFiles;
    if (isWebAddress(stylesheetBase))
        how.webModules = webModuleCopies(webCache, stylesheetBase);
    const XmlDocComponent *const loaded = source.loaded();
    const XmlDocument *standIn = nullptr;
    if (loaded)
        standIn = source.memo() ? loaded->documentOfText(*source.memo()) : loaded->document();
    if (standIn && !transformsLikeItsText(*standIn))
        standIn = nullptr;
    // mXML's text, where the loaded document does not stand in for it.
    QByteArray madeMemo;
    const QByteArray *sourceMemo = source.memo();
    if (!standIn && !sourceMemo) {
        XmlDocComponent &doc = *source.loadedToRelease();
        madeMemo = memoTextUtf8(doc.xml(work));
        doc.setActive(false); // the page parses the memo text: the loaded document is not needed
        sourceMemo = &madeMemo;
    }
    // Both texts are parsed before the guard: their failures go to the error box.
    std::optional<XmlDocument> parsed;
    if (!standIn)
        parsed.emplace(parseMemo(
            [&] { return XmlDocument::parseText(*sourceMemo, {}, work); }, *sourceMemo, MemoParseError::Memo::Source));
    XmlDocument stylesheet = parseStylesheetMemo(stylesheetMemo, stylesheetBase, work);
    return outcomeOf(
        [&] {
            return standIn ? transformLikeItsText(*standIn, std::move(stylesheet), params, work, messages, how)
                           : transformDocument(*parsed, std::move(stylesheet), params, 0, work, messages, how);
        },
        stylesheetBase);
}

} // namespace sulvana
