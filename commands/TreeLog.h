#pragma once

#include "io/WriteCalls.h"
#include "tree/TreeData.h"

#include <QByteArray>
#include <QString>

#include <exception>

namespace sulvana {

class WorkControl;
class XmlDocComponent;

// The work file of the tree page, in the current folder of the moment.
inline const QString kTreeLogFileName = QStringLiteral("XMLTree.log");

// Writes the tree text of the document's root element to path as a text file: the file is
// created or emptied first, so "No active document" leaves it empty; the text is built
// whole in memory, written in one piece, flushed and closed (IoError by error code). The
// file is closed on every path.
void writeTreeLog(const XmlDocComponent &doc, const QString &path, const WriteCalls &calls = systemWriteCalls());
// The writing half on its own: text, built before, written to path the same way.
void writeTreeLogText(const QByteArray &text, const QString &path, const WriteCalls &calls = systemWriteCalls());

// What page "XML puu" gives the tree: the nodes of the very text the log got, as the dump placed
// them (a value spanning lines is one node), and the refusal of a tree too large to hold.
struct TreePage {
    TreeData data;
    std::exception_ptr refused;
};

// Page "XML puu" on doc's root element. The text is built and loaded aside first, so that a
// stop (Cancelled) finds the log and the caller's tree as they were; once the log is written the
// work runs to its end. Without a document the log is emptied, then "No active document".
// work, when given, is told the phase and may stop it before the log is written.
TreePage treePage(const XmlDocComponent &doc, const QString &logPath, const WriteCalls &calls = systemWriteCalls(),
    WorkControl *work = nullptr);

} // namespace sulvana
