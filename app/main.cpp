#include "app/AppStart.h"
#include "app/ErrorReport.h"
#include "app/uXMLMain.h"

int main(int argc, char *argv[])
{
    prepareApplicationStart();
    sulvana::GuardedApplication app(argc, argv);
    configureApplication(app);
    TfXMLMain window;
    window.show();
    return app.exec();
}
