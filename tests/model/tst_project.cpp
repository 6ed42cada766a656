/*
 * Checks the time, pause and wage sums of Project, along with its formatting, entry ownership,
 * copying and key lookup, against small entries whose totals can be worked out by hand. The
 * builder functions return entries that a test moves into a project, and the raw pointer that
 * comes back from the add call is then used to find, filter or delete the entry. Every test builds
 * its own project, so the order of the tests does not matter. The one thing they share is the
 * Clock, set once before the first test.
 */
#include "QvTest.h"

#include "model/CurrencyFormatter.h"
#include "model/Entry.h"
#include "model/EntryFilterQuestion.h"
#include "model/FlatFeeEntry.h"
#include "model/Project.h"
#include "platform/Clock.h"

#include <set>

namespace {

// No time zone is given, so Qt takes the value as local time.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// Sets the minutes directly and no period, so the total does not depend on any start or end time.
std::unique_ptr<Entry> plainEntry(int minutes, const QString &day = QStringLiteral("05.03.2009"))
{
    auto entry = std::make_unique<Entry>();
    entry->setDate(day);
    entry->setTime(minutes);
    return entry;
}

// Finished 10:00-12:00 on 05.03.2009 with one pause of `pause` minutes from 10:30.
std::unique_ptr<Entry> periodEntry(int pause)
{
    auto entry = std::make_unique<Entry>();
    entry->setHasPeriod(true);
    entry->setFromDate(QStringLiteral("05.03.2009"));
    entry->setFromTime(QStringLiteral("10:00"));
    entry->setToDate(QStringLiteral("05.03.2009"));
    entry->setToTime(QStringLiteral("12:00"));
    // The stored time is the gross span from 10:00 to 12:00, with the pause not taken off. The net
    // total in grossAndPauseTotalsLeaveWorkingEntriesOut relies on this.
    entry->setTime(120);
    const QDateTime start = at(2009, 3, 5, 10, 30);
    // The end is derived from the start, so a pause of 20 runs from 10:30 to 10:50, and a pause of
    // 0 starts and ends at the same moment.
    entry->addPauseEntry(std::make_unique<PauseEntry>(start, start.addSecs(pause * 60)));
    return entry;
}

// Turns a finished entry into a working one by clearing its end and its time. The pause stays in
// place, so a test can show that it is left out of the sums.
std::unique_ptr<Entry> runningEntry(int pause)
{
    auto entry = periodEntry(pause);
    entry->setIsWorking(true);
    entry->setToDate(QString());
    entry->setToTime(QString());
    // Without this the 120 minutes set by periodEntry would stay stored in the entry.
    entry->setTime(0);
    return entry;
}

std::unique_ptr<FlatFeeEntry> flatFee(float amount)
{
    auto fee = std::make_unique<FlatFeeEntry>();
    fee->setDate(QStringLiteral("05.03.2009"));
    fee->setAmount(amount);
    return fee;
}

// Entries are matched by address, and those in the set count as filtered out. The set is public so
// that a test can change it after the project has been given the filter. It owns nothing.
class FilterSet final : public EntryFilterQuestion
{
public:
    std::set<const EntryBase *> filtered;
    bool isEntryFiltered(const EntryBase *entry) const override { return filtered.count(entry) > 0; }
};

// QString::arg prints a double in its short form, so 12.5 gives "[12.5]" and 0 gives "[0]". This
// output cannot be mistaken for the default one with a dollar sign and two decimals.
class BracketFormatter final : public CurrencyFormatter
{
public:
    QString stringFromNumber(double amount) const override { return QStringLiteral("[%1]").arg(amount); }
};

} // namespace

class TestProject : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test. 18:00 lies after every time the entries use,
    // the latest being the 17:00 pause.
    void initTestCase() { Clock::setTime(at(2009, 3, 5, 18, 0)); }

    void newProject()
    {
        const Project project;
        QCOMPARE(project.name(), QString());
        QCOMPARE(project.description(), QString());
        QCOMPARE(project.customer(), -1);
        QCOMPARE(project.roundWhat(), 0);
        QVERIFY(!project.expanded());
        QVERIFY(project.entries().empty());
        QCOMPARE(project.totalTime(true), 0);
        QCOMPARE(project.totalTime(false), 0);
        QCOMPARE(project.totalPauseTime(), 0);
        QCOMPARE(project.totalWages(), 0.0f);
        QCOMPARE(project.formattedTotalTime(true), QStringLiteral("00:00"));
        QCOMPARE(project.formattedTotalPauseTime(), QStringLiteral("00:00"));
        QCOMPARE(project.formattedTotalWages(), QStringLiteral("$0.00"));
        QCOMPARE(project.formattedTotalWagesWithFilter(true), QStringLiteral("$0.00"));
    }

    void totals_data()
    {
        QTest::addColumn<float>("wage");
        QTest::addColumn<int>("roundType"); // -1: no rounding; otherwise each duration to 15 minutes
        QTest::addColumn<QList<int>>("plainMinutes");
        QTest::addColumn<QList<float>>("fees");
        QTest::addColumn<bool>("withRunning");
        QTest::addColumn<int>("totalTime");
        QTest::addColumn<float>("wages");
        QTest::newRow("running entry only") << 60.0f << -1 << QList<int> {} << QList<float> {} << true << 0 << 0.0f;
        // 30 + 45 = 75 minutes, and 75 / 60 * 60 = 75. The running entry adds nothing to either
        // column.
        QTest::newRow("30 and 45 at 60 an hour")
            << 60.0f << -1 << QList<int> { 30, 45 } << QList<float> {} << true << 75 << 75.0f;
        // A fee does not depend on the hourly wage and adds no minutes.
        QTest::newRow("a fee at wage 0") << 0.0f << -1 << QList<int> {} << QList<float> { 100.0f } << false << 0
                                         << 100.0f;
        // 90 minutes at 30 an hour make 45, and 45 + 10.5 + 4.25 = 59.75.
        QTest::newRow("fees add to time wages")
            << 30.0f << -1 << QList<int> { 90 } << QList<float> { 10.5f, 4.25f } << false << 90 << 59.75f;
        // Wages follow the rounded time: 15 minutes at 60 an hour make 15, where the unrounded
        // minute would make 1.
        QTest::newRow("1 minute rounded up to 15")
            << 60.0f << 1 << QList<int> { 1 } << QList<float> {} << false << 15 << 15.0f;
    }
    // Reads the same total through several methods, which must agree for each row.
    void totals()
    {
        QFETCH(float, wage);
        QFETCH(int, roundType);
        QFETCH(QList<int>, plainMinutes);
        QFETCH(QList<float>, fees);
        QFETCH(bool, withRunning);
        QFETCH(int, totalTime);
        QFETCH(float, wages);
        // The marker -1 must not reach the project: it selects 0 for what to round, and qMax turns
        // the type into 0. Rows with rounding pass 2, 15 and their type.
        Project project(
            QStringLiteral("P"), QString(), wage, roundType < 0 ? 0 : 2, 15, qMax(roundType, 0), -1, QString());
        for (int minutes : plainMinutes)
            project.addEntry(plainEntry(minutes));
        for (float amount : fees)
            project.addFlatFeeEntry(flatFee(amount));
        if (withRunning)
            project.addEntry(runningEntry(0));
        QCOMPARE(project.totalTime(true), totalTime);
        QCOMPARE(project.totalDuration(), totalTime);
        QCOMPARE(project.totalWages(), wages);
        QCOMPARE(project.totalWagesWithFilter(false), wages);
        QCOMPARE(project.valueForKey(QStringLiteral("totalDuration")), QVariant(totalTime));
    }

    // The finished entry gives 120 minutes with a pause of 20, and the plain one gives 30. That
    // makes 150 gross and 150 - 20 = 130 net. The pauses of 15 and 5 belong to working entries and
    // must not show up in the pause total.
    void grossAndPauseTotalsLeaveWorkingEntriesOut()
    {
        Project project;
        project.addEntry(periodEntry(20));
        project.addEntry(runningEntry(15));
        auto paused = runningEntry(5);
        // Has to happen before the move, which leaves the local pointer empty.
        paused->setPausedAt(at(2009, 3, 5, 17, 0));
        project.addEntry(std::move(paused));
        project.addEntry(plainEntry(30));
        project.addFlatFeeEntry(flatFee(5.0f));
        QCOMPARE(project.totalTime(false), 150);
        QCOMPARE(project.totalTime(true), 130);
        QCOMPARE(project.totalPauseTime(), 20);
        QCOMPARE(project.formattedTotalTime(false), QStringLiteral("02:30"));
        QCOMPARE(project.formattedTotalPauseTime(), QStringLiteral("00:20"));
    }

    // At 60 an hour the entries are worth 60 and 30, and the fee 100, so the unfiltered sum is
    // 190.
    void filteredWages()
    {
        Project project(QStringLiteral("P"), QString(), 60.0f, 0, 0, 0, -1, QString());
        Entry *hour = project.addEntry(plainEntry(60));
        Entry *half = project.addEntry(plainEntry(30));
        FlatFeeEntry *fee = project.addFlatFeeEntry(flatFee(100.0f));
        project.addEntry(runningEntry(0));

        FilterSet filter;
        filter.filtered = { half, fee };
        QCOMPARE(project.totalWagesWithFilter(true, &filter), 60.0f);
        QCOMPARE(project.totalWagesWithFilter(false, &filter), 190.0f);
        // Without a question, applying the filter filters nothing out.
        QCOMPARE(project.totalWagesWithFilter(true), 190.0f);
        // Sets a filter for later calls that pass none, such as the next one.
        project.setEntryFilter(&filter);
        QCOMPARE(project.totalWagesWithFilter(true), 60.0f);
        // The project sees the changed set without being given the filter again. With the hour
        // hidden, 30 + 100 = 130 remains.
        filter.filtered = { hour };
        QCOMPARE(project.formattedTotalWagesWithFilter(true), QStringLiteral("$130.00"));
    }

    void wagesAreSinglePrecision()
    {
        // The filtered sum narrows to float after every entry, the plain one once for the total.
        Project project(QStringLiteral("P"), QString(), 0.7f, 0, 0, 0, -1, QString());
        for (int i = 0; i < 7; ++i)
            project.addEntry(plainEntry(7));
        float perEntry = 0.0f;
        // Mirrors the sum entry by entry: 7 minutes at 0.7 an hour are about 0.0817 each. The wage
        // is widened from float because the project is given a float, and double(0.7f) differs
        // slightly from 0.7.
        for (int i = 0; i < 7; ++i)
            perEntry = float(perEntry + 7 / 60.0 * double(0.7f));
        QCOMPARE(project.totalWagesWithFilter(false), perEntry);
        QCOMPARE(project.totalWages(), float(49 / 60.0 * double(0.7f)));
    }

    void currencyFormatter()
    {
        Project project(QStringLiteral("P"), QString(), 12.5f, 0, 0, 0, -1, QString());
        QCOMPARE(project.formattedHourlyWage(), QStringLiteral("$12.50"));
        const BracketFormatter formatter;
        // The project is given only a pointer, so the formatter has to live as long as the project
        // formats with it.
        project.setCurrencyFormatter(&formatter);
        QCOMPARE(project.formattedHourlyWage(), QStringLiteral("[12.5]"));
        QCOMPARE(project.formattedTotalWages(), QStringLiteral("[0]"));
    }

    // Follows entries as ownership passes from builder to project, out to the caller and on to
    // another project. The raw pointers stay valid because the objects themselves never move.
    void entryList()
    {
        Project project;
        Entry *first = project.addEntry(plainEntry(10, QStringLiteral("07.03.2009")));
        FlatFeeEntry *fee = project.addFlatFeeEntry(flatFee(1.0f));
        Entry *third = project.addEntry(plainEntry(30, QStringLiteral("06.03.2009")));
        QCOMPARE(first->parent(), &project);
        QCOMPARE(fee->parent(), &project);
        QCOMPARE(project.indexOfEntry(third), 2);

        // Stable: the fee and the first entry keep their order on the same key.
        project.sortEntries([](const EntryBase &a, const EntryBase &b) { return a.time() > b.time(); });
        // The comparison puts longer times first, so 30 minutes moves ahead of 10 although it was
        // added last.
        QCOMPARE(project.indexOfEntry(third), 0);
        QCOMPARE(project.indexOfEntry(first), 1);
        QCOMPARE(project.indexOfEntry(fee), 2);

        std::unique_ptr<EntryBase> removed = project.deleteEntry(first);
        QCOMPARE(removed.get(), first);
        QCOMPARE(removed->parent(), &project); // kept, so an undo step can put it back
        QCOMPARE(project.entries().size(), std::size_t(2));
        // The entry is no longer in the list, so a second delete finds nothing. The pointer is
        // still valid here because `removed` owns the object.
        QCOMPARE(project.deleteEntry(first), nullptr);
        project.insertEntry(0, std::move(removed));
        QCOMPARE(project.indexOfEntry(first), 0);

        Project other;
        // Taking the entries empties the source, and setting them gives each one its new parent.
        other.setEntries(project.takeEntries());
        QVERIFY(project.entries().empty());
        QCOMPARE(first->parent(), &other);
        QCOMPARE(fee->parent(), &other);
    }

    // The copy carries the editable settings but not the entries, the attachments or the expanded
    // state.
    void copyIsTheEditSnapshot()
    {
        Project project(QStringLiteral("Site"), QStringLiteral("a\nb"), 45.0f, 2, 15, 1, 3, QStringLiteral("web"));
        project.setExpanded(true);
        project.addEntry(plainEntry(10));
        project.addAttachments({ QStringLiteral("/tmp/spec.pdf") });
        const auto copy = project.copy();
        QCOMPARE(copy->name(), QStringLiteral("Site"));
        QCOMPARE(copy->description(), QStringLiteral("a\nb"));
        QCOMPARE(copy->hourlyWage(), 45.0f);
        QCOMPARE(copy->roundWhat(), 2);
        QCOMPARE(copy->roundTo(), 15);
        QCOMPARE(copy->roundType(), 1);
        QCOMPARE(copy->customer(), 3);
        QCOMPARE(copy->tags(), QStringLiteral("web"));
        QVERIFY(!copy->expanded());
        QVERIFY(copy->entries().empty());
        QVERIFY(copy->attachments().isEmpty());
        QCOMPARE(project.htmlDescription(), QStringLiteral("a<br/>b"));
    }

    void searchableKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("name") << "name" << QVariant(QStringLiteral("Site"));
        // A null and an empty QString compare equal, so this row accepts either.
        QTest::newRow("description") << "description" << QVariant(QStringLiteral(""));
        QTest::newRow("hourlyWage") << "hourlyWage" << QVariant(30.0f);
        // 90 minutes at 30 an hour make 45, plus the fee of 20.
        QTest::newRow("totalWages") << "totalWages" << QVariant(65.0f);
        QTest::newRow("totalDuration") << "totalDuration" << QVariant(90);
        QTest::newRow("customer") << "customer" << QVariant(-1);
        QTest::newRow("customerID") << "customerID" << QVariant(-1);
        QTest::newRow("tags") << "tags" << QVariant(QStringLiteral("web,home"));
        // An invalid QVariant stands for a key the project does not know.
        QTest::newRow("unknown") << "comment" << QVariant();
    }
    void searchableKeys()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        Project project(QStringLiteral("Site"), QString(), 30.0f, 0, 0, 0, -1, QStringLiteral("web,home"));
        project.addEntry(plainEntry(90));
        project.addFlatFeeEntry(flatFee(20.0f));
        const QVariant value = project.valueForKey(key);
        QCOMPARE(value.isValid(), expected.isValid());
        if (expected.isValid()) {
            // QVariant converts between number types when comparing, so an int 65 would equal a
            // float 65. The type is therefore checked on its own.
            QCOMPARE(value.metaType(), expected.metaType());
            QCOMPARE(value, expected);
        }
    }
};

// The Q_OBJECT class is declared in a .cpp file, so the moc output has to be included after it.
QV_TEST_MAIN(TestProject)
#include "tst_project.moc"
