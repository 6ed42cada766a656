/*
 * Checks how a TimeControl steps, rounds and picks its display format, using tables of times and
 * patterns. Each table function fills rows that Qt Test feeds one by one to the test of the same
 * name, and every row gets a fresh control. Stepping moves the current section and wraps round the
 * clock, while rounding also reports the days it carried.
 */
#include "QvTest.h"

#include "sheets/TimeControl.h"

#include <QApplication>
#include <QSignalSpy>

class TestTimeControl : public QObject
{
    Q_OBJECT

private slots:
    void stepping_data();
    void stepping();
    void hourStepsLeaveTheMinute();
    void roundTime_data();
    void roundTime();
    void localFormats_data();
    void localFormats();
};

void TestTimeControl::stepping_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("roundType");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QTime>("expected");

    // The own round type must not matter: a step rounds in its own direction.
    QTest::newRow("up from 10:15 to the next step") << QTime(10, 15) << 15 << 0 << 1 << QTime(10, 30);
    QTest::newRow("down from 10:15 to the step before") << QTime(10, 15) << 15 << 1 << -1 << QTime(10, 0);
    QTest::newRow("down from 10:00 wraps the minute, hour back") << QTime(10, 0) << 15 << 0 << -1 << QTime(9, 45);
    QTest::newRow("up from a typed 10:59 is 11:00") << QTime(10, 59) << 15 << 2 << 1 << QTime(11, 0);
    QTest::newRow("up from a typed 10:07 is 10:15") << QTime(10, 7) << 15 << 0 << 1 << QTime(10, 15);
    QTest::newRow("down from 00:00 goes round the clock") << QTime(0, 0) << 15 << 0 << -1 << QTime(23, 45);
    QTest::newRow("up from 23:50 goes round the clock") << QTime(23, 50) << 15 << 0 << 1 << QTime(0, 0);
    // A step of 0 means no grid, so the minute moves by one and 10:59 becomes 11:00.
    QTest::newRow("no step: one minute, carrying the hour") << QTime(10, 59) << 0 << 0 << 1 << QTime(11, 0);
    QTest::newRow("no step: down from 00:00") << QTime(0, 0) << 0 << 0 << -1 << QTime(23, 59);
}

void TestTimeControl::stepping()
{
    QFETCH(QTime, start);
    QFETCH(int, step);
    QFETCH(int, roundType);
    QFETCH(int, steps);
    QFETCH(QTime, expected);

    TimeControl control;
    control.setRoundTo(step);
    control.setRoundType(roundType);
    control.setHourAndMinute(start);
    // stepBy() acts on the current section, so this has to be chosen before the call.
    control.setCurrentSection(QDateTimeEdit::MinuteSection);
    // Created after the setup, so the count below covers only what stepBy() emits.
    QSignalSpy stepped(&control, &TimeControl::stepperClicked);

    control.stepBy(steps);

    QCOMPARE(control.time(), expected);
    // Stepping down under a type that rounds otherwise must not leave that type changed.
    QCOMPARE(control.roundType(), roundType);
    QCOMPARE(stepped.count(), 1);
    // The stepper keeps working on the minute, so the next click steps again from the new time.
    QCOMPARE(control.currentSection(), QDateTimeEdit::MinuteSection);
}

void TestTimeControl::hourStepsLeaveTheMinute()
{
    TimeControl control;
    control.setRoundTo(15);
    // Minute 7 is off the 15-minute grid on purpose: an hour step must neither round it nor stop
    // at 23, so 23:07 becomes 0:07.
    control.setHourAndMinute(23, 7);
    control.setCurrentSection(QDateTimeEdit::HourSection);
    control.stepBy(1);
    QCOMPARE(control.time(), QTime(0, 7));
}

void TestTimeControl::roundTime_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("roundType");
    QTest::addColumn<QTime>("expected");
    QTest::addColumn<int>("carriedDays");

    // With type 0 the nearest mark wins: 10:07 is 7 minutes from 10:00 and 8 from 10:15, while
    // 10:08 is the reverse. Halfway, as 10:05 with a step of 10, goes up.
    QTest::newRow("7 is nearer to 0") << QTime(10, 7) << 15 << 0 << QTime(10, 0) << 0;
    QTest::newRow("8 is nearer to 15") << QTime(10, 8) << 15 << 0 << QTime(10, 15) << 0;
    QTest::newRow("a tie rounds up") << QTime(10, 5) << 10 << 0 << QTime(10, 10) << 0;
    QTest::newRow("minute 60 is the next hour") << QTime(10, 53) << 15 << 1 << QTime(11, 0) << 0;
    // The time alone can't show that midnight was passed, so the carried day is returned: 23:58
    // goes to 0:00 with 1.
    QTest::newRow("past midnight is the next day") << QTime(23, 58) << 5 << 1 << QTime(0, 0) << 1;
    // Type 2 goes down even though 10:15 is only one minute away.
    QTest::newRow("down") << QTime(10, 14) << 15 << 2 << QTime(10, 0) << 0;
    QTest::newRow("no step leaves it") << QTime(10, 7) << 0 << 0 << QTime(10, 7) << 0;
}

void TestTimeControl::roundTime()
{
    QFETCH(QTime, start);
    QFETCH(int, step);
    QFETCH(int, roundType);
    QFETCH(QTime, expected);
    QFETCH(int, carriedDays);

    TimeControl control;
    control.setRoundTo(step);
    control.setRoundType(roundType);
    // Odd seconds are put in so that the last check can tell whether rounding clears them.
    control.setTime(QTime(start.hour(), start.minute(), 42));
    const int days = control.roundTime();
    QCOMPARE(days, carriedDays);
    QCOMPARE(control.time().hour(), expected.hour());
    QCOMPARE(control.time().minute(), expected.minute());
    // With no step only the hour and minute are compared, and the seconds are left unchecked.
    if (step > 0)
        QCOMPARE(control.time().second(), 0);
}

void TestTimeControl::localFormats_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("format");
    // The day period marker "a" turns into Qt's "AP", wherever it stands in the pattern.
    QTest::newRow("en_US") << QStringLiteral("h:mm a") << QStringLiteral("h:mm AP");
    QTest::newRow("de_DE") << QStringLiteral("HH:mm") << QStringLiteral("HH:mm");
    // Quoted text passes through unchanged, and its h is not taken for an hour field.
    QTest::newRow("quoted literal") << QStringLiteral("H 'h' mm") << QStringLiteral("H 'h' mm");
    QTest::newRow("day period before the hour") << QStringLiteral("a h:mm") << QStringLiteral("AP h:mm");
    // A pattern without minutes is replaced as a whole, so its day period is dropped too.
    QTest::newRow("no minutes falls back") << QStringLiteral("h a") << QStringLiteral("HH:mm");
}

void TestTimeControl::localFormats()
{
    QFETCH(QString, pattern);
    QFETCH(QString, format);
    // The pattern is handed in as text, so the result needs no control and no particular system
    // locale.
    QCOMPARE(TimeControl::displayFormatForPattern(pattern), format);
}

QV_TEST_MAIN_GUI(TestTimeControl)
#include "tst_timecontrol.moc"
