#pragma once

#include "tree/TreeData.h"
#include "tree/TreeErrors.h"

#include <QAbstractItemModel>

class QTreeView;

// The model behind TreeView1: one column of labels over the compact forest of TreeData, so a
// tree of a million nodes costs a few arrays and the view asks only for the rows it shows.
class TreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit TreeModel(QObject *parent = nullptr);

    // Loads tree text from a file. A file that cannot be opened (FileOpenError) leaves the
    // tree untouched; otherwise the tree is rebuilt, and when a line has an invalid level
    // (TreeLoadError) the nodes before it stay and the views are brought up to date before
    // the failure goes on. New nodes start collapsed.
    void loadFromFile(const QString &path);
    // Shows nodes loaded elsewhere, all collapsed.
    void replaceData(sulvana::TreeData &&data);
    void clear();

    const sulvana::TreeData &data() const { return m_data; }
    // What a label shows of a node's text: a value's line breaks as kLineBreakMark, which the
    // fonts of every desktop have (WGL4), so that no row shows a missing glyph.
    static constexpr char16_t kLineBreakMark = u'\u21B5'; // ↵
    static QString shownLabel(QByteArrayView text);
    // The node of an index (TreeData::kRoot for the invalid index) and back.
    int nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(int node) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    sulvana::TreeData m_data;
};

// TreeView1's settings: indent 19, hot tracking, lines, buttons and root decoration, labels
// editable in place, no header, rows of one height.
void configureTreeView(QTreeView *view, TreeModel *model);
