/*
 * Checks the time, date, week, address, folder, image and date-text helpers of HelpFunctions with
 * Qt Test. Most tests come in pairs: a function ending in _data fills a table, and its namesake
 * runs once per row, fetching the columns by name and comparing the helper's result with the
 * expected value. The tests also touch process-wide state, namely Clock, Settings and the
 * environment, so they set it before calling a helper and put it back afterwards. Expected moments
 * are local times, and several rows hold only when the local zone is Europe/Berlin.
 */
#include "QvTest.h"

#include "model/HelpFunctions.h"
#include "platform/Clock.h"
#include "platform/Settings.h"

// Lets QVariant hold a QVTime, which addColumn<QVTime>() and QFETCH(QVTime, ...) need. It has to
// stand at global scope and ahead of the first such use.
Q_DECLARE_METATYPE(QVTime)

namespace {

// No zone is passed, so the result is a local time and the instant it names depends on the TZ of
// the process. The defaults give midnight: at(2009, 3, 6) is the very start of 6 March.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

} // namespace

class TestHelpFunctions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and after each row of a table, even when a
    // QCOMPARE has failed and returned early. A clock or week start set by one row therefore
    // cannot reach the next.
    void cleanup()
    {
        Clock::resetTime();
        Settings::remove(QStringLiteral("firstDayOfWeek"));
    }

    void splitAndJoinDurations_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("rest");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << 0 << 0 << "00:00";
        QTest::newRow("59") << 59 << 0 << 59 << "00:59";
        QTest::newRow("60") << 60 << 1 << 0 << "01:00";
        // 1500 minutes are 25 * 60 + 0, and the hour part is not reduced to a day and an hour.
        QTest::newRow("hours are not limited to a day") << 1500 << 25 << 0 << "25:00";
        // Both parts keep the sign of the truncating division.
        QTest::newRow("negative") << -5 << 0 << -5 << "00:-5";
        // -65 / 60 is -1 and -65 % 60 is -5, which add up to -65 again. In the text each part is
        // padded to two characters, which "-1" and "-5" already fill.
        QTest::newRow("negative over an hour") << -65 << -1 << -5 << "-1:-5";
    }
    void splitAndJoinDurations()
    {
        QFETCH(int, minutes);
        QFETCH(int, hours);
        QFETCH(int, rest);
        QFETCH(QString, text);
        const QVTime time = HelpFunctions::calculateTimeFromDuration(minutes);
        QCOMPARE(time.hours, hours);
        QCOMPARE(time.minutes, rest);
        // Joining the parts must give back exactly the minutes that were split, for negative
        // durations too.
        QCOMPARE(HelpFunctions::calculateDurationFromTime(time), minutes);
        QCOMPARE(HelpFunctions::makeStringFromMinutes(minutes), text);
    }

    // The rows fix the meaning of type: 0 rounds to the nearest step, 1 up, 2 down, and another
    // value such as 3 leaves the time alone. Steps are counted in minutes from the full hour.
    void roundTime_data()
    {
        QTest::addColumn<QVTime>("time");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("step");
        QTest::addColumn<QVTime>("expected");
        // 7 is 7 away from 0 but 8 away from 15, so it falls to 0; with 8 in the next row the
        // distances swap and it rises to 15.
        QTest::newRow("nearest down") << QVTime { 1, 7 } << 0 << 15 << QVTime { 1, 0 };
        QTest::newRow("nearest up") << QVTime { 1, 8 } << 0 << 15 << QVTime { 1, 15 };
        QTest::newRow("nearest 52 is nearer the lower step") << QVTime { 1, 52 } << 0 << 15 << QVTime { 1, 45 };
        // 53 is 7 away from 60 and 8 away from 45. The resulting 60 is turned into one more hour
        // with 0 minutes.
        QTest::newRow("nearest carries the hour") << QVTime { 1, 53 } << 0 << 15 << QVTime { 2, 0 };
        QTest::newRow("nearest tie goes up") << QVTime { 3, 5 } << 0 << 10 << QVTime { 3, 10 };
        QTest::newRow("nearest 55 to 10 carries") << QVTime { 3, 55 } << 0 << 10 << QVTime { 4, 0 };
        QTest::newRow("up") << QVTime { 1, 1 } << 1 << 15 << QVTime { 1, 15 };
        QTest::newRow("up on a step stays") << QVTime { 1, 0 } << 1 << 15 << QVTime { 1, 0 };
        // 58 goes up to 60 and the hour becomes 24, not 0, so the change of day is not lost.
        // makeDate() accepts such a time and moves on to the next date.
        QTest::newRow("up does not wrap the day") << QVTime { 23, 58 } << 1 << 5 << QVTime { 24, 0 };
        // The multiples of 7 around 59 are 56 and 63. The 63 stays in the minutes, unlike the 60
        // in the rows above that becomes an hour.
        QTest::newRow("up with a step not dividing 60") << QVTime { 0, 59 } << 1 << 7 << QVTime { 0, 63 };
        QTest::newRow("down") << QVTime { 1, 59 } << 2 << 15 << QVTime { 1, 45 };
        QTest::newRow("down of 0 keeps 0") << QVTime { 2, 0 } << 2 << 15 << QVTime { 2, 0 };
        QTest::newRow("unknown type") << QVTime { 1, 7 } << 3 << 15 << QVTime { 1, 7 };
        // A step of 0 cannot be divided by, so the time has to come back as it was; the next row
        // asks the same for a negative step.
        QTest::newRow("step 0 leaves it") << QVTime { 1, 7 } << 0 << 0 << QVTime { 1, 7 };
        QTest::newRow("negative step leaves it") << QVTime { 1, 7 } << 1 << -5 << QVTime { 1, 7 };
        QTest::newRow("negative minutes round toward 0") << QVTime { 0, -5 } << 0 << 15 << QVTime { 0, 0 };
    }
    void roundTime()
    {
        QFETCH(QVTime, time);
        QFETCH(int, type);
        QFETCH(int, step);
        QFETCH(QVTime, expected);
        const QVTime rounded = HelpFunctions::roundTime(time, type, step);
        QCOMPARE(rounded.hours, expected.hours);
        QCOMPARE(rounded.minutes, expected.minutes);
    }

    // Uses the same type numbers as roundTime(), but on a total of minutes. 61 is 1:01 and goes up
    // to 1:15, which is 75; 119 is 1:59 and goes down to 1:30, which is 90.
    void roundDuration()
    {
        QCOMPARE(HelpFunctions::roundDuration(53, 0, 15), 60);
        QCOMPARE(HelpFunctions::roundDuration(7, 0, 15), 0);
        QCOMPARE(HelpFunctions::roundDuration(61, 1, 15), 75);
        QCOMPARE(HelpFunctions::roundDuration(119, 2, 30), 90);
    }

    // Only two-digit day and month, four-digit year and two-digit hour and minute with these exact
    // separators may parse. The remaining rows expect an invalid QDateTime, not a corrected or
    // partly read date.
    void parseTexts_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("ordinary") << "05.03.2009"
                                  << "14:22" << at(2009, 3, 5, 14, 22);
        QTest::newRow("midnight") << "31.12.2009"
                                  << "00:00" << at(2009, 12, 31);
        QTest::newRow("last minute") << "29.02.2008"
                                     << "23:59" << at(2008, 2, 29, 23, 59);
        // A missing time is a failure and is not read as midnight.
        QTest::newRow("empty time") << "05.03.2009"
                                    << "" << QDateTime();
        QTest::newRow("empty day") << ""
                                   << "10:00" << QDateTime();
        QTest::newRow("null texts") << QString() << QString() << QDateTime();
        QTest::newRow("single-digit day") << "5.03.2009"
                                          << "10:00" << QDateTime();
        QTest::newRow("impossible day") << "31.02.2009"
                                        << "10:00" << QDateTime();
        QTest::newRow("no leap day") << "29.02.2009"
                                     << "10:00" << QDateTime();
        QTest::newRow("month 13") << "05.13.2009"
                                  << "10:00" << QDateTime();
        QTest::newRow("other separators") << "05-03-2009"
                                          << "10:00" << QDateTime();
        QTest::newRow("trailing text") << "05.03.2009x"
                                       << "10:00" << QDateTime();
        QTest::newRow("hour 24") << "05.03.2009"
                                 << "24:00" << QDateTime();
        QTest::newRow("minute 60") << "05.03.2009"
                                   << "10:60" << QDateTime();
        QTest::newRow("letters") << "ab.cd.efgh"
                                 << "ab:cd" << QDateTime();
        // These are Arabic-Indic digits, which QChar::isDigit() accepts, so a check built on it
        // would let them pass. The row demands ASCII digits.
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("٠٥.٠٣.٢٠٠٩") << "10:00" << QDateTime();
    }
    void parseTexts()
    {
        QFETCH(QString, day);
        QFETCH(QString, time);
        QFETCH(QDateTime, expected);
        const QDateTime moment = HelpFunctions::makeDateFromDateString(day, time);
        // Validity is compared for each row, while the value and the texts below matter only where
        // a date is expected.
        QCOMPARE(moment.isValid(), expected.isValid());
        if (expected.isValid()) {
            QCOMPARE(moment, expected);
            // Formatting the parsed moment must reproduce the input, which ties the parser and
            // both formatting helpers to one format.
            QCOMPARE(HelpFunctions::makeDayString(moment.date()), day);
            QCOMPARE(HelpFunctions::makeTimeString(moment.time()), time);
        }
    }

    // QTime rejects hour 24 and minute 63, yet roundTime() can return both, so makeDate() has to
    // carry them. 9:63 on 5 March becomes 10:03, and 24:00 becomes midnight of 6 March.
    void makeDateCarriesRoundedTimes_data()
    {
        QTest::addColumn<QVTime>("time");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("plain") << QVTime { 9, 15 } << at(2009, 3, 5, 9, 15);
        QTest::newRow("24:00 is the next midnight") << QVTime { 24, 0 } << at(2009, 3, 6);
        QTest::newRow("minutes past 59") << QVTime { 9, 63 } << at(2009, 3, 5, 10, 3);
    }
    void makeDateCarriesRoundedTimes()
    {
        QFETCH(QVTime, time);
        QFETCH(QDateTime, expected);
        QCOMPARE(HelpFunctions::makeDate(QDate(2009, 3, 5), time), expected);
    }

    void minutesBetweenTruncates()
    {
        const QDateTime start = at(2009, 3, 5, 10, 0);
        QCOMPARE(HelpFunctions::minutesBetween(start, start.addSecs(119)), 1);
        // -119 seconds are -1 whole minute when cut toward zero; rounding down would give -2.
        QCOMPARE(HelpFunctions::minutesBetween(start, start.addSecs(-119)), -1);
        QCOMPARE(HelpFunctions::minutesBetween(start, start.addMSecs(59999)), 0);
        // An invalid start counts as no time passed.
        QCOMPARE(HelpFunctions::minutesBetween(QDateTime(), start), 0);
    }

    void removeTimeComponent()
    {
        QCOMPARE(HelpFunctions::removeTimeComponentFromDate(at(2009, 3, 5, 23, 59, 59)), at(2009, 3, 5));
        // A moment given in another zone is cut on the user's calendar (TZ is Europe/Berlin).
        const QDateTime utc(QDate(2009, 3, 5), QTime(23, 30), QTimeZone::utc());
        // 23:30 UTC on 5 March is 00:30 on 6 March in Berlin, so the day kept is the 6th.
        QCOMPARE(HelpFunctions::removeTimeComponentFromDate(utc), at(2009, 3, 6));
        QVERIFY(HelpFunctions::removeTimeComponentFromDate(QDateTime()).isNull());
    }

    // firstDayOfWeek counts from 0 for Sunday to 6 for Saturday, whereas QDate::dayOfWeek() gives
    // 7 for Sunday.
    void isDateInThisWeek_data()
    {
        QTest::addColumn<int>("firstDayOfWeek");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<bool>("inWeek");
        // 20 December 2026 is a Sunday: the last day of the Monday week 14 to 20, but the first
        // day of the Sunday week 20 to 26.
        const QDateTime sunday = at(2026, 12, 20, 15, 0);
        QTest::newRow("Monday week on a Sunday: first second") << 1 << sunday << at(2026, 12, 14) << true;
        QTest::newRow("Monday week on a Sunday: last second") << 1 << sunday << at(2026, 12, 20, 23, 59, 59) << true;
        QTest::newRow("Monday week on a Sunday: second before") << 1 << sunday << at(2026, 12, 13, 23, 59, 59) << false;
        QTest::newRow("Monday week on a Sunday: next Monday") << 1 << sunday << at(2026, 12, 21) << false;
        QTest::newRow("Sunday week starts today") << 0 << sunday << at(2026, 12, 20) << true;
        QTest::newRow("Sunday week: the day before") << 0 << sunday << at(2026, 12, 19, 12, 0) << false;
        QTest::newRow("Sunday week: next Saturday") << 0 << sunday << at(2026, 12, 26, 23, 59, 59) << true;
        // 25 December is a Friday, so a week starting on Saturday began on the 19th, six days
        // earlier.
        QTest::newRow("Saturday week on a Friday") << 6 << at(2026, 12, 25, 8, 0) << at(2026, 12, 19) << true;
        // Weeks whose last day changes the clocks still end at that day's 23:59:59.
        const QDateTime springSunday = at(2026, 3, 29, 12, 0);
        QTest::newRow("spring change: last second") << 1 << springSunday << at(2026, 3, 29, 23, 59, 59) << true;
        // This week has only 167 hours. An end found by adding 7 * 24 hours to its start would be
        // Monday 01:00 and would wrongly take in 00:30.
        QTest::newRow("spring change: next Monday") << 1 << springSunday << at(2026, 3, 30, 0, 30) << false;
        const QDateTime autumnSunday = at(2026, 10, 25, 12, 0);
        // This week has 169 hours. Adding 7 * 24 hours to its start would end it on Sunday at
        // 23:00 and leave out 23:30.
        QTest::newRow("autumn change: last hour") << 1 << autumnSunday << at(2026, 10, 25, 23, 30) << true;
        QTest::newRow("unknown moment") << 1 << sunday << QDateTime() << false;
    }
    void isDateInThisWeek()
    {
        QFETCH(int, firstDayOfWeek);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, moment);
        QFETCH(bool, inWeek);
        // The week start and the current time are both inputs of isDateInThisWeek(), so they must
        // be set before the call; cleanup() resets them.
        Settings::setValue(QStringLiteral("firstDayOfWeek"), firstDayOfWeek);
        Clock::setTime(now);
        QCOMPARE(HelpFunctions::isDateInThisWeek(moment), inWeek);
    }

    void sameMonthAndYear()
    {
        QVERIFY(HelpFunctions::inSameYearAsDate(QDate(2009, 1, 1), QDate(2009, 12, 31)));
        QVERIFY(!HelpFunctions::inSameYearAsDate(QDate(2009, 12, 31), QDate(2010, 1, 1)));
        // The month test ignores the year on purpose; callers combine both.
        QVERIFY(HelpFunctions::inSameMonthAsDate(QDate(2009, 3, 1), QDate(2010, 3, 31)));
        QVERIFY(!HelpFunctions::inSameMonthAsDate(QDate(2009, 3, 1), QDate(2009, 4, 1)));
    }

    // A text counts only if it contains "://" and also forms a valid address. The mailto row fails
    // the first condition, the row with a space in its host the second.
    void isStringURL_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isURL");
        QTest::newRow("web") << "https://example.org/report?id=4" << true;
        QTest::newRow("file with a path") << "file:///home/user/invoice.pdf" << true;
        QTest::newRow("address without ://") << "mailto:someone@example.org" << false;
        QTest::newRow("plain path") << "/home/user/invoice.pdf" << false;
        QTest::newRow("host only") << "example.org" << false;
        QTest::newRow("not an address") << "http://exa mple.org/" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isStringURL()
    {
        QFETCH(QString, text);
        QFETCH(bool, isURL);
        QCOMPARE(HelpFunctions::isStringURL(text), isURL);
    }

    void applicationSupportFolder()
    {
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", "/srv/data");
        QCOMPARE(HelpFunctions::applicationSupportFolder(), QStringLiteral("/srv/data/Quorvel3"));
        const QString fallback = QDir::homePath() + QStringLiteral("/.local/share/Quorvel3");
        // A relative value is treated like an unset variable: both lead to the folder below the
        // home directory.
        qputenv("XDG_DATA_HOME", "relative/data");
        QCOMPARE(HelpFunctions::applicationSupportFolder(), fallback);
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(HelpFunctions::applicationSupportFolder(), fallback);
        qputenv("XDG_DATA_HOME", saved);
    }

    void filledRectImage()
    {
        const QImage red = HelpFunctions::makeFilledRectImageWithColor(QColor(200, 10, 10));
        QCOMPARE(red.size(), QSize(25, 16));
        QCOMPARE(red.pixelColor(12, 8), QColor(200, 10, 10));
        // Coordinates start at 0, so the far corner of a 25 by 16 image is (24, 15). The corners
        // are black because the colour fills only the inside of a black frame.
        for (const QPoint corner : { QPoint(0, 0), QPoint(24, 0), QPoint(0, 15), QPoint(24, 15) })
            QCOMPARE(red.pixelColor(corner), QColor(Qt::black));

        // Without an argument the helper takes its colour from this setting. cleanup() does not
        // touch the key, so the test removes it itself.
        Settings::setColor(QStringLiteral("projectColor"), QColor(0, 0, 255));
        QCOMPARE(HelpFunctions::makeFilledRectImageWithColor().pixelColor(12, 8), QColor(0, 0, 255));
        Settings::remove(QStringLiteral("projectColor"));
    }

    // The offset written is the one in force on that date, +0100 in March before the clock change
    // and +0200 in July, not the offset of today.
    void dateDescription_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("moment");
        QTest::newRow("winter") << "2009-03-05 14:22:00 +0100" << at(2009, 3, 5, 14, 22);
        QTest::newRow("summer") << "2009-07-05 14:22:30 +0200" << at(2009, 7, 5, 14, 22, 30);
    }
    void dateDescription()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, moment);
        QCOMPARE(HelpFunctions::dateDescription(moment), text);
        QCOMPARE(HelpFunctions::dateFromDescription(text), moment);
    }

    void dateDescriptionOfOtherZonesAndDamage()
    {
        // Written elsewhere, read here: the same instant in the user's zone.
        QCOMPARE(
            HelpFunctions::dateFromDescription(QStringLiteral("2009-03-05 08:22:00 -0500")), at(2009, 3, 5, 14, 22));
        // In order: empty text, no offset, an offset without its sign, 30 February, hour 25 and an
        // offset with 60 minutes. Each has to give a null QDateTime, and QVERIFY2 prints the text
        // that did not.
        for (const char *damaged : { "", "2009-03-05 14:22:00", "2009-03-05 14:22:00 0100", "2009-02-30 14:22:00 +0100",
                 "2009-03-05 25:22:00 +0100", "2009-03-05 14:22:00 +0160" })
            QVERIFY2(HelpFunctions::dateFromDescription(QString::fromLatin1(damaged)).isNull(), damaged);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc code has to be included
// here, after the full definition.
QV_TEST_MAIN(TestHelpFunctions)
#include "tst_helpfunctions.moc"
