#pragma once

#include "filters/MPMatchContext.h"
#include "model/EntryFilterQuestion.h"
#include "people/CustomerStorage.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUndoStack>

#include <memory>
#include <vector>

class CurrencyFormatter;
class Entry;
class EntryBase;
class Filter;
class FlatFeeEntry;
class MPSearchQuery;
class Project;

// The one owner of the projects of the open data file.
//
// Every change the user can undo goes through here: it is applied, pushed onto the undo stack as one
// command carrying its action name, the data are marked as changed, the project's entries are sorted
// and the visible projects and entries are recomputed. The collection does no window work: it says
// what happened through the signals below, and the application (list, details, badge, save) answers.
//
// Visibility: a project is hidden while its customer exists and is unchecked in the customer list;
// the current filter (a saved or a quick filter) then narrows the projects and the entries, and the
// search text narrows the entries further: the comment contains it, ignoring case, or one of the
// entry's tags is exactly one of the tags it names (tags compare case-sensitively in every query).
class ProjectCollection : public QObject, public EntryFilterQuestion, public CustomerProjectsCollaborator
{
    Q_OBJECT

public:
    explicit ProjectCollection(QObject *parent = nullptr);
    ~ProjectCollection() override;

    // Not owned. The customer list shares the undo stack and asks the collection to take a deleted
    // customer off its projects. Without one no project is hidden by its customer.
    CustomerStorage *customerStorage() const { return m_customerStorage; }
    void setCustomerStorage(CustomerStorage *storage);
    // Given to every project that enters the collection; not owned. Without one, money is shown in
    // the user's locale.
    void setCurrencyFormatter(const CurrencyFormatter *formatter);

    // Shared with the customer list, so customer and project edits are one history.
    QUndoStack *undoManager() { return &m_undoStack; }

    // ---- Undoable operations (each pushes one command named after the action) ----

    // "Add Project": appended to the end of the list.
    Project *addProject(std::unique_ptr<Project> project);
    // "Delete Project". Undo puts the project back at its old position.
    void deleteProject(Project *project);
    // Adds the entry (timer or flat fee) and sorts the project's entries. Without an operation name
    // the command is named "Add Entry".
    EntryBase *addEntry(std::unique_ptr<EntryBase> entry, Project *project, const QString &operationName = {});
    // Without an operation name the command is named "Delete Entry".
    void deleteEntry(EntryBase *entry, Project *project, const QString &operationName = {});
    // "Move Entry" as one undo step: the new entry joins the target, the old one leaves its project.
    // The check mark and the attachments of the old entry go along, since this is the same entry.
    EntryBase *moveEntry(EntryBase *entry, std::unique_ptr<EntryBase> replacement, Project *target);
    // "Edit Project": name, description, wage, rounding rule, customer and tags from values. Undo
    // restores all of them from a snapshot.
    void editProject(Project *project, const Project &values);
    // "Edit Entry": the texts, minutes, working and period flags and tags from values; pauses are
    // dropped when values have no period; stopped resumes a paused entry first. Undo restores the
    // entry exactly, pauses and pause moment included.
    void editEntry(Entry *entry, const Entry &values, bool stopped);
    // "Edit Entry" for a flat fee: day, amount, comment, tags.
    void editFlatFeeEntry(FlatFeeEntry *entry, const FlatFeeEntry &values);
    // "Move Project". toIndex is a position in the list the project list shows: visibleProjects()
    // while faded projects are hidden, projectArray() otherwise.
    void moveProject(Project *project, int toIndex);
    // "Assign customer".
    void assignCustomerWithID(int customerId, Project *project);
    // "Start": a running period entry from now (rounded when the project rounds start and end times).
    Entry *startTimerInProject(Project *project);

    // ---- Timer and check-mark changes that are not undoable ----

    void pauseEntry(Entry *entry);
    // Resumes a paused entry or continues a finished period entry.
    void resumeEntry(Entry *entry);
    // Stops a working entry at once at now (rounded when the project rounds start and end times),
    // closing an open pause first.
    void stopEntry(Entry *entry);
    void setEntryChecked(EntryBase *entry, bool checked);
    // The project's entries, or only the filtered ones while a filter is current.
    void setProjectEntriesChecked(Project *project, bool checked);
    // Call after changing a record directly (pause editor, attachments); marks the data changed.
    void recordChanged(EntryBase *entry);
    void projectValuesChanged(Project *project);

    // ---- Customers (the customer list's collaborator; not registered for undo here) ----

    // Every project with that customer gets -1. Returns the changed projects.
    QList<Project *> removeCustomerFromProjects(int customerId) override;
    // Gives the projects the customer (undoing a customer's deletion); projects no longer in the
    // collection are left alone.
    void assignCustomer(int customerId, const QList<Project *> &projects);
    void assignCustomerToProjects(int customerId, const QList<Project *> &projects) override
    {
        assignCustomer(customerId, projects);
    }

    // ---- Changed mark ----

    bool dataChanged() const { return m_changed; }
    // With crash protection on, a change after a file has been loaded in this run asks for a save
    // (saveRequested) as soon as control returns to the event loop: the changes of one command
    // (a move is an add and a delete) are written once, and never from inside an undo step.
    void setDataChanged(bool changed);

    // ---- File ----

    // An empty, untitled collection; the undo history is cleared.
    void newDatabase();
    // Replaces the projects by the file's; on failure the open projects stay as they were.
    bool loadCollection(const QString &path, QString *errorMessage = nullptr);
    // Clears the changed mark on success.
    bool saveCollection(const QString &path, QString *errorMessage = nullptr);
    bool finishedLoading() const { return m_finishedLoading; }
    // How the last successful load went: the file was of the earlier format, or was damaged XML that
    // the tolerant parser read as far as it could (then parts may be missing, and the window should
    // say so before a save replaces the file).
    bool lastLoadConverted() const { return m_lastLoadConverted; }
    bool lastLoadRecovered() const { return m_lastLoadRecovered; }

    // ---- Projects ----

    QList<Project *> projectArray() const;
    int projectCount() const { return int(m_projects.size()); }
    Project *projectAt(int index) const;
    int indexOfProject(const Project *project) const;
    const QList<Project *> &visibleProjects() const { return m_visibleProjects; }
    QStringList projectNames() const;
    Project *projectWithName(const QString &name) const;
    bool projectExists(const QString &name) const { return projectWithName(name) != nullptr; }
    // Every working timer entry of all projects (hidden ones too), in project and entry order.
    QList<Entry *> workingEntries() const;
    int numWorkingEntries() const;

    // ---- Sorting ----

    QString sortingColumn() const { return m_sortingColumn; }
    bool ascending() const { return m_ascending; }
    // A click on a column header: that column orders the entries and the direction flips; both are
    // stored in the settings and all projects are sorted.
    void sortByColumn(const QString &columnIdentifier);
    void sortEntriesOfProject(Project *project);
    void sortAllProjects();

    // ---- Visibility ----

    const Filter *currentFilter() const { return m_currentFilter.get(); }
    // The collection keeps its own copy, so the filter list may change under it. nullptr: no filter.
    void setCurrentFilter(const Filter *filter);
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    bool hideFadedProjects() const { return m_hideFadedProjects; }
    void setHideFadedProjects(bool hide);
    // Whether a filter or a search narrows the entries (then filteredEntriesForProject is filled).
    bool isFiltering() const;
    void updateVisibleProjects();
    // The entries of the list that the current filter and the search text leave, in list order.
    QList<EntryBase *> filterEntriesArray(const QList<EntryBase *> &entries) const;
    bool isProjectFiltered(const Project *project) const;
    bool isEntryFiltered(const EntryBase *entry) const override;
    // The entries of a visible project that the filter and search leave; nullptr when not filtering
    // or for a project that is not visible.
    const QList<EntryBase *> *filteredEntriesForProject(const Project *project) const;
    const QList<EntryBase *> *filteredEntriesForProject(const QString &projectName) const;

    // ---- Totals ----

    // Effective minutes of the finished timer entries that are not filtered out.
    int filteredTotalDurationOfProject(const Project *project) const;
    // "Total duration: hh:mm<tab>Total wages: <money>" over the visible projects.
    QString statusBarInfo() const;
    static QString formattedTime(int minutes);
    QString formattedWages(double wages) const;

    // ---- Selection requests for the list ----

    void selectProject(Project *project) { emit projectSelectionRequested(project); }
    void selectEntry(EntryBase *entry) { emit entrySelectionRequested(entry); }

signals:
    // The whole list is about to be replaced / was replaced (load, New). Pointers held from before
    // are dangling after projectsReset.
    void projectsAboutToBeReset();
    void projectsReset();
    // Positions are in projectArray().
    void projectAdded(Project *project, int index);
    void projectRemoved(Project *project, int index);
    void projectMoved(Project *project, int from, int to);
    // A project's own values changed (name, description, wage, rounding, customer, tags).
    void projectChanged(Project *project);
    // A project's entry list changed: added, removed or reordered entries.
    void entriesChanged(Project *project);
    // The values of one entry changed (edit, pause, resume, stop, check mark).
    void entryChanged(EntryBase *entry);
    // visibleProjects() and the filtered entries were recomputed.
    void visibilityChanged();
    void hideFadedProjectsChanged(bool hide);
    void sortingChanged(const QString &columnIdentifier, bool ascending);
    void dataChangedMarkSet(bool changed);
    // Crash protection: the application runs its Save (the named file, or the save dialog).
    void saveRequested();
    // A file was loaded: the window expands the projects marked expanded, refreshes the details
    // view and the badge.
    void collectionLoaded(const QString &path);
    // After every change the details view and status line should show.
    void detailsUpdateRequested();
    void workingEntriesChanged(int count);
    void projectSelectionRequested(Project *project);
    void entrySelectionRequested(EntryBase *entry);

private:
    friend class CollectionCommand;

    // Used by the undo commands: plain changes of the lists, with their signals.
    void insertProjectAt(std::unique_ptr<Project> project, int index);
    std::unique_ptr<Project> takeProjectAt(int index);
    void moveProjectInList(int from, int to);
    void afterEntriesChanged(Project *project, bool sort);
    void afterRecordChanged(EntryBase *entry);
    void afterProjectChanged(Project *project);
    void adopt(Project *project);
    void noteWorkingEntries();
    void computeVisibility();
    QList<Project *> computeVisibleProjectList() const;
    // After one project's entries or values changed (nullptr: only the order of the projects):
    // that project's entries are filtered again, the others keep what the last pass found.
    void refreshVisibility(const Project *changed);
    template<typename Range>
    QList<EntryBase *> filterEntries(const Range &entries, const MPMatchContext &context) const;

    bool isHiddenByCustomer(const Project *project) const;
    void pushCommand(std::unique_ptr<class QUndoCommand> command);
    void replaceProjects(std::vector<std::unique_ptr<Project>> projects);

    QPointer<CustomerStorage> m_customerStorage;
    const CurrencyFormatter *m_currencyFormatter = nullptr;
    std::vector<std::unique_ptr<Project>> m_projects;
    QList<Project *> m_visibleProjects;
    QSet<const Project *> m_visibleSet;
    // Kept per project rather than per name: names are unique only as long as the user keeps them so.
    QHash<const Project *, QList<EntryBase *>> m_filteredEntries;
    QSet<const EntryBase *> m_shownEntries;
    std::unique_ptr<Filter> m_currentFilter;
    std::unique_ptr<MPSearchQuery> m_searchQuery;
    QString m_searchText;
    bool m_changed = false;
    bool m_hideFadedProjects = false;
    bool m_finishedLoading = false;
    QString m_sortingColumn;
    bool m_ascending = true;
    int m_lastWorkingCount = 0;
    bool m_saveQueued = false;
    bool m_lastLoadConverted = false;
    bool m_lastLoadRecovered = false;
    // The day and week start the last full pass saw.
    MPMatchContext m_passContext;
    QUndoStack m_undoStack;
};
