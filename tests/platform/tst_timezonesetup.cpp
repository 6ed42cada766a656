/*
 * Checks that pinProcessTimeZone may give TZ a name but does not change the local time the process
 * sees. Each case sets TZ, records the offsets of many instants, pins the zone and compares the
 * offsets again. TZ is shared by the whole process, so cleanup puts a fixed zone back after each
 * case.
 */
#include "QvTest.h"

#include "platform/TimeZoneSetup.h"

#include <QDateTime>
#include <QTimeZone>

#include <ctime>
#include <optional>

namespace {

// The local offset and daylight flag of a spread of instants, as QDateTime sees them.
QList<int> localOffsets()
{
    QList<int> offsets;
    // Thirteen years with four months each give 52 samples, one from each quarter, so that summer
    // and winter time both show up.
    for (int year = 1975; year <= 2035; year += 5) {
        for (int month : { 1, 4, 7, 10 }) {
            const QDateTime utc(QDate(year, month, 15), QTime(12, 0), Qt::UTC);
            const QDateTime local = utc.toLocalTime();
            // Doubling frees the lowest bit for the daylight flag: Berlin gives 3600 * 2 = 7200 in
            // January and 7200 * 2 + 1 = 14401 in July.
            offsets.append(local.offsetFromUtc() * 2 + (local.isDaylightTime() ? 1 : 0));
        }
    }
    return offsets;
}

void setZoneVariable(const std::optional<QByteArray> &value)
{
    // No value removes TZ, while an empty value sets it to the empty string; the two mean
    // different zones. tzset then makes the C library read the change.
    if (value)
        qputenv("TZ", *value);
    else
        qunsetenv("TZ");
    tzset();
}

} // namespace

class TestTimeZoneSetup : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { setZoneVariable(QByteArray("Europe/Berlin")); }

    void keepsZoneInUse_data()
    {
        QTest::addColumn<bool>("isSet");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("mayPin");
        QTest::newRow("named zone stays") << true << QByteArray("Europe/Berlin") << false;
        QTest::newRow("posix rule stays") << true << QByteArray("EST5EDT,M3.2.0,M11.1.0") << false;
        QTest::newRow("unset is pinned to the system zone") << false << QByteArray() << true;
        // The C library reads an empty TZ as UTC, not as the system zone.
        QTest::newRow("empty keeps UTC") << true << QByteArray() << true;
    }
    void keepsZoneInUse()
    {
        QFETCH(bool, isSet);
        QFETCH(QByteArray, value);
        QFETCH(bool, mayPin);
        setZoneVariable(isSet ? std::optional<QByteArray>(value) : std::nullopt);
        // Read after TZ is set and before pinning, since the answer can depend on TZ.
        const QByteArray systemZone = QTimeZone::systemTimeZoneId();
        const QList<int> before = localOffsets();

        pinProcessTimeZone();

        // Holds for each row, whether or not TZ was rewritten.
        QCOMPARE(localOffsets(), before);
        const QByteArray now = qgetenv("TZ");
        if (!mayPin) {
            QCOMPARE(now, value);
            return;
        }
        // Either named after the system zone, or left as it was because that name reads differently.
        if (now.isEmpty())
            QCOMPARE(qEnvironmentVariableIsSet("TZ"), isSet);
        else
            QCOMPARE(now, systemZone);
    }

    void unsetTimeZoneGetsTheSystemName()
    {
        setZoneVariable(std::nullopt);
        const QByteArray systemZone = QTimeZone::systemTimeZoneId();
        if (!QTimeZone(systemZone).isValid())
            QSKIP("the system zone has no valid name here");
        pinProcessTimeZone();
        QCOMPARE(qgetenv("TZ"), systemZone);
        // Qt must still report the same zone once the name comes from TZ.
        QCOMPARE(QTimeZone::systemTimeZoneId(), systemZone);
    }
};

QV_TEST_MAIN(TestTimeZoneSetup)
#include "tst_timezonesetup.moc"
