/*
 * Presents the projects of a collection and their entries to Qt item views as a two-level tree
 * with five columns. The model keeps its own cached tree of nodes, so that every row change can be
 * announced in the order Qt demands even though the collection has already changed by then.
 * Signals from the collection either reset that cache or make it catch up with the wanted lists
 * through removals, a reordering and insertions; plain value changes just emit dataChanged. Reads
 * go from the index to the node to the live project or entry, and edits go to the project or the
 * collection. While a collection reset is under way, m_resetting silences the handlers, and
 * top-level rows must be synced and numbered before children, since child notifications use the
 * parent's row.
 */
#include "ProjectListModel.h"

#include "EntryClipboard.h"
#include "ProjectCollection.h"
#include "model/Entry.h"
#include "model/FlatFeeEntry.h"
#include "model/HelpFunctions.h"
#include "model/Project.h"
#include "platform/Clock.h"
#include "platform/Settings.h"

#include "people/CustomerStorage.h"

#include <QFont>
#include <QGuiApplication>
#include <QMimeData>
#include <QPalette>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cmath>

// One project row and the entries shown under it. An entry's model index carries the address of
// this node as its internal pointer, while a project's index carries null; that difference is how
// the two kinds of row are told apart throughout. Nodes live on the heap behind unique_ptr, so
// their addresses stay the same when the top-level list is reordered.
struct ProjectListModel::Node
{
    Project *project = nullptr;
    // Cached position in m_top, which lets parent() answer without a search. It is stale after any
    // change to m_top until renumberTopLevel() has run.
    int row = 0;
    // Pointers to entries owned elsewhere, in display order. They are the rows the views have been
    // told about, which may lag behind the project's own list until syncChildren() runs.
    QList<EntryBase *> children;
};

namespace {

// Indexed by column number, so the order here must match the order of the column enum.
const char *const columnIdentifiers[ProjectListModel::ColumnCount]
    = { "Day_Col", "Duration_Col", "Description_Col", "State_Col", "Action_Col" };

// Beyond this many separate row changes under one project, it is cheaper for the view to take the
// project's children anew than to follow each change.
constexpr int maximumChildRuns = 64;

QList<EntryBase *> allEntries(const Project &project)
{
    QList<EntryBase *> list;
    list.reserve(qsizetype(project.entries().size()));
    for (const auto &entry : project.entries())
        list.append(entry.get());
    return list;
}

// The running net time of a working entry: from its start to now, less the pauses in that period
// (the open one included), with no rounding.
int runningNetMinutes(const Entry &entry)
{
    const QDateTime start = HelpFunctions::makeDateFromDateString(entry.fromDate(), entry.fromTime());
    if (!start.isValid())
        return 0;
    const QDateTime now = Clock::currentDateTime();
    const double elapsed = double(start.msecsTo(now)) / 1000.0 / 60.0;
    // Truncation drops the started minute: a start at 09:00:00, a present time of 10:30:30 and 15
    // minutes of pauses give 90.5 - 15 = 75.5, shown as 75.
    return int(std::trunc(elapsed - entry.pauseTimeWithPeriod(start, now)));
}

QColor faded(QColor color)
{
    color.setAlphaF(0.2f);
    return color;
}

} // namespace

// Fills the cache without reset signals, since no view can be attached yet, and then follows the
// collection. Using this model as the context object ends the lambda connections when the model is
// destroyed.
ProjectListModel::ProjectListModel(ProjectCollection *collection, QObject *parent)
    : QAbstractItemModel(parent)
    , m_collection(collection)
{
    resetFromCollection();
    connect(collection, &ProjectCollection::projectsAboutToBeReset, this, [this] {
        // Must come before the caches are cleared, because Qt requires views to hear of a reset
        // while the old rows still exist. From here until projectsReset the model is empty, so no
        // cached project or entry pointer can be used while the collection is being replaced.
        beginResetModel();
        m_resetting = true;
        m_top.clear();
        m_nodes.clear();
        m_draggedItem = nullptr;
    });
    connect(collection, &ProjectCollection::projectsReset, this, [this] {
        resetFromCollection();
        // Cleared before endResetModel(), so that a change made by a slot reacting to the finished
        // reset is no longer ignored.
        m_resetting = false;
        endResetModel();
    });
    connect(collection, &ProjectCollection::projectAdded, this, [this] { syncTopLevel(); });
    connect(collection, &ProjectCollection::projectRemoved, this, [this] { syncTopLevel(); });
    connect(collection, &ProjectCollection::projectMoved, this, [this] { syncTopLevel(); });
    connect(collection, &ProjectCollection::projectChanged, this, &ProjectListModel::projectDataChanged);
    connect(collection, &ProjectCollection::entryChanged, this, &ProjectListModel::entryDataChanged);
    connect(collection, &ProjectCollection::entriesChanged, this, [this](Project *project) {
        // A change of entries can also change which projects are wanted under a filter, so the top
        // level goes first. The node is looked up only afterwards, because that step may have
        // removed or created it; a node just created already has its children, and syncChildren()
        // then finds nothing to do.
        syncTopLevel();
        if (Node *node = m_nodes.value(project))
            syncChildren(*node);
        // The project row shows a total and a check state derived from its entries, so it needs a
        // refresh even if no row was added or removed.
        projectDataChanged(project);
    });
    connect(collection, &ProjectCollection::visibilityChanged, this, [this] {
        // Rows are brought up to date first; the refresh after it is for the rows that stay, whose
        // fading, totals and check states depend on the filter.
        sync();
        allDataChanged();
    });
    connect(collection, &ProjectCollection::hideFadedProjectsChanged, this, [this] {
        sync();
        allDataChanged();
    });
}

// Defined here rather than in the header because destroying the unique_ptr members needs the
// complete Node type.
ProjectListModel::~ProjectListModel() = default;

// An invalid colour is allowed and makes rowColor() fall back to the stored setting.
void ProjectListModel::setProjectColor(const QColor &color)
{
    m_projectColor = color;
    allDataChanged();
}

void ProjectListModel::setUnfinishedEntryColor(const QColor &color)
{
    m_unfinishedColor = color;
    allDataChanged();
}

QString ProjectListModel::columnIdentifier(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(columnIdentifiers[column]) : QString();
}

// Inverse of columnIdentifier(); an unknown identifier gives -1.
int ProjectListModel::columnForIdentifier(const QString &identifier)
{
    for (int column = 0; column < ColumnCount; ++column) {
        if (identifier == QLatin1String(columnIdentifiers[column]))
            return column;
    }
    return -1;
}

// ---- The cached tree ----

QList<Project *> ProjectListModel::wantedTopLevel() const
{
    // With hiding off, filtered-out projects stay in the list and are merely drawn faded.
    return m_collection->hideFadedProjects() ? m_collection->visibleProjects() : m_collection->projectArray();
}

QList<EntryBase *> ProjectListModel::wantedChildren(const Project &project) const
{
    // Entries are left out only when hiding is on and a filter is active; otherwise the full list
    // is shown. A null result from the collection is treated as no matching entries, so the
    // project row appears without children.
    if (m_collection->hideFadedProjects() && m_collection->isFiltering()) {
        const QList<EntryBase *> *filtered = m_collection->filteredEntriesForProject(&project);
        return filtered ? *filtered : QList<EntryBase *>();
    }
    return allEntries(project);
}

// Rebuilds the cache from scratch without telling anyone. Once views are attached it may only run
// between beginResetModel() and endResetModel().
void ProjectListModel::resetFromCollection()
{
    m_top.clear();
    m_nodes.clear();
    for (Project *project : wantedTopLevel()) {
        auto node = std::make_unique<Node>();
        node->project = project;
        node->children = wantedChildren(*project);
        m_nodes.insert(project, node.get());
        m_top.push_back(std::move(node));
    }
    renumberTopLevel();
}

// Has to follow every insertion, removal or reordering in m_top, and must run before the matching
// end signal, because views then ask for parents, whose rows come from these numbers.
void ProjectListModel::renumberTopLevel()
{
    for (std::size_t row = 0; row < m_top.size(); ++row)
        m_top[row]->row = int(row);
}

void ProjectListModel::sync()
{
    if (m_resetting)
        return;
    syncTopLevel();
    for (const auto &node : m_top)
        syncChildren(*node);
}

namespace {

// The three steps that turn a cached list into the wanted one: removals, a reordering of what stays,
// insertions. Each step tells the model through the callbacks, with the cache updated in between.
template<typename Item, typename Cache, typename Ops> void reconcile(Cache &cache, const QList<Item> &wanted, Ops &ops)
{
    // Traced example: cache A B C D, wanted D X B. C and then A are removed, leaving B D; the kept
    // items in wanted order are D B, so a reorder follows; X is then inserted at 1, giving D X B.
    // The steps rely on each item occurring once per list, and on the callbacks changing the very
    // container passed as cache, whose size is read again after each call.
    const QSet<Item> wantedSet(wanted.cbegin(), wanted.cend());
    // Removals, from the end so earlier rows keep their numbers.
    for (qsizetype last = qsizetype(cache.size()) - 1; last >= 0;) {
        if (wantedSet.contains(ops.itemOf(cache, last))) {
            --last;
            continue;
        }
        // Widens the removal backwards over neighbouring unwanted items, so that a block of rows
        // costs one notification instead of one per row.
        qsizetype first = last;
        while (first > 0 && !wantedSet.contains(ops.itemOf(cache, first - 1)))
            --first;
        ops.remove(int(first), int(last));
        last = first - 1;
    }
    // What stays, in the wanted order.
    QSet<Item> kept;
    for (qsizetype i = 0; i < qsizetype(cache.size()); ++i)
        kept.insert(ops.itemOf(cache, i));
    QList<Item> order;
    order.reserve(kept.size());
    for (const Item &item : wanted) {
        if (kept.contains(item))
            order.append(item);
    }
    // After the removals the cache and the order hold the same items, so a comparison position by
    // position is enough. Skipping an unneeded reorder spares the views a layout change.
    bool reordered = false;
    for (qsizetype i = 0; i < order.size() && !reordered; ++i)
        reordered = ops.itemOf(cache, i) != order.at(i);
    if (reordered)
        ops.reorder(order);
    // Insertions of the new items, run by run.
    qsizetype at = 0;
    // The cache now holds the kept items in wanted order, so a mismatch at this position can only
    // mean a new item. The run of new items ends at the next kept one, which then matches the
    // cache again after the insertion.
    for (qsizetype i = 0; i < wanted.size();) {
        if (at < qsizetype(cache.size()) && ops.itemOf(cache, at) == wanted.at(i)) {
            ++at;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < wanted.size() && !kept.contains(wanted.at(end)))
            ++end;
        ops.insert(int(at), wanted.mid(i, end - i));
        at += end - i;
        i = end;
    }
}

} // namespace

void ProjectListModel::syncTopLevel()
{
    if (m_resetting)
        return;
    const QList<Project *> wanted = wantedTopLevel();
    // The frequent case of an unchanged list ends here without any signal, which leaves selection
    // and scroll position alone.
    bool same = qsizetype(m_top.size()) == wanted.size();
    for (qsizetype i = 0; same && i < wanted.size(); ++i)
        same = m_top[std::size_t(i)]->project == wanted.at(i);
    if (same)
        return;

    // Callbacks for reconcile() that work on m_top. Each one wraps its change in the begin and end
    // calls Qt requires.
    struct Ops
    {
        ProjectListModel *model;
        Project *itemOf(const std::vector<std::unique_ptr<Node>> &cache, qsizetype i) const
        {
            return cache[std::size_t(i)]->project;
        }
        void remove(int first, int last)
        {
            model->beginRemoveRows(QModelIndex(), first, last);
            // The lookup entries go while the nodes are still in m_top. The project pointers serve
            // only as keys and are not dereferenced, so this also holds if a project no longer
            // exists.
            for (int row = first; row <= last; ++row)
                model->m_nodes.remove(model->m_top[std::size_t(row)]->project);
            // Keeps the removed nodes alive until the function returns, after endRemoveRows().
            // Child indexes carry raw node addresses, and Qt invalidates the persistent ones only
            // in that call.
            std::vector<std::unique_ptr<Node>> gone;
            std::move(model->m_top.begin() + first, model->m_top.begin() + last + 1, std::back_inserter(gone));
            model->m_top.erase(model->m_top.begin() + first, model->m_top.begin() + last + 1);
            model->renumberTopLevel();
            model->endRemoveRows();
        }
        void reorder(const QList<Project *> &order)
        {
            // Emitted before the persistent indexes are read, because views may create further
            // ones in response to this signal.
            emit model->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
            const QModelIndexList before = model->persistentIndexList();
            QList<Node *> nodesBefore;
            // Records which node each project index stood for while the old rows are still valid.
            // Entry indexes get null and need no change: they hold the node's address and a row
            // within it, and neither is affected by moving the node.
            for (const QModelIndex &index : before)
                nodesBefore.append(index.internalPointer() ? nullptr : model->m_top[std::size_t(index.row())].get());
            std::vector<std::unique_ptr<Node>> sorted;
            for (Project *project : order) {
                auto it = std::find_if(model->m_top.begin(), model->m_top.end(),
                    [project](const auto &node) { return node && node->project == project; });
                sorted.push_back(std::move(*it));
            }
            model->m_top = std::move(sorted);
            model->renumberTopLevel();
            QModelIndexList from;
            QModelIndexList to;
            for (qsizetype i = 0; i < before.size(); ++i) {
                if (!nodesBefore.at(i))
                    continue;
                from.append(before.at(i));
                // The node's row is already the new one here, because renumbering came first.
                to.append(model->createIndex(nodesBefore.at(i)->row, before.at(i).column(), nullptr));
            }
            model->changePersistentIndexList(from, to);
            emit model->layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        }
        // Nodes are complete with their children before endInsertRows(), so a new project arrives
        // with its entries and no separate child insertion is announced. Three projects inserted
        // at 2 are announced as rows 2 to 4.
        void insert(int at, const QList<Project *> &projects)
        {
            model->beginInsertRows(QModelIndex(), at, at + int(projects.size()) - 1);
            std::vector<std::unique_ptr<Node>> added;
            for (Project *project : projects) {
                auto node = std::make_unique<Node>();
                node->project = project;
                node->children = model->wantedChildren(*project);
                model->m_nodes.insert(project, node.get());
                added.push_back(std::move(node));
            }
            model->m_top.insert(model->m_top.begin() + at, std::make_move_iterator(added.begin()),
                std::make_move_iterator(added.end()));
            model->renumberTopLevel();
            model->endInsertRows();
        }
    } ops { this };
    reconcile(m_top, wanted, ops);
}

// Brings one project's cached entries in line with the wanted ones. The node's row must be
// current, because it becomes the parent index of every notification sent from here.
void ProjectListModel::syncChildren(Node &node)
{
    if (m_resetting)
        return;
    const QList<EntryBase *> wanted = wantedChildren(*node.project);
    // Sizes first: Qt's list comparison hands a null pointer to memcmp for empty lists.
    if (wanted.size() == node.children.size() && (wanted.isEmpty() || wanted == node.children))
        return;
    const QModelIndex parentIndex = createIndex(node.row, 0, nullptr);

    // Many scattered changes (a filter switched on or off over a long list): the children are taken anew.
    {
        // Counts the separate blocks of removed and of added entries, which is about the number of
        // notifications reconcile() would send. From a b c d to a c e f there are three: b, d, and
        // e f together. A mere reordering counts as none.
        const QSet<EntryBase *> wantedSet(wanted.cbegin(), wanted.cend());
        int runs = 0;
        bool inRun = false;
        for (EntryBase *entry : std::as_const(node.children)) {
            const bool removed = !wantedSet.contains(entry);
            // The boolean adds 1 only where a block starts, not for each entry in it.
            runs += removed && !inRun;
            inRun = removed;
        }
        const QSet<EntryBase *> cachedSet(node.children.cbegin(), node.children.cend());
        inRun = false;
        for (EntryBase *entry : wanted) {
            const bool added = !cachedSet.contains(entry);
            runs += added && !inRun;
            inRun = added;
        }
        // Replacing everything takes two notifications at most, but persistent indexes under this
        // project, such as a view's selection, do not survive it. Empty lists are skipped because
        // they would give Qt a range ending at row -1.
        if (runs > maximumChildRuns) {
            if (!node.children.isEmpty()) {
                beginRemoveRows(parentIndex, 0, int(node.children.size()) - 1);
                node.children.clear();
                endRemoveRows();
            }
            if (!wanted.isEmpty()) {
                beginInsertRows(parentIndex, 0, int(wanted.size()) - 1);
                node.children = wanted;
                endInsertRows();
            }
            return;
        }
    }

    // Callbacks for reconcile() that work on one node's children; the parent index stays valid
    // throughout because the top level does not change here.
    struct Ops
    {
        ProjectListModel *model;
        Node *node;
        QModelIndex parentIndex;
        EntryBase *itemOf(const QList<EntryBase *> &cache, qsizetype i) const { return cache.at(i); }
        void remove(int first, int last)
        {
            model->beginRemoveRows(parentIndex, first, last);
            node->children.remove(first, last - first + 1);
            model->endRemoveRows();
        }
        void reorder(const QList<EntryBase *> &order)
        {
            emit model->layoutAboutToBeChanged(
                { QPersistentModelIndex(parentIndex) }, QAbstractItemModel::VerticalSortHint);
            // Maps each entry to its new row, so that many persistent indexes can be translated
            // without searching the list for each one.
            QHash<EntryBase *, int> rows;
            rows.reserve(order.size());
            for (qsizetype i = 0; i < order.size(); ++i)
                rows.insert(order.at(i), int(i));
            QModelIndexList from;
            QModelIndexList to;
            const QModelIndexList persistent = model->persistentIndexList();
            for (const QModelIndex &index : persistent) {
                // The internal pointer identifies the parent node, so this skips project rows and
                // the entries of other projects.
                if (index.internalPointer() != node)
                    continue;
                from.append(index);
                // Reads the children in their old order, so it must run before the new order is
                // assigned. With x y z becoming z x y, an index on row 0 means x and moves to row
                // 1.
                to.append(model->createIndex(rows.value(node->children.at(index.row())), index.column(), node));
            }
            node->children = order;
            model->changePersistentIndexList(from, to);
            emit model->layoutChanged({ QPersistentModelIndex(parentIndex) }, QAbstractItemModel::VerticalSortHint);
        }
        void insert(int at, const QList<EntryBase *> &entries)
        {
            model->beginInsertRows(parentIndex, at, at + int(entries.size()) - 1);
            for (qsizetype i = 0; i < entries.size(); ++i)
                node->children.insert(at + i, entries.at(i));
            model->endInsertRows();
        }
    } ops { this, &node, parentIndex };
    reconcile(node.children, wanted, ops);
}

// ---- Change notifications ----

void ProjectListModel::projectDataChanged(Project *project)
{
    // The handlers stay quiet during a reset, when the cache is empty or half built. A project
    // that is currently hidden has no node, and nothing is emitted for it.
    if (m_resetting)
        return;
    if (const Node *node = m_nodes.value(project))
        emit dataChanged(createIndex(node->row, 0, nullptr), createIndex(node->row, ColumnCount - 1, nullptr));
}

// Refreshes the entry's row if it is shown, and the project's row in either case, since its total
// and check state depend on the entries.
void ProjectListModel::entryDataChanged(EntryBase *entry)
{
    if (m_resetting || !entry)
        return;
    Node *node = m_nodes.value(entry->parent());
    if (!node)
        return;
    const int row = int(node->children.indexOf(entry));
    if (row >= 0)
        emit dataChanged(createIndex(row, 0, node), createIndex(row, ColumnCount - 1, node));
    projectDataChanged(node->project);
}

// One signal can only cover rows with the same parent, so the projects get one and the children of
// each non-empty project get another.
void ProjectListModel::allDataChanged()
{
    if (m_resetting || m_top.empty())
        return;
    emit dataChanged(createIndex(0, 0, nullptr), createIndex(int(m_top.size()) - 1, ColumnCount - 1, nullptr));
    for (const auto &node : m_top) {
        if (!node->children.isEmpty())
            emit dataChanged(createIndex(0, 0, node.get()),
                createIndex(int(node->children.size()) - 1, ColumnCount - 1, node.get()));
    }
}

// Asks views to fetch the time again for working entries, whose duration is computed from the
// clock in entryData(). Nothing is stored, so this has to be called repeatedly for the display to
// advance. Limiting the signal to one cell and one role keeps each call cheap.
void ProjectListModel::refreshRunningDurations()
{
    for (const auto &node : m_top) {
        bool any = false;
        for (qsizetype row = 0; row < node->children.size(); ++row) {
            if (!node->children.at(row)->isWorking())
                continue;
            any = true;
            const QModelIndex cell = createIndex(int(row), DurationColumn, node.get());
            emit dataChanged(cell, cell, { Qt::DisplayRole });
        }
        if (any) {
            // The project's total is refreshed once, however many of its entries are working.
            const QModelIndex cell = createIndex(node->row, DurationColumn, nullptr);
            emit dataChanged(cell, cell, { Qt::DisplayRole });
        }
    }
}

// ---- Index arithmetic ----

ProjectListModel::Node *ProjectListModel::nodeOf(const QModelIndex &index) const
{
    // For an entry index this yields the node of the project it belongs to, for a project index
    // that project's own node. An index of another model is refused before its internal pointer is
    // interpreted.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    if (auto *node = static_cast<Node *>(index.internalPointer()))
        return node;
    return index.row() < int(m_top.size()) ? m_top[std::size_t(index.row())].get() : nullptr;
}

Project *ProjectListModel::projectAt(const QModelIndex &index) const
{
    // Gives null for entry rows; projectOf() is the variant that accepts either kind of row.
    if (!index.isValid() || index.internalPointer())
        return nullptr;
    const Node *node = nodeOf(index);
    return node ? node->project : nullptr;
}

EntryBase *ProjectListModel::entryAt(const QModelIndex &index) const
{
    // The model check must precede the cast, since the internal pointer of a foreign index need
    // not be a Node.
    if (!index.isValid() || !index.internalPointer() || index.model() != this)
        return nullptr;
    const auto *node = static_cast<const Node *>(index.internalPointer());
    return index.row() < node->children.size() ? node->children.at(index.row()) : nullptr;
}

Project *ProjectListModel::projectOf(const QModelIndex &index) const
{
    const Node *node = nodeOf(index);
    return node ? node->project : nullptr;
}

QModelIndex ProjectListModel::indexForProject(const Project *project, int column) const
{
    const Node *node = m_nodes.value(project);
    return node ? createIndex(node->row, column, nullptr) : QModelIndex();
}

// Gives an invalid index if the entry or its project is not currently shown. The row is found by a
// linear search, as entries have no cached row.
QModelIndex ProjectListModel::indexForEntry(const EntryBase *entry, int column) const
{
    if (!entry)
        return {};
    Node *node = m_nodes.value(entry->parent());
    if (!node)
        return {};
    const int row = int(node->children.indexOf(const_cast<EntryBase *>(entry)));
    return row < 0 ? QModelIndex() : createIndex(row, column, node);
}

QModelIndexList ProjectListModel::expandedProjectIndexes() const
{
    QModelIndexList indexes;
    for (const auto &node : m_top) {
        if (node->project->expanded())
            indexes.append(createIndex(node->row, 0, nullptr));
    }
    return indexes;
}

QModelIndex ProjectListModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    if (!parent.isValid())
        return row < int(m_top.size()) ? createIndex(row, column, nullptr) : QModelIndex();
    // Entries have no children, and by Qt's convention children hang under column 0 only;
    // rowCount() applies the same rule, and the two must agree.
    if (parent.internalPointer() || parent.column() != 0)
        return {};
    Node *node = nodeOf(parent);
    return node && row < node->children.size() ? createIndex(row, column, node) : QModelIndex();
}

QModelIndex ProjectListModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || !child.internalPointer())
        return {};
    const auto *node = static_cast<const Node *>(child.internalPointer());
    // Constant time, thanks to the cached row. Parents are always reported in column 0, to match
    // index().
    return createIndex(node->row, 0, nullptr);
}

int ProjectListModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_top.size());
    if (parent.internalPointer() || parent.column() != 0)
        return 0;
    const Node *node = nodeOf(parent);
    return node ? int(node->children.size()) : 0;
}

int ProjectListModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

bool ProjectListModel::hasChildren(const QModelIndex &parent) const
{
    // A project without shown entries reports no children, so a view has nothing to expand.
    return rowCount(parent) > 0;
}

// ---- Cell values ----

QVariant ProjectListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return {};
    if (role == ColumnIdentifierRole)
        return columnIdentifier(index.column());
    if (!index.internalPointer()) {
        const Node *node = nodeOf(index);
        return node ? projectData(*node->project, index.column(), role, *node) : QVariant();
    }
    const EntryBase *entry = entryAt(index);
    return entry ? entryData(*entry, index.column(), role) : QVariant();
}

// Values for a project row. Roles that describe a timer answer false instead of an empty value, so
// a reader gets a boolean for both kinds of row.
QVariant ProjectListModel::projectData(const Project &project, int column, int role, const Node &node) const
{
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case DayColumn:
            return project.name();
        case DurationColumn:
            return HelpFunctions::makeStringFromMinutes(m_collection->filteredTotalDurationOfProject(&project));
        case DescriptionColumn:
            return project.description();
        default:
            return QString();
        }
    case Qt::CheckStateRole:
        // Needs the node's project as a whole, because the state is derived from the entries
        // rather than stored.
        return column == StateColumn ? checkState(node) : QVariant();
    case Qt::ForegroundRole: {
        if (column == StateColumn || column == ActionColumn)
            return {};
        const QColor text = QGuiApplication::palette().color(QPalette::Active, QPalette::Text);
        return m_collection->isProjectFiltered(&project) ? faded(text) : text;
    }
    case ItemKindRole:
        return int(ProjectItem);
    case ProjectRole:
        return QVariant::fromValue(const_cast<Project *>(&project));
    case FilteredOutRole:
        return m_collection->isProjectFiltered(&project);
    case WorkingRole:
    case PausedRole:
    case RunningRole:
    case FlatFeeRole:
        return false;
    case HasAttachmentsRole:
        return !project.attachments().isEmpty();
    case RowColorRole:
        return rowColor(&project, nullptr);
    case ExpandedRole:
        return project.expanded();
    default:
        return {};
    }
}

QVariant ProjectListModel::entryData(const EntryBase &entry, int column, int role) const
{
    // Null for flat fees, which have no times. The cast is unchecked and relies on every entry
    // that is not a flat fee being an Entry.
    const Entry *timer = entry.isFlatFee() ? nullptr : static_cast<const Entry *>(&entry);
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case DayColumn:
            return timer && timer->hasPeriod() ? timer->formattedFromDate() : entry.formattedDay();
        case DurationColumn:
            // A flat fee has no duration, so the column shows its amount, formatted by its project
            // or, for an entry without one, by the collection.
            if (!timer) {
                const auto &fee = static_cast<const FlatFeeEntry &>(entry);
                return entry.parent() ? entry.parent()->formattedMoney(fee.amount())
                                      : m_collection->formattedWages(fee.amount());
            }
            // Worked out from the clock at each call, which is what lets refreshRunningDurations()
            // advance the display with a signal alone.
            if (timer->isWorking())
                return HelpFunctions::makeStringFromMinutes(runningNetMinutes(*timer));
            return timer->formattedEffectiveTime();
        case DescriptionColumn:
            return entry.comment();
        default:
            return QString();
        }
    case Qt::CheckStateRole:
        if (column != StateColumn)
            return {};
        return entry.isChecked() ? Qt::Checked : Qt::Unchecked;
    case Qt::ForegroundRole: {
        if (column == StateColumn || column == ActionColumn)
            return {};
        const QPalette palette = QGuiApplication::palette();
        QColor text = palette.color(QPalette::Active, QPalette::Text);
        // Paused is tested first, so a working entry that is paused appears in the disabled colour
        // and not in red. Fading for filtered-out entries is applied on top of whichever colour
        // was chosen.
        if (entry.isPaused())
            text = palette.color(QPalette::Disabled, QPalette::Text);
        else if (column == DurationColumn && entry.isWorking())
            text = QColor(Qt::red);
        return m_collection->isEntryFiltered(&entry) ? faded(text) : text;
    }
    case Qt::FontRole:
        if (entry.isFlatFee()) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return {};
    case ItemKindRole:
        return int(entry.isFlatFee() ? FlatFeeEntryItem : TimerEntryItem);
    case ProjectRole:
        return QVariant::fromValue(entry.parent());
    case EntryRole:
        return QVariant::fromValue(const_cast<EntryBase *>(&entry));
    case FilteredOutRole:
        return m_collection->isEntryFiltered(&entry);
    case WorkingRole:
        return entry.isWorking();
    case PausedRole:
        return entry.isPaused();
    case RunningRole:
        // An entry can be working and paused at once; this role singles out those whose time is
        // actually advancing.
        return entry.isWorking() && !entry.isPaused();
    case FlatFeeRole:
        return entry.isFlatFee();
    case HasAttachmentsRole:
        return !entry.attachments().isEmpty();
    case RowColorRole:
        return rowColor(nullptr, &entry);
    default:
        return {};
    }
}

// Expects either an entry or a project. The entry is tested first, and without one the project is
// dereferenced, so both must not be null. Transparent means no row colour.
QVariant ProjectListModel::rowColor(const Project *project, const EntryBase *entry) const
{
    if (entry) {
        if (entry->isFlatFee() || !entry->isWorking()
            || !Settings::boolValue(QStringLiteral("useUnfinishedEntryColor")))
            return QColor(Qt::transparent);
        return m_unfinishedColor.isValid() ? m_unfinishedColor
                                           : Settings::colorValue(QStringLiteral("unfinishedEntryColor"));
    }
    if (!Settings::boolValue(QStringLiteral("useProjectColor")))
        return QColor(Qt::transparent);
    QColor color;
    // The customer's own colour wins, then the colour set on the model, then the stored setting.
    // An id of -1 means no customer, and a missing storage, an unknown customer or an invalid
    // colour also leads to the fallback.
    if (project->customer() != -1 && m_collection->customerStorage()) {
        if (const Customer *customer = m_collection->customerStorage()->customerWithID(project->customer()))
            color = customer->color();
    }
    if (!color.isValid())
        color = m_projectColor.isValid() ? m_projectColor : Settings::colorValue(QStringLiteral("projectColor"));
    return m_collection->isProjectFiltered(project) ? faded(color) : color;
}

// Sums up a project's entries as one check box. With a filter active only the matching entries
// count, even if the others are still shown faded.
QVariant ProjectListModel::checkState(const Node &node) const
{
    const Project &project = *node.project;
    const QList<EntryBase *> *filtered
        = m_collection->isFiltering() ? m_collection->filteredEntriesForProject(&project) : nullptr;
    qsizetype total = 0;
    qsizetype checked = 0;
    if (m_collection->isFiltering()) {
        if (filtered) {
            total = filtered->size();
            checked = std::count_if(
                filtered->cbegin(), filtered->cend(), [](const EntryBase *e) { return e->isChecked(); });
        }
    } else {
        total = qsizetype(project.entries().size());
        checked = std::count_if(
            project.entries().cbegin(), project.entries().cend(), [](const auto &e) { return e->isChecked(); });
    }
    // Tested before the comparison with the total, because a project with nothing to count has 0
    // of 0 and would otherwise appear checked. With three entries, none checked gives unchecked,
    // two give partially checked and three give checked.
    if (checked == 0)
        return Qt::Unchecked;
    return checked == total ? Qt::Checked : Qt::PartiallyChecked;
}

// Accepts the expanded state for project rows and the check state in the state column. Ticking a
// project passes the state on for its entries. Check changes emit no dataChanged here, so the
// refresh depends on the collection's signals connected in the constructor.
bool ProjectListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.model() != this)
        return false;
    if (role == ExpandedRole) {
        if (!projectAt(index))
            return false;
        setExpanded(index, value.toBool());
        return true;
    }
    if (role == Qt::CheckStateRole && index.column() == StateColumn) {
        // Only a full check counts as checked; a partially checked value is written as unchecked.
        const bool checked = value.toInt() == Qt::Checked;
        if (EntryBase *entry = entryAt(index))
            m_collection->setEntryChecked(entry, checked);
        else if (Project *project = projectAt(index))
            m_collection->setProjectEntriesChecked(project, checked);
        return true;
    }
    return false;
}

void ProjectListModel::setExpanded(const QModelIndex &index, bool expanded)
{
    Project *project = projectAt(index);
    // Returning when nothing changes stops the circle in which a view reports an expansion, the
    // model signals it and the view reports it again. It also avoids marking the collection as
    // changed for nothing.
    if (!project || project->expanded() == expanded)
        return;
    project->setExpanded(expanded);
    const QModelIndex cell = createIndex(index.row(), 0, nullptr);
    emit dataChanged(cell, cell, { ExpandedRole });
    m_collection->setDataChanged(true);
}

void ProjectListModel::projectExpanded(const QModelIndex &index)
{
    // The view may report any column, while the expanded state belongs to the row, so the index is
    // moved to column 0.
    setExpanded(index.siblingAtColumn(0), true);
}

void ProjectListModel::projectCollapsed(const QModelIndex &index)
{
    setExpanded(index.siblingAtColumn(0), false);
}

Qt::ItemFlags ProjectListModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the empty area below the rows, which accepts drops as well.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == StateColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant ProjectListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == ColumnIdentifierRole)
        return columnIdentifier(section);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case DayColumn:
        return tr("Day");
    case DurationColumn:
        return tr("Duration");
    case DescriptionColumn:
        return tr("Description");
    case StateColumn:
        return tr("State");
    default:
        return tr("Action");
    }
}
