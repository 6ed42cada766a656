/*
 * Carries out, reverses and repeats changes to projects and their entries, so that an undo stack
 * can step through them. A command works through a raw pointer to its project or entry, which
 * stays the same object while it moves between its list and the command's owning pointer; edits
 * therefore write into the live object and do not swap it for another. The commands reach the
 * collection through the shared base class, which also reports what changed. Stored list positions
 * hold only if commands are undone in the reverse order of their redos.
 */
#include "CollectionCommands.h"

#include "ProjectCollection.h"
#include "model/FlatFeeEntry.h"
#include "model/Project.h"

// A command given a parent becomes that parent's child: the parent owns it and runs it within its
// own redo and undo, so it must not be pushed on a stack as well. The collection is not owned and
// has to outlive any redo or undo.
CollectionCommand::CollectionCommand(ProjectCollection *collection, const QString &text, QUndoCommand *parent)
    : QUndoCommand(text, parent)
    , m_collection(collection)
{
}

void CollectionCommand::insertProject(std::unique_ptr<Project> project, int index)
{
    m_collection->insertProjectAt(std::move(project), index);
}

std::unique_ptr<Project> CollectionCommand::takeProject(int index)
{
    return m_collection->takeProjectAt(index);
}

void CollectionCommand::moveProjectInList(int from, int to)
{
    m_collection->moveProjectInList(from, to);
}

void CollectionCommand::entriesChanged(Project *project, bool sort)
{
    m_collection->afterEntriesChanged(project, sort);
}

void CollectionCommand::recordChanged(EntryBase *entry)
{
    m_collection->afterRecordChanged(entry);
}

void CollectionCommand::projectChanged(Project *project)
{
    m_collection->afterProjectChanged(project);
}

void CollectionCommand::markChanged()
{
    m_collection->setDataChanged(true);
}

// Does nothing for an entry without a project, for a negative index (no place recorded), or when
// the entry already stands there. The index counts the list without the entry: moving A to 2 in A,
// B, C first leaves B, C, and inserting at 2 gives B, C, A, so the entry ends exactly at the index
// asked for.
void CollectionCommand::placeEntry(EntryBase *entry, int index)
{
    Project *project = entry->parent();
    if (!project || index < 0 || project->indexOfEntry(entry) == index)
        return;
    // Ownership passes through this local pointer, so the entry object survives leaving the list
    // and pointers held by other commands stay valid.
    std::unique_ptr<EntryBase> owned = project->deleteEntry(entry);
    if (owned)
        project->insertEntry(std::size_t(index), std::move(owned));
}

// Gives -1 for an entry without a project, a value that placeEntry ignores.
int CollectionCommand::placeOf(const EntryBase *entry)
{
    return entry->parent() ? entry->parent()->indexOfEntry(entry) : -1;
}

// ---- ProjectPresenceCommand ----

ProjectPresenceCommand::ProjectPresenceCommand(
    ProjectCollection *collection, std::unique_ptr<Project> project, int index, const QString &text)
    : CollectionCommand(collection, text)
    , m_adds(true)
    , m_project(project.get())
    , m_owned(std::move(project))
    , m_index(index < 0 ? collection->projectCount() : index)
{
}

ProjectPresenceCommand::ProjectPresenceCommand(ProjectCollection *collection, Project *project, const QString &text)
    : CollectionCommand(collection, text)
    , m_adds(false)
    , m_project(project)
    , m_index(collection->indexOfProject(project))
{
}

// Defined here because the header only declares Project, and destroying the owning pointer needs
// the full type. A project that is out of the list at this point is freed with the command.
ProjectPresenceCommand::~ProjectPresenceCommand() = default;

// m_owned is empty while the project is in the list, so a repeated insert changes nothing. A
// negative index given when adding was already turned into the project count: with three projects
// it becomes 3, the end of the list.
void ProjectPresenceCommand::insert()
{
    if (m_owned)
        insertProject(std::move(m_owned), m_index);
}

// The position is looked up afresh at each removal and kept for the insert that reverses it. If
// the project is not in the list, nothing is taken and that insert has nothing to put back.
void ProjectPresenceCommand::remove()
{
    m_index = collection()->indexOfProject(m_project);
    if (m_index >= 0)
        m_owned = takeProject(m_index);
}

void ProjectPresenceCommand::redo()
{
    m_adds ? insert() : remove();
}

void ProjectPresenceCommand::undo()
{
    m_adds ? remove() : insert();
}

// ---- EntryPresenceCommand ----

EntryPresenceCommand::EntryPresenceCommand(ProjectCollection *collection, Project *project,
    std::unique_ptr<EntryBase> entry, const QString &text, QUndoCommand *parent)
    : CollectionCommand(collection, text, parent)
    , m_adds(true)
    , m_project(project)
    , m_entry(entry.get())
    , m_owned(std::move(entry))
{
}

EntryPresenceCommand::EntryPresenceCommand(
    ProjectCollection *collection, Project *project, EntryBase *entry, const QString &text, QUndoCommand *parent)
    : CollectionCommand(collection, text, parent)
    , m_adds(false)
    , m_project(project)
    , m_entry(entry)
{
}

EntryPresenceCommand::~EntryPresenceCommand() = default;

// A new entry has no index yet and is appended, after which the sort moves it to its proper place.
// Once it has been removed, m_index is known and it returns to that position before sorting.
void EntryPresenceCommand::insert()
{
    if (!m_owned)
        return;
    if (m_index >= 0)
        m_project->insertEntry(std::size_t(m_index), std::move(m_owned));
    else
        m_project->appendEntry(std::move(m_owned));
    entriesChanged(m_project, true);
}

void EntryPresenceCommand::remove()
{
    m_index = m_project->indexOfEntry(m_entry);
    if (m_index < 0)
        return;
    m_owned = m_project->deleteEntry(m_entry);
    // Taking an entry out leaves the others in their order, so no sort is asked for.
    entriesChanged(m_project, false);
}

void EntryPresenceCommand::redo()
{
    m_adds ? insert() : remove();
}

void EntryPresenceCommand::undo()
{
    m_adds ? remove() : insert();
}

// ---- MoveEntryCommand ----

MoveEntryCommand::MoveEntryCommand(ProjectCollection *collection, EntryBase *entry,
    std::unique_ptr<EntryBase> replacement, Project *target, const QString &text)
    : CollectionCommand(collection, text)
    , m_replacement(replacement.get())
{
    // Children run in the order they are created on redo and in reverse on undo. Redo thus adds
    // the replacement before removing the original, and undo restores the original before taking
    // the replacement out. The second child reads the original's project here, while the entry is
    // still attached to it.
    new EntryPresenceCommand(collection, target, std::move(replacement), QString(), this);
    new EntryPresenceCommand(collection, entry->parent(), entry, QString(), this);
}

// The base class version is what runs the children; without this call the move would do nothing.
void MoveEntryCommand::redo()
{
    QUndoCommand::redo();
}

void MoveEntryCommand::undo()
{
    QUndoCommand::undo();
}

// ---- EditProjectCommand ----

EditProjectCommand::EditProjectCommand(
    ProjectCollection *collection, Project *project, const Project &values, const QString &text)
    : CollectionCommand(collection, text)
    , m_project(project)
    , m_before(project->copy())
    , m_after(values.copy())
{
}

EditProjectCommand::~EditProjectCommand() = default;

// Writes only the project's own values and leaves its entries alone, so entries added or changed
// by other commands are not affected by undoing this one.
void EditProjectCommand::apply(const Project &values)
{
    m_project->setName(values.name());
    m_project->setDescription(values.description());
    m_project->setHourlyWage(values.hourlyWage());
    m_project->setRoundWhat(values.roundWhat());
    m_project->setRoundTo(values.roundTo());
    m_project->setRoundType(values.roundType());
    m_project->setCustomer(values.customer());
    m_project->setTags(values.tags());
    projectChanged(m_project);
}

void EditProjectCommand::redo()
{
    apply(*m_after);
}

void EditProjectCommand::undo()
{
    apply(*m_before);
}

// ---- EntryState ----

EntryState EntryState::of(const Entry &entry)
{
    EntryState state;
    state.date = entry.date();
    state.fromTime = entry.fromTime();
    state.fromDate = entry.fromDate();
    state.toTime = entry.toTime();
    state.toDate = entry.toDate();
    state.comment = entry.comment();
    state.tags = entry.tags();
    state.pausedAt = entry.pausedAt();
    state.minutes = entry.minutes();
    state.working = entry.isWorking();
    state.hasPeriod = entry.hasPeriod();
    state.pauses.reserve(entry.pauseEntries().size());
    // The entry holds its pauses through owning pointers, so each is copied by value. The snapshot
    // then stays intact when the entry's own pauses are deleted.
    for (const auto &pause : entry.pauseEntries())
        state.pauses.push_back(*pause);
    return state;
}

void EntryState::applyTo(Entry &entry) const
{
    entry.setDate(date);
    entry.setFromTime(fromTime);
    entry.setFromDate(fromDate);
    entry.setToTime(toTime);
    entry.setToDate(toDate);
    entry.setComment(comment);
    entry.setTags(tags);
    entry.setPausedAt(pausedAt);
    entry.setTime(minutes);
    entry.setIsWorking(working);
    entry.setHasPeriod(hasPeriod);
    // New pause objects are built on each call because the entry takes ownership of the list,
    // while the snapshot must remain usable for the next undo or redo.
    Entry::PauseList list;
    list.reserve(pauses.size());
    for (const PauseEntry &pause : pauses)
        list.push_back(std::make_unique<PauseEntry>(pause));
    entry.setPauseEntries(std::move(list));
}

// ---- EditEntryCommand ----

EditEntryCommand::EditEntryCommand(
    ProjectCollection *collection, Entry *entry, const Entry &values, bool stopped, const QString &text)
    : CollectionCommand(collection, text)
    , m_entry(entry)
    , m_before(EntryState::of(*entry))
    , m_values(EntryState::of(values))
    , m_stopped(stopped)
{
}

// Takes over the edited values but not their pauses or pause moment: the entry keeps its own,
// unless it no longer has a period.
void EditEntryCommand::edit()
{
    Entry &entry = *m_entry;
    entry.setDate(m_values.date);
    entry.setFromTime(m_values.fromTime);
    entry.setFromDate(m_values.fromDate);
    entry.setToTime(m_values.toTime);
    entry.setToDate(m_values.toDate);
    entry.setComment(m_values.comment);
    // The stored minutes, not time(): a working values record would otherwise bring its running
    // count, and a rounding project would round twice.
    entry.setTime(m_values.minutes);
    entry.setIsWorking(m_values.working);
    entry.setHasPeriod(m_values.hasPeriod);
    entry.setTags(m_values.tags);
    if (!m_values.hasPeriod)
        entry.deleteAllPauseEntries();
    if (m_stopped && entry.isPaused())
        entry.resume();
}

// Reports the record first, then its project. A running entry does not trigger a sort, and an
// entry without a project only marks the data as changed.
void EditEntryCommand::finish()
{
    recordChanged(m_entry);
    if (Project *project = m_entry->parent())
        entriesChanged(project, !m_entry->isWorking());
    else
        markChanged();
}

void EditEntryCommand::redo()
{
    // The first redo performs the edit; later ones replay its result exactly, so that a resume done
    // at the stop keeps the moment it was done at.
    if (m_after) {
        m_after->applyTo(*m_entry);
        placeEntry(m_entry, m_placeAfter);
        finish();
        return;
    }
    // The place must be read before the edit, because the sort in finish can move the entry. For
    // the same reason m_placeAfter is read only after finish.
    m_placeBefore = placeOf(m_entry);
    edit();
    m_after = EntryState::of(*m_entry);
    finish();
    m_placeAfter = placeOf(m_entry);
}

// The old state and place are restored before finish, so the sort already sees the old values.
// m_before was taken at construction, so the command has to be created before the entry is
// altered.
void EditEntryCommand::undo()
{
    m_before.applyTo(*m_entry);
    placeEntry(m_entry, m_placeBefore);
    finish();
}

// ---- EditFlatFeeCommand ----

EditFlatFeeCommand::EditFlatFeeCommand(
    ProjectCollection *collection, FlatFeeEntry *entry, const FlatFeeEntry &values, const QString &text)
    : CollectionCommand(collection, text)
    , m_entry(entry)
    , m_before(of(*entry))
    , m_after(of(values))
{
}

EditFlatFeeCommand::Values EditFlatFeeCommand::of(const FlatFeeEntry &entry)
{
    return { entry.date(), entry.amount(), entry.comment(), entry.tags() };
}

void EditFlatFeeCommand::apply(const Values &values)
{
    m_entry->setDate(values.date);
    m_entry->setAmount(values.amount);
    m_entry->setComment(values.comment);
    m_entry->setTags(values.tags);
    recordChanged(m_entry);
    if (Project *project = m_entry->parent())
        entriesChanged(project, true);
    else
        markChanged();
}

// A negative m_placeAfter marks the first run, which records the place on both sides of the sort
// in apply. If a fee moves from 3 to 7, later redos put it at 7 and undo puts it at 3, each time
// before applying the values. A fee without a project keeps -1 and counts as a first run each
// time, which is harmless as it has no place to restore.
void EditFlatFeeCommand::redo()
{
    const bool first = m_placeAfter < 0;
    if (first)
        m_placeBefore = placeOf(m_entry);
    else
        placeEntry(m_entry, m_placeAfter);
    apply(m_after);
    if (first)
        m_placeAfter = placeOf(m_entry);
}

void EditFlatFeeCommand::undo()
{
    placeEntry(m_entry, m_placeBefore);
    apply(m_before);
}

// ---- MoveProjectCommand ----

MoveProjectCommand::MoveProjectCommand(ProjectCollection *collection, int from, int to, const QString &text)
    : CollectionCommand(collection, text)
    , m_from(from)
    , m_to(to)
{
}

void MoveProjectCommand::redo()
{
    moveProjectInList(m_from, m_to);
}

// Swapping the two positions reverses the move: a project taken from 1 to 4 goes from 4 back to 1.
// This relies on the list being as redo left it.
void MoveProjectCommand::undo()
{
    moveProjectInList(m_to, m_from);
}

// ---- AssignCustomerCommand ----

AssignCustomerCommand::AssignCustomerCommand(
    ProjectCollection *collection, Project *project, int customerId, const QString &text)
    : CollectionCommand(collection, text)
    , m_project(project)
    , m_before(project->customer())
    , m_after(customerId)
{
}

void AssignCustomerCommand::redo()
{
    m_project->setCustomer(m_after);
    projectChanged(m_project);
}

// The earlier customer was read when the command was created, before the first redo replaced it.
void AssignCustomerCommand::undo()
{
    m_project->setCustomer(m_before);
    projectChanged(m_project);
}
