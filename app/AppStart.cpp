#include "app/AppStart.h"

#include "commands/Libraries.h"
#include "memo/a11y/MemoAccessible.h"

#include <QApplication>
#include <QByteArray>

#include <unistd.h>

void prepareApplicationStart()
{
    // The browser shares GL contexts with the widgets; this must precede the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Chromium refuses to start its sandbox as root; ordinary users keep it.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    sulvana::initCommandLibraries();
}

void configureApplication(QApplication &app)
{
    // No display name: on Linux Qt would append it to every window caption.
    app.setApplicationName(QStringLiteral("XML->XSL->Tulemus"));
    app.setApplicationVersion(QStringLiteral(SULVANA_VERSION));
    // Every memo speaks to assistive technology through its own interface.
    MemoAccessible::install();
}
