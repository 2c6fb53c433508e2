#include "app/ErrorReport.h"

#include "io/Errors.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <new>

namespace sulvana {

namespace {
ErrorBoxFn &errorBoxSeam()
{
    static ErrorBoxFn fn;
    return fn;
}
} // namespace

QString errorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void setErrorBoxSeam(ErrorBoxFn fn)
{
    errorBoxSeam() = std::move(fn);
}

void showErrorBox(QWidget *parent, const QString &message)
{
    const QString text = errorBoxText(message);
    if (errorBoxSeam()) {
        errorBoxSeam()(parent, text);
        return;
    }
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

void reportCurrentException(QWidget *parent) noexcept
{
    try {
        QString message;
        if (messageOfCurrentException(message))
            showErrorBox(parent, message);
    } catch (...) {
        // Nothing may leave a handler; a box that cannot be shown is dropped.
    }
}

} // namespace

void guarded(QWidget *parent, const std::function<void()> &work) noexcept
{
    try {
        work();
    } catch (...) {
        reportCurrentException(parent);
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
        reportCurrentException(QApplication::activeWindow());
        return false;
    }
}

} // namespace sulvana
