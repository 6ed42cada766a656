/*
 * Builds ready-made projects, timer entries and flat fees so that a test can state a record in one
 * call. Days are passed as dd.MM.yyyy texts and times as HH:mm texts. Each record builder hands
 * back sole ownership, so the caller can go on changing the record before moving it into a project
 * or collection.
 */
#pragma once

// Small builders for the records the collection tests work on.

#include "model/Entry.h"
#include "model/FlatFeeEntry.h"
#include "model/HelpFunctions.h"
#include "model/Project.h"

#include <QTimeZone>

#include <memory>

namespace fx {

// Tuesday 5 March 2024, 12:00 in the tests' time zone.
inline QDateTime noon()
{
    return QDateTime(QDate(2024, 3, 5), QTime(12, 0));
}

// At 60 an hour one minute is worth 1.00, which keeps expected wages easy to read; -1 means no
// customer.
inline std::unique_ptr<Project> project(const QString &name, int customer = -1)
{
    return std::make_unique<Project>(name, QString(), 60.0f, 0, 0, 0, customer, QString());
}

inline std::unique_ptr<Entry> finished(
    const QString &day, const QString &from, const QString &to, const QString &comment = {}, const QString &tags = {})
{
    auto entry = std::make_unique<Entry>();
    entry->setHasPeriod(true);
    entry->setFromDate(day);
    entry->setFromTime(from);
    entry->setToDate(day);
    entry->setToTime(to);
    // The minutes come from the same texts as the period, so 09:00 to 10:00 stores 60. Both ends
    // share one day, so a period past midnight cannot be built here.
    entry->setTime(HelpFunctions::minutesBetween(
        HelpFunctions::makeDateFromDateString(day, from), HelpFunctions::makeDateFromDateString(day, to)));
    entry->setComment(comment);
    entry->setTags(tags);
    return entry;
}

inline std::unique_ptr<Entry> running(const QString &day, const QString &from, const QString &comment = {})
{
    auto entry = std::make_unique<Entry>();
    entry->setHasPeriod(true);
    entry->setFromDate(day);
    entry->setFromTime(from);
    entry->setIsWorking(true);
    entry->setComment(comment);
    return entry;
}

inline std::unique_ptr<Entry> plain(const QString &day, int minutes, const QString &comment = {})
{
    auto entry = std::make_unique<Entry>();
    entry->setDate(day);
    entry->setTime(minutes);
    entry->setComment(comment);
    return entry;
}

inline std::unique_ptr<FlatFeeEntry> flatFee(const QString &day, float amount, const QString &comment = {})
{
    auto entry = std::make_unique<FlatFeeEntry>();
    entry->setDate(day);
    entry->setAmount(amount);
    entry->setComment(comment);
    return entry;
}

} // namespace fx
