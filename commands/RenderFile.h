#pragma once

#include "io/StylesheetMessage.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>

namespace sulvana {

class WorkControl;

// One document of "sulvana-cli render": the file as the user named it, and where its output
// goes without the extension, which the output method gives.
struct RenderJob {
    QString source;
    QString outputStem;
};

// The stylesheets on the network of one run, fetched (or not) before its documents are done:
// each address once, however many documents name it.
struct WebStylesheets {
    bool allowed = false; // when not, none is fetched and a document naming one fails
    QString cache; // where those that came are kept (NetworkStylesheet.h)
    QHash<QString, QString> failures; // by webAddressKey: why it did not come
};

// The stylesheets' texts as the XSL memo would hold them, each file read once for all the
// documents that name it. Not shared between threads: one per thread.
class StylesheetTexts
{
public:
    struct Text {
        QByteArray memo; // UTF-8
        QString path; // full path, the base of its relative references; an address on the network
    };
    // FileOpenError (the window's "Cannot open file" for a missing one), IoError.
    const Text &text(const QString &path);
    // A stylesheet on the network, as kept in cache; Error when it is not there whole.
    const Text &webText(const QString &cache, const QString &address);

private:
    QHash<QString, Text> m_texts;
};

// The stylesheets on the network that the documents' xml-stylesheet lines name (webAddressKey),
// each once, in the order of the documents. A document that cannot be read names none.
QStringList webStylesheetsNamed(const QList<RenderJob> &jobs);

// The output's extension for an output method: ".html", ".xml" or ".txt".
QString renderedExtension(const QByteArray &method);

// Transforms job.source, as "sulvana-cli transform" does, with the local stylesheet its
// xml-stylesheet line names (namedStylesheet), or the one on the network as fetched into
// web.cache (Error with the reason when it was not fetched or did not come), and saves the processor's output byte for
// byte, in the encoding xsl:output names, as job.outputStem + renderedExtension through a replacing save (its folders
// made first). Never over one of inputs (canonical paths) nor over the stylesheet. Returns the file written; any
// failure raises Error with the user's message, and no file is written or changed then. messages gets the xsl:message
// texts as they come. largestStack bounds the transformation's stack (0: up to 1 GB), for documents done side by side.
QString renderFile(const RenderJob &job, const QSet<QString> &inputs, StylesheetTexts &texts, const WebStylesheets &web,
    WorkControl *work, const MessageSink &messages = {}, std::size_t largestStack = 0);

} // namespace sulvana
