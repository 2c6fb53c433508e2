#pragma once

#include "xml/Transform.h"

#include <QByteArray>
#include <QString>

namespace sulvana {

class XmlDocComponent;

// The work of the window's commands without the widgets, shared by the window and
// sulvana-cli so that both take the same path.

// "Lae XML fail" once the unpacking step has given the name: the existence test, then the
// file parsed afresh into doc (ParseError). false when the name is no existing file, which
// ends the command without a message.
bool loadXmlSource(XmlDocComponent &doc, const QString &name);

// The UTF-8 of the text mXML holds after "Lae XML fail": the document's serialized lines, each
// ended by CR LF.
QByteArray xmlMemoText(XmlDocComponent &doc);

// "Lae XLS fail": the text mXSL gets from a file (FileOpenError, IoError).
QString stylesheetFileText(const QString &path);

struct TransformOutcome {
    QByteArray text; // UTF-8, line ends as the processor wrote them
    bool failed = false; // text is the message of a failure while transforming
};

// Page "Tulemus" on the texts of mXML and mXSL (UTF-8); the stylesheet's relative references
// resolve against stylesheetBase. A text that does not parse raises ParseError (the error
// box); a failure while transforming becomes the outcome's text, as mRes shows it.
TransformOutcome transformPage(const QByteArray &sourceMemo, const QByteArray &stylesheetMemo,
    const QString &stylesheetBase, const StylesheetParams &params = {});

} // namespace sulvana
