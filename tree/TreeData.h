#pragma once

#include "tree/TreeErrors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

namespace sulvana {

class WorkControl;
struct TreeTextNodes;

// The nodes of the tree control as a compact forest: one text buffer (the loaded tree text
// itself) and a few integer arrays, not one object per node. Nodes are numbered in the
// order of their lines; kRoot stands for the invisible parent of the top-level nodes.
class TreeData
{
public:
    static constexpr int kRoot = -1;

    // Removes every node.
    void clear();

    // Replaces the nodes by those of tree text: a line ends at CR, LF or CR LF, a zero byte
    // ends the text; a line's level is the number of tabs and blanks at its start, and its
    // node's text the rest of the line. The first line gives a top-level node; each later
    // line a sibling of the previous node (same level), its child (one deeper) or a sibling
    // of its ancestor at that level (shallower). A line more than one level deeper raises
    // TreeLoadError "Invalid level (%d) for item "%s""; the nodes before it stay. work, when
    // given, may stop it (Cancelled).
    void loadFromText(const QByteArray &text, WorkControl *work = nullptr);
    // Replaces the nodes by those a dump wrote into text, where it said they lie: a value whose
    // text spans lines stays one node, whatever its continuation lines begin with. work, when
    // given, may stop it (Cancelled).
    void loadFromDump(const QByteArray &text, TreeTextNodes &&nodes, WorkControl *work = nullptr);
    // Reads the whole file first, so FileOpenError (or a read failure) leaves the nodes as
    // they were; then loads its text.
    void loadFromFile(const QString &path);
    // The whole file (FileOpenError "Cannot open file ...", IoError on a failed read).
    static QByteArray readFile(const QString &path);

    int nodeCount() const { return int(m_parent.size()); }
    bool isEmpty() const { return m_parent.empty(); }
    int childCount(int parent) const
    {
        return m_childStart[std::size_t(parent + 1) + 1] - m_childStart[std::size_t(parent + 1)];
    }
    // The row-th child of parent (kRoot for top-level nodes); row must be below childCount.
    int child(int parent, int row) const
    {
        return m_children[std::size_t(m_childStart[std::size_t(parent + 1)] + row)];
    }
    int parent(int node) const { return m_parent[std::size_t(node)]; }
    int row(int node) const { return m_row[std::size_t(node)]; }
    int level(int node) const;

    // UTF-8 bytes, as the line held them (editing may have changed them since).
    QByteArrayView text(int node) const
    {
        return QByteArrayView(m_text).sliced(m_textStart[std::size_t(node)], m_textLength[std::size_t(node)]);
    }
    // A node's label after editing.
    void setText(int node, QByteArrayView text);

private:
    void addNode(int parent, int row, qsizetype textStart, qsizetype textLength);
    void linkChildren();

    // The chain from the top down to the last node placed, by which the next one finds its
    // parent and row.
    struct Chain {
        std::vector<int> path; // path[l]: the node at tree level l
        std::vector<int> rows { 0 }; // rows[l]: the children its parent has so far (rows[0]: top level)
    };
    // The parent and row of the next node at level (at most one below the last), and the chain
    // moved on to it.
    static void place(Chain &chain, std::size_t level, int node, int &parent, int &row);

    QByteArray m_text;
    std::vector<qsizetype> m_textStart;
    std::vector<qsizetype> m_textLength;
    std::vector<int> m_parent;
    std::vector<int> m_row;
    // Children of node n (kRoot included as n = -1) are m_children[m_childStart[n + 1] ..
    // m_childStart[n + 2]).
    std::vector<int> m_childStart { 0, 0 };
    std::vector<int> m_children;
};

} // namespace sulvana
