#include "app/TreeModel.h"

#include <QScopeGuard>
#include <QTreeView>

using sulvana::TreeData;

namespace {

// A node's internal id is its number scrambled, one to one. Qt's views keep expanded and
// persistent indexes in hash tables whose hash of an index adds its row to the internal id as
// it is, and the tables probe linearly: dense node numbers made long runs of taken slots there,
// which made expanding every node of a large tree several times slower.
constexpr int kHalfBits = int(sizeof(quintptr) * 4);
constexpr quintptr kScramble = quintptr(0x9E3779B97F4A7C15ull); // odd, so it has an inverse

constexpr quintptr inverseOf(quintptr odd)
{
    quintptr x = odd; // Newton's steps, each doubling the bits that are right
    for (int i = 0; i < 6; ++i)
        x *= 2 - odd * x;
    return x;
}
constexpr quintptr kUnscramble = inverseOf(kScramble);

constexpr quintptr idOfNode(int node)
{
    const quintptr x = quintptr(node) * kScramble;
    return x ^ (x >> kHalfBits);
}

constexpr int nodeOfId(quintptr id)
{
    return int((id ^ (id >> kHalfBits)) * kUnscramble);
}

static_assert(nodeOfId(idOfNode(0)) == 0 && nodeOfId(idOfNode(123456789)) == 123456789);

} // namespace

TreeModel::TreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

void TreeModel::loadFromFile(const QString &path)
{
    // Read before touching anything: a file that cannot be opened leaves the tree as it was.
    const QByteArray text = TreeData::readFile(path);
    beginResetModel();
    const auto resume = qScopeGuard([this] { endResetModel(); });
    m_data.loadFromText(text);
}

void TreeModel::replaceData(sulvana::TreeData &&data)
{
    beginResetModel();
    m_data = std::move(data);
    endResetModel();
}

void TreeModel::clear()
{
    beginResetModel();
    m_data.clear();
    endResetModel();
}

int TreeModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? nodeOfId(index.internalId()) : TreeData::kRoot;
}

QModelIndex TreeModel::indexOf(int node) const
{
    if (node == TreeData::kRoot)
        return {};
    return createIndex(m_data.row(node), 0, idOfNode(node));
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0 || (parent.isValid() && parent.model() != this))
        return {};
    const int node = nodeOf(parent);
    if (row >= m_data.childCount(node))
        return {};
    return createIndex(row, 0, idOfNode(m_data.child(node, row)));
}

QModelIndex TreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    return indexOf(m_data.parent(nodeOf(child)));
}

int TreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return m_data.childCount(nodeOf(parent));
}

int TreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool TreeModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant TreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return shownLabel(m_data.text(nodeOf(index)));
}

QString TreeModel::shownLabel(QByteArrayView text)
{
    QString label = QString::fromUtf8(text);
    if (!text.contains('\r') && !text.contains('\n'))
        return label;
    // One row per node: each break of a value (CR LF, LF or a lone CR) shows as one mark.
    label.replace(QStringLiteral("\r\n"), QString(kLineBreakMark));
    label.replace(u'\r', kLineBreakMark);
    label.replace(u'\n', kLineBreakMark);
    return label;
}

bool TreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    m_data.setText(nodeOf(index), value.toString().toUtf8());
    emit dataChanged(index, index, { Qt::DisplayRole, Qt::EditRole });
    return true;
}

Qt::ItemFlags TreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void configureTreeView(QTreeView *view, TreeModel *model)
{
    view->setModel(model);
    view->setHeaderHidden(true);
    view->setIndentation(19);
    // Hot tracking: the row under the mouse is highlighted.
    view->setMouseTracking(true);
    view->setAttribute(Qt::WA_Hover);
    view->viewport()->setAttribute(Qt::WA_Hover);
    view->setRootIsDecorated(true);
    view->setItemsExpandable(true);
    view->setExpandsOnDoubleClick(true);
    view->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // Every row has the same height, so the view never measures rows it does not show.
    view->setUniformRowHeights(true);
    view->setAnimated(false);
}
