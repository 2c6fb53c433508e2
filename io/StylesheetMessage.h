#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

namespace sulvana {

// One xsl:message of a transformation: its text (without the line end the processor adds) and
// the stylesheet file and line of the instruction (uri empty for a stylesheet given as text
// without an address; line 0: not known).
struct StylesheetMessage {
    QString text;
    QString uri;
    qint64 line = 0;
};

// A message as the transformation hands it over, valid during the call only: most of a flood of
// messages is counted or written out, and needs no text of its own.
struct StylesheetMessageView {
    QByteArrayView text; // UTF-8, without the line end
    const QString &uri;
    qint64 line = 0;

    StylesheetMessage toMessage() const { return { QString::fromUtf8(text), uri, line }; }
};

// Called on the transforming thread with each message as it comes; empty: nobody listens.
using MessageSink = std::function<void(const StylesheetMessageView &)>;

} // namespace sulvana
