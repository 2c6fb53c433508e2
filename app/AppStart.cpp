#include "app/AppStart.h"

#include "app/ErrorReport.h"
#include "app/EstonianLocale.h"
#include "commands/Libraries.h"
#include "memo/a11y/MemoAccessible.h"
#include "start/ProcessStart.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTranslator>

#include <unistd.h>

namespace {

// Qt ships no Estonian of its own dialogs, menus and accessible names; ours lies beside the
// program's other data (the same relative place in the build tree), whatever the locale.
void installEstonianTexts(QApplication &app)
{
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(SULVANA_TRANSLATIONS));
    auto *translator = new QTranslator(&app); // the application owns it
    if (!translator->load(QStringLiteral("sulvana_et.qm"), folder)) {
        qWarning("Qt enda tekstide eestikeelset tõlget ei leitud kaustast %s", qUtf8Printable(QDir::cleanPath(folder)));
        return;
    }
    QCoreApplication::installTranslator(translator);
}

} // namespace

int startApplication(int &argc, char **argv, const ApplicationStart &start)
{
    sulvana::prepareProcess();
    if (start.early) {
        if (const std::optional<int> code = start.early())
            return *code;
    }
    // Installed for the life of the program: the system locale from here on.
    const EstonianLocale locale;
    // The browser shares GL contexts with the widgets; this must precede the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Chromium refuses to start its sandbox as root; ordinary users keep it.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    sulvana::initCommandLibraries();

    sulvana::GuardedApplication app(argc, argv);
    // No display name: on Linux Qt would append it to every window caption.
    app.setApplicationName(QStringLiteral("XML->XSL->Tulemus"));
    app.setApplicationVersion(QStringLiteral(SULVANA_VERSION));
    installEstonianTexts(app);
    // Every memo speaks to assistive technology through its own interface.
    MemoAccessible::install();
    return start.run ? start.run(app) : 0;
}
