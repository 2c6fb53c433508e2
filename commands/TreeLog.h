#pragma once

#include "io/WriteCalls.h"

#include <QByteArray>
#include <QString>

namespace sulvana {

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

} // namespace sulvana
