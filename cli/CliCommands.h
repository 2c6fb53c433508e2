#pragma once

#include <QStringList>

namespace sulvana::cli {

// Runs one command line (without the program name) and returns the exit status: 0 done,
// 1 failed (the message went to standard error), 2 the command line was not understood.
int run(const QStringList &args);

} // namespace sulvana::cli
