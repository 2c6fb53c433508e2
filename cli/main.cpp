#include "cli/CliCommands.h"

#include "start/AllocatorSetup.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    sulvana::prepareAllocator();
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return sulvana::cli::run(args);
}
