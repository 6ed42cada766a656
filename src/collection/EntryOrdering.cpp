/*
 * Compares and sorts a project's entries by a list column. The column's identifier is mapped to a
 * three-way comparison, which serves single comparisons directly and is turned into a less-than
 * test for sorting. The day column has a path of its own in sortProject(): what the comparison
 * needs is first gathered into keys, then positions are sorted by these keys and the entries moved
 * once. That path repeats the rules of compareDay() on keys, so a change to one has to be made in
 * the other as well.
 */
#include "EntryOrdering.h"

#include "model/Entry.h"
#include "model/FlatFeeEntry.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace EntryOrdering {

namespace {

// Needs nothing but the less-than operator. For booleans false comes before true, which the orders
// by working state build on.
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
        // With the same start, a running entry comes after a finished one: 09:00 to 10:00 sorts
        // before an entry running since 09:00. Two running ones have no end to compare and count
        // as equal.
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
    // False is less than true, so the ascending order puts running entries last.
    return threeWay(a.isWorking(), b.isWorking());
}

int compareDuration(const EntryBase &a, const EntryBase &b)
{
    // Minutes and amounts of money cannot be compared, so timer entries as a group come before
    // flat fees. Past this test both entries are of one kind, which the casts below rely on.
    if (a.isFlatFee() != b.isFlatFee())
        return a.isFlatFee() ? 1 : -1;
    if (a.isFlatFee())
        return threeWay(static_cast<const FlatFeeEntry &>(a).amount(), static_cast<const FlatFeeEntry &>(b).amount());
    return threeWay(a.effectiveDuration(), b.effectiveDuration());
}

// Walks both texts with a position each, since runs of digits may differ in length. For "item 9"
// and "item 10" the five leading characters match, then the runs have one and two significant
// digits, so the first text is the smaller.
int compareNumericLiteral(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    // Remembers the first difference in leading zeros; it counts only if nothing else tells the
    // texts apart.
    int zerosTieBreak = 0;
    while (i < a.size() && j < b.size()) {
        const QChar ca = a[i];
        const QChar cb = b[j];
        // Just the digits 0 to 9 form numbers; digits of other scripts compare as ordinary code
        // units.
        const bool digitA = ca >= u'0' && ca <= u'9';
        const bool digitB = cb >= u'0' && cb <= u'9';
        // A digit facing a non-digit is decided here by code unit, because the two cannot be
        // equal. Both positions therefore advance only over equal non-digits.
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
        // The significant digits start here. A run of zeros alone has none, so "0" and "000" have
        // the same value and differ in the tie-break alone.
        const qsizetype sigA = i;
        const qsizetype sigB = j;
        while (i < a.size() && a[i] >= u'0' && a[i] <= u'9')
            ++i;
        while (j < b.size() && b[j] >= u'0' && b[j] <= u'9')
            ++j;
        const qsizetype lenA = i - sigA;
        const qsizetype lenB = j - sigB;
        // Comparing lengths and then digits avoids turning the run into a number, so runs of any
        // length work without overflow.
        if (lenA != lenB)
            return lenA < lenB ? -1 : 1;
        for (qsizetype k = 0; k < lenA; ++k) {
            if (a[sigA + k] != b[sigB + k])
                return a[sigA + k].unicode() < b[sigB + k].unicode() ? -1 : 1;
        }
        // For "a07" and "a7" this notes 1 against 0 zeros and "a7" comes first. In "a07b" and
        // "a7c" the letters after the number decide before the note is used.
        if (zerosTieBreak == 0)
            zerosTieBreak = threeWay(sigA - startA, sigB - startB);
    }
    // A text that goes on after the other has ended comes later, and this outranks the zeros: "07"
    // sorts before "7x".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return zerosTieBreak;
}

// These identifiers have to match those in comparisonFor(): a column known there but missing here
// would be left unsorted by sortProject().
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
    // Descending tests for greater instead of negating the ascending test. A negated test would
    // also be true for equal entries, which is not a valid order for a sort and would lose their
    // sequence.
    return [comparison](const EntryBase &a, const EntryBase &b) { return comparison(a, b) > 0; };
}

namespace {

// A time text of up to five units packed so that comparing the numbers compares the texts as
// compareTimeTexts() does: the units padded with zeros, then the length. Longer texts are compared
// as texts.
struct PackedText
{
    // The first four code units, sixteen bits each, with the first one in the highest bits.
    quint64 units = 0;
    // The fifth unit in the upper half, the text's length in the lower.
    quint32 last = 0;
    bool packed = false;

    explicit PackedText(const QString &text)
    {
        if (text.size() > 5)
            return;
        packed = true;
        // "09:30" and "09:45" agree in the units '0', '9' and ':' and differ in the fourth, '3'
        // against '4', so the packed numbers already give the order. Places past the end are
        // filled with zero, and the length in the last field separates such a text from one with
        // real zero units.
        for (qsizetype i = 0; i < 4; ++i)
            units = units << 16 | (i < text.size() ? text[i].unicode() : 0u);
        last = quint32(text.size() == 5 ? text[4].unicode() : 0u) << 16 | quint32(text.size());
    }
};

int comparePacked(const PackedText &a, const PackedText &b, const QString &textA, const QString &textB)
{
    // A text that was too long has left its numbers at zero, so one such text sends the pair to
    // the text comparison.
    if (!a.packed || !b.packed)
        return compareTimeTexts(textA, textB);
    if (const int c = threeWay(a.units, b.units))
        return c;
    return threeWay(a.last, b.last);
}

// What the day order reads of an entry, read once per sort instead of once per comparison: the
// entries lie scattered in memory, and a comparison that reads them waits for it.
struct DayKey
{
    qint64 day;
    // Not owned. The entry must outlive the key, as the time pointers lead into it too.
    const EntryBase *entry;
    const QString *fromTime; // null unless a timer entry with a period
    const QString *toTime;
    PackedText packedFrom;
    PackedText packedTo;
    bool flatFee;
    bool working;
};

DayKey dayKey(const EntryBase &entry)
{
    // Stands in for the times of entries without a period. Its packed form is not compared,
    // because compareDayKeys() tests the time pointers first.
    static const QString none;
    const QDate day = entry.startDay();
    const bool flatFee = entry.isFlatFee();
    const bool period = !flatFee && entry.hasPeriod();
    const QString *fromTime = period ? &static_cast<const Entry &>(entry).fromTime() : nullptr;
    const QString *toTime = period ? &static_cast<const Entry &>(entry).toTime() : nullptr;
    return DayKey { day.isValid() ? day.toJulianDay() : std::numeric_limits<qint64>::min(), &entry, fromTime, toTime,
        PackedText(fromTime ? *fromTime : none), PackedText(toTime ? *toTime : none), flatFee, entry.isWorking() };
}

// compareDay() on keys.
int compareDayKeys(const DayKey &a, const DayKey &b)
{
    if (const int c = threeWay(a.day, b.day))
        return c;
    if (a.flatFee || b.flatFee)
        return 0;
    if (a.fromTime && b.fromTime) {
        if (const int c = comparePacked(a.packedFrom, b.packedFrom, *a.fromTime, *b.fromTime))
            return c;
        if (a.working != b.working)
            return a.working ? 1 : -1;
        if (a.working)
            return 0;
        return comparePacked(a.packedTo, b.packedTo, *a.toTime, *b.toTime);
    }
    // This is the one comparison that goes back to the entry itself; the others are answered from
    // the keys.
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
    // The entries are held here while they are sorted and go back through setEntries() at the end,
    // so no early return may be added in between.
    Project::EntryList entries = project.takeEntries();
    std::vector<DayKey> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The same overlapping of memory waits as in the collection's filter pass.
        if (i + 8 < entries.size()) {
            const char *ahead = reinterpret_cast<const char *>(entries[i + 8].get());
            for (std::size_t offset = 0; offset < sizeof(Entry); offset += 64)
                __builtin_prefetch(ahead + offset);
        }
        // Reading this entry's flags and text pointers costs little by now, since its memory was
        // asked for four rounds earlier.
        if (i + 4 < entries.size() && !entries[i + 4]->isFlatFee() && entries[i + 4]->hasPeriod()) {
            const auto &timer = static_cast<const Entry &>(*entries[i + 4]);
            __builtin_prefetch(timer.fromTime().constData());
            __builtin_prefetch(timer.toTime().constData());
        }
        keys.push_back(dayKey(*entries[i]));
    }
    // Positions are sorted instead of the much larger keys, and the entries stay where they are
    // until the order is known.
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&keys, ascending](std::size_t a, std::size_t b) {
        const int c = compareDayKeys(keys[a], keys[b]);
        return ascending ? c < 0 : c > 0;
    });
    Project::EntryList sorted;
    sorted.reserve(entries.size());
    // An order of 2, 0, 1 puts the third entry first. Each position occurs once, so no entry is
    // taken from a slot that has already been emptied.
    for (std::size_t i : order)
        sorted.push_back(std::move(entries[i]));
    project.setEntries(std::move(sorted));
}

} // namespace EntryOrdering
