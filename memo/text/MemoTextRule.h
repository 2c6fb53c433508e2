#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace sulvana {

// The text a memo holds once it is given a text: it ends at the first NUL; line breaks keep
// their bytes (and, for bytes, what is not UTF-8 becomes U+FFFD). The memo's model applies
// the same functions, so the command line computes exactly what the window's memos hold.
QString memoText(const QString &text);

// Whether bytes are already what a memo holds: no NUL, valid UTF-8.
bool isMemoText(QByteArrayView utf8);

// The UTF-8 of memoText(QString::fromUtf8(utf8)), without the detour through UTF-16 that a
// large document would pay for twice.
QByteArray memoTextUtf8(QByteArrayView utf8);
// The same; a text that needs no change comes back shared, not copied.
QByteArray memoTextUtf8(const QByteArray &utf8);

} // namespace sulvana
