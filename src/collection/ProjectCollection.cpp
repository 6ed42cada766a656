/*
 * Owns the open projects and is the place where they change. Undoable operations check their
 * arguments and push a command, which makes its change through the functions at the end; timer and
 * check-mark changes act at once. Both ways lead to the same follow-up: sort where needed, refresh
 * what is visible, send signals and set the changed mark. Visibility is kept in tables of raw
 * pointers made from the customers' check boxes, the current filter and the search text, so the
 * tables have to be refreshed after a change and before they are read again.
 */
#include "ProjectCollection.h"

#include "CollectionCommands.h"
#include "DataFile.h"
#include "EntryOrdering.h"
#include "filters/MPSearchQuery.h"
#include "model/CurrencyFormatter.h"
#include "model/Entry.h"
#include "model/FlatFeeEntry.h"
#include "model/HelpFunctions.h"
#include "model/Project.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/Settings.h"

#include "filters/Filter.h"
#include "people/CustomerStorage.h"

#include <algorithm>

namespace {

// Builds the query behind the search field with empty criteria; setSearchText() fills the same
// text into both. In the any mode a match in either the comment or the tags is enough.
std::unique_ptr<MPSearchQuery> makeSearchQuery()
{
    auto query = std::make_unique<MPSearchQuery>();
    query->setMatchMode(MPSearchQuery::anyMode);
    auto comment
        = MPSearchCriterion::criterionWithString(QString(), MPSearchCriterion::Contains, QStringLiteral("comment"));
    comment->setIgnoresCase(true);
    // The search field looks into the tags text as into the comment, ignoring case: a tag criterion
    // compares whole tags case-sensitively, so typing "urg" would not find an entry tagged "Urgent".
    auto tags = MPSearchCriterion::criterionWithString(QString(), MPSearchCriterion::Contains, QStringLiteral("tags"));
    tags->setIgnoresCase(true);
    query->addCriterion(std::move(comment));
    query->addCriterion(std::move(tags));
    return query;
}

// The entries of a file used for years lie scattered over the heap (read in file order, sorted
// since), and each test of a pass would wait for its entry's memory in turn. Asking for the entries
// a few places ahead, and for their comments once the entries have arrived, lets those waits overlap.
constexpr std::size_t entryPrefetchDistance = 8;
// Shorter than the entry distance on purpose: finding the comment's address means reading the
// entry, which should have arrived by then. At position 10 entry 18 is asked for, and the comment
// of entry 14, itself asked for at position 6.
constexpr std::size_t textPrefetchDistance = 4;

// Asks for the entry in steps of 64 bytes. The size of a timer entry is used for flat fees as
// well; a prefetch is a hint and does not fault on an address outside the object.
void prefetchEntry(const EntryBase *entry)
{
    const char *bytes = reinterpret_cast<const char *>(entry);
    for (std::size_t offset = 0; offset < sizeof(Entry); offset += 64)
        __builtin_prefetch(bytes + offset);
}

QList<EntryBase *> entryPointers(const Project &project)
{
    QList<EntryBase *> list;
    list.reserve(qsizetype(project.entries().size()));
    for (const auto &entry : project.entries())
        list.append(entry.get());
    return list;
}

} // namespace

ProjectCollection::ProjectCollection(QObject *parent)
    : QObject(parent)
    , m_searchQuery(makeSearchQuery())
    , m_hideFadedProjects(Settings::boolValue(QStringLiteral("hideFadedProjects")))
    , m_sortingColumn(Settings::stringValue(QStringLiteral("sortingColumn")))
    , m_ascending(Settings::boolValue(QStringLiteral("sortAscending")))
{
}

ProjectCollection::~ProjectCollection()
{
    // The storage was given a pointer to this object in setCustomerStorage() and must not keep it.
    if (m_customerStorage)
        m_customerStorage->setProjectsCollaborator(nullptr);
    // The commands may own projects and entries that point back here; they go first.
    m_undoStack.clear();
}

void ProjectCollection::setCustomerStorage(CustomerStorage *storage)
{
    // The former storage is detached completely, or its signals would go on refreshing this list.
    // A null storage just detaches.
    if (m_customerStorage) {
        disconnect(m_customerStorage, nullptr, this, nullptr);
        m_customerStorage->setProjectsCollaborator(nullptr);
    }
    m_customerStorage = storage;
    if (storage) {
        // Customers and projects share one undo stack, so their changes are undone in the order
        // they were made.
        storage->setUndoStack(&m_undoStack);
        storage->setProjectsCollaborator(this);
        // Check boxes hide and show projects; a changed customer changes its projects' colour.
        connect(storage, &CustomerStorage::visibilityChanged, this, &ProjectCollection::updateVisibleProjects);
        connect(storage, &CustomerStorage::customersChanged, this, &ProjectCollection::updateVisibleProjects);
    }
    updateVisibleProjects();
}

void ProjectCollection::setCurrencyFormatter(const CurrencyFormatter *formatter)
{
    // Kept as well as passed on, since projects that join later get it from adopt(). The formatter
    // is not owned here.
    m_currencyFormatter = formatter;
    for (const auto &project : m_projects)
        project->setCurrencyFormatter(formatter);
}

// Connects a project with this collection. It has to run for each project that enters the list,
// which replaceProjects() and insertProjectAt() see to.
void ProjectCollection::adopt(Project *project)
{
    project->setCurrencyFormatter(m_currencyFormatter);
    project->setEntryFilter(this);
}

void ProjectCollection::pushCommand(std::unique_ptr<QUndoCommand> command)
{
    // The stack takes ownership and runs the command's redo() within push(), so the change has
    // already been made when the callers below return.
    m_undoStack.push(command.release());
}

// ---- Undoable operations ----

Project *ProjectCollection::addProject(std::unique_ptr<Project> project)
{
    if (!project)
        return nullptr;
    // The address is taken before ownership moves into the command; the object itself stays in
    // place.
    Project *added = project.get();
    pushCommand(std::make_unique<ProjectPresenceCommand>(this, std::move(project), -1, tr("Add Project")));
    return added;
}

void ProjectCollection::deleteProject(Project *project)
{
    if (indexOfProject(project) < 0)
        return;
    pushCommand(std::make_unique<ProjectPresenceCommand>(this, project, tr("Delete Project")));
}

EntryBase *ProjectCollection::addEntry(std::unique_ptr<EntryBase> entry, Project *project, const QString &operationName)
{
    // When refused, the entry is destroyed together with the parameter that owns it, so the caller
    // does not get it back.
    if (!entry || indexOfProject(project) < 0)
        return nullptr;
    const QString name = operationName.isEmpty() ? tr("Add Entry") : operationName;
    EntryBase *added = entry.get();
    pushCommand(std::make_unique<EntryPresenceCommand>(this, project, std::move(entry), name));
    return added;
}

void ProjectCollection::deleteEntry(EntryBase *entry, Project *project, const QString &operationName)
{
    if (!entry || !project || project->indexOfEntry(entry) < 0)
        return;
    const QString name = operationName.isEmpty() ? tr("Delete Entry") : operationName;
    pushCommand(std::make_unique<EntryPresenceCommand>(this, project, entry, name));
}

EntryBase *ProjectCollection::moveEntry(EntryBase *entry, std::unique_ptr<EntryBase> replacement, Project *target)
{
    // The entry must still be in its parent's list and the target in this collection. The old
    // entry is not moved itself: a replacement takes its place in the target.
    if (!entry || !replacement || indexOfProject(target) < 0 || !entry->parent()
        || entry->parent()->indexOfEntry(entry) < 0)
        return nullptr;
    // The clipboard form leaves these out; a move within the list keeps them.
    replacement->setChecked(entry->isChecked());
    // No attachment list and an empty one are different states, so the optional carries over which
    // of them the entry had.
    replacement->setAttachments(
        entry->hasAttachmentList() ? std::optional<QStringList>(entry->attachments()) : std::nullopt);
    auto command = std::make_unique<MoveEntryCommand>(this, entry, std::move(replacement), target, tr("Move Entry"));
    // Asked for before the command is handed over, because after that the stack decides how long
    // it lives.
    EntryBase *moved = command->replacement();
    pushCommand(std::move(command));
    return moved;
}

void ProjectCollection::editProject(Project *project, const Project &values)
{
    if (indexOfProject(project) < 0)
        return;
    pushCommand(std::make_unique<EditProjectCommand>(this, project, values, tr("Edit Project")));
}

void ProjectCollection::editEntry(Entry *entry, const Entry &values, bool stopped)
{
    // An entry without a parent stops at the second test, as indexOfProject() gives -1 for null;
    // the third can then use the parent without checking it.
    if (!entry || indexOfProject(entry->parent()) < 0 || entry->parent()->indexOfEntry(entry) < 0)
        return;
    pushCommand(std::make_unique<EditEntryCommand>(this, entry, values, stopped, tr("Edit Entry")));
}

void ProjectCollection::editFlatFeeEntry(FlatFeeEntry *entry, const FlatFeeEntry &values)
{
    if (!entry || indexOfProject(entry->parent()) < 0 || entry->parent()->indexOfEntry(entry) < 0)
        return;
    pushCommand(std::make_unique<EditFlatFeeCommand>(this, entry, values, tr("Edit Entry")));
}

// Moves a project to a place in the list as the user sees it. That is the full list or, while
// faded projects are hidden, the list of visible ones, whose positions must first be translated
// into the full list.
void ProjectCollection::moveProject(Project *project, int toIndex)
{
    const int old = indexOfProject(project);
    if (old < 0)
        return;
    int target = 0;
    if (!m_hideFadedProjects) {
        // The project was found, so there is at least one and the upper bound cannot fall below
        // the lower.
        target = std::clamp(toIndex, 0, projectCount() - 1);
    } else {
        // toIndex is a place in the shown list; the project lands right after the visible project
        // that will precede it there, so hidden projects keep their places around it.
        QList<Project *> shown = m_visibleProjects;
        const int oldV = int(shown.indexOf(project));
        if (oldV < 0)
            return;
        const int i = std::clamp(toIndex, 0, int(shown.size()) - 1);
        shown.move(oldV, i);
        // Take A, H, B, C with H hidden. C moved to shown place 1 follows A, so its target is 0 +
        // 1 and the list becomes A, C, H, B. A moved to shown place 1 follows B at 2; removing A
        // shifts B down by one, so the target is 2 itself and the list becomes H, B, A, C. Shown
        // place 0 leads to the very front.
        if (i > 0)
            target = indexOfProject(shown.at(i - 1)) + (i < oldV ? 1 : 0);
        target = std::clamp(target, 0, projectCount() - 1);
    }
    // A move that changes nothing must not leave an empty step on the undo stack.
    if (target == old)
        return;
    pushCommand(std::make_unique<MoveProjectCommand>(this, old, target, tr("Move Project")));
}

void ProjectCollection::assignCustomerWithID(int customerId, Project *project)
{
    if (indexOfProject(project) < 0)
        return;
    pushCommand(std::make_unique<AssignCustomerCommand>(this, project, customerId, tr("Assign customer")));
}

Entry *ProjectCollection::startTimerInProject(Project *project)
{
    if (indexOfProject(project) < 0)
        return nullptr;
    QDateTime now = Clock::currentDateTime();
    // Seconds are dropped, so the start lies on a full minute even without rounding.
    QVTime hm { now.time().hour(), now.time().minute() };
    if (project->roundWhat() == HelpFunctions::RoundStartAndEnd)
        hm = HelpFunctions::roundTime(hm, project->roundType(), project->roundTo());
    // A start rounded up to 24:00 belongs to the next day.
    now = HelpFunctions::makeDate(now.date(), hm);

    auto entry = std::make_unique<Entry>();
    // A running entry needs a period with a start; the end stays unset and the time stays 0 until
    // stopEntry() fills them in.
    entry->setHasPeriod(true);
    entry->setFromTime(HelpFunctions::makeTimeString(now.time()));
    entry->setFromDate(HelpFunctions::makeDayString(now.date()));
    entry->setIsWorking(true);
    entry->setTime(0);
    Entry *started = entry.get();
    addEntry(std::move(entry), project, tr("Start"));
    return started;
}

// ---- Timer and check-mark changes that are not undoable ----

void ProjectCollection::pauseEntry(Entry *entry)
{
    if (!entry)
        return;
    entry->pause();
    // Visibility, signals and the changed mark are handled there. The entry keeps its place, as
    // pausing does not sort the list again.
    recordChanged(entry);
}

void ProjectCollection::resumeEntry(Entry *entry)
{
    if (!entry)
        return;
    entry->resume();
    recordChanged(entry);
}

void ProjectCollection::stopEntry(Entry *entry)
{
    // An entry that is not running is left alone, so a second stop cannot overwrite the end time.
    if (!entry || !entry->isWorking())
        return;
    // A paused entry is resumed first, so that the steps below deal with a running one.
    if (entry->isPaused())
        entry->resume();
    const QDateTime now = Clock::currentDateTime();
    QVTime hm { now.time().hour(), now.time().minute() };
    // The end is rounded by the same project rule as the start in startTimerInProject().
    if (Project *project = entry->parent(); project && project->roundWhat() == HelpFunctions::RoundStartAndEnd)
        hm = HelpFunctions::roundTime(hm, project->roundType(), project->roundTo());
    const QDateTime end = HelpFunctions::makeDate(now.date(), hm);
    // The minutes are counted up to the rounded end: from 09:00 to an end rounded to 10:15 they
    // are 75. Pauses are not subtracted here.
    entry->setTime(HelpFunctions::minutesBetween(entry->fromAsDate(), end));
    entry->setToTime(HelpFunctions::makeTimeString(end.time()));
    entry->setToDate(HelpFunctions::makeDayString(end.date()));
    entry->setIsWorking(false);
    emit entryChanged(entry);
    // Stopping changes values the orders compare, such as the end time and the working state, so
    // the project is sorted again. An entry outside a project just sets the changed mark.
    if (Project *project = entry->parent())
        afterEntriesChanged(project, true);
    else
        setDataChanged(true);
}

void ProjectCollection::setEntryChecked(EntryBase *entry, bool checked)
{
    if (!entry)
        return;
    entry->setChecked(checked);
    recordChanged(entry);
}

void ProjectCollection::setProjectEntriesChecked(Project *project, bool checked)
{
    if (indexOfProject(project) < 0)
        return;
    const QList<EntryBase *> *filtered = m_currentFilter ? filteredEntriesForProject(project) : nullptr;
    // Works on a list of its own, because a receiver of entryChanged may cause the filtered lists
    // to be rebuilt while the loop is running.
    const QList<EntryBase *> entries = filtered ? *filtered : entryPointers(*project);
    for (EntryBase *entry : entries) {
        entry->setChecked(checked);
        emit entryChanged(entry);
    }
    // One refresh after the loop covers all the entries; one per entry would filter the project
    // again and again.
    refreshVisibility(project);
    emit projectChanged(project);
    emit detailsUpdateRequested();
    setDataChanged(true);
}

void ProjectCollection::recordChanged(EntryBase *entry)
{
    if (!entry)
        return;
    emit entryChanged(entry);
    // The lists are refreshed before projectChanged goes out, so that its receivers read the new
    // ones. The entry keeps its place in the order.
    refreshVisibility(entry->parent());
    if (Project *project = entry->parent())
        emit projectChanged(project);
    emit detailsUpdateRequested();
    noteWorkingEntries();
    setDataChanged(true);
}

void ProjectCollection::projectValuesChanged(Project *project)
{
    if (project)
        afterProjectChanged(project);
}

// ---- Customers ----

QList<Project *> ProjectCollection::removeCustomerFromProjects(int customerId)
{
    QList<Project *> changed;
    // -1 is the mark for no customer; searching for it would collect the projects that have none.
    if (customerId == -1)
        return changed;
    for (const auto &project : m_projects) {
        if (project->customer() != customerId)
            continue;
        project->setCustomer(-1);
        changed.append(project.get());
        emit projectChanged(project.get());
    }
    updateVisibleProjects();
    if (!changed.isEmpty())
        setDataChanged(true);
    // The list of changed projects has the form assignCustomer() takes, so a removal can be
    // reversed with it.
    return changed;
}

void ProjectCollection::assignCustomer(int customerId, const QList<Project *> &projects)
{
    bool any = false;
    for (Project *project : projects) {
        // A project deleted since the list was taken is no longer ours to change.
        if (indexOfProject(project) < 0)
            continue;
        project->setCustomer(customerId);
        emit projectChanged(project);
        any = true;
    }
    updateVisibleProjects();
    if (any)
        setDataChanged(true);
}

bool ProjectCollection::isHiddenByCustomer(const Project *project) const
{
    // Projects without a customer, and all projects while there is no storage, are not hidden by
    // this rule.
    if (!m_customerStorage || project->customer() == -1)
        return false;
    return m_customerStorage->hidesProjectsOfCustomer(project->customer());
}

// ---- Changed mark ----

void ProjectCollection::setDataChanged(bool changed)
{
    m_changed = changed;
    emit dataChangedMarkSet(changed);
    // A save is asked for after a change, once loading has finished, if none is waiting and the
    // setting is on. The setting is read each time, so switching it takes effect with the next
    // change.
    if (!changed || !m_finishedLoading || m_saveQueued || !Settings::boolValue(QStringLiteral("crashProtection")))
        return;
    // Several changes in one go lead to a single request: the queued call runs when control is
    // back in the event loop, and until then further changes stop at the test above.
    m_saveQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Reset before the signal, so a change made while saving can queue the next request.
            m_saveQueued = false;
            // Saved in the meantime (or New): nothing left to protect.
            if (m_changed)
                emit saveRequested();
        },
        Qt::QueuedConnection);
}

// ---- File ----

void ProjectCollection::replaceProjects(std::vector<std::unique_ptr<Project>> projects)
{
    // Receivers are told while the old projects still exist, so they can let go of their pointers.
    emit projectsAboutToBeReset();
    // The commands and the tables below point at the old projects and must be emptied before the
    // assignment destroys these.
    m_undoStack.clear();
    m_visibleProjects.clear();
    m_visibleSet.clear();
    m_filteredEntries.clear();
    m_shownEntries.clear();
    m_projects = std::move(projects);
    for (const auto &project : m_projects) {
        adopt(project.get());
        // Sorted before visibility is computed, because the filtered lists take over the entries'
        // order. A column that cannot be sorted by leaves the order of the file.
        EntryOrdering::sortProject(*project, m_sortingColumn, m_ascending);
    }
    computeVisibility();
    // Sent when the lists are complete, so that receivers may read them at once.
    emit projectsReset();
    emit visibilityChanged();
    emit detailsUpdateRequested();
    noteWorkingEntries();
}

void ProjectCollection::newDatabase()
{
    replaceProjects({});
    setDataChanged(false);
}

bool ProjectCollection::loadCollection(const QString &path, QString *errorMessage)
{
    // A failed load leaves the open projects as they were, and they stay protected as before.
    const bool wasFinished = m_finishedLoading;
    // While this is off, setDataChanged() queues no protective save, so a half-done load cannot
    // trigger one.
    m_finishedLoading = false;
    // The file is read into a separate result; the open projects are touched after it has
    // succeeded.
    DataFileResult result = DataFile::load(path);
    if (!result.ok) {
        if (errorMessage)
            *errorMessage = result.message;
        m_finishedLoading = wasFinished;
        return false;
    }
    m_lastLoadConverted = result.convertedFromEarlierFormat;
    m_lastLoadRecovered = result.recovered;
    replaceProjects(std::move(result.projects));
    Settings::setValue(QStringLiteral("LastOpenFile"), path);
    Settings::sync();
    emit collectionLoaded(path);
    // Comes after collectionLoaded, so marks set by its receivers are cleared too. A save request
    // still waiting from the former file finds the mark off and does nothing.
    setDataChanged(false);
    m_finishedLoading = true;
    return true;
}

bool ProjectCollection::saveCollection(const QString &path, QString *errorMessage)
{
    // A failed save keeps the changed mark, so the projects still count as unsaved.
    if (!DataFile::save(path, m_projects, errorMessage))
        return false;
    setDataChanged(false);
    return true;
}

// ---- Projects ----

QList<Project *> ProjectCollection::projectArray() const
{
    QList<Project *> list;
    list.reserve(qsizetype(m_projects.size()));
    for (const auto &project : m_projects)
        list.append(project.get());
    return list;
}

Project *ProjectCollection::projectAt(int index) const
{
    return index >= 0 && index < projectCount() ? m_projects[std::size_t(index)].get() : nullptr;
}

// Compares addresses without looking into the project, so a pointer to one already deleted can be
// asked about and gives -1. The operations above use this as their test that a project belongs
// here.
int ProjectCollection::indexOfProject(const Project *project) const
{
    if (!project)
        return -1;
    const auto it
        = std::find_if(m_projects.begin(), m_projects.end(), [project](const auto &p) { return p.get() == project; });
    return it == m_projects.end() ? -1 : int(it - m_projects.begin());
}

QStringList ProjectCollection::projectNames() const
{
    QStringList names;
    for (const auto &project : m_projects)
        names.append(project->name());
    return names;
}

Project *ProjectCollection::projectWithName(const QString &name) const
{
    // With equal names the first project in the list wins.
    for (const auto &project : m_projects) {
        if (project->name() == name)
            return project.get();
    }
    return nullptr;
}

QList<Entry *> ProjectCollection::workingEntries() const
{
    QList<Entry *> working;
    for (const auto &project : m_projects) {
        for (const auto &entry : project->entries()) {
            // Flat fees are excluded before the cast, which holds for timer entries alone.
            if (!entry->isFlatFee() && entry->isWorking())
                working.append(static_cast<Entry *>(entry.get()));
        }
    }
    return working;
}

int ProjectCollection::numWorkingEntries() const
{
    int count = 0;
    for (const auto &project : m_projects) {
        for (const auto &entry : project->entries())
            count += !entry->isFlatFee() && entry->isWorking();
    }
    return count;
}

void ProjectCollection::noteWorkingEntries()
{
    const int count = numWorkingEntries();
    // Called after many kinds of change; the signal goes out when the number differs from the last
    // one announced.
    if (count == m_lastWorkingCount)
        return;
    m_lastWorkingCount = count;
    emit workingEntriesChanged(count);
}

// ---- Sorting ----

void ProjectCollection::sortByColumn(const QString &columnIdentifier)
{
    m_sortingColumn = columnIdentifier;
    m_ascending = !m_ascending;
    Settings::setValue(QStringLiteral("sortingColumn"), m_sortingColumn);
    Settings::setValue(QStringLiteral("sortAscending"), m_ascending);
    emit sortingChanged(m_sortingColumn, m_ascending);
    sortAllProjects();
}

void ProjectCollection::sortEntriesOfProject(Project *project)
{
    // For a column that cannot be sorted by nothing would move, so no signal is sent either.
    if (!project || !EntryOrdering::isSortableColumn(m_sortingColumn))
        return;
    EntryOrdering::sortProject(*project, m_sortingColumn, m_ascending);
    // The filtered lists keep the list order, so they follow the new one.
    refreshVisibility(project);
    emit entriesChanged(project);
}

void ProjectCollection::sortAllProjects()
{
    if (!EntryOrdering::isSortableColumn(m_sortingColumn))
        return;
    for (const auto &project : m_projects)
        EntryOrdering::sortProject(*project, m_sortingColumn, m_ascending);
    // One pass after all projects are sorted replaces a refresh per project, and the signals
    // follow when the filtered lists are in the new order.
    updateVisibleProjects();
    for (const auto &project : m_projects)
        emit entriesChanged(project.get());
}

// ---- Visibility ----

void ProjectCollection::setCurrentFilter(const Filter *filter)
{
    // Keeps a copy, so later edits to the caller's filter show after another call. Null removes
    // the filter.
    m_currentFilter = filter ? std::make_unique<Filter>(*filter) : nullptr;
    updateVisibleProjects();
    emit detailsUpdateRequested();
}

void ProjectCollection::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    for (int i = 0; i < m_searchQuery->criteriaCount(); ++i)
        m_searchQuery->criterionAtIndex(i)->setObjectValue(text);
    updateVisibleProjects();
    emit detailsUpdateRequested();
}

void ProjectCollection::setHideFadedProjects(bool hide)
{
    if (hide == m_hideFadedProjects)
        return;
    // The visible list does not depend on this flag, so nothing is computed again; moveProject()
    // reads it to know which list a position refers to.
    m_hideFadedProjects = hide;
    emit hideFadedProjectsChanged(hide);
}

bool ProjectCollection::isFiltering() const
{
    // Projects hidden by their customer do not count here: they take whole projects away and need
    // no entry lists.
    return m_currentFilter || !m_searchText.isEmpty();
}

void ProjectCollection::updateVisibleProjects()
{
    computeVisibility();
    emit visibilityChanged();
}

QList<Project *> ProjectCollection::computeVisibleProjectList() const
{
    QList<Project *> visible;
    for (const auto &project : m_projects) {
        // Customers are asked first and the filter's project query runs over what is left. The
        // search text plays no part, so a project without a matching entry stays visible.
        if (!isHiddenByCustomer(project.get()))
            visible.append(project.get());
    }
    if (const MPSearchQuery *query = m_currentFilter ? m_currentFilter->projectQuery() : nullptr)
        visible = query->findAllMatchingObjectsIn(visible);
    return visible;
}

// The full pass, which sends no signal; callers do that when their own state is complete.
void ProjectCollection::computeVisibility()
{
    m_filteredEntries.clear();
    m_shownEntries.clear();
    m_visibleProjects = computeVisibleProjectList();
    m_visibleSet = QSet<const Project *>(m_visibleProjects.cbegin(), m_visibleProjects.cend());
    // Kept so that refreshVisibility() can tell whether the stored lists still hold.
    m_passContext = MPMatchContext::current();
    // Without a filter or search the entry tables stay empty, which readers must take as nothing
    // filtered and not as nothing shown.
    if (!isFiltering())
        return;
    for (Project *project : std::as_const(m_visibleProjects)) {
        QList<EntryBase *> shown = filterEntries(project->entries(), m_passContext);
        for (const EntryBase *entry : std::as_const(shown))
            m_shownEntries.insert(entry);
        m_filteredEntries.insert(project, std::move(shown));
    }
}

// The cheaper pass after a change to one project: it filters that project's entries again and
// takes over the stored lists of the others. Null means no entries have changed, as after a move
// in the list.
void ProjectCollection::refreshVisibility(const Project *changed)
{
    // The entries of the other projects are as the last pass left them, unless the day has turned
    // since (date filters such as "is today" would answer differently now).
    const MPMatchContext context = MPMatchContext::current();
    if (!isFiltering() || context.today != m_passContext.today
        || context.firstDayOfWeek != m_passContext.firstDayOfWeek) {
        updateVisibleProjects();
        return;
    }
    // Done anew in any case, since the changed project may enter or leave the list through the
    // filter.
    m_visibleProjects = computeVisibleProjectList();
    QHash<const Project *, QList<EntryBase *>> filtered;
    filtered.reserve(m_visibleProjects.size());
    QList<const Project *> computed;
    for (Project *project : std::as_const(m_visibleProjects)) {
        auto kept = m_filteredEntries.find(project);
        if (project != changed && kept != m_filteredEntries.end()) {
            // The list moves to the new table and its entries stay in the set of shown ones, so an
            // unchanged project costs no filtering.
            filtered.insert(project, std::move(kept.value()));
            m_filteredEntries.erase(kept);
            continue;
        }
        filtered.insert(project, filterEntries(project->entries(), context));
        computed.append(project);
    }
    // What is left in the old table belongs to projects that changed or left the list.
    for (auto it = m_filteredEntries.cbegin(); it != m_filteredEntries.cend(); ++it) {
        // The pointers serve as keys here and are not followed, so it does not matter whether the
        // entry still exists.
        for (const EntryBase *entry : it.value())
            m_shownEntries.remove(entry);
    }
    // Adding has to come after removing. If a project showed e1 and e2 and now shows e2 and e3,
    // the loop above takes out e1 and e2 and this one puts in e2 and e3; the other way round e2
    // would be lost.
    for (const Project *project : std::as_const(computed)) {
        for (const EntryBase *entry : std::as_const(filtered[project]))
            m_shownEntries.insert(entry);
    }
    m_filteredEntries = std::move(filtered);
    m_visibleSet = QSet<const Project *>(m_visibleProjects.cbegin(), m_visibleProjects.cend());
    emit visibilityChanged();
}

// Serves lists of plain pointers and a project's own smart pointers, which std::to_address makes
// alike. An entry has to pass the filter's query and the search; where one of them is absent, its
// test is skipped. The context is handed in so that one pass judges all its entries by the same
// day.
template<typename Range>
QList<EntryBase *> ProjectCollection::filterEntries(const Range &entries, const MPMatchContext &context) const
{
    const MPSearchQuery *entryQuery = m_currentFilter ? m_currentFilter->entryQuery() : nullptr;
    const bool searching = !m_searchText.isEmpty();
    QList<EntryBase *> result;
    // A query that stops at its first match keeps that meaning: it runs over the list as a whole.
    if (entryQuery && entryQuery->searchMode() != MPSearchQuery::allMatchesMode) {
        result = entryQuery->findAllMatchingObjectsIn(entries);
        // The search narrows the query's result afterwards. Testing both together could let the
        // query go on to a later entry when the search refuses its first match.
        return searching ? m_searchQuery->findAllMatchingObjectsIn(result) : result;
    }
    // A query without criteria finds nothing.
    if (entryQuery && entryQuery->criteriaCount() == 0)
        return result;
    // One pass over the entries with both tests, rather than a list per query.
    const auto count = std::size_t(std::ranges::size(entries));
    const auto first = std::ranges::begin(entries);
    for (std::size_t i = 0; i < count; ++i) {
        if (i + entryPrefetchDistance < count)
            prefetchEntry(std::to_address(first[i + entryPrefetchDistance]));
        if (i + textPrefetchDistance < count)
            __builtin_prefetch(std::to_address(first[i + textPrefetchDistance])->comment().constData());
        EntryBase *entry = std::to_address(first[i]);
        if (entryQuery && !entryQuery->queryMatchesObject(entry, context))
            continue;
        if (searching && !m_searchQuery->queryMatchesObject(entry, context))
            continue;
        result.append(entry);
    }
    return result;
}

QList<EntryBase *> ProjectCollection::filterEntriesArray(const QList<EntryBase *> &entries) const
{
    // Filters any list by the present filter and search without touching the stored tables.
    return filterEntries(entries, MPMatchContext::current());
}

bool ProjectCollection::isProjectFiltered(const Project *project) const
{
    // The customer is asked directly and not just through the set, so a project hidden since the
    // last pass counts as filtered at once. Null counts as filtered too.
    if (!project || isHiddenByCustomer(project))
        return true;
    return !m_visibleSet.contains(project);
}

bool ProjectCollection::isEntryFiltered(const EntryBase *entry) const
{
    if (!entry)
        return true;
    // The set of shown entries is empty while nothing is filtered, so it must not be asked then.
    if (!isFiltering())
        return isProjectFiltered(entry->parent());
    return isProjectFiltered(entry->parent()) || !m_shownEntries.contains(entry);
}

// Gives a pointer into the table, which holds until the next pass rebuilds it. Null means there is
// no list: nothing is being filtered, or the project is not visible.
const QList<EntryBase *> *ProjectCollection::filteredEntriesForProject(const Project *project) const
{
    const auto it = m_filteredEntries.constFind(project);
    return it == m_filteredEntries.cend() ? nullptr : &it.value();
}

const QList<EntryBase *> *ProjectCollection::filteredEntriesForProject(const QString &projectName) const
{
    return filteredEntriesForProject(projectWithName(projectName));
}

// ---- Totals ----

int ProjectCollection::filteredTotalDurationOfProject(const Project *project) const
{
    // Every entry of a filtered-out project is filtered out; the project is asked once, not per entry.
    if (!project || isProjectFiltered(project))
        return 0;
    const bool filtering = isFiltering();
    int total = 0;
    for (const auto &entry : project->entries()) {
        // Counts finished timer entries alone: 60 and 30 finished minutes beside a running entry
        // give 90.
        if (!entry->isFlatFee() && entry->isFinished() && (!filtering || m_shownEntries.contains(entry.get())))
            total += entry->effectiveDuration();
    }
    return total;
}

QString ProjectCollection::statusBarInfo() const
{
    int duration = 0;
    float wages = 0.0f;
    // Both sums cover the visible projects and, through the filter, the entries shown in them.
    for (const Project *project : m_visibleProjects) {
        duration += filteredTotalDurationOfProject(project);
        wages += project->totalWagesWithFilter(true, this);
    }
    return QStringLiteral("%1: %2\t%3: %4")
        .arg(tr("Total duration"), formattedTime(duration), tr("Total wages"), formattedWages(wages));
}

QString ProjectCollection::formattedTime(int minutes)
{
    return HelpFunctions::makeStringFromMinutes(minutes);
}

QString ProjectCollection::formattedWages(double wages) const
{
    return m_currencyFormatter ? m_currencyFormatter->stringFromNumber(wages) : Locale::formatCurrency(wages);
}

// ---- Changes made by the undo commands ----

void ProjectCollection::insertProjectAt(std::unique_ptr<Project> project, int index)
{
    // An index below 0 becomes 0, and one past the end appends.
    index = std::clamp(index, 0, projectCount());
    Project *added = project.get();
    // Adopted before it is in the list, so receivers of projectAdded find it fully connected.
    adopt(added);
    m_projects.insert(m_projects.begin() + index, std::move(project));
    emit projectAdded(added, index);
    refreshVisibility(added);
    emit detailsUpdateRequested();
    noteWorkingEntries();
    setDataChanged(true);
}

// The index must be valid, as it is not checked. Ownership passes to the caller, and dropping the
// result destroys the project.
std::unique_ptr<Project> ProjectCollection::takeProjectAt(int index)
{
    std::unique_ptr<Project> project = std::move(m_projects[std::size_t(index)]);
    m_projects.erase(m_projects.begin() + index);
    // The project is out of the list by now but still alive, so receivers may look at it.
    emit projectRemoved(project.get(), index);
    refreshVisibility(project.get());
    emit detailsUpdateRequested();
    noteWorkingEntries();
    setDataChanged(true);
    return project;
}

void ProjectCollection::moveProjectInList(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= projectCount() || to >= projectCount())
        return;
    // In A, B, C, D a move from 0 to 2 rotates the first three to B, C, A, D, and one from 3 to 1
    // rotates the last three to A, D, B, C. In both cases "to" is the place after the move.
    auto first = m_projects.begin();
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
    emit projectMoved(m_projects[std::size_t(to)].get(), from, to);
    refreshVisibility(nullptr);
    emit detailsUpdateRequested();
    setDataChanged(true);
}

void ProjectCollection::afterEntriesChanged(Project *project, bool sort)
{
    // Sorting comes first, because the filtered lists made next copy the entries' order.
    if (sort)
        EntryOrdering::sortProject(*project, m_sortingColumn, m_ascending);
    refreshVisibility(project);
    emit entriesChanged(project);
    emit projectChanged(project);
    emit detailsUpdateRequested();
    noteWorkingEntries();
    setDataChanged(true);
}

// Announces the entry and nothing else; refreshing visibility, totals and the changed mark is left
// to the caller.
void ProjectCollection::afterRecordChanged(EntryBase *entry)
{
    emit entryChanged(entry);
}

// For changes to the project's own values: its entries are neither sorted again nor counted for
// running timers.
void ProjectCollection::afterProjectChanged(Project *project)
{
    emit projectChanged(project);
    refreshVisibility(project);
    emit detailsUpdateRequested();
    setDataChanged(true);
}
