// The window's own commands on the offscreen platform, for bench/run.sh: what the widgets add
// to the work that sulvana-cli does.
//
//   window_bench load SOURCE                "Lae XML fail" into mXML
//   window_bench transform SOURCE XSL       page "Tulemus" (the memos loaded first, untimed)
//   window_bench tree SOURCE                page "XML puu", then expanding the root node and
//                                           scrolling to the end
//   window_bench expand SOURCE              page "XML puu", then "*" on the root node: prints
//                                           the seconds until every node is expanded and, on
//                                           standard error, the longest the window's thread
//                                           went without handling its events
//
// Prints the seconds of the timed command (events it causes processed) as "%e"-like text:
// start-up of the window and its browser is left out, and so is loading for the pages. On
// standard error: the peak memory of each step (the kernel's high-water mark, reset before it).

#include "BenchWindow.h"
#include "app/AppStart.h"
#include "app/TreeModel.h"
#include "app/WindowServices.h"
#include "app/uXMLMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>

namespace {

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
    const long kib = statusKib(0, "VmHWM:");
    return kib < 0 ? -1 : kib / 1024;
}

// Runs step and tells its peak on standard error.
template <typename Step> void phase(const char *name, Step step)
{
    resetPeak();
    step();
    QApplication::processEvents();
    std::fprintf(stderr, "peak %s: %ld MB\n", name, peakMegabytes());
}

// Every node with children under parent (the nodes that "*" on it expands), and how many of them
// the view shows expanded.
void countExpanded(const QTreeView &view, const QModelIndex &parent, qint64 &parents, qint64 &expanded)
{
    const QAbstractItemModel &model = *view.model();
    const int rows = model.rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = model.index(row, 0, parent);
        if (!model.hasChildren(child))
            continue;
        ++parents;
        expanded += view.isExpanded(child);
        countExpanded(view, child, parents, expanded);
    }
}

// "*" on the first top-level node as the keyboard sends it; returns its seconds until the
// expansion ended, and the longest stretch without events in stallSeconds.
double expandAll(TfXMLMain &window, double &stallSeconds)
{
    QTreeView *view = window.TreeView1;
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    QApplication::processEvents();

    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    clock.start();
    ticks.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Asterisk, Qt::NoModifier, QStringLiteral("*"));
    QApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Asterisk, Qt::NoModifier, QStringLiteral("*"));
    QApplication::sendEvent(view, &release);
    QApplication::processEvents();
    const qint64 end = clock.elapsed();
    longest = std::max(longest, end - lastTick);
    stallSeconds = double(longest) / 1000;
    return double(end) / 1000;
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray command = argc > 2 ? QByteArray(argv[1]) : QByteArray();
    if (!(command == "load" || command == "tree" || command == "expand" || (command == "transform" && argc > 3))) {
        std::fprintf(stderr, "usage: window_bench load|tree|expand SOURCE | transform SOURCE XSL\n");
        return 2;
    }
    ApplicationStart start;
    start.early = []() -> std::optional<int> {
        defaultToOffscreen();
        return std::nullopt;
    };
    start.run = [&](QApplication &) {
        QStringList answers;
        int failures = 0;
        TfXMLMain window(scriptedServices(answers, failures));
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
        } else if (command == "expand") {
            phase("load into mXML", [&] { window.bbtnLoadXMLClick(); });
            phase("page XML puu", [&] { window.pcLehed->setCurrentIndex(TfXMLMain::PageTree); });
            double stall = 0;
            phase("expand all", [&] { seconds = expandAll(window, stall); });
            qint64 parents = 1;
            qint64 expanded = window.TreeView1->isExpanded(window.TreeView1->model()->index(0, 0));
            countExpanded(*window.TreeView1, window.TreeView1->model()->index(0, 0), parents, expanded);
            std::fprintf(stderr, "nodes %d, expanded %lld of %lld, longest stall %.3f s\n",
                window.TreeView1Model->data().nodeCount(), expanded, parents, stall);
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
