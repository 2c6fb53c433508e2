#pragma once

#include <QByteArray>
#include <QString>

namespace sulvana {

// One report of libxml2 as its structured handler gives it: domain and code (xmlParserErrors)
// and the English text, which carries the details (names, lines, the offending token).
struct LibraryReport {
    int domain = 0;
    int code = 0;
    QByteArray message;
};

// The report in the window's language (Estonian), the English details kept; a report the table
// does not know stays English with its number: "... (libxml2 viga 123)".
QString estonianLibraryMessage(const LibraryReport &report);

// libxslt reports compile and run failures as text only: each line of text put in Estonian where
// its fixed wording is known, other lines as they are.
QString estonianStylesheetMessage(const QString &text);

} // namespace sulvana
