/*
 * Exercises a search query and its criteria in three ways: matching single records, searching
 * lists, and surviving a trip through archive bytes. Queries are assembled from criterion
 * factories and run against fake records that answer the keys "comment" and "isChecked". Encoded
 * objects are turned into bytes and read back before they are decoded, so the checks cover the
 * stored form as well as the objects in memory. Hand-built archives then show how absent, mistyped
 * or foreign data is read. The clock is shared state and is set to a fixed moment before each
 * test.
 */
#include "QvTest.h"

#include "FakeRecord.h"
#include "filters/MPSearchQuery.h"
#include "platform/Clock.h"
#include "platform/KeyedArchive.h"

#include <memory>
#include <vector>

using C = MPSearchCriterion;
// Test table columns travel inside QVariant, which needs a registered and copyable type; that is
// why the criterion column holds a shared pointer, not a unique one. The macro specialises a
// template at global scope, so it has to stay outside the anonymous namespace.
Q_DECLARE_METATYPE(std::shared_ptr<MPSearchCriterion>)

namespace {

FakeRecord entry(const QString &comment, bool checked)
{
    return FakeRecord({ { QStringLiteral("comment"), comment }, { QStringLiteral("isChecked"), checked } });
}

// Description "contains" call and Is Checked "is true", in the given mode.
std::unique_ptr<MPSearchQuery> callAndChecked(int mode, bool ignoresCase = true)
{
    // The order of the two criteria matters to callers: the text criterion sits at index 0, where
    // the copy test edits it. Its case flag is set before the move, because afterwards the query
    // owns the criterion.
    auto query = std::make_unique<MPSearchQuery>();
    query->setMatchMode(mode);
    auto text = C::criterionWithString(QStringLiteral("call"), C::Contains, QStringLiteral("comment"));
    text->setIgnoresCase(ignoresCase);
    query->addCriterion(std::move(text));
    query->addCriterion(C::criterionWithBoolean(true, C::IsTrue, QStringLiteral("isChecked")));
    return query;
}

// Archive bytes and back, as the filters file does.
ArchivedObject throughBytes(const ArchivedObject &object)
{
    // Bytes that can't be read, or a root that is no archived object, give an empty object. A
    // broken archive therefore shows up as a failed comparison in the calling test and not as
    // access to an empty optional.
    const std::optional<QVariant> root = KeyedArchive::unarchive(KeyedArchive::archive(QVariant::fromValue(object)));
    if (!root)
        return {};
    return ArchivedObject::fromVariant(*root).value_or(ArchivedObject());
}

} // namespace

class TestSearchQuery : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so all of them start at the
    // same moment even if an earlier one moved the clock.
    void init() { Clock::setTime(QDateTime(QDate(2009, 3, 8), QTime(15, 0))); }
    void cleanupTestCase() { Clock::resetTime(); }

    void defaults()
    {
        const MPSearchQuery query;
        QCOMPARE(query.matchMode(), 0);
        QCOMPARE(query.searchMode(), 1);
        QVERIFY(query.wraps());
        // Having no criteria list is a state of its own, separate from having an empty one; the
        // count is 0 in both, so it can't tell them apart.
        QVERIFY(!query.hasCriteriaList());
        QCOMPARE(query.criteriaCount(), 0);
        QVERIFY(!query.auxiliaryData());
        QCOMPARE(query.lastFoundPosition(), 0);
    }

    void withoutCriteria_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("matches");
        // With no criteria, "all" holds because nothing fails and "any" fails because nothing
        // succeeds. Mode 7 stands for undefined numbers, which are treated like mode 0.
        QTest::newRow("all") << 0 << true;
        QTest::newRow("any") << 1 << false;
        QTest::newRow("other value is all") << 7 << true;
    }
    void withoutCriteria()
    {
        QFETCH(int, mode);
        QFETCH(bool, matches);
        MPSearchQuery query;
        query.setMatchMode(mode);
        const FakeRecord record = entry(QStringLiteral("call"), true);
        QCOMPARE(query.queryMatchesObject(&record), matches);
        // ... but a query without criteria finds nothing in a list, in every mode.
        const QList<const FakeRecord *> list { &record };
        QVERIFY(query.findAllMatchingObjectsIn(list).isEmpty());
        // Adding one criterion and removing it leaves a list that exists but is empty. The list
        // search must find nothing here too, although mode 0 accepts the record when asked about
        // it directly.
        query.addCriterion(C::criterionWithBoolean(true, C::IsTrue, QStringLiteral("isChecked")));
        query.removeCriterionAtIndex(0);
        QVERIFY(query.hasCriteriaList());
        QVERIFY(query.findAllMatchingObjectsIn(list).isEmpty());
    }

    void matchModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("ignoresCase");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("matches");
        QTest::newRow("all: both") << 0 << true << "Phone call" << true << true;
        QTest::newRow("all: upper case ignored") << 0 << true << "CALL client" << true << true;
        // The flag decides this row: "call" doesn't occur in "CALL client" once case counts, so
        // one of the two criteria fails and mode 0 rejects the record. With the flag set, the row
        // above accepts the same text.
        QTest::newRow("all: upper case, case-sensitive") << 0 << false << "CALL client" << true << false;
        QTest::newRow("all: not checked") << 0 << true << "Phone call" << false << false;
        QTest::newRow("all: no call") << 0 << true << "Meeting" << true << false;
        // In mode 1 one success is enough: "Meeting" fails the text criterion, but the check mark
        // carries the record.
        QTest::newRow("any: only checked") << 1 << true << "Meeting" << true << true;
        QTest::newRow("any: only text") << 1 << true << "call" << false << true;
        QTest::newRow("any: neither") << 1 << true << "Meeting" << false << false;
    }
    void matchModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, ignoresCase);
        QFETCH(QString, comment);
        QFETCH(bool, checked);
        QFETCH(bool, matches);
        const auto query = callAndChecked(mode, ignoresCase);
        const FakeRecord record = entry(comment, checked);
        QCOMPARE(query->queryMatchesObject(&record), matches);
        // A null record is accepted in no mode, even where the row's real record matches.
        QVERIFY(!query->queryMatchesObject(nullptr));
    }

    void searchModes_data()
    {
        QTest::addColumn<int>("searchMode");
        QTest::addColumn<QList<int>>("found");
        QTest::addColumn<int>("position");
        // Records 0..4; 1, 2 and 4 match.
        QTest::newRow("all matches") << 1 << QList<int> { 1, 2, 4 } << 0;
        // The position is one past the index of the single match: record 1 gives 2, and record 4
        // in the next row gives 5. The modes that collect all matches leave it at 0.
        QTest::newRow("first match") << 0 << QList<int> { 1 } << 2;
        QTest::newRow("last match") << 2 << QList<int> { 4 } << 5;
        QTest::newRow("other value collects all") << 9 << QList<int> { 1, 2, 4 } << 0;
    }
    void searchModes()
    {
        QFETCH(int, searchMode);
        QFETCH(QList<int>, found);
        QFETCH(int, position);
        // The vector owns the records and the search returns plain pointers to them, so results
        // are compared by address and are valid only while the vector lives.
        std::vector<std::unique_ptr<FakeRecord>> records;
        for (const bool checked : { false, true, true, false, true })
            records.push_back(std::make_unique<FakeRecord>(entry(QStringLiteral("x"), checked)));
        MPSearchQuery query;
        query.setSearchMode(searchMode);
        query.addCriterion(C::criterionWithBoolean(true, C::IsTrue, QStringLiteral("isChecked")));

        const QList<FakeRecord *> result = query.findAllMatchingObjectsIn(records);
        QList<FakeRecord *> expected;
        // Row indexes are turned into the addresses of the same records, which makes the
        // comparison cover the order of the results as well as their number.
        for (const int i : found)
            expected.append(records[size_t(i)].get());
        QCOMPARE(result, expected);
        QCOMPARE(query.lastFoundPosition(), position);
        // Resetting clears the remembered position; for the collecting modes it was 0 already, so
        // the first and last match rows are the ones that test it.
        query.reset();
        QCOMPARE(query.lastFoundPosition(), 0);
        QCOMPARE(records.size(), size_t(5));
    }

    void emptyListFindsNothing()
    {
        const auto query = callAndChecked(0);
        QVERIFY(query->findAllMatchingObjectsIn(QList<FakeRecord *>()).isEmpty());
    }

    void criteriaOwnership()
    {
        MPSearchQuery query;
        // Adding returns the index of the new criterion, so the first call gives 0 and the second
        // 1.
        QCOMPARE(query.addCriterion(C::criterionWithInteger(1, 0, QStringLiteral("a"))), 0);
        QCOMPARE(query.addCriterion(C::criterionWithInteger(2, 0, QStringLiteral("b"))), 1);
        const MPSearchCriterion *first = query.criterionAtIndex(0);
        MPSearchQuery other;
        other.addCriterion(C::criterionWithInteger(3, 0, QStringLiteral("c")));
        // A criterion of another query is not removed from this one.
        query.removeCriterion(other.criterionAtIndex(0));
        QCOMPARE(query.criteriaCount(), 2);
        // Removal goes by the criterion's address, not by its content. Afterwards "b" moves down
        // from index 1 to index 0, so indexes kept from before a removal no longer fit.
        query.removeCriterion(first);
        QCOMPARE(query.criteriaCount(), 1);
        QCOMPARE(query.criterionAtIndex(0)->identifier(), QStringLiteral("b"));
        // Indexes outside the list, negative ones included, answer null when reading and change
        // nothing when removing, so callers have to check the pointer they get.
        QVERIFY(!query.criterionAtIndex(1));
        QVERIFY(!query.criterionAtIndex(-1));
        query.removeCriterionAtIndex(5);
        QCOMPARE(query.criteriaCount(), 1);
    }

    void copiesAreIndependent()
    {
        const auto query = callAndChecked(1);
        // The clone equals its source by value but has criteria of its own: a new value in the
        // clone's first criterion must leave "call" in the source.
        const std::unique_ptr<MPSearchQuery> copy = query->clone();
        QVERIFY(*copy == *query);
        copy->criterionAtIndex(0)->setObjectValue(QStringLiteral("other"));
        QCOMPARE(query->criterionAtIndex(0)->objectValue(), QVariant(QStringLiteral("call")));
    }

    void criterionRoundTrip_data()
    {
        QTest::addColumn<std::shared_ptr<MPSearchCriterion>>("criterion");
        const auto add = [](const char *name, std::unique_ptr<MPSearchCriterion> c) {
            // The shown name is made different from the identifier, so a decoder that mixed up the
            // two, or filled one from the other, would be noticed.
            c->setName(QStringLiteral("Shown name"));
            QTest::newRow(name) << std::shared_ptr<MPSearchCriterion>(std::move(c));
        };
        // Built outside the helper call because its case flag has to change before ownership is
        // handed over.
        auto cs = C::criterionWithString(QStringLiteral("Call"), C::StartsWith, QStringLiteral("comment"));
        cs->setIgnoresCase(false);
        add("string, case-sensitive", std::move(cs));
        add("boolean", C::criterionWithBoolean(false, C::IsFalse, QStringLiteral("isChecked")));
        add("integer", C::criterionWithInteger(-7, C::IsLessThan, QStringLiteral("n")));
        add("float", C::criterionWithFloat(12.75, C::IsGreaterThan, QStringLiteral("hourlyWage")));
        add("date",
            C::criterionWithDate(
                QDateTime(QDate(2009, 3, 3), QTime(14, 0, 30)), C::IsOn, QStringLiteral("fromDateAsDate")));
        add("duration", C::criterionWithDuration(90, C::IsGreaterThan, QStringLiteral("effectiveDuration")));
        add("customer", C::criterionWithCustomer(-1, C::IsNotEqualTo, QStringLiteral("customer")));
        add("tag", C::criterionWithTag(QStringLiteral("home, office"), C::DoesNotContain, QStringLiteral("tags")));
        add("range", C::criterionWithRange({ 3, 9 }, C::IsNotWithinRange, QStringLiteral("n")));
        ArchiveIndexSet set(1);
        set.addRange({ 10, 5 });
        set.addIndex(40);
        add("set", C::criterionWithIndexSet(set, C::IsInSet, QStringLiteral("n")));
        // An invalid value is a legal state and must come back invalid, not as zero or as empty
        // text.
        add("object without value", C::criterionWithObject(QVariant(), C::IsLike, QStringLiteral("n")));
        // A match kind without a meaning has to be carried through as a number; falling back to a
        // known kind would change the filter on the next save.
        add("unknown kind", C::criterionWithInteger(1, 99, QStringLiteral("n")));
    }
    void criterionRoundTrip()
    {
        QFETCH(std::shared_ptr<MPSearchCriterion>, criterion);
        const ArchivedObject archived = throughBytes(criterion->encode());
        QCOMPARE(archived.className(), QStringLiteral("MPSearchCriterion"));
        const std::unique_ptr<MPSearchCriterion> back = MPSearchCriterion::decode(archived);
        // Single fields are compared before the whole, so a failure names the field, and a field
        // left out of the equality operator is still covered.
        QCOMPARE(back->name(), criterion->name());
        QCOMPARE(back->identifier(), criterion->identifier());
        QCOMPARE(back->matchKind(), criterion->matchKind());
        QCOMPARE(back->ignoresCase(), criterion->ignoresCase());
        QCOMPARE(back->dataType(), criterion->dataType());
        QCOMPARE(back->objectValue(), criterion->objectValue());
        QVERIFY(*back == *criterion);
    }

    // The stored layout: plain integers and flags inline, name and value as objects.
    void criterionStoredLayout()
    {
        const auto criterion = C::criterionWithString(QStringLiteral("x"), C::Contains, QStringLiteral("comment"));
        const ArchivedObject archived = criterion->encode();
        // The exact count makes the test fail when a key is added to or dropped from the stored
        // form, which the checks by name below would miss for a new key.
        QCOMPARE(archived.keys().size(), 6);
        for (const char *key : { "mp_sq_crit_matchkind", "mp_sq_crit_ignorescase", "mp_sq_crit_datatype" })
            QVERIFY2(archived.isInline(QString::fromLatin1(key)), key);
        for (const char *key : { "mp_sq_crit_name", "mp_sq_crit_identifier", "mp_sq_crit_objectvalue" })
            QVERIFY2(!archived.isInline(QString::fromLatin1(key)), key);
        // The name was not set here, so it reads as the identifier, and that text is what gets
        // stored.
        QCOMPARE(archived.decodeString(QStringLiteral("mp_sq_crit_name")), QStringLiteral("comment"));
    }

    void storedValueMustFitStoredType_data()
    {
        QTest::addColumn<int>("dataType");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("kept");
        // The text would parse as a number, yet it is dropped: the value must already have the
        // kind that the type number calls for, with no conversion.
        QTest::newRow("float with text") << 2 << QVariant("12.5") << false;
        QTest::newRow("float with number") << 2 << QVariant(12.5) << true;
        QTest::newRow("string with number") << 3 << QVariant(4) << false;
        QTest::newRow("date with number") << 8 << QVariant(0) << false;
        QTest::newRow("tag with date") << 11 << QVariant(QDateTime(QDate(2001, 1, 1), QTime(0, 0))) << false;
        // An unknown type number is itself kept, as the test checks for each row, but no value can
        // fit it, so the value is lost.
        QTest::newRow("unknown type") << 40 << QVariant(1) << false;
    }
    void storedValueMustFitStoredType()
    {
        QFETCH(int, dataType);
        QFETCH(QVariant, stored);
        QFETCH(bool, kept);
        // The archive is written key by key so that type number and value can contradict each
        // other.
        ArchivedObject archived(QStringLiteral("MPSearchCriterion"));
        archived.encodeObject(QStringLiteral("mp_sq_crit_name"), QStringLiteral("Hourly wages"));
        archived.encodeObject(QStringLiteral("mp_sq_crit_identifier"), QStringLiteral("hourlyWage"));
        archived.encodeInt32(QStringLiteral("mp_sq_crit_matchkind"), 1);
        archived.encodeBool(QStringLiteral("mp_sq_crit_ignorescase"), true);
        archived.encodeInt32(QStringLiteral("mp_sq_crit_datatype"), dataType);
        archived.encodeObject(QStringLiteral("mp_sq_crit_objectvalue"), stored);
        const auto back = MPSearchCriterion::decode(throughBytes(archived));
        QCOMPARE(back->dataType(), dataType);
        QCOMPARE(back->objectValue().isValid(), kept);
        if (kept)
            QCOMPARE(back->objectValue(), stored);
    }

    void missingFieldsReadAsZeroAndFalse()
    {
        ArchivedObject criterion(QStringLiteral("MPSearchCriterion"));
        criterion.encodeObject(QStringLiteral("mp_sq_crit_identifier"), QStringLiteral("comment"));
        criterion.encodeInt32(QStringLiteral("mp_sq_crit_datatype"), 3);
        criterion.encodeObject(QStringLiteral("mp_sq_crit_objectvalue"), QStringLiteral("Call"));
        ArchivedObject query(QStringLiteral("MPSearchQuery"));
        query.encodeObject(QStringLiteral("mp_sq_criteria"), QVariantList { QVariant::fromValue(criterion) });

        const auto back = MPSearchQuery::decode(throughBytes(query));
        QCOMPARE(back->matchMode(), 0);
        // Absent keys don't fall back to the values of a fresh query: a new one has search mode 1
        // and wraps, while this one reads as 0 and false.
        QCOMPARE(back->searchMode(), 0);
        QVERIFY(!back->wraps());
        QCOMPARE(back->criteriaCount(), 1);
        const MPSearchCriterion *c = back->criterionAtIndex(0);
        QCOMPARE(c->matchKind(), 0);
        // Without a stored name the criterion takes its identifier, here "comment", as the name.
        QCOMPARE(c->name(), QStringLiteral("comment"));
        // Without the flag the criterion is case-sensitive.
        QVERIFY(!c->ignoresCase());
        const FakeRecord lower = entry(QStringLiteral("call"), true);
        const FakeRecord exact = entry(QStringLiteral("Call"), true);
        QVERIFY(!back->queryMatchesObject(&lower));
        QVERIFY(back->queryMatchesObject(&exact));
    }

    void queryRoundTrip()
    {
        auto query = callAndChecked(1);
        // Match mode 1, search mode 2 and no wrapping all differ from a fresh query, so a field
        // that was not stored can't pass by its default.
        query->setSearchMode(2);
        query->setWraps(false);
        query->setAuxiliaryData(
            QVariantMap { { QStringLiteral("origin"), QStringLiteral("editor") }, { QStringLiteral("rows"), 2 } });
        const FakeRecord record = entry(QStringLiteral("call"), true);
        // Searching for the last match in a list of one moves the position to 1, giving the query
        // some search state before it is encoded.
        query->findAllMatchingObjectsIn(QList<const FakeRecord *> { &record });
        QCOMPARE(query->lastFoundPosition(), 1);

        const ArchivedObject archived = throughBytes(query->encode());
        QCOMPARE(archived.className(), QStringLiteral("MPSearchQuery"));
        for (const char *key : { "mp_sq_matchmode", "mp_sq_searchmode", "mp_sq_wraps" })
            QVERIFY2(archived.isInline(QString::fromLatin1(key)), key);
        const auto back = MPSearchQuery::decode(archived);
        QVERIFY(*back == *query);
        // The position is not stored. The equality check before this line passes with positions 0
        // and 1, so it isn't part of equality either.
        QCOMPARE(back->lastFoundPosition(), 0);
    }

    void absentListStaysAbsent()
    {
        const MPSearchQuery query;
        const ArchivedObject archived = throughBytes(query.encode());
        // An absent list is written as a key with an empty value, not left out, and decoding keeps
        // it apart from an empty list.
        QVERIFY(archived.contains(QStringLiteral("mp_sq_criteria")));
        QVERIFY(!archived.decodeObject(QStringLiteral("mp_sq_criteria")).isValid());
        QVERIFY(!archived.decodeObject(QStringLiteral("mp_sq_auxiliarydata")).isValid());
        const auto back = MPSearchQuery::decode(archived);
        QVERIFY(!back->hasCriteriaList());
        QVERIFY(!back->auxiliaryData());
        QVERIFY(back->wraps());
        QCOMPARE(back->searchMode(), 1);
    }

    // Damaged archives: list items of another class and wrong kinds under keys are skipped.
    void damagedQueryArchive()
    {
        ArchivedObject query(QStringLiteral("MPSearchQuery"));
        // Text under a key that should hold an integer reads as 0, the same as a missing key.
        query.encodeObject(QStringLiteral("mp_sq_matchmode"), QStringLiteral("any"));
        // Of the three items, the plain text and the object of class "Filter" are dropped, so the
        // one real criterion ends up at index 0.
        query.encodeObject(QStringLiteral("mp_sq_criteria"),
            QVariantList { QStringLiteral("text"), QVariant::fromValue(ArchivedObject(QStringLiteral("Filter"))),
                QVariant::fromValue(C::criterionWithTag("a", 8, "tags")->encode()) });
        query.encodeObject(QStringLiteral("mp_sq_auxiliarydata"), 5);
        const auto back = MPSearchQuery::decode(throughBytes(query));
        QCOMPARE(back->matchMode(), 0);
        QCOMPARE(back->criteriaCount(), 1);
        QCOMPARE(back->criterionAtIndex(0)->dataType(), int(C::TagType));
        QVERIFY(!back->auxiliaryData());

        ArchivedObject notAList(QStringLiteral("MPSearchQuery"));
        // A value that isn't a list gives no criteria at all, and decoding still returns a usable
        // query.
        notAList.encodeObject(QStringLiteral("mp_sq_criteria"), QStringLiteral("oops"));
        QCOMPARE(MPSearchQuery::decode(notAList)->criteriaCount(), 0);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its generated moc source has to be included
// after it; without that the program doesn't link.
QV_TEST_MAIN(TestSearchQuery)
#include "tst_searchquery.moc"
