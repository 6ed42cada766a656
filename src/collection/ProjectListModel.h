#pragma once

#include <QAbstractItemModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EntryBase;
class Project;
class ProjectCollection;
class QMimeData;

// The project list as a two-level tree: projects at the top, their timer and flat-fee entries
// below. The top level is the collection's visible projects while faded projects are hidden, all
// projects otherwise; a project's children are all its entries, or only the filtered ones while
// faded projects are hidden and a filter or a search is active. What the filter leaves out but the
// list still shows is reported by FilteredOutRole, for the view to fade.
//
// The model follows the collection's signals and turns each change into the precise row inserts,
// removes, moves and layout changes, so the view keeps its selection and expanded rows.
class ProjectListModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column { DayColumn, DurationColumn, DescriptionColumn, StateColumn, ActionColumn, ColumnCount };

    enum ItemKind { ProjectItem, TimerEntryItem, FlatFeeEntryItem };

    enum Role {
        // ItemKind.
        ItemKindRole = Qt::UserRole + 1,
        // Project * / EntryBase * (as void *-free QVariant of the pointer type); see projectAt/entryAt.
        ProjectRole,
        EntryRole,
        // The column's identifier ("Day_Col", ...), for data() and headerData().
        ColumnIdentifierRole,
        // Left out by the current filter, the search or the customer check boxes: draw at 0.2 opacity.
        FilteredOutRole,
        // Timer entries: working (running or paused), paused, running (working and not paused).
        WorkingRole,
        PausedRole,
        RunningRole,
        FlatFeeRole,
        HasAttachmentsRole,
        // The colour the row's background gradient starts from, before selection: a project's customer
        // colour or the project colour (at 0.2 opacity when filtered out), the unfinished-entry colour
        // for a working entry. Transparent when the row has no background of its own.
        RowColorRole,
        // A project's expanded flag, kept in the data file. Settable.
        ExpandedRole,
    };

    explicit ProjectListModel(ProjectCollection *collection, QObject *parent = nullptr);
    ~ProjectListModel() override;

    ProjectCollection *collection() const { return m_collection; }

    // The list's colours; invalid (the default) means the settings "projectColor" and
    // "unfinishedEntryColor".
    void setProjectColor(const QColor &color);
    void setUnfinishedEntryColor(const QColor &color);

    static QString columnIdentifier(int column);
    // -1 for an unknown identifier.
    static int columnForIdentifier(const QString &identifier);

    // nullptr for an index of the other kind.
    Project *projectAt(const QModelIndex &index) const;
    EntryBase *entryAt(const QModelIndex &index) const;
    // The project itself, or the entry's parent.
    Project *projectOf(const QModelIndex &index) const;
    // Invalid when the item is not listed.
    QModelIndex indexForProject(const Project *project, int column = 0) const;
    QModelIndex indexForEntry(const EntryBase *entry, int column = 0) const;
    // The listed projects whose expanded flag is set, for the view to expand after a reset or a load.
    QModelIndexList expandedProjectIndexes() const;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // ExpandedRole on a project; Qt::CheckStateRole on the state column toggles the check marks
    // (a project's shown entries all become checked unless all already are). Everything else is
    // ignored: cells are not edited in place.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Drag and drop. Only the first dragged item counts. Drops: entries onto a project, projects
    // between top-level rows, a customer or a card onto a project, files onto any row.
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(
        const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) const override;
    bool dropMimeData(
        const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

    // Turns an address-book card (vCard bytes, the person's identifier when known) into a customer
    // and answers its id, or -1. Without one, the first person of the card is added to the
    // collection's customer list; without either, card drops are refused.
    using CardImporter = std::function<int(const QByteArray &vcard, const QString &personId)>;
    void setCardImporter(CardImporter importer) { m_cardImporter = std::move(importer); }

    // The clipboard commands of the list, on the selected row. The window puts the data on the
    // clipboard and beeps when copy or cut answers nothing (a project row).
    enum EditCommand { CopyCommand, CutCommand, PasteCommand };
    bool isEditCommandEnabled(EditCommand command, const QModelIndex &selected, const QMimeData *clipboard) const;
    // The clipboard form of the selected entry; nullptr for a project or no row.
    std::unique_ptr<QMimeData> copy(const QModelIndex &selected) const;
    // copy(), then the entry is deleted as "Cut Entry".
    std::unique_ptr<QMimeData> cut(const QModelIndex &selected);
    // Adds the clipboard's entry to the selected project or the selected entry's project as "Paste
    // Entry"; the new entry, or nullptr when the clipboard holds none.
    EntryBase *paste(const QModelIndex &selected, const QMimeData *clipboard);

public slots:
    // For the view's expanded() and collapsed() signals.
    void projectExpanded(const QModelIndex &index);
    void projectCollapsed(const QModelIndex &index);
    // The periodic refresh: running durations and the totals of their projects.
    void refreshRunningDurations();

private:
    struct Node;

    Node *nodeOf(const QModelIndex &index) const;
    QVariant projectData(const Project &project, int column, int role, const Node &node) const;
    QVariant entryData(const EntryBase &entry, int column, int role) const;
    QVariant rowColor(const Project *project, const EntryBase *entry) const;
    QVariant checkState(const Node &node) const;

    // Brings the cached tree in line with the collection, emitting the row changes.
    void sync();
    void syncTopLevel();
    void syncChildren(Node &node);
    QList<Project *> wantedTopLevel() const;
    QList<EntryBase *> wantedChildren(const Project &project) const;
    void renumberTopLevel();
    void resetFromCollection();
    void projectDataChanged(Project *project);
    void entryDataChanged(EntryBase *entry);
    void allDataChanged();
    void setExpanded(const QModelIndex &index, bool expanded);

    bool dropEntries(const QByteArray &bytes, bool flatFee, Project *target);
    bool dropProject(const QByteArray &text, int row);
    bool dropCustomer(const QByteArray &text, Project *target);
    bool dropCard(const QMimeData *data, Project *target);
    bool dropFiles(const QMimeData *data, const QModelIndex &target);
    QList<Project *> shownProjects() const;
    EntryBase *liveDraggedEntry(const QByteArray &bytes) const;

    ProjectCollection *m_collection;
    std::vector<std::unique_ptr<Node>> m_top;
    QHash<const Project *, Node *> m_nodes;
    QColor m_projectColor;
    QColor m_unfinishedColor;
    CardImporter m_cardImporter;
    // The item whose drag started in this list: a drop removes it from its place only when it is
    // still this item, so a stale or foreign drag never takes away the wrong record.
    mutable const void *m_draggedItem = nullptr;
    // What the last cut took along besides the clipboard form, given back when that very data is
    // pasted: cut and paste is a move, and a move keeps the check mark and the attachments.
    struct CutEntry
    {
        QByteArray payload;
        bool checked = false;
        QStringList attachments;
    };
    std::optional<CutEntry> m_cut;
    bool m_resetting = false;
};
