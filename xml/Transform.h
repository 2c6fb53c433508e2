#pragma once

#include "xml/XmlDocument.h"
#include "xml/XmlErrors.h"

#include "io/StylesheetMessage.h"
#include "io/StylesheetParams.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>

namespace sulvana {

// How a transformation runs, beyond its inputs.
struct TransformOptions {
    // The XPath and instruction speed-ups of xml/fastpaths. They must change nothing but the
    // time taken: off only where their results are checked against libxslt's own (tests, bench).
    bool quickPaths = true;
    // The output in the encoding xsl:output names, its declaration or meta tag naming that one,
    // as a web server sends the file; otherwise UTF-8.
    bool namedEncoding = false;
    // When given, told the method the output was written by: "html", "xml" or "text".
    QByteArray *outputMethod = nullptr;
    // Where the stack size is left to the transformation: at most this much (0: up to 1 GB),
    // for transformations that run side by side.
    std::size_t largestStack = 0;
    // When given, gets the files of the modules the stylesheet imports or includes, each once,
    // as soon as it has compiled: a window watches them for changes.
    QStringList *moduleFiles = nullptr;
    // For a stylesheet fetched from the network: the local copy of the module at an http or https
    // address, empty when there is none (the module is refused). While set, the stylesheet reads
    // no local file and nothing from the network at run time. Unset: no module comes from the
    // network.
    std::function<QString(const QString &address)> webModules = {};
};

// Applies a stylesheet document to a source document (XSLT 1.0 with EXSLT) and returns the
// output serialized as the stylesheet's xsl:output asks, in UTF-8 (a declaration or meta tag
// it writes names UTF-8) unless options.namedEncoding. The stylesheet document is consumed.
// TransformError carries the processor's description when the stylesheet is rejected or
// fails while running. Writing files, making folders and network access are forbidden.
// stackSize: the stack the processor runs on, 0 for the largest to be had (see runWithLargeStack).
// work, when given, is told the phases and may stop the processor (Cancelled).
// messages gets each xsl:message as it comes; a failure while running (TransformError) names
// the instruction that failed where known (for terminate="yes": that xsl:message).
QByteArray transformDocument(const XmlDocument &source, XmlDocument &&stylesheet, const StylesheetParams &params = {},
    std::size_t stackSize = 0, WorkControl *work = nullptr, const MessageSink &messages = {},
    const TransformOptions &options = {});

// The transformation of page "Tulemus" on two texts: parses the source (ParseError), then the
// stylesheet (ParseError), then transforms (TransformError).
QByteArray transformTexts(const QByteArray &sourceUtf8, const QByteArray &stylesheetUtf8, const QString &stylesheetBase,
    const StylesheetParams &params = {}, std::size_t stackSize = 0, WorkControl *work = nullptr);

} // namespace sulvana
