#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace sulvana {

// The caption of every error box.
inline const QString kAppTitle = QStringLiteral("XML->XSL->Tulemus");

// The shown text: one period appended when the text is not empty and its last character's
// code is above that of the period.
QString errorBoxText(const QString &message);

// Shows the modal error box (caption kAppTitle, stop icon, one OK button). Tests replace the
// box through setErrorBoxSeam; a null function restores the real box.
using ErrorBoxFn = std::function<void(QWidget *parent, const QString &text)>;
void setErrorBoxSeam(ErrorBoxFn fn);
void showErrorBox(QWidget *parent, const QString &message);

// Runs one handler: any exception ends it and reaches the error box; Abort ends it silently.
// Nothing ever escapes into Qt's event loop.
void guarded(QWidget *parent, const std::function<void()> &work) noexcept;

} // namespace sulvana
