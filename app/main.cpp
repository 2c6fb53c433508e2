#include "app/AppStart.h"
#include "app/ErrorReport.h"
#include "app/uXMLMain.h"
#include "start/AllocatorSetup.h"

int main(int argc, char *argv[])
{
    sulvana::prepareAllocator();
    prepareApplicationStart();
    sulvana::GuardedApplication app(argc, argv);
    configureApplication(app);
    TfXMLMain window;
    window.show();
    return app.exec();
}
