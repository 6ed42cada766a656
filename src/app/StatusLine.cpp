/*
 * Keeps a duration and a wage total per project and joins them into one line of text. Signals of
 * the collection queue projects in dirty_; a timer then runs work(), which moves one project at a
 * time into current_, lets step() add up its entries and stores the result in totals_. text() sums
 * what is stored and starts no work itself. The three members hold bare project pointers between
 * events, so a project that goes away has to leave all of them before the next slice.
 */
#include "StatusLine.h"

#include "collection/ProjectCollection.h"
#include "model/EntryBase.h"
#include "model/FlatFeeEntry.h"
#include "model/Project.h"

#include <QElapsedTimer>

namespace {

// The time one slice may take from the event loop.
constexpr qint64 sliceBudgetMs = 8;
constexpr int entriesBetweenClockReads = 64;

} // namespace

StatusLine::StatusLine(ProjectCollection *collection, QObject *parent)
    : QObject(parent)
    , collection_(collection)
{
    slice_.setSingleShot(true);
    // An interval of 0 lets the timer fire as soon as the event loop is free, and being single
    // shot it runs again only when schedule() asks for it.
    slice_.setInterval(0);
    connect(&slice_, &QTimer::timeout, this, [this] { work(sliceBudgetMs); });

    using C = ProjectCollection;
    connect(collection, &C::projectsAboutToBeReset, this, &StatusLine::forgetAll);
    // The second call replaces the pointers queued before the reset with those of the projects
    // that exist after it.
    connect(collection, &C::projectsReset, this, &StatusLine::forgetAll);
    connect(collection, &C::projectAdded, this, [this](Project *project) { forget(project); });
    connect(collection, &C::projectRemoved, this, [this](Project *project) {
        totals_.remove(project);
        dirty_.removeAll(project);
        if (current_.project == project)
            current_ = {};
        anyNamedChange_ = true;
        // A removal queues no pass that would report it later, so the signal is sent from here.
        emit changed();
    });
    connect(collection, &C::projectChanged, this, &StatusLine::forget);
    connect(collection, &C::entriesChanged, this, &StatusLine::forget);
    connect(collection, &C::entryChanged, this, &StatusLine::forgetEntry);
    // Without a filter or a search a project's totals depend on the project alone; with one, and
    // when one ends, every new pass may leave other entries in.
    connect(collection, &C::visibilityChanged, this, [this] {
        const bool filtering = collection_->isFiltering();
        if (filtering || wasFiltering_)
            forgetAll();
        else
            emit changed();
        wasFiltering_ = filtering;
    });
    // A change that named its project or entry has already queued its work, so the mark adds
    // nothing to it. A mark without such a signal since the last one does not tell where the
    // change was, and everything is added up again. The flag is cleared last because forgetAll()
    // sets it too.
    connect(collection, &C::dataChangedMarkSet, this, [this](bool changed) {
        if (changed && !anyNamedChange_)
            forgetAll();
        anyNamedChange_ = false;
    });
    forgetAll();
}

void StatusLine::forget(const Project *project)
{
    anyNamedChange_ = true;
    // A half-done pass may hold amounts from before the change, so it is dropped. work() took its
    // project out of dirty_, which is why the project gets queued again below and restarts at
    // entry 0.
    if (current_.project == project)
        current_ = {};
    if (!dirty_.contains(project))
        dirty_.append(project);
    schedule();
}

void StatusLine::forgetEntry(const EntryBase *entry)
{
    if (entry && entry->parent())
        forget(entry->parent());
    else
        forgetAll();
}

void StatusLine::forgetAll()
{
    anyNamedChange_ = true;
    current_ = {};
    dirty_.clear();
    for (const Project *project : collection_->projectArray())
        dirty_.append(project);
    // Totals of projects that are gone must not be summed while the new ones are added up.
    QHash<const Project *, Totals> kept;
    for (const Project *project : std::as_const(dirty_)) {
        if (totals_.contains(project))
            kept.insert(project, totals_.value(project));
    }
    totals_ = std::move(kept);
    schedule();
}

void StatusLine::schedule()
{
    if (!slice_.isActive())
        slice_.start();
}

// A budget of 0 turns off the clock checks in work() and step(). If the timer is still pending,
// its slice finds nothing left and emits nothing.
void StatusLine::complete()
{
    work(0);
}

// The sums of ProjectCollection::filteredTotalDurationOfProject and Project::totalWagesWithFilter,
// entry by entry, so a pass can stop and go on later.
bool StatusLine::step(Pass &pass, qint64 budgetMs, qint64 startedMs) const
{
    const Project &project = *pass.project;
    const bool projectFiltered = collection_->isProjectFiltered(&project);
    const auto &entries = project.entries();
    QElapsedTimer clock;
    clock.start();
    int sinceClockRead = 0;
    while (pass.next < entries.size()) {
        const EntryBase *entry = entries[pass.next++].get();
        if (!projectFiltered && !collection_->isEntryFiltered(entry)) {
            // A flat fee adds wages but no minutes; a timer that is still working adds neither.
            if (entry->isFlatFee()) {
                pass.totals.wages += static_cast<const FlatFeeEntry *>(entry)->amount();
            } else if (!entry->isWorking()) {
                const int minutes = entry->effectiveDuration();
                pass.totals.minutes += minutes;
                // Rounded to float after each entry: 90 minutes at an hourly wage of 20 add 1.5 *
                // 20 = 30.
                pass.totals.wages = float(pass.totals.wages + minutes / 60.0 * project.hourlyWage());
            }
        }
        if (budgetMs > 0 && ++sinceClockRead == entriesBetweenClockReads) {
            sinceClockRead = 0;
            // startedMs is the part of the budget used up before this project. The comparison is
            // returned instead of false because the last entry may just have been read: with
            // exactly 64 entries, next is 64 at the first clock read and the pass is done.
            if (startedMs + clock.elapsed() >= budgetMs)
                return pass.next >= entries.size();
        }
    }
    return true;
}

void StatusLine::work(qint64 budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    bool progressed = false;
    for (;;) {
        if (!current_.project) {
            if (dirty_.isEmpty())
                break;
            current_ = { dirty_.takeFirst(), 0, {} };
            // Looked up by address before step() follows the pointer.
            if (collection_->indexOfProject(current_.project) < 0) {
                current_ = {};
                continue;
            }
        }
        if (step(current_, budgetMs, clock.elapsed())) {
            totals_.insert(current_.project, current_.totals);
            current_ = {};
            progressed = true;
        }
        // Tested after step(), so even a slow slice gets through a whole project or at least 64
        // entries, and the work moves forward.
        if (budgetMs > 0 && clock.elapsed() >= budgetMs)
            break;
    }
    if (!isComplete())
        schedule();
    if (progressed)
        emit changed();
}

QString StatusLine::text() const
{
    int minutes = 0;
    // Single precision, as the projects keep their wages.
    float wages = 0.0f;
    for (const Project *project : collection_->visibleProjects()) {
        // A project that has not been added up yet is left out of the sum until its first pass
        // ends.
        const auto found = totals_.constFind(project);
        if (found == totals_.constEnd())
            continue;
        minutes += found->minutes;
        wages += found->wages;
    }
    return QStringLiteral("%1: %2\t%3: %4")
        .arg(tr("Total duration"), ProjectCollection::formattedTime(minutes), tr("Total wages"),
            collection_->formattedWages(wages));
}
