#include "commands/Commands.h"

#include "commands/PackedRule.h"
#include "commands/XmlDocComponent.h"
#include "io/Errors.h"
#include "io/FileServices.h"
#include "io/OutOfMemory.h"
#include "memo/text/MemoTextRule.h"
#include "packed/PayloadUnpacker.h"
#include "packed/Unpack.h"
#include "xml/PackedPayload.h"
#include "xml/TextCodec.h"
#include "xml/TransformLoaded.h"
#include "xml/XmlDocument.h"

#include <QFileInfo>

#include <cerrno>
#include <new>
#include <optional>

namespace sulvana {

namespace {

bool packedByLoad(const std::vector<XmlDocument::TopLevelNode> &nodes)
{
    std::vector<TopLevelEntry> entries;
    entries.reserve(nodes.size());
    for (const XmlDocument::TopLevelNode &node : nodes)
        entries.push_back({ node.type == XmlNode::Type::Comment, node.name });
    return isPackedByLoad(entries);
}

// Loads fileName() again where the packed document must stay loaded; a file changed meanwhile
// does not replace the failure being reported.
void reloadQuietly(XmlDocComponent &doc, WorkControl *work)
{
    try {
        doc.setActive(true, work);
    } catch (...) {
    }
}

// The unpacking on the document loaded whole.
QString unpackLoaded(XmlDocComponent &doc, const QString &chosen, const WriteCalls &calls)
{
    const auto nodes = doc.document()->topLevelNodes(); // loaded: adopted or parsed just now
    if (!packedByLoad(nodes))
        return chosen;
    const QString output = unpackPayload(
        chosen, [&] { return doc.documentElement().elementText(); }, calls);
    // As after a streamed payload: the caller loads the output next.
    doc.setActive(false);
    return output;
}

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

QString unpackIfPacked(XmlDocComponent &doc, const QString &chosen, const WriteCalls &calls, WorkControl *work)
{
    doc.setActive(false);
    doc.setFileName(chosen);

    // One parse: a packed file's payload is decoded as the parser reads it, and no tree is built
    // of it; a file that is not packed is parsed as it is loaded.
    std::optional<PayloadUnpacker> unpacker;
    const auto take = [&](const char *data, std::size_t size) {
        if (!unpacker)
            unpacker.emplace(std::size_t(QFileInfo(chosen).size()));
        unpacker->append(data, size);
    };
    PackedFileScan scan = scanPackedFile(chosen, packedByLoad, take, work);
    switch (scan.outcome) {
    case PackedFileScan::Outcome::NotPacked:
        doc.adopt(std::move(*scan.document));
        return chosen;
    case PackedFileScan::Outcome::Undecided:
        doc.adopt(std::move(*scan.document));
        return unpackLoaded(doc, chosen, calls);
    case PackedFileScan::Outcome::NeedsTree:
        unpacker.reset();
        doc.setActive(true, work);
        return unpackLoaded(doc, chosen, calls);
    case PackedFileScan::Outcome::Streamed:
        break;
    }
    try {
        if (!unpacker) // an empty element: nothing was handed on
            unpacker.emplace(0);
        return unpacker->unpack(chosen, calls);
    } catch (...) {
        // A failed unpacking leaves the packed document loaded; it is parsed whole only now.
        unpacker.reset();
        reloadQuietly(doc, work);
        throw;
    }
}

LoadOutcome loadXmlCommand(
    XmlDocComponent &doc, const QString &chosen, bool packed, const WriteCalls &calls, WorkControl *work)
{
    const QString name = packed ? unpackIfPacked(doc, chosen, calls, work) : chosen;
    if (!fileExists(name)) {
        // The unpacked file gone already: the packed one stays loaded, as after a failure.
        if (packed && !doc.active())
            reloadQuietly(doc, work);
        return { name, false };
    }
    const bool loadedAlready = packed && name == chosen && doc.active();
    if (!loadedAlready) {
        doc.setActive(false);
        doc.setFileName(name);
        doc.setActive(true, work);
    }
    return { name, true };
}

const QByteArray &xmlMemoText(XmlDocComponent &doc, WorkControl *work)
{
    return doc.xml(work);
}

void throwNoFile(const QString &name)
{
    const QFileInfo info(name);
    throw FileOpenError(cannotOpenMessage(name, info.exists() && info.isDir() ? EISDIR : ENOENT));
}

QString stylesheetFileText(const QString &path)
{
    return decodeXmlFileText(readWholeFile(path));
}

std::optional<StylesheetFile> loadXslCommand(const QString &chosen)
{
    if (!fileExists(chosen))
        return std::nullopt;
    StylesheetFile file;
    file.text = stylesheetFileText(chosen);
    file.path = fullPath(chosen);
    return file;
}

bool inMainStylesheet(const QString &uri, const QString &stylesheetBase)
{
    return uri == stylesheetBase;
}

TransformOutcome transformPage(const PageSource &source, const QByteArray &stylesheetMemo,
    const QString &stylesheetBase, const StylesheetParams &params, WorkControl *work, const MessageSink &messages)
{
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
        madeMemo = memoTextUtf8(xmlMemoText(doc, work));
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
            return standIn ? transformLikeItsText(*standIn, std::move(stylesheet), params, work, messages)
                           : transformDocument(*parsed, std::move(stylesheet), params, 0, work, messages);
        },
        stylesheetBase);
}

} // namespace sulvana
