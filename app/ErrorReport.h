#pragma once

#include <QApplication>
#include <QString>

#include <functional>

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

// The application object of the program and of the window tests: an exception that leaves the
// delivery of any event (an edit in a memo or the tree, a browser callback, a timer) reaches
// the error box by the same rule as guarded, owned by the active window, and the event loop
// goes on.
class GuardedApplication : public QApplication
{
    Q_OBJECT
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace sulvana
