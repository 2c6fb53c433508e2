#pragma once

#include <QModelIndex>
#include <QObject>
#include <QString>

#include <vector>

class LongWork;
class QTreeView;

// What the status bar says while "*" expands the tree.
QString treeExpandStatusText(int percent);

// "*" on a tree view (its own expansion of a node and everything below it): the view does it in
// one go, and on a tree of millions of nodes the window froze for minutes. Here it is the
// window's long work instead, on the window's thread, as the view needs: a batch of nodes at a
// time with the events handled between, progress in the status bar, Esc stopping it. Hidden
// nodes are expanded first, each of them cheap; the nodes the view shows come last, so that
// the view lays out the expanded rows once, not once per batch.
class TreeExpander : public QObject
{
public:
    TreeExpander(QTreeView *view, LongWork &longWork);

    // Expands top and every node below it. Cancelled when Esc stopped it: what was expanded
    // stays expanded (the nodes below a shown, still collapsed node, out of sight). Abort when
    // other long work runs.
    void expandAll(const QModelIndex &top);

    // Nodes looked at between two turns of the event loop.
    int batchSize = 20000;

private:
    struct Level {
        QModelIndex parent;
        int row = 0;
        int rows = 0;
        bool shown = false; // the view shows the children of parent
    };

    bool shown(const QModelIndex &index) const;
    void start(const QModelIndex &top);
    // Looks at up to batch nodes; true when the walk has ended.
    bool step(int batch);
    void expandShown();
    int percent() const;

    QTreeView *m_view;
    LongWork &m_longWork;
    std::vector<Level> m_levels;
    // Collapsed nodes the view shows, expanded at the end.
    std::vector<QModelIndex> m_shownCollapsed;
};
