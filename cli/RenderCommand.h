#pragma once

#include "commands/RenderFile.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

namespace sulvana::cli {

// The documents of "render": each file named, and the XML files (".xml", any case) in each
// folder named and below, hidden ones and the output folder left out; each document once, in
// the order given (a folder's by path). A document's output goes beside it, or under
// outputFolder at its path below the folder named (a file named: at the top).
struct RenderList {
    QList<RenderJob> jobs;
    // Documents that are not done, with the reason: another one's output has the same name.
    QList<QPair<QString, QString>> refused;
};
RenderList renderList(const QStringList &names, const std::optional<QString> &outputFolder);

// How far renderAll is, read by the progress line while the work runs.
struct RenderProgress {
    std::atomic<qsizetype> done { 0 };
    std::atomic<qsizetype> failed { 0 };
    qsizetype total = 0; // set before the work starts
};

// The progress line's text.
QByteArray renderProgressText(const RenderProgress &progress, qint64 seconds);

// Renders the documents on up to threads threads at once. report gets a line for each document
// that failed (its name and the reason) and the xsl:message texts of each document, all of
// one document at once, from any thread but one at a time; progress counts the documents done
// and failed. Returns how many failed (or were not started, memory having run out).
// The stylesheets on the network are those of web, fetched before.
qsizetype renderAll(const QList<RenderJob> &jobs, int threads, const WebStylesheets &web,
    const std::function<void(const QString &)> &report, RenderProgress &progress);

} // namespace sulvana::cli
