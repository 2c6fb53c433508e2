/*
 * Hands the arguments left after the program name to cli::run, whose result is the exit status.
 */
#include "cli/CliCommands.h"

#include "start/ProcessStart.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    sulvana::prepareProcess();
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return sulvana::cli::run(args);
}
