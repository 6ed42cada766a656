/*
 * Checks how a search criterion judges a record's value, given a data type, a match kind, a wanted
 * value and a case flag, and for dates also the clock and the week setting. Table-driven tests
 * fill rows in a _data slot, and the slot of the same name builds a criterion from one row and
 * compares the outcome; the rest drive the typed factories and setters directly. Records are a
 * FakeRecord filled under the criterion's key, or a TypedRecord that answers with a KeyValue. The
 * clock and the firstDayOfWeek setting are global state: the clock is put back before each test,
 * but the setting carries over, so tests that depend on the week write it first.
 */
#include "QvTest.h"

#include "FakeRecord.h"
#include "filters/MPSearchCriterion.h"
#include "platform/Clock.h"
#include "platform/Settings.h"

#include <cmath>
#include <limits>

using C = MPSearchCriterion;

namespace {

// No zone is passed, so the result is in the system's local time; rows that mix in a UTC moment
// rely on that zone being Berlin. Omitted time parts are zero: at(2009, 3, 8) is the start of that
// day.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

// A criterion looks up the record's value under its own key, so a test must use the same key for
// both sides or the record seems to lack the property.
const QString key = QStringLiteral("value");

// "Now" for every date row: Sunday 8 March 2009, 15:00 in Berlin.
const QDateTime now = at(2009, 3, 8, 15, 0);

} // namespace

// QtTest runs the private slots as tests, apart from names it reserves, such as init,
// cleanupTestCase and those ending in _data. A helper put among the slots would therefore be run
// as a test of its own.
class TestSearchCriterion : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row. A failed QVERIFY leaves its function at
    // once, so a test that moved the clock may never reach its own reset; this call keeps that
    // from spreading to the next test.
    void init() { Clock::setTime(now); }
    // Runs once after the last test. The setting is removed, not set to 0, so it ends up unset.
    void cleanupTestCase()
    {
        Clock::resetTime();
        Settings::remove(QStringLiteral("firstDayOfWeek"));
    }

    void matching_data()
    {
        // The columns must be declared in the order in which the row helper streams its values,
        // and with matching types; QtTest stops on a mismatch.
        QTest::addColumn<int>("dataType");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("wanted");
        QTest::addColumn<bool>("ignoresCase");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("firstDayOfWeek");
        QTest::addColumn<bool>("expected");

        // The parameter order differs from the column order: the expected result comes before the
        // two defaulted arguments. A row ending in "false, true, 1" thus expects no match, ignores
        // case and starts the week on day 1.
        const auto row = [](const char *name, int type, int kind, const QVariant &wanted, const QVariant &value,
                             bool expected, bool ignoresCase = true, int firstDay = 0) {
            QTest::newRow(name) << type << kind << wanted << ignoresCase << value << firstDay << expected;
        };
        // An invalid QVariant, used as a record value that is absent. It must fail for negated
        // kinds too, not only for the positive ones.
        const QVariant absent;
        const double nan = std::numeric_limits<double>::quiet_NaN();

        row("bool is true, true", C::BooleanType, C::IsTrue, true, true, true);
        row("bool is true, false", C::BooleanType, C::IsTrue, true, false, false);
        // A number is accepted as a truth value and anything but zero is true, so 2 matches. The
        // text "yes" further down is not converted and fails.
        row("bool is true, integer 2", C::BooleanType, C::IsTrue, true, 2, true);
        row("bool is false, false", C::BooleanType, C::IsFalse, true, false, true);
        row("bool is equal to wanted false", C::BooleanType, C::IsEqualTo, false, false, true);
        row("bool is not equal to wanted true", C::BooleanType, C::IsNotEqualTo, true, false, true);
        // A kind that the type does not handle falls back to a default, which differs by type: is
        // true here, not equal for integers, contains for strings, equal for objects, is on for
        // dates.
        row("bool unlisted kind acts as is true", C::BooleanType, C::IsOn, true, true, true);
        row("bool text value fails", C::BooleanType, C::IsTrue, true, "yes", false);
        // An absent value must not be read as false, or records without the property would turn up
        // in a search for false ones.
        row("bool absent value fails is false", C::BooleanType, C::IsFalse, true, absent, false);

        row("int equal", C::IntegerType, C::IsEqualTo, 5, 5, true);
        // The record's value is the left operand and the wanted value the right one: 6 > 5
        // matches. Swapping them would reverse all ordering kinds.
        row("int greater", C::IntegerType, C::IsGreaterThan, 5, 6, true);
        row("int greater, equal value", C::IntegerType, C::IsGreaterThan, 5, 5, false);
        row("int less", C::IntegerType, C::IsLessThan, 5, 4, true);
        row("int equal or greater", C::IntegerType, C::IsEqualToOrGreaterThan, 5, 5, true);
        row("int equal or less", C::IntegerType, C::IsEqualToOrLessThan, 5, 6, false);
        row("int not equal", C::IntegerType, C::IsNotEqualTo, 5, 4, true);
        row("int not equal, same", C::IntegerType, C::IsNotEqualTo, 5, 5, false);
        row("int unlisted kind acts as not equal", C::IntegerType, C::Contains, 5, 4, true);
        // The fraction is cut off, not rounded: 90.7 becomes 90 and equals the wanted 90, where
        // rounding would give 91.
        row("int real value truncates", C::IntegerType, C::IsEqualTo, 90, 90.7, true);
        // 0x100000001 is 2^32 + 1. Only the low 32 bits count, which leaves 1.
        row("int wraps to 32 bits", C::IntegerType, C::IsEqualTo, 1, qlonglong(0x100000001LL), true);
        // "4" differs from 5, yet the row expects no match: a value of the wrong form fails before
        // the negated kind can turn the mismatch into a hit.
        row("int text value fails not equal", C::IntegerType, C::IsNotEqualTo, 5, "4", false);

        row("float equal", C::FloatType, C::IsEqualTo, 1.5, 1.5, true);
        // Neighbouring single-precision numbers just above 1 lie about 0.00000012 apart, so
        // 1.00000001 rounds to 1 and compares equal. In double precision the two would differ.
        row("float equal in single precision", C::FloatType, C::IsEqualTo, 1.0, 1.00000001, true);
        row("float greater", C::FloatType, C::IsGreaterThan, 2.25, 2.5, true);
        row("float less", C::FloatType, C::IsLessThan, 2.25, 2.5, false);
        row("float equal or greater", C::FloatType, C::IsEqualToOrGreaterThan, 2.5, 2.5, true);
        row("float equal or less", C::FloatType, C::IsEqualToOrLessThan, 2.5, 2.0, true);
        // NaN is unequal to any number, so not equal matches and equal does not.
        row("float not equal, NaN", C::FloatType, C::IsNotEqualTo, 0.0, nan, true);
        row("float equal, NaN", C::FloatType, C::IsEqualTo, 0.0, nan, false);

        row("string contains", C::StringType, C::Contains, "call", "Phone call", true);
        row("string contains ignoring case", C::StringType, C::Contains, "call", "CALL back", true);
        // The same texts as in the row above, with ignoresCase off: "call" is no longer found in
        // "CALL back".
        row("string contains, case-sensitive", C::StringType, C::Contains, "call", "CALL back", false, false);
        row("string does not contain", C::StringType, C::DoesNotContain, "x", "abc", true);
        // Neither an absent value nor a number contains "x", but neither is text, so the negated
        // kind fails for both.
        row("string does not contain, absent", C::StringType, C::DoesNotContain, "x", absent, false);
        row("string does not contain, number", C::StringType, C::DoesNotContain, "x", 7, false);
        row("string starts with", C::StringType, C::StartsWith, "abc", "abcdef", true);
        row("string starts with, later", C::StringType, C::StartsWith, "abc", "xabc", false);
        row("string starts with, shorter text", C::StringType, C::StartsWith, "abcdef", "abc", false);
        row("string ends with", C::StringType, C::EndsWith, "def", "abcdef", true);
        row("string ends with, earlier", C::StringType, C::EndsWith, "def", "defabc", false);
        row("string equal ignoring case", C::StringType, C::IsEqualTo, "abc", "ABC", true);
        row("string equal, case-sensitive", C::StringType, C::IsEqualTo, "abc", "ABC", false, false);
        row("string equal, longer text", C::StringType, C::IsEqualTo, "abc", "abcd", false);
        row("string not equal", C::StringType, C::IsNotEqualTo, "abc", "abcd", true);
        row("string not equal, same", C::StringType, C::IsNotEqualTo, "abc", "aBc", false);
        row("string unlisted kind acts as contains", C::StringType, C::IsTrue, "b", "abc", true);
        // With an empty wanted text the positive kinds match nothing, not even an empty value, and
        // the negated kinds match. This departs from QString::contains, which finds an empty
        // string in any text.
        row("empty wanted: contains", C::StringType, C::Contains, "", "abc", false);
        row("empty wanted: starts with", C::StringType, C::StartsWith, "", "abc", false);
        row("empty wanted: ends with", C::StringType, C::EndsWith, "", "abc", false);
        row("empty wanted: equal to empty", C::StringType, C::IsEqualTo, "", "", false);
        row("empty wanted: does not contain", C::StringType, C::DoesNotContain, "", "", true);
        row("empty wanted: not equal", C::StringType, C::IsNotEqualTo, "", "", true);

        // The second number is a length, not an end: start 10 and length 5 cover 10 to 14. So 14
        // is inside and 15 is the first value outside, despite the variable's name.
        const QVariant tenToFifteen = QVariant::fromValue(ArchiveRange { 10, 5 });
        row("range inside, start", C::RangeType, C::IsWithinRange, tenToFifteen, 10, true);
        row("range inside, last", C::RangeType, C::IsWithinRange, tenToFifteen, 14, true);
        row("range past the end", C::RangeType, C::IsWithinRange, tenToFifteen, 15, false);
        row("range below the start", C::RangeType, C::IsWithinRange, tenToFifteen, 9, false);
        row("range not within", C::RangeType, C::IsNotWithinRange, tenToFifteen, 9, true);
        // The start is 2^64 - 2 and the length 4, so the range covers the two highest values and
        // then 0 and 1. In unsigned arithmetic 1 minus the start is 3, which is below 4, hence
        // inside; comparing with start + length would overflow and miss it.
        row("range wraps around the top", C::RangeType, C::IsWithinRange,
            QVariant::fromValue(ArchiveRange { std::numeric_limits<quint64>::max() - 1, 4 }), 1, true);

        // This set holds 1 and lacks 2, as the rows below show.
        const QVariant one = QVariant::fromValue(ArchiveIndexSet(1));
        row("set contains", C::SetType, C::IsInSet, one, 1, true);
        row("set lacks", C::SetType, C::IsInSet, one, 2, false);
        row("set not in set", C::SetType, C::IsNotInSet, one, 2, true);

        row("object equal", C::ObjectType, C::IsEqualTo, "abc", "abc", true);
        row("object not equal", C::ObjectType, C::IsNotEqualTo, "abc", "abd", true);
        row("object greater", C::ObjectType, C::IsGreaterThan, 3, 5, true);
        row("object less", C::ObjectType, C::IsLessThan, 3, 5, false);
        row("object equal or greater", C::ObjectType, C::IsEqualToOrGreaterThan, 5, 5, true);
        row("object equal or less", C::ObjectType, C::IsEqualToOrLessThan, 5, 4, true);
        // The star stands for any run of characters, even an empty one, and the question mark for
        // exactly one. In "abbbcd" the star takes "bbb" and the question mark takes "d". The
        // pattern must cover the whole text, which is why "abc" is not like "a?" below.
        row("object like", C::ObjectType, C::IsLike, "a*c?", "abbbcd", true);
        row("object like, no match", C::ObjectType, C::IsLike, "a*c?", "abd", false);
        row("object like, star matches empty", C::ObjectType, C::IsLike, "*b*", "b", true);
        row("object not like", C::ObjectType, C::IsNotLike, "a?", "abc", true);
        row("object unlisted kind acts as equal", C::ObjectType, C::IsToday, 7, 7, true);
        // Both sides are equal, so only the type can make this row fail to match.
        row("custom never matches", C::CustomType, C::IsEqualTo, "abc", "abc", false);

        // The wanted moment has a time of day, 14:00, which the day kinds must ignore: midnight
        // and 23:59 of 3 March both count as on that day.
        const QVariant march3 = at(2009, 3, 3, 14, 0);
        row("date is on, midnight", C::DateType, C::IsOn, march3, at(2009, 3, 3, 0, 0), true);
        row("date is on, last minute", C::DateType, C::IsOn, march3, at(2009, 3, 3, 23, 59), true);
        row("date is on, next day", C::DateType, C::IsOn, march3, at(2009, 3, 4, 0, 0), false);
        row("date is on, day before", C::DateType, C::IsOn, march3, at(2009, 3, 2, 23, 59), false);
        // 23:30 UTC on 2 March is 00:30 on 3 March in Berlin. The value's day has to be taken in
        // local time, not in the zone the value came with.
        row("date is on, other time zone", C::DateType, C::IsOn, march3,
            QDateTime(QDate(2009, 3, 2), QTime(23, 30), QTimeZone::utc()), true);
        row("date equal is on", C::DateType, C::IsEqualTo, march3, at(2009, 3, 3, 8, 0), true);
        row("date is not on", C::DateType, C::IsNotOn, march3, at(2009, 3, 4, 0, 0), true);
        row("date is not on, same day", C::DateType, C::IsNotOn, march3, at(2009, 3, 3, 10, 0), false);
        row("date not equal is not on", C::DateType, C::IsNotEqualTo, march3, at(2009, 3, 3, 10, 0), false);
        // After starts at the midnight that ends the wanted day. A value at 23:59 on 3 March is
        // later than 14:00 but still not after that day.
        row("date is after, next midnight", C::DateType, C::IsAfter, march3, at(2009, 3, 4, 0, 0), true);
        row("date is after, same day late", C::DateType, C::IsAfter, march3, at(2009, 3, 3, 23, 59), false);
        row("date greater is after", C::DateType, C::IsGreaterThan, march3, at(2009, 3, 3, 23, 59), false);
        row("date is before", C::DateType, C::IsBefore, march3, at(2009, 3, 2, 23, 59), true);
        row("date is before, same day early", C::DateType, C::IsBefore, march3, at(2009, 3, 3, 0, 0), false);
        row("date less is before", C::DateType, C::IsLessThan, march3, at(2009, 3, 1), true);
        row("date on or after, same day", C::DateType, C::IsOnOrAfter, march3, at(2009, 3, 3, 0, 0), true);
        row("date on or after, day before", C::DateType, C::IsOnOrAfter, march3, at(2009, 3, 2, 23, 59), false);
        row("date equal or greater", C::DateType, C::IsEqualToOrGreaterThan, march3, at(2010, 1, 1), true);
        row("date on or before, same day", C::DateType, C::IsOnOrBefore, march3, at(2009, 3, 3, 23, 59), true);
        row("date on or before, next day", C::DateType, C::IsOnOrBefore, march3, at(2009, 3, 4, 0, 0), false);
        row("date equal or less", C::DateType, C::IsEqualToOrLessThan, march3, at(2009, 3, 4), false);
        row("date unlisted kind acts as is on", C::DateType, C::Contains, march3, at(2009, 3, 3, 1, 0), true);
        // Date text is not parsed, so it fails even for is not on.
        row("date text value fails", C::DateType, C::IsNotOn, march3, "03.03.2009", false);
        // For the period kinds the wanted 3 March plays no part; the period is taken from the
        // clock, here 8 March. Today runs to the end of the day, so 23:59:59 matches although it
        // lies after the current 15:00.
        row("date is today", C::DateType, C::IsToday, march3, at(2009, 3, 8, 0, 0), true);
        row("date is today, yesterday late", C::DateType, C::IsToday, march3, at(2009, 3, 7, 23, 59, 59), false);
        row("date is today, tonight", C::DateType, C::IsToday, march3, at(2009, 3, 8, 23, 59, 59), true);
        row("date this month, first", C::DateType, C::IsThisMonth, march3, at(2009, 3, 1), true);
        // The year has to agree as well as the month.
        row("date this month, a year earlier", C::DateType, C::IsThisMonth, march3, at(2008, 3, 15), false);
        row("date this month, last month", C::DateType, C::IsThisMonth, march3, at(2009, 2, 28, 23, 59), false);
        row("date this year, new year", C::DateType, C::IsThisYear, march3, at(2009, 1, 1), true);
        row("date this year, last year", C::DateType, C::IsThisYear, march3, at(2008, 12, 31, 23, 59), false);
        // The last argument is the first day of the week, with 0 for Sunday, 1 for Monday and 6
        // for Saturday. Today is Sunday 8 March, so a week from Monday runs from 2 March through
        // the end of 8 March, and today is its last day.
        row("week from Monday, Monday", C::DateType, C::IsThisWeek, march3, at(2009, 3, 2), true, true, 1);
        row("week from Monday, Sunday before", C::DateType, C::IsThisWeek, march3, at(2009, 3, 1, 23, 59, 59), false,
            true, 1);
        row("week from Monday, last second", C::DateType, C::IsThisWeek, march3, at(2009, 3, 8, 23, 59, 59), true, true,
            1);
        row("week from Monday, next Monday", C::DateType, C::IsThisWeek, march3, at(2009, 3, 9), false, true, 1);
        // With Sunday as first day the week has only just begun, and Saturday 7 March already
        // belongs to the previous one.
        row("week from Sunday, today", C::DateType, C::IsThisWeek, march3, at(2009, 3, 8), true, true, 0);
        row("week from Sunday, Saturday", C::DateType, C::IsThisWeek, march3, at(2009, 3, 7, 12, 0), false, true, 0);
        // With Saturday as first day the week began on 7 March, so yesterday is inside.
        row("week from Saturday, Saturday", C::DateType, C::IsThisWeek, march3, at(2009, 3, 7), true, true, 6);
        // The value 8 names no weekday. Monday 2 March must still match, as it does with a Monday
        // start; a Sunday start would leave it out.
        row("week, setting out of range", C::DateType, C::IsThisWeek, march3, at(2009, 3, 2), true, true, 8);

        // Both sides are comma-separated lists, and one shared tag is enough for a match.
        row("tag contains one of two", C::TagType, C::Contains, "home,office", "office", true);
        // The helper leaves ignoresCase at true here, yet "Office" does not match "office": the
        // flag has no effect on tags.
        row("tag is case-sensitive", C::TagType, C::Contains, "home,office", "Office", false);
        row("tag is not trimmed", C::TagType, C::Contains, "home,office", " office", false);
        row("tag among several", C::TagType, C::Contains, "a,b", "a,c", true);
        row("tag record b", C::TagType, C::Contains, "a,b", "b", true);
        // Tags are compared whole, so "ab" does not count as "a" or "b" even though it contains
        // both letters.
        row("tag none shared", C::TagType, C::Contains, "a,b", "c,ab", false);
        row("tag empty matches empty", C::TagType, C::Contains, "", "", true);
        row("tag empty record, wanted set", C::TagType, C::Contains, "a", "", false);
        row("tag does not contain", C::TagType, C::DoesNotContain, "home,office", "Office", true);
        row("tag does not contain, shared", C::TagType, C::DoesNotContain, "home,office", "x,home", false);
        row("tag does not contain, absent", C::TagType, C::DoesNotContain, "home", absent, false);

        // Durations and customers follow the same numeric comparison as integers.
        row("duration greater, 91", C::DurationType, C::IsGreaterThan, 90, 91, true);
        row("duration greater, 90", C::DurationType, C::IsGreaterThan, 90, 90, false);
        row("duration equal or less", C::DurationType, C::IsEqualToOrLessThan, 90, 89, true);
        row("customer equal", C::CustomerType, C::IsEqualTo, 3, 3, true);
        row("customer equal, other", C::CustomerType, C::IsEqualTo, 3, 4, false);
        // The -1 of a record without a customer takes part as an ordinary number: it differs from
        // 3, and in the next row it is less than 0. It is not treated as an absent value.
        row("customer not equal, no customer", C::CustomerType, C::IsNotEqualTo, 3, -1, true);
        row("customer less, no customer", C::CustomerType, C::IsLessThan, 0, -1, true);

        // 12 is one past the highest known type, TagType with 11. Equal values must still not
        // match.
        row("unknown type never matches", 12, C::IsEqualTo, 1, 1, false);
    }

    // Builds the criterion from raw numbers, the way stored fields come in, so unknown types and
    // unlisted kinds can be tried as well.
    void matching()
    {
        QFETCH(int, dataType);
        QFETCH(int, kind);
        QFETCH(QVariant, wanted);
        QFETCH(bool, ignoresCase);
        QFETCH(QVariant, value);
        QFETCH(int, firstDayOfWeek);
        QFETCH(bool, expected);

        // Written for each row, because the value left by the previous row would otherwise decide
        // the week rows.
        Settings::setValue(QStringLiteral("firstDayOfWeek"), firstDayOfWeek);
        const auto criterion = C::fromStoredFields(QString(), key, kind, ignoresCase, dataType, wanted);
        // A wanted value that fits its type is kept as given. The unknown type 12 takes none, so
        // its criterion holds an invalid value.
        QCOMPARE(criterion->objectValue(), dataType == 12 ? QVariant() : wanted);
        FakeRecord record;
        record.set(key, value);
        QCOMPARE(criterion->testForMatchWithObject(&record), expected);
    }

    // The day bounds are kept between records; they must follow the clock and the week setting.
    void dateBoundsFollowTodayAndSetting()
    {
        // Set here since the rows of the matching test leave the setting at whatever their last
        // row used.
        Settings::setValue(QStringLiteral("firstDayOfWeek"), 0);
        // The same two criteria are used for all the checks below. Creating new ones after a
        // change would hide bounds kept from an earlier match.
        const auto today = C::criterionWithDate(now, C::IsToday, key);
        const auto week = C::criterionWithDate(now, C::IsThisWeek, key);
        FakeRecord record;
        record.set(key, at(2009, 3, 9, 10, 0));
        QVERIFY(!today->testForMatchWithObject(&record));
        // Only the clock moves, from 8 to 9 March; the criterion and the record stay as they were.
        Clock::setTime(at(2009, 3, 9, 9, 0));
        QVERIFY(today->testForMatchWithObject(&record));
        // Monday the 9th: the Sunday before starts the week, the Monday itself when the week starts on Monday.
        record.set(key, at(2009, 3, 8, 10, 0));
        QVERIFY(week->testForMatchWithObject(&record));
        // Now only the setting changes. The week of 8 to 14 March becomes 9 to 15 March, which
        // drops the record's 8 March.
        Settings::setValue(QStringLiteral("firstDayOfWeek"), 1);
        QVERIFY(!week->testForMatchWithObject(&record));
        Clock::setTime(now);

        // A changed wanted day moves the bounds as well.
        auto on = C::criterionWithDate(at(2009, 3, 3), C::IsOn, key);
        record.set(key, at(2009, 3, 4, 12, 0));
        QVERIFY(!on->testForMatchWithObject(&record));
        on->setObjectValue(at(2009, 3, 4));
        QVERIFY(on->testForMatchWithObject(&record));
        // Changing the kind must also take effect on a used criterion: 4 March at 12:00 is on the
        // wanted day but not after it.
        on->setMatchKind(C::IsAfter);
        QVERIFY(!on->testForMatchWithObject(&record));
    }

    // A property the record does not have and a null record both fail, even for a negated kind.
    void missingPropertyOrRecordFails()
    {
        const auto notContains
            = C::criterionWithString(QStringLiteral("x"), C::DoesNotContain, QStringLiteral("comment"));
        FakeRecord withoutDescription;
        QVERIFY(!notContains->testForMatchWithObject(&withoutDescription));
        QVERIFY(!notContains->testForMatchWithObject(nullptr));
    }

    // A criterion read back without its value (damaged file) must not compare against an invented one.
    void criterionWithoutValueMatchesNothing_data()
    {
        QTest::addColumn<int>("dataType");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("value");
        // The rows use comparisons that an invented value could satisfy: 1 is not equal to a
        // made-up 0, and the 0.0 in the Float row would equal one.
        QTest::newRow("string does not contain") << int(C::StringType) << int(C::DoesNotContain) << QVariant("a");
        QTest::newRow("integer not equal") << int(C::IntegerType) << int(C::IsNotEqualTo) << QVariant(1);
        QTest::newRow("float equal to zero") << int(C::FloatType) << int(C::IsEqualTo) << QVariant(0.0);
        QTest::newRow("date is not on") << int(C::DateType) << int(C::IsNotOn) << QVariant(now);
        QTest::newRow("tag does not contain") << int(C::TagType) << int(C::DoesNotContain) << QVariant("a");
        QTest::newRow("range not within") << int(C::RangeType) << int(C::IsNotWithinRange) << QVariant(3);
    }
    void criterionWithoutValueMatchesNothing()
    {
        QFETCH(int, dataType);
        QFETCH(int, kind);
        QFETCH(QVariant, value);
        const auto criterion = C::fromStoredFields(QString(), key, kind, true, dataType, QVariant());
        // The missing value has to stay missing, not be filled with the type's default, or the
        // check below would prove nothing.
        QVERIFY(!criterion->objectValue().isValid());
        FakeRecord record;
        record.set(key, value);
        QVERIFY(!criterion->testForMatchWithObject(&record));
    }

    // Date kinds that need no wanted date still work without one.
    void periodKindsNeedNoValue()
    {
        const auto today = C::fromStoredFields(QString(), key, C::IsToday, true, C::DateType, QVariant());
        FakeRecord record;
        record.set(key, now);
        QVERIFY(today->testForMatchWithObject(&record));
    }

    // Types and kinds are written as plain numbers, so renumbering an enum constant makes rows
    // fail. fromStoredFields takes the same numbers, and stored criteria would change their
    // meaning with them.
    void displayNamesAndMenuOrders_data()
    {
        QTest::addColumn<int>("dataType");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("kinds");
        // Not in numeric order: not equal, which is 5, comes directly after equal.
        const QList<int> ordered { 0, 5, 1, 2, 3, 4 };
        QTest::newRow("0") << 0 << "Boolean" << QList<int> { 12, 13 };
        QTest::newRow("1") << 1 << "Integer" << ordered;
        QTest::newRow("2") << 2 << "Float" << ordered;
        QTest::newRow("3") << 3 << "String" << QList<int> { 8, 9, 10, 11, 0, 5 };
        QTest::newRow("4") << 4 << "Range" << QList<int> { 6, 7 };
        QTest::newRow("5") << 5 << "Set" << QList<int> { 14, 15 };
        QTest::newRow("6") << 6 << "Object" << QList<int> { 0, 5, 1, 2, 3, 4, 16, 17 };
        // Type 7, the custom type, shares its name and its kinds with Object, although a custom
        // criterion never matches in the table above.
        QTest::newRow("7") << 7 << "Object" << QList<int> { 0, 5, 1, 2, 3, 4, 16, 17 };
        QTest::newRow("8") << 8 << "Date" << QList<int> { 20, 21, 18, 19, 23, 22, 24, 25, 26, 27 };
        QTest::newRow("9") << 9 << "Duration" << ordered;
        QTest::newRow("10") << 10 << "Customer" << ordered;
        QTest::newRow("11") << 11 << "Tag" << QList<int> { 8, 9 };
        QTest::newRow("12") << 12 << "" << QList<int> {};
        QTest::newRow("-1") << -1 << "" << QList<int> {};
    }
    void displayNamesAndMenuOrders()
    {
        QFETCH(int, dataType);
        QFETCH(QString, name);
        QFETCH(QList<int>, kinds);
        QCOMPARE(C::displayNameForType(dataType), name);
        // Comparing the lists checks the order of the kinds as well as their presence.
        QCOMPARE(C::matchKindsForType(dataType), kinds);
        // Every offered kind has a name.
        for (const int kind : kinds)
            QVERIFY(!C::displayNameForMatchType(kind).isEmpty());
    }

    // A name's position in the list is its kind number, so the order must not be changed. The list
    // runs from 0 to 27.
    void matchKindNames()
    {
        const QStringList names { "is equal to", "is greater than", "is less than", "is equal to or greater than",
            "is equal to or less than", "is not equal to", "is within the range", "is not within the range", "contains",
            "does not contain", "starts with", "ends with", "is true", "is false", "is in the set", "is not in the set",
            "is like", "is not like", "is after", "is before", "is on", "is not on", "is on or before",
            "is on or after", "is today", "is this month", "is this year", "is this week" };
        for (int kind = 0; kind < names.size(); ++kind)
            QCOMPARE(C::displayNameForMatchType(kind), names.at(kind));
        // 28 and -1 lie just outside the valid numbers; both give an empty name instead of reading
        // past a table.
        QCOMPARE(C::displayNameForMatchType(28), QString());
        QCOMPARE(C::displayNameForMatchType(-1), QString());
    }

    void defaultCriteria_data()
    {
        QTest::addColumn<int>("askedType");
        QTest::addColumn<int>("dataType");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("Boolean") << 0 << 0 << QVariant(true);
        QTest::newRow("Integer") << 1 << 1 << QVariant(0);
        QTest::newRow("Float") << 2 << 2 << QVariant(0.0);
        QTest::newRow("String") << 3 << 3 << QVariant(QString(""));
        QTest::newRow("Range") << 4 << 4 << QVariant::fromValue(ArchiveRange { 0, 0 });
        QTest::newRow("Set") << 5 << 5 << QVariant::fromValue(ArchiveIndexSet(1));
        QTest::newRow("Object") << 6 << 6 << QVariant();
        // Asking for type 7 yields a criterion of type 6, so the type asked for and the type
        // received are separate columns.
        QTest::newRow("custom becomes Object") << 7 << 6 << QVariant();
        // Equal to the constant only because init has set the clock to that moment.
        QTest::newRow("Date") << 8 << 8 << QVariant(now);
        QTest::newRow("Duration") << 9 << 9 << QVariant(0);
        QTest::newRow("Customer") << 10 << 10 << QVariant(0);
        QTest::newRow("Tag") << 11 << 11 << QVariant(QString(""));
    }
    void defaultCriteria()
    {
        QFETCH(int, askedType);
        QFETCH(int, dataType);
        QFETCH(QVariant, value);
        const auto criterion = C::criterionForDataType(askedType, C::IsEqualTo, QStringLiteral("comment"));
        // Stops the row here if the factory returned null; the lines below dereference the
        // pointer.
        QVERIFY(criterion);
        QCOMPARE(criterion->dataType(), dataType);
        QCOMPARE(criterion->objectValue(), value);
        QCOMPARE(criterion->identifier(), QStringLiteral("comment"));
        // Without a name of its own the criterion is named after its key.
        QCOMPARE(criterion->name(), QStringLiteral("comment"));
        QVERIFY(criterion->ignoresCase());
    }

    // For a type outside 0 to 11 this factory returns null, so callers have to check.
    // fromStoredFields differs: for type 12 it returns a criterion that holds no value and matches
    // nothing.
    void noCriterionForUnknownType()
    {
        QVERIFY(!C::criterionForDataType(12, 0, key));
        QVERIFY(!C::criterionForDataType(-1, 0, key));
    }

    // A criterion made from a kind alone is an Integer one that wants 0 and has neither key nor
    // name.
    void commonInitialiser()
    {
        const C criterion(C::IsGreaterThan);
        QCOMPARE(criterion.matchKind(), int(C::IsGreaterThan));
        QCOMPARE(criterion.dataType(), int(C::IntegerType));
        QCOMPARE(criterion.objectValue(), QVariant(0));
        QVERIFY(criterion.name().isEmpty());
        QVERIFY(criterion.identifier().isEmpty());
        QVERIFY(criterion.ignoresCase());
    }

    // Changing the key leaves a name that was set explicitly alone. The name has to be set first
    // for this to show.
    void identifierNamesOnlyUnnamed()
    {
        auto criterion = C::criterionWithString(QStringLiteral("a"), C::Contains, QStringLiteral("comment"));
        criterion->setName(QStringLiteral("Description"));
        criterion->setIdentifier(QStringLiteral("tags"));
        QCOMPARE(criterion->name(), QStringLiteral("Description"));
        QCOMPARE(criterion->identifier(), QStringLiteral("tags"));
    }

    void valuesMustFitTheType_data()
    {
        QTest::addColumn<int>("dataType");
        QTest::addColumn<QVariant>("offered");
        QTest::addColumn<bool>("kept");
        QTest::newRow("float takes a real") << 2 << QVariant(2.5) << true;
        // QVariant could convert this text to 2.5, but the form of the value decides, not whether
        // it converts.
        QTest::newRow("float refuses text") << 2 << QVariant("2.5") << false;
        QTest::newRow("integer refuses a date") << 1 << QVariant(now) << false;
        QTest::newRow("boolean takes a number") << 0 << QVariant(0) << true;
        QTest::newRow("string refuses a number") << 3 << QVariant(3) << false;
        QTest::newRow("string refuses absent") << 3 << QVariant() << false;
        QTest::newRow("tag takes text") << 11 << QVariant("a,b") << true;
        QTest::newRow("date takes a date") << 8 << QVariant(at(2001, 1, 1)) << true;
        // The right type is not enough: a date that is itself invalid is refused too.
        QTest::newRow("date refuses an invalid date") << 8 << QVariant(QDateTime()) << false;
        QTest::newRow("date refuses a day text") << 8 << QVariant("01.01.2001") << false;
        QTest::newRow("object takes anything") << 6 << QVariant(QStringList { "x" }) << true;
        QTest::newRow("object takes absent") << 6 << QVariant() << true;
        QTest::newRow("range takes a pair") << 4 << QVariant::fromValue(ArchiveRange { 1, 2 }) << true;
        QTest::newRow("range refuses a bare number") << 4 << QVariant(3) << false;
        QTest::newRow("set takes an index set") << 5 << QVariant::fromValue(ArchiveIndexSet(7)) << true;
        QTest::newRow("set refuses a bare number") << 5 << QVariant(7) << false;
        QTest::newRow("customer takes a number") << 10 << QVariant(4) << true;
        QTest::newRow("unknown type takes nothing") << 12 << QVariant(1) << false;
    }
    void valuesMustFitTheType()
    {
        QFETCH(int, dataType);
        QFETCH(QVariant, offered);
        QFETCH(bool, kept);
        // The Object type accepts even an absent value, so it starts with 1 to make the
        // replacement visible. The other types start without a value.
        const QVariant before = dataType == 6 ? QVariant(1) : QVariant();
        auto criterion = C::fromStoredFields(QString(), key, 0, true, dataType, before);
        criterion->setObjectValue(offered);
        // A refused value leaves the earlier one in place; it neither clears it nor brings in a
        // default.
        QCOMPARE(criterion->objectValue(), kept ? offered : before);
    }

    void recordValuesCompatibility()
    {
        // What a record may answer is judged by the type's form, not by what the criterion holds.
        const auto range = C::criterionWithRange({ 0, 10 }, C::IsWithinRange, key);
        // The reverse of what the criterion itself may hold: setObjectValue takes the pair and
        // refuses a bare number, while a record answers with a number to be looked up in the pair.
        QVERIFY(range->isCompatibleDataType(QVariant(3)));
        QVERIFY(!range->isCompatibleDataType(QVariant::fromValue(ArchiveRange { 0, 1 })));
        const auto object = C::criterionWithObject(QVariant(), C::IsEqualTo, key);
        // Only the Object type lets an absent answer through to the comparison; text refuses it
        // below, which is why absent text fails even for does not contain.
        QVERIFY(object->isCompatibleDataType(QVariant()));
        const auto text = C::criterionWithString(QString(), C::Contains, key);
        QVERIFY(!text->isCompatibleDataType(QVariant()));
    }

    void typedSetters()
    {
        auto fl = C::criterionWithFloat(0, C::IsEqualTo, key);
        fl->setFloatValue(12.5);
        QCOMPARE(fl->objectValue().toDouble(), 12.5);
        auto duration = C::criterionWithDuration(0, C::IsEqualTo, key);
        duration->setDurationValue(90);
        QCOMPARE(duration->objectValue(), QVariant(90));
        auto boolean = C::criterionWithBoolean(true, C::IsEqualTo, key);
        boolean->setBoolValue(false);
        // QVariant compares numbers and booleans across types, so false and 0 count as equal. The
        // stored type is therefore checked separately.
        QCOMPARE(boolean->objectValue().typeId(), int(QMetaType::Bool));
        QCOMPARE(boolean->objectValue().toBool(), false);

        // A pair goes only into a Range criterion.
        auto integer = C::criterionWithInteger(4, C::IsEqualTo, key);
        integer->setRangeValue({ 1, 2 });
        // The pair is dropped without a sign to the caller, and the 4 stays.
        QCOMPARE(integer->objectValue(), QVariant(4));
        auto range = C::criterionWithRange({ 0, 0 }, C::IsWithinRange, key);
        range->setRangeValue({ 1, 2 });
        QCOMPARE(range->objectValue().value<ArchiveRange>(), (ArchiveRange { 1, 2 }));

        // Typed setters respect the type as well: a text criterion takes no number.
        auto text = C::criterionWithString(QStringLiteral("a"), C::Contains, key);
        text->setIntValue(3);
        QCOMPARE(text->objectValue(), QVariant(QStringLiteral("a")));
    }

    void resetToDefault_data()
    {
        QTest::addColumn<int>("dataType");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("reset");
        QTest::newRow("number") << 2 << QVariant(2.5) << QVariant(0);
        // Resetting gives 0, that is false, whereas a new Boolean criterion from
        // criterionForDataType starts at true. The two defaults are not interchangeable.
        QTest::newRow("boolean") << 0 << QVariant(true) << QVariant(0);
        QTest::newRow("text") << 3 << QVariant("abc") << QVariant(QString(""));
        QTest::newRow("date") << 8 << QVariant(at(2001, 1, 1)) << QVariant(now);
        // setDefaultValue leaves a range unchanged, so a caller cannot rely on it to clear one.
        QTest::newRow("range stays") << 4 << QVariant::fromValue(ArchiveRange { 1, 2 })
                                     << QVariant::fromValue(ArchiveRange { 1, 2 });
    }
    void resetToDefault()
    {
        QFETCH(int, dataType);
        QFETCH(QVariant, value);
        QFETCH(QVariant, reset);
        auto criterion = C::fromStoredFields(QString(), key, 0, true, dataType, value);
        criterion->setDefaultValue();
        QCOMPARE(criterion->objectValue(), reset);
    }

    // The first match comes before the change, so a tag list kept from it would show up as a wrong
    // second result. "x,b" shares "b" with the record, and after the reset nothing is shared any
    // more.
    void tagValueChangeIsSeen()
    {
        auto tag = C::criterionWithTag(QStringLiteral("a"), C::Contains, key);
        FakeRecord record;
        record.set(key, QStringLiteral("b"));
        QVERIFY(!tag->testForMatchWithObject(&record));
        tag->setObjectValue(QStringLiteral("x,b"));
        QVERIFY(tag->testForMatchWithObject(&record));
        tag->setDefaultValue();
        QVERIFY(!tag->testForMatchWithObject(&record));
    }

    // A record answering without a QVariant is judged exactly as one answering the same value in one.
    void typedValuesMatchLikeVariants()
    {
        const QDateTime day(QDate(2009, 3, 5), QTime(0, 0));
        // These values are tried against all types in the loop, so many pairs do not fit. Both
        // kinds of record must then fail alike.
        const QList<KeyValue> values { KeyValue(), KeyValue::ofBool(true), KeyValue::ofBool(false), KeyValue::ofInt(0),
            KeyValue::ofInt(1), KeyValue::ofInt(-1), KeyValue::ofInt(90), KeyValue::ofText(m_texts[0]),
            KeyValue::ofText(m_texts[1]), KeyValue::ofText(m_texts[2]), KeyValue::ofText(QString()),
            KeyValue::ofMoment(day), KeyValue::ofMoment(day.addDays(1)) };
        const QList<QVariant> wanted { QVariant(1), QVariant(0), QVariant(QStringLiteral("Ab")),
            QVariant(QStringLiteral("a,b")), QVariant(day), QVariant::fromValue(ArchiveRange { 0, 2 }),
            QVariant::fromValue(ArchiveIndexSet(1)) };
        // One context serves both calls, so a difference between the results cannot come from a
        // different day.
        const MPMatchContext context { QDate(2009, 3, 5), 1 };
        // Relies on the type numbers running without a gap from BooleanType to TagType. Type 7
        // lies between them and becomes an Object criterion in the factory.
        for (int type = MPSearchCriterion::BooleanType; type <= MPSearchCriterion::TagType; ++type) {
            for (const int kind : MPSearchCriterion::matchKindsForType(type)) {
                for (const QVariant &objectValue : wanted) {
                    auto criterion = MPSearchCriterion::criterionForDataType(type, kind, QStringLiteral("key"));
                    // A wanted value that does not fit the type is refused, and the criterion
                    // keeps the default from the factory. Such combinations still run, with that
                    // default as the wanted value.
                    criterion->setObjectValue(objectValue);
                    for (const KeyValue &value : values) {
                        const TypedRecord typed(value);
                        const FakeRecord boxed(QVariantMap { { QStringLiteral("key"), value.toVariant() } });
                        // The two results are compared with each other, not with a fixed answer;
                        // whether they are right is settled by the matching table.
                        QVERIFY2(criterion->testForMatchWithObject(&typed, context)
                                == criterion->testForMatchWithObject(&boxed, context),
                            qPrintable(QStringLiteral("type %1 kind %2 value %3")
                                           .arg(type)
                                           .arg(kind)
                                           .arg(value.toVariant().toString())));
                    }
                }
            }
        }
    }

    // Ignoring case folds each character as Qt's own search does, letters outside ASCII and
    // surrogate pairs included.
    void ignoringCaseFoldsLikeQt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("wanted");
        QTest::newRow("ascii") << "Phone CALL" << "call";
        QTest::newRow("umlaut") << "\u00c4nderung" << "\u00e4n";
        // U+212A is a separate character whose case folding is the plain letter k, so a comparison
        // that folds only ASCII would miss it.
        QTest::newRow("kelvin sign folds to k") << "5 \u212a" << "k";
        QTest::newRow("long s folds to s") << "\u017fo" << "SO";
        // Folding works character by character: sharp s stays one character and does not expand to
        // "ss", so no match is expected.
        QTest::newRow("sharp s is not ss") << "Stra\u00dfe" << "STRASSE";
        // The final sigma and the capital sigma both fold to the ordinary small sigma, so the last
        // two letters match.
        QTest::newRow("final sigma") << "\u03bb\u03bf\u03b3\u03bf\u03c2" << "\u039f\u03a3";
        // U+10400 and U+10428 are a capital and small pair, stored as two QChars each. Folding
        // each QChar by itself would leave them different.
        QTest::newRow("surrogate pair") << "x\U00010400y" << "\U00010428";
        // The first half of a surrogate pair without its second half must not swallow the "a" that
        // follows.
        QTest::newRow("lone surrogate") << QString(QChar(0xd801)) + "a" << "A";
        QTest::newRow("longer than text") << "ab" << "abc";
        // At position 0 the comparison gets two letters far and fails on the third. The match
        // begins at position 1, so a search that skips the letters already compared would miss it.
        QTest::newRow("overlapping start") << "aaab" << "AAB";
    }
    // The expected result is taken from QString::contains at run time, so the rows hold no verdict
    // of their own. It relies on criterionWithString ignoring case without being told to.
    void ignoringCaseFoldsLikeQt()
    {
        QFETCH(QString, text);
        QFETCH(QString, wanted);
        auto criterion
            = MPSearchCriterion::criterionWithString(wanted, MPSearchCriterion::Contains, QStringLiteral("comment"));
        const TypedRecord record(KeyValue::ofText(text));
        QCOMPARE(criterion->testForMatchWithObject(&record, MPMatchContext::current()),
            text.contains(wanted, Qt::CaseInsensitive));
    }

private:
    // Answers any key with the one value it was given, either typed or as a QVariant, so the
    // criterion's key does not matter for it.
    class TypedRecord : public KeyValueCoding
    {
    public:
        explicit TypedRecord(const KeyValue &value)
            : m_value(value)
        {
        }
        QVariant valueForKey(const QString &) const override { return m_value.toVariant(); }
        // Returning true reports that the typed answer was given.
        bool typedValueForKey(int, KeyValue &value) const override
        {
            value = m_value;
            return true;
        }

    private:
        KeyValue m_value;
    };
    // The first text contains the wanted "Ab" of the typed-value test and the second equals its
    // wanted "a,b", so text kinds meet hits as well as misses.
    const QStringList m_texts { QStringLiteral("xAbx"), QStringLiteral("a,b"), QStringLiteral("") };
};

// The test class is defined in this source file, so the moc output has to be included here, after
// the class definition, for its slots to be found.
QV_TEST_MAIN(TestSearchCriterion)
#include "tst_searchcriterion.moc"
