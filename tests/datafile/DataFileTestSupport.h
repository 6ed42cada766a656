/*
 * Builds project records in memory and turns them into text lines that tests can compare. The
 * entry builders set only the fields that belong to one kind of entry and hand over ownership
 * through unique_ptr. The describe overloads nest: a project list describes its projects, a
 * project its entries, and an entry its pauses. They print stored values, not values that depend
 * on the clock. makeVersion builds a project of any size from the same parts.
 */
#pragma once

// Small builders and a field-by-field description of projects, shared by the data-file tests
// and their helper program. Comparing descriptions shows the differing field in a failure.

#include "model/Entry.h"
#include "model/FlatFeeEntry.h"
#include "model/HelpFunctions.h"
#include "model/PauseEntry.h"
#include "model/Project.h"

#include <QDateTime>
#include <QStringList>

#include <memory>
#include <vector>

namespace datafiletest {

using ProjectList = std::vector<std::unique_ptr<Project>>;

// "yyyy-MM-dd HH:mm" in the test's time zone.
inline QDateTime moment(const char *text)
{
    // The text carries no offset, so it is taken as local time. Text that does not match the
    // pattern gives an invalid QDateTime, which momentText prints as "none".
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

inline std::unique_ptr<Entry> plainEntry(const QString &day, int minutes, const QString &comment)
{
    auto entry = std::make_unique<Entry>();
    entry->setDate(day);
    entry->setTime(minutes);
    entry->setComment(comment);
    return entry;
}

// The minutes are stored as passed and not worked out from the two moments, so the caller must
// keep them consistent.
inline std::unique_ptr<Entry> periodEntry(const QString &fromDate, const QString &fromTime, const QString &toDate,
    const QString &toTime, int minutes, const QString &comment)
{
    auto entry = std::make_unique<Entry>();
    entry->setHasPeriod(true);
    entry->setFromDate(fromDate);
    entry->setFromTime(fromTime);
    entry->setToDate(toDate);
    entry->setToTime(toTime);
    entry->setTime(minutes);
    entry->setComment(comment);
    return entry;
}

inline std::unique_ptr<Entry> runningEntry(const QString &fromDate, const QString &fromTime, const QString &comment)
{
    auto entry = std::make_unique<Entry>();
    entry->setHasPeriod(true);
    // The end and the minutes stay unset, which describe shows as to=[ ] and minutes=0.
    entry->setIsWorking(true);
    entry->setFromDate(fromDate);
    entry->setFromTime(fromTime);
    entry->setComment(comment);
    return entry;
}

inline void addPause(Entry &entry, const char *from, const char *to)
{
    entry.addPauseEntry(std::make_unique<PauseEntry>(moment(from), moment(to)));
}

inline std::unique_ptr<FlatFeeEntry> flatFee(const QString &day, float amount, const QString &comment)
{
    auto entry = std::make_unique<FlatFeeEntry>();
    entry->setDate(day);
    entry->setAmount(amount);
    entry->setComment(comment);
    return entry;
}

inline QString momentText(const QDateTime &moment)
{
    // A local time is printed without its offset, as in 2009-03-05T10:00:00.000, so two moments
    // compare by their local clock reading.
    return moment.isValid() ? moment.toString(Qt::ISODateWithMs) : QStringLiteral("none");
}

inline QStringList describe(const EntryBase &base)
{
    QStringList lines;
    // The three texts go in through one call that substitutes in a single pass, so a %2 inside a
    // comment is not taken for a placeholder.
    const QString common = QStringLiteral("checked=%1 comment=[%2] tags=[%3] attachments=[%4]")
                               .arg(base.isChecked())
                               .arg(base.comment(), base.tags(), base.attachments().join(QLatin1Char('|')));
    // This flag alone decides the static_cast below, so it must match the real type of the object.
    if (base.isFlatFee()) {
        const auto &entry = static_cast<const FlatFeeEntry &>(base);
        // Nine significant digits tell any two different floats apart: 0.1f prints as 0.100000001,
        // 150.5f as 150.5.
        lines << QStringLiteral("flat fee day=[%1] amount=%2 %3")
                     .arg(entry.date())
                     .arg(double(entry.amount()), 0, 'g', 9)
                     .arg(common);
        return lines;
    }
    const auto &entry = static_cast<const Entry &>(base);
    lines << QStringLiteral("entry period=%1 working=%2 day=[%3] from=[%4 %5] to=[%6 %7] minutes=%8 pausedAt=%9 %10")
                 .arg(entry.hasPeriod())
                 .arg(entry.isWorking())
                 .arg(entry.date(), entry.fromDate(), entry.fromTime(), entry.toDate(), entry.toTime())
                 .arg(entry.minutes())
                 .arg(momentText(entry.pausedAt()), common);
    for (const auto &pause : entry.pauseEntries())
        lines << QStringLiteral("  pause %1 - %2").arg(momentText(pause->from()), momentText(pause->to()));
    return lines;
}

inline QStringList describe(const Project &project)
{
    QStringList lines;
    lines << QStringLiteral("project name=[%1] description=[%2] tags=[%3] wage=%4 rounding=%5/%6/%7 expanded=%8 "
                            "customer=%9 attachments=[%10]")
                 .arg(project.name(), project.description(), project.tags())
                 .arg(double(project.hourlyWage()), 0, 'g', 9)
                 .arg(project.roundWhat())
                 .arg(project.roundTo())
                 .arg(project.roundType())
                 .arg(project.expanded())
                 .arg(project.customer())
                 .arg(project.attachments().join(QLatin1Char('|')));
    for (const auto &entry : project.entries())
        lines << describe(*entry);
    return lines;
}

inline QStringList describe(const ProjectList &projects)
{
    QStringList lines;
    for (const auto &project : projects)
        lines << describe(*project);
    return lines;
}

// One project with the given number of finished entries, each with a pause; the same arguments
// always give the same records.
inline ProjectList makeVersion(const QString &name, int entries)
{
    auto project = std::make_unique<Project>();
    project->setName(name);
    project->setDescription(QStringLiteral("%1 with %2 entries").arg(name).arg(entries));
    for (int i = 0; i < entries; ++i) {
        // The days wrap after a year: entry 364 falls on 31.12.2009 and entry 365 on 01.01.2009
        // again.
        const QString day = QDate(2009, 1, 1).addDays(i % 365).toString(QStringLiteral("dd.MM.yyyy"));
        auto entry = periodEntry(day, QStringLiteral("09:00"), day, QStringLiteral("10:30"), 90,
            QStringLiteral("%1 entry %2 für Müller & Co").arg(name).arg(i));
        // The pause runs from 09:30 to 09:40, inside the period. The 90 minutes are the whole span
        // from 09:00 to 10:30, with the pause not taken off.
        const QDateTime start = HelpFunctions::makeDateFromDateString(day, QStringLiteral("09:30"));
        entry->addPauseEntry(std::make_unique<PauseEntry>(start, start.addSecs(600)));
        project->addEntry(std::move(entry));
    }
    ProjectList list;
    list.push_back(std::move(project));
    return list;
}

} // namespace datafiletest
