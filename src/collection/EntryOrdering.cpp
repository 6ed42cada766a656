#include "EntryOrdering.h"

#include "model/Entry.h"
#include "model/FlatFeeEntry.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace EntryOrdering {

namespace {

template<typename T> int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Times of day are fixed-width "HH:mm" texts, so their text order is their time order.
int compareTimeTexts(const QString &a, const QString &b)
{
    const int c = QStringView(a).compare(QStringView(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compareSameDay(const EntryBase &a, const EntryBase &b)
{
    if (a.isFlatFee() || b.isFlatFee())
        return 0;
    const auto &ea = static_cast<const Entry &>(a);
    const auto &eb = static_cast<const Entry &>(b);
    if (ea.hasPeriod() && eb.hasPeriod()) {
        if (const int c = compareTimeTexts(ea.fromTime(), eb.fromTime()))
            return c;
        if (ea.isWorking() != eb.isWorking())
            return ea.isWorking() ? 1 : -1;
        if (ea.isWorking())
            return 0;
        return compareTimeTexts(ea.toTime(), eb.toTime());
    }
    return threeWay(ea.effectiveDuration(), eb.effectiveDuration());
}

} // namespace

int compareDay(const EntryBase &a, const EntryBase &b)
{
    // An invalid day (a text that does not parse) sorts before every real day.
    const QDate da = a.startDay();
    const QDate db = b.startDay();
    const qint64 ja = da.isValid() ? da.toJulianDay() : std::numeric_limits<qint64>::min();
    const qint64 jb = db.isValid() ? db.toJulianDay() : std::numeric_limits<qint64>::min();
    if (const int c = threeWay(ja, jb))
        return c;
    return compareSameDay(a, b);
}

int compareDescription(const EntryBase &a, const EntryBase &b)
{
    return compareNumericLiteral(a.comment(), b.comment());
}

int compareAction(const EntryBase &a, const EntryBase &b)
{
    return threeWay(a.isWorking(), b.isWorking());
}

int compareDuration(const EntryBase &a, const EntryBase &b)
{
    if (a.isFlatFee() != b.isFlatFee())
        return a.isFlatFee() ? 1 : -1;
    if (a.isFlatFee())
        return threeWay(static_cast<const FlatFeeEntry &>(a).amount(), static_cast<const FlatFeeEntry &>(b).amount());
    return threeWay(a.effectiveDuration(), b.effectiveDuration());
}

int compareNumericLiteral(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    int zerosTieBreak = 0;
    while (i < a.size() && j < b.size()) {
        const QChar ca = a[i];
        const QChar cb = b[j];
        const bool digitA = ca >= u'0' && ca <= u'9';
        const bool digitB = cb >= u'0' && cb <= u'9';
        if (!digitA || !digitB) {
            if (ca != cb)
                return ca.unicode() < cb.unicode() ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        // Two digit runs: skip leading zeros, then the longer run is the larger number, and runs of
        // one length compare digit by digit.
        const qsizetype startA = i;
        const qsizetype startB = j;
        while (i < a.size() && a[i] == u'0')
            ++i;
        while (j < b.size() && b[j] == u'0')
            ++j;
        const qsizetype sigA = i;
        const qsizetype sigB = j;
        while (i < a.size() && a[i] >= u'0' && a[i] <= u'9')
            ++i;
        while (j < b.size() && b[j] >= u'0' && b[j] <= u'9')
            ++j;
        const qsizetype lenA = i - sigA;
        const qsizetype lenB = j - sigB;
        if (lenA != lenB)
            return lenA < lenB ? -1 : 1;
        for (qsizetype k = 0; k < lenA; ++k) {
            if (a[sigA + k] != b[sigB + k])
                return a[sigA + k].unicode() < b[sigB + k].unicode() ? -1 : 1;
        }
        if (zerosTieBreak == 0)
            zerosTieBreak = threeWay(sigA - startA, sigB - startB);
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return zerosTieBreak;
}

bool isSortableColumn(const QString &columnIdentifier)
{
    return columnIdentifier == u"Day_Col" || columnIdentifier == u"Description_Col" || columnIdentifier == u"Action_Col"
        || columnIdentifier == u"Duration_Col";
}

using Comparison = int (*)(const EntryBase &, const EntryBase &);

static Comparison comparisonFor(const QString &columnIdentifier)
{
    if (columnIdentifier == u"Day_Col")
        return compareDay;
    if (columnIdentifier == u"Description_Col")
        return compareDescription;
    if (columnIdentifier == u"Action_Col")
        return compareAction;
    if (columnIdentifier == u"Duration_Col")
        return compareDuration;
    return nullptr;
}

int compare(const QString &columnIdentifier, const EntryBase &a, const EntryBase &b)
{
    const Comparison comparison = comparisonFor(columnIdentifier);
    return comparison ? comparison(a, b) : 0;
}

Project::EntryOrder orderFor(const QString &columnIdentifier, bool ascending)
{
    const Comparison comparison = comparisonFor(columnIdentifier);
    if (!comparison)
        return [](const EntryBase &, const EntryBase &) { return false; };
    if (ascending)
        return [comparison](const EntryBase &a, const EntryBase &b) { return comparison(a, b) < 0; };
    return [comparison](const EntryBase &a, const EntryBase &b) { return comparison(a, b) > 0; };
}

namespace {

// What the day order reads of an entry, read once per sort instead of once per comparison.
struct DayKey
{
    qint64 day;
    const EntryBase *entry;
    const QString *fromTime; // null unless a timer entry with a period
    const QString *toTime;
    bool flatFee;
    bool working;
};

DayKey dayKey(const EntryBase &entry)
{
    const QDate day = entry.startDay();
    DayKey key { day.isValid() ? day.toJulianDay() : std::numeric_limits<qint64>::min(), &entry, nullptr, nullptr,
        entry.isFlatFee(), entry.isWorking() };
    if (!key.flatFee && entry.hasPeriod()) {
        const auto &timer = static_cast<const Entry &>(entry);
        key.fromTime = &timer.fromTime();
        key.toTime = &timer.toTime();
    }
    return key;
}

// compareDay() on keys.
int compareDayKeys(const DayKey &a, const DayKey &b)
{
    if (const int c = threeWay(a.day, b.day))
        return c;
    if (a.flatFee || b.flatFee)
        return 0;
    if (a.fromTime && b.fromTime) {
        if (const int c = compareTimeTexts(*a.fromTime, *b.fromTime))
            return c;
        if (a.working != b.working)
            return a.working ? 1 : -1;
        if (a.working)
            return 0;
        return compareTimeTexts(*a.toTime, *b.toTime);
    }
    return threeWay(a.entry->effectiveDuration(), b.entry->effectiveDuration());
}

} // namespace

void sortProject(Project &project, const QString &columnIdentifier, bool ascending)
{
    if (!isSortableColumn(columnIdentifier))
        return;
    if (columnIdentifier != u"Day_Col") {
        project.sortEntries(orderFor(columnIdentifier, ascending));
        return;
    }
    Project::EntryList entries = project.takeEntries();
    std::vector<DayKey> keys;
    keys.reserve(entries.size());
    for (const auto &entry : entries)
        keys.push_back(dayKey(*entry));
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&keys, ascending](std::size_t a, std::size_t b) {
        const int c = compareDayKeys(keys[a], keys[b]);
        return ascending ? c < 0 : c > 0;
    });
    Project::EntryList sorted;
    sorted.reserve(entries.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(entries[i]));
    project.setEntries(std::move(sorted));
}

} // namespace EntryOrdering
