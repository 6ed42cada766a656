/*
 * Builds projects and entries in memory and offers them to an exporter as an ExportSource. The
 * free functions fill an entry, hand its ownership to the project and return a borrowed pointer,
 * which a test can use to change or filter that entry. Collection owns the projects, the filter
 * and the customers, while source() passes on plain pointers to them, so a Collection has to
 * outlive the exporters that use it. The clock is not set here: a test that needs the fixed time
 * must pass now() to it.
 */
#pragma once

// A small collection for the export tests: projects built in code, a filter that leaves out exactly
// the records it is told, and customers by id.

#include "export/ExportTypes.h"
#include "model/Entry.h"
#include "model/FlatFeeEntry.h"
#include "model/PauseEntry.h"
#include "model/Project.h"
#include "platform/Clock.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <vector>

namespace fixture {

inline Entry *plainEntry(
    Project &project, const QString &day, int minutes, const QString &comment = {}, bool checked = false)
{
    auto entry = std::make_unique<Entry>();
    entry->setDate(day);
    entry->setTime(minutes);
    entry->setComment(comment);
    entry->setChecked(checked);
    return project.addEntry(std::move(entry));
}

// The minutes are stored as given and not worked out from the times, so the caller must pass a
// number that fits: 22:00 to 01:15 on the next day is 120 + 75 = 195.
inline Entry *periodEntry(Project &project, const QString &fromDay, const QString &fromTime, const QString &toDay,
    const QString &toTime, int minutes, const QString &comment = {}, bool checked = false)
{
    auto entry = std::make_unique<Entry>();
    entry->setHasPeriod(true);
    entry->setFromDate(fromDay);
    entry->setFromTime(fromTime);
    entry->setToDate(toDay);
    entry->setToTime(toTime);
    entry->setTime(minutes);
    entry->setComment(comment);
    entry->setChecked(checked);
    return project.addEntry(std::move(entry));
}

// Sets neither an end nor minutes; the working flag is what marks the entry as still running.
inline Entry *runningEntry(
    Project &project, const QString &fromDay, const QString &fromTime, const QString &comment = {})
{
    auto entry = std::make_unique<Entry>();
    entry->setHasPeriod(true);
    entry->setFromDate(fromDay);
    entry->setFromTime(fromTime);
    entry->setIsWorking(true);
    entry->setComment(comment);
    return project.addEntry(std::move(entry));
}

inline FlatFeeEntry *flatFee(
    Project &project, const QString &day, float amount, const QString &comment = {}, bool checked = false)
{
    auto entry = std::make_unique<FlatFeeEntry>();
    entry->setDate(day);
    entry->setAmount(amount);
    entry->setComment(comment);
    entry->setChecked(checked);
    return project.addFlatFeeEntry(std::move(entry));
}

// Both sets hold what is to be left out, so empty sets let everything through. Records are matched
// by address: insert pointers to the collection's own objects, not to equal copies.
class Filter : public ExportFilterQuestions
{
public:
    QSet<const Project *> projects;
    QSet<const EntryBase *> entries;

    bool isProjectFiltered(const Project *project) const override { return projects.contains(project); }
    bool isEntryFiltered(const EntryBase *entry) const override { return entries.contains(entry); }
};

class Customers : public ExportCustomerLookup
{
public:
    QHash<int, ExportCustomer> byID;
    // Gives a copy of the customer, or nullopt for an unknown id. constFind leaves the hash as it
    // is, where operator[] on a non-const hash would add an empty customer.
    std::optional<ExportCustomer> customerWithID(int customerID) const override
    {
        const auto it = byID.constFind(customerID);
        return it == byID.constEnd() ? std::nullopt : std::optional<ExportCustomer>(*it);
    }
};

// "Now" for every export test: Friday 18 December 2026, 10:30 in Berlin.
inline QDateTime now()
{
    // No time zone is given, so this is local time in whatever zone the test process runs.
    return QDateTime(QDate(2026, 12, 18), QTime(10, 30));
}

// Two billed projects and one unpaid, with every kind of entry:
//   "Website" (wage 60): a plain entry, a same-day period, a two-day period, a running timer with a
//   finished pause, a flat fee; "Unpaid" (wage 0): one plain entry; "Other": not chosen in tests.
struct Collection
{
    // Held by pointer so that the projects stay put when the vector grows; website, unpaid and the
    // filter's sets rely on their addresses.
    std::vector<std::unique_ptr<Project>> projects;
    Filter filter;
    Customers customers;
    Project *website = nullptr;
    Project *unpaid = nullptr;
    Entry *running = nullptr;

    Collection()
    {
        website = add(QStringLiteral("Website"), QStringLiteral("Redesign\nphase 1"), 60.0f);
        plainEntry(*website, QStringLiteral("14.12.2026"), 90, QStringLiteral("Planning"), true);
        periodEntry(*website, QStringLiteral("15.12.2026"), QStringLiteral("09:00"), QStringLiteral("15.12.2026"),
            QStringLiteral("10:30"), 90, QStringLiteral("Call with \"Ann\", notes\nsecond line"));
        // Runs past midnight, so start day and end day differ.
        periodEntry(*website, QStringLiteral("16.12.2026"), QStringLiteral("22:00"), QStringLiteral("17.12.2026"),
            QStringLiteral("01:15"), 195, QString(), true);
        running
            = runningEntry(*website, QStringLiteral("18.12.2026"), QStringLiteral("08:00"), QStringLiteral("Fixes"));
        // From the start at 08:00 to the 10:30 of now() are 150 minutes, of which this pause takes
        // 20 and leaves 130.
        running->addPauseEntry(std::make_unique<PauseEntry>(
            QDateTime(QDate(2026, 12, 18), QTime(9, 0)), QDateTime(QDate(2026, 12, 18), QTime(9, 20))));
        // 150.5 has an exact float value, so no rounding error can show in the exported amount.
        flatFee(*website, QStringLiteral("16.12.2026"), 150.5f, QStringLiteral("Domain"));
        unpaid = add(QStringLiteral("Unpaid"), QString(), 0.0f);
        plainEntry(*unpaid, QStringLiteral("17.12.2026"), 30);
        Project *other = add(QStringLiteral("Other"), QStringLiteral("not exported"), 10.0f);
        plainEntry(*other, QStringLiteral("17.12.2026"), 600);
    }

    Project *add(const QString &name, const QString &description, float wage)
    {
        projects.push_back(std::make_unique<Project>(name, description, wage, 0, 0, 0, -1, QString()));
        return projects.back().get();
    }

    // Lists the projects in the order they were added, including "Other"; the tests choose among
    // them by name when they export. Projects added later are missing from a source made earlier,
    // while changes to the filter or the customers still reach it.
    ExportSource source() const
    {
        ExportSource source;
        for (const auto &project : projects)
            source.projects.append(project.get());
        source.filter = &filter;
        source.customers = &customers;
        return source;
    }
};

} // namespace fixture
