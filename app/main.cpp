#include "app/AppStart.h"
#include "app/BrowserView.h"
#include "app/ErrorReport.h"
#include "app/WindowArguments.h"
#include "app/uXMLMain.h"
#include "start/AllocatorSetup.h"

#include <QTimer>

int main(int argc, char *argv[])
{
    sulvana::prepareAllocator();
    // The application would look for a display first, which a terminal may not have.
    if (const auto early = earlyWindowAction(argc, argv); early != WindowArguments::Action::Open)
        return answerWindowArguments({ early, {}, {} });
    prepareApplicationStart();
    sulvana::GuardedApplication app(argc, argv);
    configureApplication(app);
    // Qt has taken its own options (-platform, ...) out of the arguments by now.
    const WindowArguments arguments = parseWindowArguments(QCoreApplication::arguments().mid(1));
    if (const int code = answerWindowArguments(arguments); code >= 0)
        return code;
    TfXMLMain window;
    window.show();
    // The page's browser engine loads meanwhile, off the window's thread.
    QTimer::singleShot(0, &window, [] { BrowserView::preloadModule(); });
    // The window paints before the files are read.
    if (!arguments.files.isEmpty())
        QTimer::singleShot(0, &window, [&] { window.openFromArguments(arguments.files); });
    return app.exec();
}
