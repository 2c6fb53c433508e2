#include "app/AppStart.h"
#include "app/uXMLMain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    prepareApplicationStart();
    QApplication app(argc, argv);
    configureApplication(app);
    TfXMLMain window;
    window.show();
    return app.exec();
}
