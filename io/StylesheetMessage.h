#pragma once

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

// Called on the transforming thread with each message as it comes; empty: nobody listens.
using MessageSink = std::function<void(const StylesheetMessage &)>;

} // namespace sulvana
