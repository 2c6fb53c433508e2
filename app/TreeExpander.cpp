#include "app/TreeExpander.h"

#include "app/LongWork.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeView>

#include <exception>
#include <functional>

QString treeExpandStatusText(int percent)
{
    return QStringLiteral("Laiendan puud\u2026 %1 %").arg(percent);
}

TreeExpander::TreeExpander(QTreeView *view, LongWork &longWork)
    : QObject(view)
    , m_view(view)
    , m_longWork(longWork)
{
}

void TreeExpander::expandAll(const QModelIndex &top)
{
    if (!top.isValid() || top.model() != m_view->model())
        return;
    QTimer batches;
    std::exception_ptr failure;
    const auto clear = qScopeGuard([this, &batches] {
        batches.stop();
        m_levels.clear();
        m_shownCollapsed.clear();
    });
    m_longWork.waitOnWindowThread([this] { return treeExpandStatusText(percent()); },
        [&](const std::function<void()> &done) {
            // Nothing escapes into the event loop: a failure ends the wait and is raised after it.
            const auto next = [&, done] {
                try {
                    if (!step(batchSize))
                        return;
                } catch (...) {
                    failure = std::current_exception();
                }
                batches.stop();
                done();
            };
            // The walk holds indexes: when the rows change under it, it ends there.
            const auto abandon = [&, done] {
                m_levels.clear();
                m_shownCollapsed.clear();
                batches.stop();
                done();
            };
            QAbstractItemModel *model = m_view->model();
            connect(model, &QAbstractItemModel::modelAboutToBeReset, &batches, abandon);
            connect(model, &QAbstractItemModel::layoutAboutToBeChanged, &batches, abandon);
            connect(model, &QAbstractItemModel::rowsAboutToBeInserted, &batches, abandon);
            connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, &batches, abandon);
            connect(model, &QAbstractItemModel::rowsAboutToBeMoved, &batches, abandon);
            connect(&batches, &QTimer::timeout, &batches, next);
            start(top);
            batches.start(0);
            next();
        });
    if (failure)
        std::rethrow_exception(failure);
}

bool TreeExpander::shown(const QModelIndex &index) const
{
    const QModelIndex root = m_view->rootIndex();
    for (QModelIndex parent = index.parent(); parent != root; parent = parent.parent()) {
        if (!parent.isValid() || !m_view->isExpanded(parent))
            return false;
    }
    return true;
}

void TreeExpander::start(const QModelIndex &top)
{
    const bool topShown = shown(top);
    const bool expanded = m_view->isExpanded(top);
    if (!expanded && topShown)
        m_shownCollapsed.push_back(top);
    else if (!expanded)
        m_view->expandRecursively(top, 0);
    m_levels.push_back({ top, 0, m_view->model()->rowCount(top), topShown && expanded });
}

bool TreeExpander::step(int batch)
{
    const QAbstractItemModel *model = m_view->model();
    for (int looked = 0; looked < batch && !m_levels.empty();) {
        Level &level = m_levels.back();
        if (level.row >= level.rows) {
            m_levels.pop_back();
            continue;
        }
        const QModelIndex child = model->index(level.row++, 0, level.parent);
        ++looked;
        if (!model->hasChildren(child))
            continue;
        const bool expanded = m_view->isExpanded(child);
        const bool childrenShown = level.shown && expanded;
        if (!expanded && level.shown) {
            m_shownCollapsed.push_back(child);
        } else if (!expanded) {
            // Out of sight, and with the layout put off (expandRecursively does that first), the
            // node is only noted as expanded; expand() alone would look for it among the rows.
            m_view->expandRecursively(child, 0);
        }
        m_levels.push_back({ child, 0, model->rowCount(child), childrenShown });
    }
    if (!m_levels.empty())
        return false;
    expandShown();
    return true;
}

void TreeExpander::expandShown()
{
    for (const QModelIndex &index : m_shownCollapsed)
        m_view->expandRecursively(index, 0);
    m_shownCollapsed.clear();
    // Laid out now, once, so that a screen reader told that the rows have moved reads the new ones.
    m_view->doItemsLayout();
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(m_view, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&event);
    }
}

int TreeExpander::percent() const
{
    // Each level's share of the whole is its parent's share over the parent's rows.
    double done = 0;
    double share = 1;
    for (std::size_t i = 0; i < m_levels.size(); ++i) {
        const Level &level = m_levels[i];
        if (level.rows <= 0)
            break;
        const bool inChild = i + 1 < m_levels.size();
        done += share * (level.row - (inChild ? 1 : 0)) / level.rows;
        share /= level.rows;
    }
    return qBound(0, int(done * 100), 99);
}
