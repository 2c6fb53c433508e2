#include "cli/CliCommands.h"

#include <QCoreApplication>

#ifdef SULVANA_MIMALLOC
#include <mimalloc.h>
#endif

int main(int argc, char *argv[])
{
#ifdef SULVANA_MIMALLOC
    mi_option_enable(mi_option_large_os_pages);
#endif
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return sulvana::cli::run(args);
}
