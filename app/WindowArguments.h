#pragma once

#include <QString>
#include <QStringList>

// The window's command line: sulvana [XML-FILE [XSL-FILE]].
struct WindowArguments {
    enum class Action { Open, Help, Version, Misuse };
    Action action = Action::Open;
    QStringList files; // Open: none, one or two names
    QString problem; // Misuse: what was wrong, for standard error
};

// The arguments after the program's name, once Qt has taken its own options.
WindowArguments parseWindowArguments(const QStringList &arguments);

// What the arguments ask before Qt has seen them: Help or Version when --help, -h or --version
// comes before "--", so that these answer on a terminal without a display; otherwise Open.
WindowArguments::Action earlyWindowAction(int argc, char **argv);

// The usage text, one line of synopsis then the options.
QString windowUsage();

// Prints what --help, --version or a misuse asks for; returns the exit code, or -1 when the
// window is to open.
int answerWindowArguments(const WindowArguments &arguments);
