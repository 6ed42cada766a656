/*
 * Turns clicks and menu commands into calls on the collection and then runs the hooks that bring
 * the display up to date. Commands for the list start from the selected item, which is asked for
 * anew each time; those from the status menu get a pointer stored when that menu was built and
 * check it against the collection first. Records are changed before the hooks run, so that these
 * read the new state. The selectedItem and projectCheckState hooks are called without a test and
 * must be set, while the others may be empty.
 */
#include "TimerCommands.h"

#include "collection/ProjectCollection.h"
#include "model/Entry.h"
#include "model/Project.h"

namespace {

// Flat fees have no timer and give null, as does a null entry, so callers need one test before
// using the result. The cast relies on anything that is not a flat fee being an Entry.
Entry *timerEntry(EntryBase *entry)
{
    return entry && !entry->isFlatFee() ? static_cast<Entry *>(entry) : nullptr;
}

// Collecting the pointers first means the pause and resume loops do not walk the project's own
// container while the collection is changing its entries.
QList<Entry *> timerEntriesOf(const Project &project)
{
    QList<Entry *> entries;
    for (const auto &entry : project.entries()) {
        if (Entry *timer = timerEntry(entry.get()))
            entries.append(timer);
    }
    return entries;
}

void call(const std::function<void()> &hook)
{
    if (hook)
        hook();
}

} // namespace

TimerCommands::TimerCommands(ProjectCollection *collection, Hooks hooks, QObject *parent)
    : QObject(parent)
    , collection_(collection)
    , hooks_(std::move(hooks))
{
}

// The same segment means different things by row. On a project the three start, resume and pause;
// on a working timer they resume, pause and stop. Segment 2 therefore pauses a project's timers
// but stops a single one.
void TimerCommands::actionButtonClicked(int segment)
{
    const SelectedItem item = hooks_.selectedItem();
    if (item.isProject()) {
        switch (segment) {
        case SegmentStart:
            collection_->startTimerInProject(item.project);
            if (hooks_.expandProject)
                hooks_.expandProject(item.project);
            call(hooks_.drawCountIcon);
            break;
        case SegmentResume:
            resumeItem(item);
            break;
        case SegmentPauseOrStop:
            pauseItem(item);
            break;
        default:
            break;
        }
    } else if (Entry *entry = timerEntry(item.entry); entry && entry->isWorking()) {
        // Only working timers show the segments; other rows have an empty cell there.
        switch (segment) {
        case SegmentStart:
            resumeItem(item);
            break;
        case SegmentResume:
            pauseItem(item);
            break;
        case SegmentPauseOrStop:
            stopFromList(entry);
            break;
        default:
            break;
        }
    }
    // Runs for unknown segments and rows without a command as well.
    call(hooks_.refreshStatusMenu);
}

// With the sheet hook set, the entry is not changed here and no other hook is run by this method.
void TimerCommands::stopFromList(Entry *entry)
{
    if (hooks_.stopThroughEntrySheet)
        hooks_.stopThroughEntrySheet(entry);
    else
        statusMenuStop(entry);
}

void TimerCommands::stateButtonClicked()
{
    const SelectedItem item = hooks_.selectedItem();
    if (item.isEntry()) {
        collection_->setEntryChecked(item.entry, !item.entry->isChecked());
    } else if (item.isProject()) {
        // Off and mixed both check everything; only a fully checked project is cleared.
        const bool checked = hooks_.projectCheckState(*item.project) != Qt::Checked;
        collection_->setProjectEntriesChecked(item.project, checked);
    } else {
        return;
    }
    // The visible projects are worked out again before the list reloads, so that the reload does
    // not show the set from before the check marks changed.
    collection_->updateVisibleProjects();
    collection_->setDataChanged(true);
    call(hooks_.reloadList);
}

void TimerCommands::pause()
{
    pauseItem(hooks_.selectedItem());
}

void TimerCommands::resume()
{
    resumeItem(hooks_.selectedItem());
}

void TimerCommands::pauseItem(const SelectedItem &item)
{
    if (item.isProject()) {
        // Only running entries change; telling the collection about the others would cost a
        // recomputation each on a project with years of entries.
        for (Entry *entry : timerEntriesOf(*item.project)) {
            if (entry->isWorking() && !entry->isPaused())
                collection_->pauseEntry(entry);
        }
    } else if (Entry *entry = timerEntry(item.entry)) {
        // A single entry is handed over whatever its state; the menu's enabling is decided
        // separately in canPause().
        collection_->pauseEntry(entry);
    } else {
        return;
    }
    // Reached for a project even when none of its timers was running. An empty selection or a flat
    // fee has returned above and leaves the data unmarked.
    afterPauseOrResume(false);
}

void TimerCommands::resumeItem(const SelectedItem &item)
{
    bool continued = false;
    if (item.isProject()) {
        // Only open pauses end here; finished entries of the project are not continued.
        for (Entry *entry : timerEntriesOf(*item.project)) {
            if (entry->isPaused())
                collection_->resumeEntry(entry);
        }
    } else if (Entry *entry = timerEntry(item.entry)) {
        // Must be read before resumeEntry(), which can change the state it tests. A finished timer
        // with a period gives true, a paused one that is still working gives false.
        continued = !entry->isWorking() && entry->hasPeriod();
        collection_->resumeEntry(entry);
    } else {
        return;
    }
    afterPauseOrResume(continued);
}

void TimerCommands::afterPauseOrResume(bool continued)
{
    collection_->setDataChanged(true);
    call(hooks_.reloadList);
    call(hooks_.updateDetails);
    call(hooks_.refreshStatusMenu);
    // Continuing a finished entry makes one more timer work, so the count icon is redrawn; ending
    // a pause leaves the number as it was.
    if (continued)
        call(hooks_.drawCountIcon);
}

void TimerCommands::deleteSelected()
{
    // The pointers in this copy are not used again after the delete. The hooks take no arguments
    // and have to look up the selection themselves. An entry without a parent project is left
    // alone.
    const SelectedItem item = hooks_.selectedItem();
    if (item.isProject())
        collection_->deleteProject(item.project);
    else if (item.isEntry() && item.entry->parent())
        collection_->deleteEntry(item.entry, item.entry->parent());
    else
        return;
    call(hooks_.updateDetails);
    call(hooks_.drawCountIcon);
    call(hooks_.refreshStatusMenu);
}

void TimerCommands::statusMenuStartTimer(Project *project)
{
    // The project comes from a menu item and may have been removed since that item was made.
    if (collection_->indexOfProject(project) < 0)
        return;
    collection_->startTimerInProject(project);
    call(hooks_.drawCountIcon);
    call(hooks_.refreshStatusMenu);
}

void TimerCommands::statusMenuPauseResume(Entry *entry, QAction *clicked)
{
    if (!isWorkingEntry(entry))
        return;
    // The state to reach, not the present one: a running entry gives true and is paused, a paused
    // one gives false and is resumed.
    const bool pausedNow = !entry->isPaused();
    if (pausedNow)
        collection_->pauseEntry(entry);
    else
        collection_->resumeEntry(entry);
    // The clicked item is updated in place. No refresh of the status menu follows here, as that
    // would replace the very item that was clicked.
    emit pauseStateShown(clicked, pausedNow);
    collection_->setDataChanged(true);
    call(hooks_.reloadList);
    call(hooks_.updateDetails);
}

void TimerCommands::statusMenuStop(Entry *entry)
{
    if (!isWorkingEntry(entry))
        return;
    collection_->stopEntry(entry);
    collection_->setDataChanged(true);
    // Unlike pausing, stopping changes which timers the menu lists, so it is rebuilt.
    call(hooks_.refreshStatusMenu);
    call(hooks_.reloadList);
    call(hooks_.updateDetails);
    call(hooks_.drawCountIcon);
}

// Compares addresses without following the pointer, so a deleted entry can be asked about. The
// const_cast only matches the list's element type.
bool TimerCommands::isWorkingEntry(const Entry *entry) const
{
    return entry && collection_->workingEntries().contains(const_cast<Entry *>(entry));
}

bool TimerCommands::canPause() const
{
    const SelectedItem item = hooks_.selectedItem();
    const Entry *entry = timerEntry(item.entry);
    return item.isProject() || (entry && entry->isWorking() && !entry->isPaused());
}

// A paused timer can go on and a finished one can be continued, but both need a period. A project
// row is accepted without looking at its entries.
bool TimerCommands::canResume() const
{
    const SelectedItem item = hooks_.selectedItem();
    const Entry *entry = timerEntry(item.entry);
    return item.isProject() || (entry && entry->hasPeriod() && (entry->isFinished() || entry->isPaused()));
}

// True for a project because the menu's stop passes SegmentPauseOrStop, which pauses the timers of
// a project.
bool TimerCommands::canStopFromMenu() const
{
    const SelectedItem item = hooks_.selectedItem();
    const Entry *entry = timerEntry(item.entry);
    return item.isProject() || (entry && entry->isWorking());
}

// Stricter than the menu: a project row has a null entry and gives false, and a working timer
// needs a period too.
bool TimerCommands::canStopFromToolbar() const
{
    const Entry *entry = timerEntry(hooks_.selectedItem().entry);
    return entry && entry->isWorking() && entry->hasPeriod();
}
