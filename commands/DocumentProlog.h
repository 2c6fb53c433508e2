#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace sulvana {

struct PrologInstruction {
    QString target;
    QString data;
};

// What a file says before its content: the root element's name and the processing instructions
// ahead of it, in order.
struct DocumentProlog {
    QString rootName; // local name
    QString rootNamespace;
    QList<PrologInstruction> instructions;
};

// Reads only up to the first start tag; no DTD or external entity is ever loaded. Nothing when
// the file cannot be read, is not well-formed up to there, or has no start tag early enough.
std::optional<DocumentProlog> readDocumentProlog(const QString &path);

// The root element of a stylesheet, which "Lae XLS fail" loads.
bool isStylesheetRoot(const DocumentProlog &prolog);

} // namespace sulvana
