// The tree control over a large tree text: load into the model, expand the top node, scroll
// to the end and back, each timed with the events it causes processed.
//
//   tree_view_bench LOG     (runs on the offscreen platform unless QT_QPA_PLATFORM is set)

#include "BenchWindow.h"
#include "app/TreeModel.h"

#include <QApplication>
#include <QScrollBar>
#include <QTreeView>

#include <cstdio>
#include <exception>
#include <sys/resource.h>

namespace {

long peakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tree_view_bench LOG\n");
        return 2;
    }
    defaultToOffscreen();
    QApplication app(argc, argv);
    try {
        QTreeView view;
        TreeModel model;
        configureTreeView(&view, &model);
        view.resize(487, 276);
        view.show();
        QApplication::processEvents();

        const QString log = QString::fromLocal8Bit(argv[1]);
        const double load = timed([&] { model.loadFromFile(log); });
        const QModelIndex top = model.index(0, 0);
        const double expand = timed([&] { view.expand(top); });
        const double bottom = timed([&] { view.scrollToBottom(); });
        const double back = timed([&] { view.scrollToTop(); });
        const double collapse = timed([&] { view.collapse(top); });
        const double reload = timed([&] { model.loadFromFile(log); });
        std::printf("view_load_s=%.4f expand_s=%.4f scroll_end_s=%.4f scroll_top_s=%.4f collapse_s=%.4f "
                    "reload_s=%.4f top_children=%d peak_kib=%ld\n",
            load, expand, bottom, back, collapse, reload, model.rowCount(top), peakKiB());
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tree_view_bench: %s\n", e.what());
        return 1;
    }
}
