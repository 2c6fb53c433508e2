// The window's own commands on the offscreen platform, for bench/run.sh: what the widgets add
// to the work that sulvana-cli does.
//
//   window_bench load SOURCE                "Lae XML fail" into mXML
//   window_bench transform SOURCE XSL       page "Tulemus" (the memos loaded first, untimed)
//   window_bench tree SOURCE                page "XML puu", then expanding the root node and
//                                           scrolling to the end
//
// Prints the seconds of the timed command (events it causes processed) as "%e"-like text:
// start-up of the window and its browser is left out, and so is loading for the pages. On
// standard error: the peak memory of each step (the kernel's high-water mark, reset before it).

#include "app/AppStart.h"
#include "app/WindowServices.h"
#include "app/uXMLMain.h"

#include <QApplication>
#include <QTabWidget>
#include <QTreeView>

#include <QFile>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

template <typename Step> double timed(Step step)
{
    const auto start = Clock::now();
    step();
    QApplication::processEvents();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The resident high-water mark starts again from the current size.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Peak resident megabytes since the last resetPeak().
long peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    }
    return -1;
}

// Runs step and tells its peak on standard error.
template <typename Step> void phase(const char *name, Step step)
{
    resetPeak();
    step();
    QApplication::processEvents();
    std::fprintf(stderr, "peak %s: %ld MB\n", name, peakMegabytes());
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray command = argc > 2 ? QByteArray(argv[1]) : QByteArray();
    if (!(command == "load" || command == "tree" || (command == "transform" && argc > 3))) {
        std::fprintf(stderr, "usage: window_bench load|tree SOURCE | transform SOURCE XSL\n");
        return 2;
    }
    ApplicationStart start;
    start.early = []() -> std::optional<int> {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::nullopt;
    };
    start.run = [&](QApplication &) {
        QStringList answers;
        int failures = 0;
        sulvana::WindowServices services;
        services.filePrompt = [&](QWidget *, const sulvana::FilePromptRequest &) {
            return answers.isEmpty() ? QString() : answers.takeFirst();
        };
        services.errorBox = [&](QWidget *, const QString &text) {
            ++failures;
            std::fprintf(stderr, "%s\n", qPrintable(text));
        };
        TfXMLMain window(services);
        phase("window shown", [&] { window.show(); });

        const QString source = QString::fromLocal8Bit(argv[2]);
        answers << source;
        double seconds = 0;
        if (command == "load") {
            phase("load into mXML", [&] { seconds = timed([&] { window.bbtnLoadXMLClick(); }); });
        } else if (command == "transform") {
            answers << QString::fromLocal8Bit(argv[3]);
            phase("load into mXML", [&] { window.bbtnLoadXMLClick(); });
            phase("load into mXSL", [&] {
                window.bbtnLoadXSLClick();
                window.pcLehed->setCurrentIndex(TfXMLMain::PageStylesheet);
            });
            phase("page Tulemus",
                [&] { seconds = timed([&] { window.pcLehed->setCurrentIndex(TfXMLMain::PageResult); }); });
        } else {
            phase("load into mXML", [&] { window.bbtnLoadXMLClick(); });
            phase("page XML puu",
                [&] { seconds = timed([&] { window.pcLehed->setCurrentIndex(TfXMLMain::PageTree); }); });
            const double expand = timed([&] { window.TreeView1->expand(window.TreeView1->model()->index(0, 0)); });
            const double scroll = timed([&] { window.TreeView1->scrollToBottom(); });
            std::fprintf(stderr, "expand %.3f s, scroll %.3f s\n", expand, scroll);
        }
        if (failures)
            return 1;
        std::printf("%.2f\n", seconds);
        return 0;
    };
    return startApplication(argc, argv, start);
}
