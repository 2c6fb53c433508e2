#include "cli/CliCommands.h"

#include <QCoreApplication>

#ifdef SULVANA_MIMALLOC
#include <cstdlib>
#include <unistd.h>

namespace {

// mimalloc settles its options when the process starts, before main; 2 MiB pages asked for
// later are served badly. So the program starts itself once more with the option set in its
// environment (only mimalloc reads it). Should that fail, it runs on with the default pages.
void restartWithLargePages(char *argv[])
{
    static const char kOption[] = "MIMALLOC_LARGE_OS_PAGES";
    if (std::getenv(kOption))
        return;
    if (::setenv(kOption, "1", 1) == 0)
        ::execv("/proc/self/exe", argv);
    ::unsetenv(kOption);
}

} // namespace
#endif

int main(int argc, char *argv[])
{
#ifdef SULVANA_MIMALLOC
    restartWithLargePages(argv);
#endif
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return sulvana::cli::run(args);
}
