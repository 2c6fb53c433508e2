#include "app/ErrorReport.h"

#include "io/Errors.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <new>

namespace sulvana {

QString errorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void showErrorBox(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, kAppTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

namespace {

// The message rule shared by the handler guard and the application guard: must be called
// from inside a catch block. Returns false for a silent abort.
bool messageOfCurrentException(QString &message)
{
    try {
        throw;
    } catch (const Abort &) {
        return false;
    } catch (const Error &e) {
        message = e.message();
    } catch (const std::bad_alloc &) {
        message = QStringLiteral("Out of memory");
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unexpected failure");
    }
    return true;
}

void reportCurrentException(QWidget *parent, const ErrorBoxFn &box) noexcept
{
    try {
        QString message;
        if (messageOfCurrentException(message))
            box(parent, errorBoxText(message));
    } catch (...) {
        // Nothing may leave a handler; a box that cannot be shown is dropped.
    }
}

ErrorBoxOwner *ownerOf(QWidget *widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (auto *owner = dynamic_cast<ErrorBoxOwner *>(widget))
            return owner;
    }
    return nullptr;
}

// The box of the window an event for receiver belongs to.
ErrorBoxFn boxFor(QObject *receiver)
{
    ErrorBoxOwner *owner = ownerOf(qobject_cast<QWidget *>(receiver));
    if (!owner)
        owner = ownerOf(QApplication::activeWindow());
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.cbegin(); !owner && it != windows.cend(); ++it)
        owner = ownerOf(*it);
    return owner ? owner->errorBox() : ErrorBoxFn(showErrorBox);
}

} // namespace

void guarded(QWidget *parent, const ErrorBoxFn &box, const std::function<void()> &work) noexcept
{
    try {
        work();
    } catch (...) {
        reportCurrentException(parent, box);
    }
}

GuardedApplication::GuardedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The event ends where it stood; the loop goes on.
        try {
            reportCurrentException(QApplication::activeWindow(), boxFor(receiver));
        } catch (...) {
            // Without memory for the lookup the box is dropped.
        }
        return false;
    }
}

} // namespace sulvana
