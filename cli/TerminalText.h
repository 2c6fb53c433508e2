#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace sulvana::cli {

// UTF-8 text from a document or a stylesheet as a terminal may be shown it: every control
// character but tab and line end (C0, DEL, and C1 U+0080-U+009F) written as \xHH of its code
// point, so that no escape sequence, bell or cursor move of the input reaches the terminal.
// A backslash stays itself: the text is for reading, not to be decoded again.
QByteArray terminalText(QByteArrayView utf8);

} // namespace sulvana::cli
