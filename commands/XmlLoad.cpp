#include "commands/XmlLoad.h"

#include "commands/PackedRule.h"
#include "io/FileServices.h"
#include "io/Work.h"
#include "packed/PayloadUnpacker.h"
#include "packed/Unpack.h"
#include "xml/PackedPayload.h"
#include "xml/XmlDocument.h"

#include <QFileInfo>

#include <vector>

namespace sulvana {

namespace {

bool packedByLoad(const std::vector<XmlDocument::TopLevelNode> &nodes)
{
    std::vector<TopLevelEntry> entries;
    entries.reserve(nodes.size());
    for (const XmlDocument::TopLevelNode &node : nodes)
        entries.push_back({ node.type == XmlNode::Type::Element, node.name });
    return isPackedByLoad(entries);
}

// The unpacking step's outcome: the name to go on with, and the chosen file's document where it
// stays loaded (the file is not packed, or its unpacking failed).
struct Unpacked {
    QString name;
    std::optional<XmlDocument> document;
    std::exception_ptr failure;
};

// The chosen file parsed again where the packed document must stay loaded; a file changed
// meanwhile does not replace the failure being reported.
std::optional<XmlDocument> parseQuietly(const QString &name, WorkControl *work)
{
    try {
        return XmlDocument::parseFile(name, work);
    } catch (...) {
        return std::nullopt;
    }
}

// The unpacking of a document parsed whole: it stays when the unpacking fails, and goes once the
// output is written, as after a streamed payload (the output is loaded next).
void unpackParsed(Unpacked &step, const QString &chosen, const WriteCalls &calls)
{
    if (!packedByLoad(step.document->topLevelNodes()))
        return;
    step.name = unpackPayload(
        chosen, [&] { return step.document->documentElement().elementText(); }, calls);
    step.document.reset();
}

// Raises the step's failure with step.document as the failure leaves it.
void unpackInto(Unpacked &step, const QString &chosen, const WriteCalls &calls, WorkControl *work)
{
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
        step.document = std::move(scan.document);
        return;
    case PackedFileScan::Outcome::Undecided:
        step.document = std::move(scan.document);
        unpackParsed(step, chosen, calls);
        return;
    case PackedFileScan::Outcome::NeedsTree:
        unpacker.reset();
        step.document = XmlDocument::parseFile(chosen, work);
        unpackParsed(step, chosen, calls);
        return;
    case PackedFileScan::Outcome::Streamed:
        break;
    }
    try {
        if (!unpacker) // an empty element: nothing was handed on
            unpacker.emplace(0);
        step.name = unpacker->unpack(chosen, calls);
    } catch (...) {
        // A failed unpacking leaves the packed document loaded; it is parsed whole only now.
        unpacker.reset();
        step.document = parseQuietly(chosen, work);
        throw;
    }
}

Unpacked unpackStep(const QString &chosen, const WriteCalls &calls, WorkControl *work)
{
    Unpacked step { chosen, std::nullopt, nullptr };
    try {
        unpackInto(step, chosen, calls, work);
    } catch (const Cancelled &) {
        throw;
    } catch (...) {
        step.failure = std::current_exception();
    }
    return step;
}

XmlDocComponent componentOf(const QString &name, std::optional<XmlDocument> &&document)
{
    return document ? XmlDocComponent(name, std::move(*document)) : XmlDocComponent(name);
}

// name parsed afresh into the outcome's document; a failure leaves it without one.
void parseInto(LoadedXml &load, const QString &name, WorkControl *work)
{
    try {
        load.document.emplace(name, XmlDocument::parseFile(name, work));
        load.loaded = true;
    } catch (const Cancelled &) {
        throw;
    } catch (...) {
        load.document.emplace(name);
        load.failure = std::current_exception();
    }
}

// Packed not ticked: a name that is no file leaves XMLDoc alone.
LoadedXml loadPlain(const QString &chosen, WorkControl *work)
{
    LoadedXml load;
    load.name = chosen;
    if (fileExists(chosen))
        parseInto(load, chosen, work);
    return load;
}

// Packed ticked: whatever happens, the outcome takes XMLDoc's place.
LoadedXml loadPacked(const QString &chosen, const WriteCalls &calls, WorkControl *work)
{
    Unpacked step = unpackStep(chosen, calls, work);
    LoadedXml load;
    load.name = step.name;
    if (step.failure) {
        load.document = componentOf(chosen, std::move(step.document));
        load.failure = step.failure;
    } else if (!fileExists(step.name)) {
        // The unpacked file gone already: the packed one stays loaded, as after a failure.
        if (!step.document)
            step.document = parseQuietly(chosen, work);
        load.document = componentOf(chosen, std::move(step.document));
    } else if (step.document) {
        // Not packed: loaded already.
        load.document = componentOf(chosen, std::move(step.document));
        load.loaded = true;
    } else {
        parseInto(load, step.name, work);
    }
    return load;
}

} // namespace

LoadedXml loadXml(const QString &chosen, bool packed, const WriteCalls &calls, WorkControl *work, XmlMemoText text)
{
    LoadedXml load = packed ? loadPacked(chosen, calls, work) : loadPlain(chosen, work);
    if (load.loaded && text == XmlMemoText::WithLoad) {
        // A failure here still leaves the document loaded.
        try {
            xmlMemoText(*load.document, work);
        } catch (const Cancelled &) {
            throw;
        } catch (...) {
            load.failure = std::current_exception();
        }
    }
    return load;
}

bool swapIn(XmlDocComponent &xmlDoc, LoadedXml &&load)
{
    if (load.document)
        xmlDoc = std::move(*load.document);
    if (load.failure)
        std::rethrow_exception(load.failure);
    return load.loaded;
}

const QByteArray &xmlMemoText(XmlDocComponent &doc, WorkControl *work)
{
    return doc.xml(work);
}

QString unpackIfPacked(XmlDocComponent &doc, const QString &chosen, const WriteCalls &calls, WorkControl *work)
{
    doc = XmlDocComponent(chosen); // the old document goes before the file is read
    Unpacked step = unpackStep(chosen, calls, work);
    doc = componentOf(chosen, std::move(step.document));
    if (step.failure)
        std::rethrow_exception(step.failure);
    return step.name;
}

} // namespace sulvana
