#pragma once

#include "commands/XmlDocComponent.h"
#include "io/WriteCalls.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

namespace sulvana {

class WorkControl;

// What "Lae XML fail" made, aside from XMLDoc: the load may run off the GUI thread and touches
// nothing the window holds; swapIn() alone puts the outcome in XMLDoc's place. Work stopped by
// Esc (Cancelled out of loadXml) gives no outcome at all, so XMLDoc stays as it was.
struct LoadedXml {
    // What takes XMLDoc's place; none where the command leaves XMLDoc alone (a chosen name that
    // is no file, packed not ticked). A failed load has one too: with packed ticked, the packed
    // document stays loaded where its unpacking failed or its unpacked copy is gone already;
    // otherwise it holds no document and is named after the file that failed.
    std::optional<XmlDocComponent> document;
    QString name; // the file loaded (or meant to be): the chosen one, or its unpacked copy
    bool loaded = false; // false: name is no existing file, which ends the command silently
    std::exception_ptr failure; // raised by swapIn, once document is in place
};

// Whether the load also makes the text mXML gets: the window has it made with the rest of the
// work, off the GUI thread; sulvana-cli leaves it to whoever asks, as its page may never need it.
enum class XmlMemoText { OnRequest, WithLoad };

// "Lae XML fail" with the chosen name: the unpacking step when packed is ticked, then the
// existence test and the file parsed afresh (ParseError). A file the unpacking step found not
// packed is parsed already and is not parsed again. Cancelled passes through; any other failure
// is kept in the outcome. work (not null) is told the phases and progress, and stops the load
// with Cancelled once it is asked to; calls writes the work file and the unpacked copy.
LoadedXml loadXml(const QString &chosen, bool packed, const WriteCalls &calls = systemWriteCalls(),
    WorkControl *work = nullptr, XmlMemoText text = XmlMemoText::OnRequest);

// The one place a load reaches XMLDoc: the outcome's document takes xmlDoc's place where it has
// one, then a kept failure is raised. True when a file was loaded: mXML gets xmlMemoText(xmlDoc).
bool swapIn(XmlDocComponent &xmlDoc, LoadedXml &&load);

// The text "Lae XML fail" gives mXML: XMLDoc's serialized lines, each followed by CR LF.
const QByteArray &xmlMemoText(XmlDocComponent &doc, WorkControl *work = nullptr);

// The load's unpacking step on its own (sulvana-cli unpack): parses the chosen file and, when the
// load's rule (see PackedRule.h) calls it packed, unpacks it through "temp.zlb" (current folder)
// into the chosen name + "t", its payload decoded as the parser reads it. Returns the name to go
// on with. doc, named chosen, is left holding the chosen file when it is not packed, and the
// packed document when its unpacking failed; a successful unpacking leaves it without a document.
QString unpackIfPacked(XmlDocComponent &doc, const QString &chosen, const WriteCalls &calls = systemWriteCalls(),
    WorkControl *work = nullptr);

} // namespace sulvana
