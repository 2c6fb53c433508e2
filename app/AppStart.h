#pragma once

#include <functional>
#include <optional>

class QApplication;

// The steps of a program with the window that differ from program to program.
struct ApplicationStart {
    // After the allocator's settings, before anything else: an exit code ends the program here
    // (an answer that needs no display).
    std::function<std::optional<int>()> early;
    // Once the application is ready: its result is the program's exit code.
    std::function<int(QApplication &app)> run;
};

// How the program, the window tests and the benchmarks start, in this order: the allocator's
// settings; the Estonian locale, before anything asks for it (the browser takes its language
// from it); GL sharing and the browser's sandbox, which must precede the application object; the
// XML libraries; the guarded application object; its name and version, the Estonian of Qt's own
// texts and the memos' accessible interface. Returns the exit code.
int startApplication(int &argc, char **argv, const ApplicationStart &start);
