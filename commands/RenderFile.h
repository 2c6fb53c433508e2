#pragma once

#include "io/StylesheetMessage.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <cstddef>

namespace sulvana {

class WorkControl;

// One document of "sulvana-cli render": the file as the user named it, and where its output
// goes without the extension, which the output method gives.
struct RenderJob {
    QString source;
    QString outputStem;
};

// The stylesheets' texts as the XSL memo would hold them, each file read once for all the
// documents that name it. Not shared between threads: one per thread.
class StylesheetTexts
{
public:
    struct Text {
        QByteArray memo; // UTF-8
        QString path; // full path, the base of its relative references
    };
    // FileOpenError (the window's "Cannot open file" for a missing one), IoError.
    const Text &text(const QString &path);

private:
    QHash<QString, Text> m_texts;
};

// The output's extension for an output method: ".html", ".xml" or ".txt".
QString renderedExtension(const QByteArray &method);

// Transforms job.source, as "sulvana-cli transform" does, with the local stylesheet its
// xml-stylesheet line names (linkedStylesheet), and saves the processor's output byte for byte,
// in the encoding xsl:output names, as job.outputStem + renderedExtension through a replacing
// save (its folders made first). Never over one of inputs (canonical paths) nor over the
// stylesheet. Returns the file written; any failure raises Error with the user's message, and
// no file is written or changed then. messages gets the xsl:message texts as they come.
// largestStack bounds the transformation's stack (0: up to 1 GB), for documents done side by side.
QString renderFile(const RenderJob &job, const QSet<QString> &inputs, StylesheetTexts &texts, WorkControl *work,
    const MessageSink &messages = {}, std::size_t largestStack = 0);

} // namespace sulvana
