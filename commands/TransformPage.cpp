#include "commands/TransformPage.h"

#include "commands/MemoParseError.h"
#include "commands/MessageLog.h"
#include "commands/NetworkStylesheet.h"
#include "commands/XmlDocComponent.h"
#include "io/Errors.h"
#include "io/OutOfMemory.h"
#include "memo/text/MemoTextRule.h"
#include "xml/TransformLoaded.h"
#include "xml/XmlDocument.h"

#include <new>
#include <optional>

namespace sulvana {

namespace {

template <typename Parse> XmlDocument parseMemo(Parse parse, MemoParseError::Memo memo)
{
    try {
        return parse();
    } catch (const ParseError &e) {
        throw MemoParseError(e.message(), e.line(), memo);
    }
}

XmlDocument parseStylesheetMemo(const QByteArray &memo, const QString &base, WorkControl *work)
{
    return parseMemo(
        [&] { return XmlDocument::parseStylesheetText(memo, base, work); }, MemoParseError::Memo::Stylesheet);
}

// A failure while running in the main stylesheet carries its line for the caret; one in a module
// names the module and line, where the processor's text does not already.
TransformOutcome failureOutcome(const TransformError &e, const QString &stylesheetBase)
{
    TransformOutcome outcome { e.message().toUtf8(), true };
    outcome.terminated = e.terminated();
    if (e.line() <= 0)
        return outcome;
    if (inMainStylesheet(e.uri(), stylesheetBase)) {
        outcome.failedLine = e.line();
        return outcome;
    }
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
        return { e.message().toUtf8(), true };
    } catch (const std::exception &e) {
        return { QByteArray(e.what()), true };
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
        parsed.emplace(
            parseMemo([&] { return XmlDocument::parseText(*sourceMemo, {}, work); }, MemoParseError::Memo::Source));
    XmlDocument stylesheet = parseStylesheetMemo(stylesheetMemo, stylesheetBase, work);
    return outcomeOf(
        [&] {
            return standIn ? transformLikeItsText(*standIn, std::move(stylesheet), params, work, messages, how)
                           : transformDocument(*parsed, std::move(stylesheet), params, 0, work, messages, how);
        },
        stylesheetBase);
}

} // namespace sulvana
