/*
 * Runs the filter delegates and the quick filters against real Project, Entry and FlatFeeEntry
 * records. checkAnswers() goes through the properties a delegate offers and compares the type of
 * each criterion with the value the record gives for its key, so a key or type changed on one side
 * only fails here by name. The clock is held at 8 March 2009, which the dates of the two sample
 * entries are chosen to fit.
 */
#include "QvTest.h"

#include "filters/FilterDelegate.h"
#include "filters/QuickFilters.h"
#include "model/Entry.h"
#include "model/FlatFeeEntry.h"
#include "model/Project.h"
#include "platform/Clock.h"

// The searchable properties against the real records: every key the filter editor offers must be
// answered by the record in the form its data type compares, or every criterion on it silently fails.
class TestFilterRecords : public QObject
{
    Q_OBJECT

private:
    static std::unique_ptr<Entry> periodEntry()
    {
        auto entry = std::make_unique<Entry>();
        entry->setHasPeriod(true);
        entry->setFromDate(QStringLiteral("08.03.2009"));
        entry->setFromTime(QStringLiteral("09:00"));
        entry->setToDate(QStringLiteral("08.03.2009"));
        entry->setToTime(QStringLiteral("10:30"));
        entry->setDate(QStringLiteral("08.03.2009"));
        entry->setComment(QStringLiteral("Phone call"));
        entry->setTags(QStringLiteral("office"));
        return entry;
    }

    // Dated one day before the fixed clock, so it falls into this month but not into today.
    static std::unique_ptr<FlatFeeEntry> flatFee()
    {
        auto entry = std::make_unique<FlatFeeEntry>();
        entry->setDate(QStringLiteral("07.03.2009"));
        entry->setAmount(120);
        entry->setComment(QStringLiteral("Licence"));
        return entry;
    }

    static void checkAnswers(const FilterDelegate &delegate, const KeyValueCoding &record)
    {
        for (const QString &property : delegate.searchableProperties()) {
            const int type = delegate.dataTypeForProperty(property);
            // The match kind 0 only fills the argument; the check is about the data type.
            auto criterion = MPSearchCriterion::criterionForDataType(type, 0, delegate.identifierForProperty(property));
            const QVariant value = record.valueForKey(criterion->identifier());
            // A failing QVERIFY2 leaves this helper but not the test that called it, so a second
            // checkAnswers() call still runs.
            QVERIFY2(criterion->isCompatibleDataType(value),
                qPrintable(property + QStringLiteral(" answers ") + QString::fromLatin1(value.typeName())));
        }
    }

private slots:
    // Set before each test, because "today" and "this month" in the quick filters are worked out
    // from this clock.
    void init() { Clock::setTime(QDateTime(QDate(2009, 3, 8), QTime(15, 0))); }
    void cleanupTestCase() { Clock::resetTime(); }

    void projectsAnswerEveryProperty()
    {
        Project project;
        project.setName(QStringLiteral("Alpha"));
        project.setCustomer(-1);
        checkAnswers(FilterDelegateProjects(), project);
    }

    void entriesAnswerEveryProperty()
    {
        checkAnswers(FilterDelegateEntries(), *periodEntry());
        checkAnswers(FilterDelegateEntries(), *flatFee());
    }

    void projectWithoutCustomerIsBelowEveryId()
    {
        Project project;
        project.setCustomer(-1);
        // A project without a customer answers -1, and -1 < 0, so it matches even a comparison
        // with id 0.
        const auto less
            = MPSearchCriterion::criterionWithCustomer(0, MPSearchCriterion::IsLessThan, QStringLiteral("customer"));
        QVERIFY(less->testForMatchWithObject(&project));
    }

    void quickFiltersOverRealEntries()
    {
        const FilterList quick = QuickFilters::load(QStringLiteral(QV_SOURCE_RESOURCES "/quickfilters.plist"));
        QCOMPARE(quick.size(), 4);
        const auto timer = periodEntry();
        const auto fee = flatFee();
        const QList<EntryBase *> entries { timer.get(), fee.get() };
        // Today finds only the entry of 8 March; this month finds the flat fee of 7 March too, in
        // the order of the input list.
        QCOMPARE(quick.at(0)->entryQuery()->findAllMatchingObjectsIn(entries), QList<EntryBase *> { timer.get() });
        QCOMPARE(quick.at(1)->entryQuery()->findAllMatchingObjectsIn(entries), entries);
    }
};

QV_TEST_MAIN(TestFilterRecords)
#include "tst_filterrecords.moc"
