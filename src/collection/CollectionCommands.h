#pragma once

#include "model/Entry.h"

#include <QDateTime>
#include <QString>
#include <QUndoCommand>

#include <memory>
#include <optional>

class EntryBase;
class FlatFeeEntry;
class Project;
class ProjectCollection;

// The undo commands of the project collection. Each one owns a record while that record is out of
// its list, and its undo leaves the collection exactly as it was before its redo.
class CollectionCommand : public QUndoCommand
{
public:
    CollectionCommand(ProjectCollection *collection, const QString &text, QUndoCommand *parent = nullptr);

protected:
    ProjectCollection *collection() const { return m_collection; }
    void insertProject(std::unique_ptr<Project> project, int index);
    std::unique_ptr<Project> takeProject(int index);
    void moveProjectInList(int from, int to);
    void entriesChanged(Project *project, bool sort);
    void recordChanged(EntryBase *entry);
    void projectChanged(Project *project);
    void markChanged();
    // Puts the entry at that place in its project's list (before the list is sorted again), so an
    // edit undone or redone leaves entries that compare equal in the order they had.
    static void placeEntry(EntryBase *entry, int index);
    static int placeOf(const EntryBase *entry);

private:
    ProjectCollection *m_collection;
};

// "Add Project" (present after redo) and "Delete Project" (absent after redo).
class ProjectPresenceCommand final : public CollectionCommand
{
public:
    // Adding: the project is inserted at index (appended when index is -1).
    ProjectPresenceCommand(
        ProjectCollection *collection, std::unique_ptr<Project> project, int index, const QString &text);
    // Deleting.
    ProjectPresenceCommand(ProjectCollection *collection, Project *project, const QString &text);
    ~ProjectPresenceCommand() override;

    void redo() override;
    void undo() override;

private:
    void insert();
    void remove();

    bool m_adds;
    Project *m_project;
    std::unique_ptr<Project> m_owned;
    int m_index;
};

// Adding an entry to a project (present after redo) or deleting it (absent after redo).
class EntryPresenceCommand final : public CollectionCommand
{
public:
    EntryPresenceCommand(ProjectCollection *collection, Project *project, std::unique_ptr<EntryBase> entry,
        const QString &text, QUndoCommand *parent = nullptr);
    EntryPresenceCommand(ProjectCollection *collection, Project *project, EntryBase *entry, const QString &text,
        QUndoCommand *parent = nullptr);
    ~EntryPresenceCommand() override;

    EntryBase *entry() const { return m_entry; }
    void redo() override;
    void undo() override;

private:
    void insert();
    void remove();

    bool m_adds;
    Project *m_project;
    EntryBase *m_entry;
    std::unique_ptr<EntryBase> m_owned;
    int m_index = -1;
};

// "Move Entry": its two children add the replacement to the target and remove the original.
class MoveEntryCommand final : public CollectionCommand
{
public:
    MoveEntryCommand(ProjectCollection *collection, EntryBase *entry, std::unique_ptr<EntryBase> replacement,
        Project *target, const QString &text);
    EntryBase *replacement() const { return m_replacement; }
    void redo() override;
    void undo() override;

private:
    EntryBase *m_replacement;
};

// "Edit Project": the project's own values before and after.
class EditProjectCommand final : public CollectionCommand
{
public:
    EditProjectCommand(ProjectCollection *collection, Project *project, const Project &values, const QString &text);
    ~EditProjectCommand() override;
    void redo() override;
    void undo() override;

private:
    void apply(const Project &values);

    Project *m_project;
    std::unique_ptr<Project> m_before;
    std::unique_ptr<Project> m_after;
};

// Everything of a timer entry that an edit can change, pauses and pause moment included.
struct EntryState
{
    QString date;
    QString fromTime;
    QString fromDate;
    QString toTime;
    QString toDate;
    QString comment;
    QString tags;
    QDateTime pausedAt;
    int minutes = 0;
    bool working = false;
    bool hasPeriod = false;
    std::vector<PauseEntry> pauses;

    static EntryState of(const Entry &entry);
    void applyTo(Entry &entry) const;
};

// "Edit Entry" for a timer entry.
class EditEntryCommand final : public CollectionCommand
{
public:
    EditEntryCommand(
        ProjectCollection *collection, Entry *entry, const Entry &values, bool stopped, const QString &text);
    void redo() override;
    void undo() override;

private:
    void edit();
    void finish();

    Entry *m_entry;
    EntryState m_before;
    EntryState m_values;
    bool m_stopped;
    std::optional<EntryState> m_after;
    int m_placeBefore = -1;
    int m_placeAfter = -1;
};

// "Edit Entry" for a flat fee: day, amount, comment and tags.
class EditFlatFeeCommand final : public CollectionCommand
{
public:
    EditFlatFeeCommand(
        ProjectCollection *collection, FlatFeeEntry *entry, const FlatFeeEntry &values, const QString &text);
    void redo() override;
    void undo() override;

private:
    struct Values
    {
        QString date;
        float amount = 0.0f;
        QString comment;
        QString tags;
    };
    static Values of(const FlatFeeEntry &entry);
    void apply(const Values &values);

    FlatFeeEntry *m_entry;
    Values m_before;
    Values m_after;
    int m_placeBefore = -1;
    int m_placeAfter = -1;
};

// "Move Project": positions in the whole project list, worked out when the move was asked for.
class MoveProjectCommand final : public CollectionCommand
{
public:
    MoveProjectCommand(ProjectCollection *collection, int from, int to, const QString &text);
    void redo() override;
    void undo() override;

private:
    int m_from;
    int m_to;
};

// "Assign customer".
class AssignCustomerCommand final : public CollectionCommand
{
public:
    AssignCustomerCommand(ProjectCollection *collection, Project *project, int customerId, const QString &text);
    void redo() override;
    void undo() override;

private:
    Project *m_project;
    int m_before;
    int m_after;
};
