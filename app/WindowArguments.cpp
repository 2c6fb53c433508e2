/*
 * Turns the command line into a choice between opening the window, printing help or the version,
 * and reporting misuse. A quick scan of the raw argv can settle help and version before Qt starts;
 * the full parse works on the list Qt leaves. Either result can go to the same printing function,
 * whose return value tells the caller to exit or go on.
 */
#include "app/WindowArguments.h"

#include <cstdio>
#include <string_view>

namespace {

void print(std::FILE *stream, const QString &text)
{
    // Written by length and not as a format, so a '%' in a quoted argument prints as it is.
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

} // namespace

// The first argument that decides ends the parse: "--help --bad" gives Help, "--bad --help" gives
// Misuse. A lone "-" is too short for an option and counts as a file.
WindowArguments parseWindowArguments(const QStringList &arguments)
{
    WindowArguments parsed;
    // Off after the first "--": then "-x", or a second "--", is a file name.
    bool options = true;
    for (const QString &argument : arguments) {
        if (options && argument == u"--") {
            options = false;
        } else if (options && (argument == u"--help" || argument == u"-h")) {
            parsed.action = WindowArguments::Action::Help;
            return parsed;
        } else if (options && argument == u"--version") {
            parsed.action = WindowArguments::Action::Version;
            return parsed;
        } else if (options && argument.size() > 1 && argument.startsWith(u'-')) {
            parsed.action = WindowArguments::Action::Misuse;
            parsed.problem = QStringLiteral("unknown option '%1'").arg(argument);
            return parsed;
        } else if (parsed.files.size() == 2) {
            // Reached by the third name, when two are already held.
            parsed.action = WindowArguments::Action::Misuse;
            parsed.problem = QStringLiteral("too many files");
            return parsed;
        } else {
            parsed.files << argument;
        }
    }
    return parsed;
}

WindowArguments::Action earlyWindowAction(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        // Qt's own options are still present here, so unknown words are passed over, not refused.
        const std::string_view argument(argv[i]);
        if (argument == "--")
            break;
        if (argument == "--help" || argument == "-h")
            return WindowArguments::Action::Help;
        if (argument == "--version")
            return WindowArguments::Action::Version;
    }
    return WindowArguments::Action::Open;
}

QString windowUsage()
{
    return QStringLiteral("Usage: sulvana [OPTION]... [XML-FILE [XSL-FILE]]\n"
                          "Opens XML-FILE in the window, with XSL-FILE as its stylesheet or else the\n"
                          "stylesheet the file names in its xml-stylesheet line.\n"
                          "\n"
                          "  -h, --help     show this help and exit\n"
                          "      --version  show the version and exit\n"
                          "      --         end of options: every later argument is a file\n");
}

int answerWindowArguments(const WindowArguments &arguments)
{
    switch (arguments.action) {
    case WindowArguments::Action::Open:
        // Negative, so that it cannot be mistaken for an exit code.
        return -1;
    case WindowArguments::Action::Help:
        print(stdout, windowUsage());
        return 0;
    case WindowArguments::Action::Version:
        // The literals join at compile time, so the macro must be a string literal.
        print(stdout, QStringLiteral("sulvana " SULVANA_VERSION "\n"));
        return 0;
    case WindowArguments::Action::Misuse:
        print(stderr,
            QStringLiteral("sulvana: %1\nUsage: sulvana [OPTION]... [XML-FILE [XSL-FILE]]\n"
                           "Try 'sulvana --help' for more information.\n")
                .arg(arguments.problem));
        return 2;
    }
    return 2;
}
