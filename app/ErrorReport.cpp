#include "app/ErrorReport.h"

#include "io/Errors.h"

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

void guarded(QWidget *parent, const std::function<void()> &work) noexcept
{
    QString message;
    try {
        work();
        return;
    } catch (const Abort &) {
        return;
    } catch (const Error &e) {
        message = e.message();
    } catch (const std::bad_alloc &) {
        message = QStringLiteral("Out of memory");
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unexpected failure");
    }
    try {
        showErrorBox(parent, message);
    } catch (...) {
        // Nothing may leave a handler; a box that cannot be shown is dropped.
    }
}

} // namespace sulvana
