// How long one filter pass takes over a large entry list: the collection reruns the current filter's
// entry query whenever the visible projects are recomputed, so this is paid on every list refresh.
#include "filters/MPSearchQuery.h"
#include "model/KeyValueCoding.h"
#include "platform/Clock.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QTimeZone>

#include <memory>
#include <vector>

namespace {

// Answers like an entry does: a small table of getters, dates as local moments.
class BenchEntry : public KeyValueCoding
{
public:
    // Derives each field from the index, so every run sees the same data. Starts lie half an hour
    // apart, so 100,000 entries span about 5.7 years from the base; durations cycle through 0 to
    // 239, every seventh entry is a phone call and every third carries the office tags.
    BenchEntry(int i, const QDateTime &base)
        : m_from(base.addSecs(qint64(i) * 1800))
        , m_minutes(i % 240)
        , m_comment(
              i % 7 == 0 ? QStringLiteral("Phone call with client %1").arg(i) : QStringLiteral("Coding %1").arg(i))
        , m_tags(i % 3 == 0 ? QStringLiteral("office,billable") : QStringLiteral("home"))
        , m_checked(i % 2 == 0)
    {
    }
    // Compares the key with one name after another; an unknown key yields an invalid QVariant. The
    // keys given to the criteria below must be spelled exactly as here.
    QVariant valueForKey(const QString &key) const override
    {
        if (key == QLatin1String("fromDateAsDate"))
            return m_from;
        if (key == QLatin1String("effectiveDuration"))
            return m_minutes;
        if (key == QLatin1String("comment"))
            return m_comment;
        if (key == QLatin1String("tags"))
            return m_tags;
        if (key == QLatin1String("isChecked"))
            return m_checked;
        return {};
    }

private:
    QDateTime m_from;
    int m_minutes;
    QString m_comment;
    QString m_tags;
    bool m_checked;
};

std::vector<std::unique_ptr<BenchEntry>> makeEntries(int count, Qt::TimeSpec spec)
{
    QDateTime base(QDate(2008, 1, 1), QTime(8, 0));
    // toUTC() keeps the same instant and changes only how it is represented. addSecs() preserves
    // that, so the choice made here carries over to each entry.
    if (spec == Qt::UTC)
        base = base.toUTC();
    std::vector<std::unique_ptr<BenchEntry>> entries;
    entries.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        entries.push_back(std::make_unique<BenchEntry>(i, base));
    return entries;
}

void runQuery(benchmark::State &state, const MPSearchQuery &query, Qt::TimeSpec spec)
{
    // Fixes the current time within the span of the generated entries, so that a criterion such as
    // IsThisWeek does not depend on the day the benchmark is run.
    Clock::setTime(QDateTime(QDate(2009, 3, 8), QTime(15, 0)));
    // Built before the loop, so creating the entries is not part of the measured time.
    const auto entries = makeEntries(int(state.range(0)), spec);
    qsizetype found = 0;
    for (auto _ : state) {
        const auto result = query.findAllMatchingObjectsIn(entries);
        found = result.size();
        benchmark::DoNotOptimize(found);
    }
    // Shows how many entries matched. The data is fixed, so a change in this number means that the
    // matching changed, not just its speed.
    state.counters["found"] = double(found);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Three criteria in the all mode: a date period, a duration and a description text.
MPSearchQuery threeCriteria()
{
    MPSearchQuery query;
    // Entries start in 2008, so this drops roughly the first 17,500 of them. Of each 240
    // durations, 31 to 239 pass the next criterion, and the upper-case CALL can find the generated
    // "Phone call" texts only if Contains ignores case.
    query.addCriterion(MPSearchCriterion::criterionWithDate(
        QDateTime(QDate(2009, 1, 1), QTime(0, 0)), MPSearchCriterion::IsOnOrAfter, QStringLiteral("fromDateAsDate")));
    query.addCriterion(MPSearchCriterion::criterionWithDuration(
        30, MPSearchCriterion::IsGreaterThan, QStringLiteral("effectiveDuration")));
    query.addCriterion(MPSearchCriterion::criterionWithString(
        QStringLiteral("CALL"), MPSearchCriterion::Contains, QStringLiteral("comment")));
    return query;
}

void BM_ThreeCriteriaLocalTime(benchmark::State &state)
{
    runQuery(state, threeCriteria(), Qt::LocalTime);
}
void BM_ThreeCriteriaUtc(benchmark::State &state)
{
    runQuery(state, threeCriteria(), Qt::UTC);
}

void BM_ThisWeekAndTag(benchmark::State &state)
{
    MPSearchQuery query;
    query.setMatchMode(MPSearchQuery::anyMode);
    // This week needs no date of its own, hence the null QDateTime. Of the two tags below,
    // billable is on every third entry and travel on none.
    query.addCriterion(MPSearchCriterion::criterionWithDate(
        QDateTime(), MPSearchCriterion::IsThisWeek, QStringLiteral("fromDateAsDate")));
    query.addCriterion(MPSearchCriterion::criterionWithTag(
        QStringLiteral("billable,travel"), MPSearchCriterion::Contains, QStringLiteral("tags")));
    runQuery(state, query, Qt::LocalTime);
}

} // namespace

// The argument is the number of entries, which runQuery() reads with state.range(0).
BENCHMARK(BM_ThreeCriteriaLocalTime)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreeCriteriaUtc)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThisWeekAndTag)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
