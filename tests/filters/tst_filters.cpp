/*
 * Tests the filter data without a controller: copying, matching and archiving a Filter, the
 * property tables of the delegates, the filters file and the quick filters. The filters come from
 * sampleFilter(), from a round trip through a temporary file or from fixture files, and FakeRecord
 * supplies the values they are matched against. Tests that set the clock or the first day of the
 * week rely on cleanup() to put both back.
 */
#include "QvTest.h"

#include "FakeRecord.h"
#include "filters/Filter.h"
#include "filters/FilterDelegate.h"
#include "filters/FiltersFile.h"
#include "filters/QuickFilters.h"
#include "platform/Clock.h"
#include "platform/KeyedArchive.h"
#include "platform/Settings.h"

#include <QFile>
#include <QTemporaryDir>

using C = MPSearchCriterion;

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(QV_TEST_DATA "/filters/") + name;
}

// Uses values that differ from the defaults, such as the any mode, several data types and one flag
// off, so that a field lost in copying or archiving makes the comparison fail.
std::shared_ptr<Filter> sampleFilter(const QString &name)
{
    auto filter = std::make_shared<Filter>();
    filter->setName(name);
    auto projects = std::make_unique<MPSearchQuery>();
    projects->setMatchMode(MPSearchQuery::anyMode);
    projects->addCriterion(C::criterionWithCustomer(3, C::IsEqualTo, QStringLiteral("customer")));
    projects->addCriterion(C::criterionWithFloat(80.5, C::IsGreaterThan, QStringLiteral("hourlyWage")));
    filter->setProjectQuery(std::move(projects));
    auto entries = std::make_unique<MPSearchQuery>();
    entries->addCriterion(C::criterionWithDate(
        QDateTime(QDate(2009, 3, 3), QTime(14, 0)), C::IsOnOrAfter, QStringLiteral("fromDateAsDate")));
    filter->setEntryQuery(std::move(entries));
    // The flag and the query are independent: the entry query stays in place while its part is
    // switched off.
    filter->setIsEntriesQueryActive(false);
    return filter;
}

FakeRecord entryOn(const QDateTime &from)
{
    return FakeRecord({ { QStringLiteral("fromDateAsDate"), from } });
}

} // namespace

class TestFilters : public QObject
{
    Q_OBJECT

private slots:
    // Runs after a failed test too, so a fixed clock or week start does not leak into the next
    // one.
    void cleanup()
    {
        Clock::resetTime();
        Settings::remove(QStringLiteral("firstDayOfWeek"));
    }

    void newFilter()
    {
        const Filter filter;
        QCOMPARE(filter.name(), QStringLiteral("New Filter"));
        QVERIFY(!filter.projectQuery());
        QVERIFY(!filter.entryQuery());
        // Both parts start switched on although neither has a query.
        QVERIFY(filter.isProjectsQueryActive());
        QVERIFY(filter.isEntriesQueryActive());
    }

    void copiesAreDeep()
    {
        const auto original = sampleFilter(QStringLiteral("Big clients"));
        Filter copy(*original);
        QVERIFY(copy == *original);
        // Changes customer 3 to 4 in the copy. If both filters shared the query, the original
        // would then read 4 as well.
        copy.projectQuery()->criterionAtIndex(0)->setCustomerValue(4);
        QCOMPARE(original->projectQuery()->criterionAtIndex(0)->objectValue(), QVariant(3));
        QVERIFY(!(copy == *original));
    }

    // A part without a query does not restrict; a query without criteria finds nothing.
    void admittingRecords()
    {
        const MPMatchContext context = MPMatchContext::current();
        const FakeRecord record({ { QStringLiteral("customer"), 3 } });
        Filter filter;
        QVERIFY(filter.admitsProject(&record, context));
        QVERIFY(filter.admitsEntry(&record, context));
        // A null record is refused even where the filter has no query that could restrict it.
        QVERIFY(!filter.admitsEntry(nullptr, context));
        filter.setProjectQuery(std::make_unique<MPSearchQuery>());
        QVERIFY(!filter.admitsProject(&record, context));
        // setProjectQuery() takes ownership, so it gets a clone and not the query that belongs to
        // the temporary filter. The query uses the any mode: the record has customer 3 but no
        // hourlyWage, and one match out of two is enough.
        filter.setProjectQuery(sampleFilter(QString())->projectQuery()->clone());
        QVERIFY(filter.admitsProject(&record, context));
    }

    void archivedLayout()
    {
        const auto filter = sampleFilter(QStringLiteral("Big clients"));
        filter->setEntryQuery(nullptr);
        const ArchivedObject archived = filter->encode();
        QCOMPARE(archived.className(), QStringLiteral("Filter"));
        QCOMPARE(archived.keys().size(), 5);
        // The flags are number objects, not inline booleans.
        QVERIFY(!archived.isInline(QStringLiteral("isProjectsQueryActive")));
        QVERIFY(!archived.isInline(QStringLiteral("isEntriesQueryActive")));
        QCOMPARE(archived.decodeObject(QStringLiteral("isProjectsQueryActive")), QVariant(true));
        // A missing query is still written, as a key holding a null object. That keeps the number
        // of keys at 5, and a reader sees an invalid value rather than an absent key.
        QVERIFY(archived.contains(QStringLiteral("entryQuery")));
        QVERIFY(!archived.decodeObject(QStringLiteral("entryQuery")).isValid());
        QVERIFY(archived.decodeObjectOfClass(QStringLiteral("projectQuery"), QStringLiteral("MPSearchQuery")));
    }

    // The three lists of a row belong together by position: the title, the key asked of the record
    // and the data type number. The types are plain numbers, so renumbering the enum would make
    // this test fail.
    void delegates_data()
    {
        QTest::addColumn<bool>("projects");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<int>>("types");
        QTest::newRow("projects") << true
                                  << QStringList { "Name", "Description", "Hourly wages", "Total wages",
                                         "Total duration", "Customer", "Tags" }
                                  << QStringList { "name", "description", "hourlyWage", "totalWages", "totalDuration",
                                         "customer", "tags" }
                                  << QList<int> { 3, 3, 2, 2, 9, 10, 11 };
        QTest::newRow("entries") << false
                                 << QStringList { "Duration", "From", "To", "Pause Duration", "Is Finished",
                                        "Is Paused", "Description", "Is Checked", "Tags" }
                                 << QStringList { "effectiveDuration", "fromDateAsDate", "toDateAsDate", "pauseTime",
                                        "isFinished", "isPaused", "comment", "isChecked", "tags" }
                                 << QList<int> { 9, 8, 8, 9, 0, 0, 3, 0, 11 };
    }
    void delegates()
    {
        QFETCH(bool, projects);
        QFETCH(QStringList, names);
        QFETCH(QStringList, keys);
        QFETCH(QList<int>, types);
        const FilterDelegateProjects projectDelegate;
        const FilterDelegateEntries entryDelegate;
        // The two delegates are sibling classes without a common type for the conditional, so one
        // side is cast to the base. The result is a reference, and neither object is copied.
        const FilterDelegate &delegate
            = projects ? static_cast<const FilterDelegate &>(projectDelegate) : entryDelegate;
        QCOMPARE(delegate.searchableProperties(), names);
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(delegate.identifierForProperty(names.at(i)), keys.at(i));
            QCOMPARE(delegate.dataTypeForProperty(names.at(i)), types.at(i));
        }
        // Properties are looked up by title and with case: "Name" is a title, "name" only its key.
        // An unknown title gives -1 as the type and an empty key.
        QCOMPARE(delegate.dataTypeForProperty(QStringLiteral("name")), -1);
        QVERIFY(delegate.identifierForProperty(QStringLiteral("Nonexistent")).isEmpty());
    }

    // A fresh project query is Name "contains" an empty text, which finds no project at all; a fresh
    // entry query is Duration "is equal to" 0.
    void freshQueries()
    {
        // The delegate is a temporary that ends with this line; the query belongs to the caller
        // and lives on.
        const auto projects = FilterDelegateProjects().newQuery();
        QCOMPARE(projects->criteriaCount(), 1);
        const MPSearchCriterion *name = projects->criterionAtIndex(0);
        QCOMPARE(name->name(), QStringLiteral("Name"));
        QCOMPARE(name->identifier(), QStringLiteral("name"));
        QCOMPARE(name->matchKind(), int(C::Contains));
        QCOMPARE(name->objectValue(), QVariant(QString("")));
        const FakeRecord project({ { QStringLiteral("name"), QStringLiteral("Alpha") } });
        QVERIFY(projects->findAllMatchingObjectsIn(QList<const FakeRecord *> { &project }).isEmpty());

        const auto entries = FilterDelegateEntries().newQuery();
        const MPSearchCriterion *duration = entries->criterionAtIndex(0);
        QCOMPARE(duration->name(), QStringLiteral("Duration"));
        QCOMPARE(duration->dataType(), int(C::DurationType));
        QCOMPARE(duration->matchKind(), int(C::IsEqualTo));
        QCOMPARE(duration->objectValue(), QVariant(0));
    }

    void fileRoundTrip()
    {
        QTemporaryDir dir;
        // The folder does not exist yet, so write() has to create it.
        const QString path = dir.filePath(QStringLiteral("support/filters.plist"));
        // Three different shapes: a filter with both queries, a new one without queries, and one
        // with a null name. The new one also gets a flag switched off, so that false is tested for
        // both flags.
        FilterList filters { sampleFilter(QStringLiteral("Big clients")), std::make_shared<Filter>(),
            sampleFilter(QString()) };
        filters[1]->setIsProjectsQueryActive(false);
        QString error;
        QVERIFY2(FiltersFile::write(path, filters, &error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The first eight bytes mark the binary property list format.
        QCOMPARE(file.read(8), QByteArray("bplist00"));
        // Written through a temporary file: nothing but the file itself is left in the folder.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("support"))).entryList(QDir::Files),
            QStringList { QStringLiteral("filters.plist") });

        const FiltersFile::ReadResult back = FiltersFile::read(path);
        QCOMPARE(back.status, FiltersFile::ReadStatus::Loaded);
        QCOMPARE(back.filters.size(), 3);
        // Compares contents index by index, so the order of the filters has to survive as well.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(*back.filters.at(i) == *filters.at(i), qPrintable(QString::number(i)));
    }

    void missingFile()
    {
        const FiltersFile::ReadResult result = FiltersFile::read(QStringLiteral("/nonexistent/filters.plist"));
        // Missing is a status of its own and not an error like Unreadable, so a caller can tell a
        // first start from a damaged file although both give an empty list.
        QCOMPARE(result.status, FiltersFile::ReadStatus::Missing);
        QVERIFY(result.filters.isEmpty());
    }

    // A file written by another archiver keeps loading with every field.
    void otherWritersFile()
    {
        const FiltersFile::ReadResult result = FiltersFile::read(fixture(QStringLiteral("well_formed.plist")));
        QCOMPARE(result.status, FiltersFile::ReadStatus::Loaded);
        QCOMPARE(result.filters.size(), 3);
        const Filter &clients = *result.filters.at(0);
        QCOMPARE(clients.name(), QStringLiteral("Big clients"));
        QVERIFY(clients.isProjectsQueryActive());
        QVERIFY(!clients.isEntriesQueryActive());
        // A part that is switched off can come without a query, so callers have to expect null
        // here.
        QVERIFY(!clients.entryQuery());
        const MPSearchQuery *projects = clients.projectQuery();
        QCOMPARE(projects->matchMode(), 1);
        QCOMPARE(projects->criteriaCount(), 3);
        QCOMPARE(projects->criterionAtIndex(0)->objectValue(), QVariant(80.5));
        QCOMPARE(projects->criterionAtIndex(1)->dataType(), int(C::CustomerType));
        // Several tags are held as one text, separated by commas.
        QCOMPARE(projects->criterionAtIndex(2)->objectValue(), QVariant(QStringLiteral("billable,travel")));

        const MPSearchQuery *march = result.filters.at(1)->entryQuery();
        QCOMPARE(march->criteriaCount(), 3);
        QCOMPARE(march->criterionAtIndex(0)->objectValue().toDateTime(), QDateTime(QDate(2009, 3, 3), QTime(0, 0)));
        // The start times lie one hour apart, on either side of midnight. The later one equals the
        // date of the first criterion, so its match shows that the limit itself is included.
        const FakeRecord early({ { QStringLiteral("fromDateAsDate"), QDateTime(QDate(2009, 3, 2), QTime(23, 0)) },
            { QStringLiteral("isChecked"), true }, { QStringLiteral("effectiveDuration"), 120 } });
        const FakeRecord onDay({ { QStringLiteral("fromDateAsDate"), QDateTime(QDate(2009, 3, 3), QTime(0, 0)) },
            { QStringLiteral("isChecked"), true }, { QStringLiteral("effectiveDuration"), 91 } });
        QVERIFY(!march->queryMatchesObject(&early));
        QVERIFY(march->queryMatchesObject(&onDay));
    }

    // Damage to the file as a whole gives Unreadable and no filters. Damage inside single items
    // still gives Loaded with the filters that could be kept.
    void damagedFiles_data()
    {
        QTest::addColumn<QString>("file");
        // The status is passed as an int, so the enum does not have to be declared as a meta type
        // for the data table.
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("not a plist") << "damaged/not_a_plist.plist" << int(FiltersFile::ReadStatus::Unreadable)
                                     << QStringList {};
        QTest::newRow("root not a list") << "damaged/root_not_a_list.plist" << int(FiltersFile::ReadStatus::Unreadable)
                                         << QStringList {};
        QTest::newRow("truncated") << "damaged/truncated.plist" << int(FiltersFile::ReadStatus::Unreadable)
                                   << QStringList {};
        QTest::newRow("wrong field types") << "damaged/wrong_field_types.plist" << int(FiltersFile::ReadStatus::Loaded)
                                           << QStringList { "", "Odd queries", "Odd criterion", "Calls" };
    }
    void damagedFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, status);
        QFETCH(QStringList, names);
        const FiltersFile::ReadResult result = FiltersFile::read(fixture(file));
        QCOMPARE(int(result.status), status);
        QStringList read;
        for (const auto &filter : result.filters)
            read.append(filter->name());
        QCOMPARE(read, names);
        // An unreadable file must explain itself, since the empty list alone does not say what
        // went wrong.
        if (status == int(FiltersFile::ReadStatus::Unreadable))
            QVERIFY(!result.errorMessage.isEmpty());
    }

    // What survives of the filters whose fields are of the wrong kinds, and that they run safely.
    void wrongFieldTypesReadAsAbsent()
    {
        const FiltersFile::ReadResult result
            = FiltersFile::read(fixture(QStringLiteral("damaged/wrong_field_types.plist")));
        QCOMPARE(result.filters.size(), 4);
        // Items that cannot be read as a filter are counted here, while a filter with bad fields
        // is kept and those fields read as absent.
        QCOMPARE(result.skippedItems, 2);
        const Filter &unnamed = *result.filters.at(0);
        QVERIFY(!unnamed.projectQuery());
        QVERIFY(!unnamed.entryQuery());
        // A flag of the wrong kind reads as false, whereas a newly made Filter starts with true,
        // so the defaults of a new filter do not fill the gap.
        QVERIFY(!unnamed.isProjectsQueryActive());
        QVERIFY(!unnamed.isEntriesQueryActive());

        const Filter &oddQueries = *result.filters.at(1);
        QCOMPARE(oddQueries.projectQuery()->criteriaCount(), 0);
        // The query object itself was kept. hasCriteriaList() separates a list that was absent or
        // unusable from one that is merely empty, as both count 0.
        QVERIFY(!oddQueries.projectQuery()->hasCriteriaList());
        QCOMPARE(oddQueries.entryQuery()->criteriaCount(), 1);

        const MPSearchCriterion *odd = result.filters.at(2)->entryQuery()->criterionAtIndex(0);
        QVERIFY(odd->name().isEmpty());
        QVERIFY(odd->identifier().isEmpty());
        // Unusable numbers read as 0 and unusable flags as false, so the criterion exists but has
        // no value to compare with.
        QCOMPARE(odd->matchKind(), 0);
        QVERIFY(!odd->ignoresCase());
        QCOMPARE(odd->dataType(), 0);
        QVERIFY(!odd->objectValue().isValid());
        const FakeRecord record({ { QString(), true } });
        // Such a criterion has to answer no; it must neither match nor fail on the invalid value.
        QVERIFY(!odd->testForMatchWithObject(&record));

        // The last filter in the file is intact and has to work in spite of the damaged ones
        // before it.
        const MPSearchQuery *calls = result.filters.at(3)->entryQuery();
        const FakeRecord call({ { QStringLiteral("comment"), QStringLiteral("Phone CALL") } });
        QVERIFY(calls->queryMatchesObject(&call));
    }

    // The resource file holds today, this month, this year and this week, in that order.
    void quickFiltersResource()
    {
        const FilterList loaded = QuickFilters::load(QStringLiteral(QV_SOURCE_RESOURCES "/quickfilters.plist"));
        const FilterList expected = QuickFilters::builtIn();
        QCOMPARE(loaded.size(), 4);
        for (int i = 0; i < 4; ++i) {
            // The resource must equal what builtIn() makes, so a change to the code without a new
            // resource file is noticed here.
            QVERIFY2(*loaded.at(i) == *expected.at(i), "resources/quickfilters.plist is out of date: regenerate it");
            QVERIFY(!loaded.at(i)->projectQuery());
        }

        // 1 starts the week on Monday. As 8 March 2009 is a Sunday, it is the last day of its
        // week, which began on 2 March.
        Settings::setValue(QStringLiteral("firstDayOfWeek"), 1);
        Clock::setTime(QDateTime(QDate(2009, 3, 8), QTime(15, 0))); // a Sunday
        const FakeRecord today = entryOn(QDateTime(QDate(2009, 3, 8), QTime(9, 0)));
        const FakeRecord monday = entryOn(QDateTime(QDate(2009, 3, 2), QTime(0, 0)));
        // In the same year as the fixed day but in another month, so only the year filter may find
        // it.
        const FakeRecord february = entryOn(QDateTime(QDate(2009, 2, 27), QTime(12, 0)));
        // The same day and month a year earlier, so a filter that ignored the year would find it
        // by mistake.
        const FakeRecord lastYear = entryOn(QDateTime(QDate(2008, 3, 8), QTime(9, 0)));
        const QList<const FakeRecord *> all { &today, &monday, &february, &lastYear };
        // One list for each quick filter in the order today, month, year, week. 2 March falls into
        // the last three, as it is also the first day of the week.
        const QList<QList<const FakeRecord *>> found { { &today }, { &today, &monday }, { &today, &monday, &february },
            { &today, &monday } };
        for (int i = 0; i < 4; ++i)
            QCOMPARE(loaded.at(i)->entryQuery()->findAllMatchingObjectsIn(all), found.at(i));
        // One second before Monday 00:00:00, which is the earliest time that still counts.
        // Together with the Monday record this pins down the start of the week.
        const FakeRecord sundayBefore = entryOn(QDateTime(QDate(2009, 3, 1), QTime(23, 59, 59)));
        QVERIFY(!loaded.at(3)->entryQuery()->queryMatchesObject(&sundayBefore));
    }

    void missingQuickFilters()
    {
        // A missing resource gives an empty list, so the caller simply has no quick filters to
        // offer.
        QVERIFY(QuickFilters::load(QStringLiteral("/nonexistent/quickfilters.plist")).isEmpty());
    }
};

QV_TEST_MAIN(TestFilters)
#include "tst_filters.moc"
