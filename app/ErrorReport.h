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

// How a window shows an error box: given the text as shown (errorBoxText already applied).
using ErrorBoxFn = std::function<void(QWidget *parent, const QString &text)>;
// The real box: modal, caption kAppTitle, stop icon, one OK button.
void showErrorBox(QWidget *parent, const QString &text);

// Runs one handler: any exception ends it and reaches box; Abort ends it silently. Nothing ever
// escapes into Qt's event loop.
void guarded(QWidget *parent, const ErrorBoxFn &box, const std::function<void()> &work) noexcept;

// A window that shows its errors through a box of its own (the one its services name); the
// application guard finds it from the widget an event was meant for.
class ErrorBoxOwner
{
public:
    virtual ~ErrorBoxOwner() = default;
    virtual const ErrorBoxFn &errorBox() const = 0;
};

// The application object of the program and of the window tests: an exception that leaves the
// delivery of any event (an edit in a memo or the tree, a browser callback, a timer) reaches
// the error box by the same rule as guarded, owned by the active window, and the event loop
// goes on. The box is that of the window the event's receiver belongs to (else of the active
// window, else of any window of ours); with no such window, the real box.
class GuardedApplication : public QApplication
{
    Q_OBJECT
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace sulvana
