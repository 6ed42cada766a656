/*
 * Checks the texts that Locale produces and reads for dates, times, currency and decimals, mostly
 * for en_US and de_DE. Locale::setName() changes a setting shared by the whole process, so tests
 * switch it, compare, and rely on cleanup() to switch back; tests that never call setName() expect
 * en_US. Currency is checked in both directions, since formatted text must be readable again. The
 * last test calls the formatters from several threads at once while the name stays unchanged.
 */
#include "QvTest.h"

#include "platform/Locale.h"

#include <QTimeZone>

#include <thread>
#include <vector>

class TestLocale : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every data row too, so a German row can't affect the next test.
    void cleanup() { Locale::setName(QStringLiteral("en_US")); }

    // Has to stay the first test: QTest runs the slots in order, and after the first cleanup() the
    // name comes from setName(), not from the environment.
    void readsTheEnvironmentLocale() { QCOMPARE(Locale::name(), QStringLiteral("en_US")); }

    void posixNamesBecomeIcuIds_data()
    {
        QTest::addColumn<QString>("posix");
        QTest::addColumn<QString>("icu");
        QTest::newRow("encoding") << QStringLiteral("en_US.UTF-8") << "en_US";
        QTest::newRow("modifier") << QStringLiteral("de_DE@euro") << "de_DE";
        // Both the encoding and the modifier go, which leaves language and country: "fr_FR".
        QTest::newRow("both") << QStringLiteral("fr_FR.ISO-8859-15@euro") << "fr_FR";
        // C and POSIX name no language or country, so they fall back to en_US, as does an empty
        // name.
        QTest::newRow("C") << QStringLiteral("C") << "en_US";
        QTest::newRow("C.UTF-8") << QStringLiteral("C.UTF-8") << "en_US";
        QTest::newRow("POSIX") << QStringLiteral("POSIX") << "en_US";
        QTest::newRow("empty") << QStringLiteral("") << "en_US";
    }
    void posixNamesBecomeIcuIds()
    {
        QFETCH(QString, posix);
        QFETCH(QString, icu);
        QCOMPARE(Locale::icuIdFromPosix(posix), icu);
    }

    void dateStyles_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("expected");
        // Styles run from 0 for no text to 4 for the full date with its weekday.
        QTest::newRow("en none") << QStringLiteral("en_US") << 0 << "";
        QTest::newRow("en short") << QStringLiteral("en_US") << 1 << "3/5/09";
        QTest::newRow("en medium") << QStringLiteral("en_US") << 2 << "Mar 5, 2009";
        QTest::newRow("en long") << QStringLiteral("en_US") << 3 << "March 5, 2009";
        QTest::newRow("en full") << QStringLiteral("en_US") << 4 << "Thursday, March 5, 2009";
        QTest::newRow("de none") << QStringLiteral("de_DE") << 0 << "";
        QTest::newRow("de short") << QStringLiteral("de_DE") << 1 << "05.03.09";
        QTest::newRow("de medium") << QStringLiteral("de_DE") << 2 << "05.03.2009";
        QTest::newRow("de long") << QStringLiteral("de_DE") << 3 << "5. März 2009";
        QTest::newRow("de full") << QStringLiteral("de_DE") << 4 << "Donnerstag, 5. März 2009";
        // Styles outside 0 to 4 act like 0. They aren't clamped, which would turn 7 into the full
        // date.
        QTest::newRow("above range is none") << QStringLiteral("en_US") << 7 << "";
        QTest::newRow("below range is none") << QStringLiteral("en_US") << -1 << "";
    }
    void dateStyles()
    {
        QFETCH(QString, locale);
        QFETCH(int, style);
        QFETCH(QString, expected);
        Locale::setName(locale);
        QCOMPARE(Locale::formatDate(QDate(2009, 3, 5), style), expected);
    }

    // A day on which Berlin changes its clocks still shows as that day.
    void dateKeepsTheDayAcrossZoneChanges()
    {
        // Midnight in Berlin on March 31 is 23:00 UTC on March 30, so formatting that moment in
        // another zone could show the day before.
        QCOMPARE(Locale::formatDate(QDate(2024, 3, 31), 2), QStringLiteral("Mar 31, 2024"));
        QCOMPARE(Locale::formatDate(QDate(2024, 10, 27), 2), QStringLiteral("Oct 27, 2024"));
        // An invalid date gives empty text.
        QCOMPARE(Locale::formatDate(QDate(), 2), QString());
    }

    void dateTimeUsesTheMomentsZone()
    {
        // No zone is given, so this is local time, and the expected texts need a local zone one
        // hour ahead of UTC on that day: 23:30 here is 22:30 UTC.
        const QDateTime berlin(QDate(2009, 3, 5), QTime(23, 30));
        QCOMPARE(Locale::formatDateTime(berlin, 1, 1), QStringLiteral("3/5/09, 11:30 PM"));
        QCOMPARE(Locale::formatDateTime(berlin.toUTC(), 1, 1), QStringLiteral("3/5/09, 10:30 PM"));
        // With date style 0 the separating comma disappears along with the date.
        QCOMPARE(Locale::formatDateTime(berlin, 0, 1), QStringLiteral("11:30 PM"));
        // The offset is minus 5:30, so 22:30 UTC becomes 17:00.
        QCOMPARE(
            Locale::formatDateTime(berlin.toOffsetFromUtc(-5 * 3600 - 1800), 1, 1), QStringLiteral("3/5/09, 5:00 PM"));
        // Tokyo is nine hours ahead of UTC: 22:30 becomes 7:30 on the next day, so the date has to
        // change as well.
        QCOMPARE(Locale::formatDateTime(berlin.toTimeZone(QTimeZone("Asia/Tokyo")), 1, 1),
            QStringLiteral("3/6/09, 7:30 AM"));
        QCOMPARE(Locale::formatDateTime(berlin, 0, 0), QString());
    }

    void localTimeFormat_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("twentyFour");
        QTest::addColumn<QString>("afternoon");
        QTest::addColumn<QString>("morning");
        QTest::newRow("en_US") << QStringLiteral("en_US") << "h:mm a" << false << "1:05 PM"
                               << "12:00 AM";
        QTest::newRow("de_DE") << QStringLiteral("de_DE") << "HH:mm" << true << "13:05"
                               << "00:00";
        QTest::newRow("en_GB") << QStringLiteral("en_GB") << "HH:mm" << true << "13:05"
                               << "00:00";
    }
    void localTimeFormat()
    {
        QFETCH(QString, locale);
        QFETCH(QString, pattern);
        QFETCH(bool, twentyFour);
        QFETCH(QString, afternoon);
        QFETCH(QString, morning);
        Locale::setName(locale);
        QCOMPARE(Locale::localTimeFormat(), pattern);
        QCOMPARE(Locale::uses24HourClock(), twentyFour);
        // The 42 seconds are cut off, not rounded: rounding would show six minutes past.
        QCOMPARE(Locale::formatTime(QTime(13, 5, 42)), afternoon);
        QCOMPARE(Locale::formatTime(QTime(0, 0)), morning);
    }

    void currency_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("readBack");
        QTest::newRow("en") << QStringLiteral("en_US") << 1234.5 << "$1,234.50" << 1234.5;
        QTest::newRow("en negative") << QStringLiteral("en_US") << -1234.5 << "-$1,234.50" << -1234.5;
        QTest::newRow("en zero") << QStringLiteral("en_US") << 0.0 << "$0.00" << 0.0;
        // 0.125 is exact in binary and so a true tie; it goes to the even digit, 0.12, where
        // rounding half up would give 0.13. The lost half cent can't be read back.
        QTest::newRow("en rounds half even") << QStringLiteral("en_US") << 0.125 << "$0.12" << 0.12;
        // A no-break space stands between number and symbol, and the parser must accept it as
        // written.
        QTest::newRow("de") << QStringLiteral("de_DE") << 1234.5 << QStringLiteral("1.234,50\u00A0€") << 1234.5;
        QTest::newRow("de negative") << QStringLiteral("de_DE") << -1234.5 << QStringLiteral("-1.234,50\u00A0€")
                                     << -1234.5;
    }
    void currency()
    {
        QFETCH(QString, locale);
        QFETCH(double, amount);
        QFETCH(QString, text);
        QFETCH(double, readBack);
        Locale::setName(locale);
        QCOMPARE(Locale::formatCurrency(amount), text);
        bool ok = false;
        // Reads the text under the locale that wrote it; the separators swap roles between the
        // two, so "1.234,50" needs the German rules.
        QCOMPARE(Locale::parseCurrency(text, &ok), readBack);
        QVERIFY(ok);
    }

    void parseCurrency_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("bare number") << QStringLiteral("en_US") << "1234.5" << true << 1234.5;
        QTest::newRow("grouped number") << QStringLiteral("en_US") << "1,234.5" << true << 1234.5;
        QTest::newRow("blanks around") << QStringLiteral("en_US") << "  $12.00 " << true << 12.0;
        QTest::newRow("de bare") << QStringLiteral("de_DE") << "12,5" << true << 12.5;
        // Typed text has an ordinary space where the formatter writes a no-break one; both are
        // accepted, as is none at all.
        QTest::newRow("de plain blank") << QStringLiteral("de_DE") << QStringLiteral("1.234,50 €") << true << 1234.5;
        QTest::newRow("de no blank") << QStringLiteral("de_DE") << QStringLiteral("1234,50€") << true << 1234.5;
        // The symbol may stand on either side of the number, whatever the locale's own pattern is.
        QTest::newRow("symbol behind") << QStringLiteral("en_US") << "5 $" << true << 5.0;
        QTest::newRow("code in front") << QStringLiteral("en_US") << "USD 7.50" << true << 7.5;
        QTest::newRow("negative") << QStringLiteral("en_US") << "-$5.25" << true << -5.25;
        // NaN and infinity are refused although they are floating-point values, because they are
        // no amounts.
        QTest::newRow("not a number") << QStringLiteral("en_US") << "NaN" << false << 0.0;
        QTest::newRow("infinity") << QStringLiteral("en_US") << QStringLiteral("∞") << false << 0.0;
        QTest::newRow("symbol only") << QStringLiteral("en_US") << "$" << false << 0.0;
        QTest::newRow("empty") << QStringLiteral("en_US") << "" << false << 0.0;
        QTest::newRow("words") << QStringLiteral("en_US") << "twelve" << false << 0.0;
        // The whole text must be used up; a valid start such as "12" isn't enough.
        QTest::newRow("trailing rubbish") << QStringLiteral("en_US") << "12abc" << false << 0.0;
    }
    void parseCurrency()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        Locale::setName(locale);
        // Starts as the opposite of the expected flag, so a call that never sets it fails. The
        // flag matters because failure returns 0.0, the same value as a real zero amount.
        bool parsed = !ok;
        QCOMPARE(Locale::parseCurrency(text, &parsed), value);
        QCOMPARE(parsed, ok);
    }

    void currencyNames()
    {
        QCOMPARE(Locale::currencySymbol(), QStringLiteral("$"));
        QCOMPARE(Locale::currencyCode(), QStringLiteral("USD"));
        // Symbol and code must follow the switch at once, even though both were just read for
        // en_US.
        Locale::setName(QStringLiteral("de_DE"));
        QCOMPARE(Locale::currencySymbol(), QStringLiteral("€"));
        QCOMPARE(Locale::currencyCode(), QStringLiteral("EUR"));
    }

    void decimals()
    {
        QCOMPARE(Locale::formatDecimal(1234.5), QStringLiteral("1,234.50"));
        // Two decimals are the default, as the line above shows; with zero decimals the decimal
        // separator goes too.
        QCOMPARE(Locale::formatDecimal(2.0, 0), QStringLiteral("2"));
        Locale::setName(QStringLiteral("de_DE"));
        QCOMPARE(Locale::formatDecimal(1234.5, 1), QStringLiteral("1.234,5"));
    }

    // Formatting also runs on export workers; each thread must get the same texts as the main one.
    void formatsFromSeveralThreads()
    {
        // The reference texts are made on the main thread before any worker starts.
        const QString date = Locale::formatDate(QDate(2009, 3, 5), 3);
        const QString money = Locale::formatCurrency(99.5);
        // Each worker writes only its own element and the vector never grows, so the counters need
        // no lock.
        std::vector<int> mismatches(4, 0);
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t) {
            // The index is captured by value because the loop changes it while workers run; the
            // other variables outlive the threads, which are joined below.
            workers.emplace_back([&, t] {
                for (int i = 0; i < 500; ++i) {
                    if (Locale::formatDate(QDate(2009, 3, 5), 3) != date || Locale::formatCurrency(99.5) != money)
                        ++mismatches[t];
                }
            });
        }
        // Joining comes before the comparison: it makes the counters complete, and a failing
        // QCOMPARE would otherwise return with running threads, whose destructors end the program.
        for (auto &worker : workers)
            worker.join();
        QCOMPARE(mismatches, std::vector<int>(4, 0));
    }
};

QV_TEST_MAIN(TestLocale)
#include "tst_locale.moc"
