/*
 * Pins down how time entries, flat fee entries and pauses compute durations, format texts, copy
 * themselves and answer values by key. Helpers build entries in the states most tests need:
 * finished with given minutes, or running from a start time. A running entry is measured against
 * the shared clock, so tests set or advance that clock and then read the entry again. Rounding
 * comes from the project an entry belongs to, which is why some entries are first handed to a
 * project. The last test compares two ways of reading values by key over entries in many states.
 */
#include "QvTest.h"

#include "model/Entry.h"
#include "model/FlatFeeEntry.h"
#include "model/HelpFunctions.h"
#include "model/Project.h"
#include "platform/Clock.h"
#include "platform/Settings.h"

namespace {

QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// A period entry on 05.03.2009 from `from` to `to` ("HH:mm"), finished with the minutes between.
std::unique_ptr<Entry> finishedEntry(const QString &from, const QString &to, int minutes)
{
    // The minutes are stored as given and not worked out from the two times. Tests use this to
    // combine a period of two hours with, say, 61 minutes of work.
    auto entry = std::make_unique<Entry>();
    entry->setHasPeriod(true);
    entry->setFromDate(QStringLiteral("05.03.2009"));
    entry->setFromTime(from);
    entry->setToDate(QStringLiteral("05.03.2009"));
    entry->setToTime(to);
    entry->setTime(minutes);
    return entry;
}

std::unique_ptr<Entry> runningEntry(const QDateTime &start)
{
    // No end is set, so the entry runs until the current time of the clock. The start is stored as
    // day and time texts, like a start typed in by a user.
    auto entry = std::make_unique<Entry>();
    entry->setHasPeriod(true);
    entry->setIsWorking(true);
    entry->setFromDate(HelpFunctions::makeDayString(start.date()));
    entry->setFromTime(HelpFunctions::makeTimeString(start.time()));
    return entry;
}

std::unique_ptr<PauseEntry> pauseAt(const QString &from, const QString &to)
{
    // Pauses lie on the same day as the periods of finished entries, so the two can be compared by
    // their times alone.
    const QString day = QStringLiteral("05.03.2009");
    return std::make_unique<PauseEntry>(
        HelpFunctions::makeDateFromDateString(day, from), HelpFunctions::makeDateFromDateString(day, to));
}

Project roundingProject(int type, int step)
{
    // The step is in minutes. As the rows below show, type 0 rounds to the nearest step, 1 rounds
    // up and 2 rounds down.
    return Project(QStringLiteral("Rounded"), QString(), 0.0f, HelpFunctions::RoundDuration, step, type, -1, QString());
}

} // namespace

class TestEntry : public QObject
{
    Q_OBJECT

private slots:
    // The clock is shared by the whole process; without this reset a time set by one test would
    // still hold in the next one.
    void cleanup() { Clock::resetTime(); }

    void runningTime_data()
    {
        QTest::addColumn<int>("secondsAgo");
        QTest::addColumn<int>("roundType");
        QTest::addColumn<int>("roundTo");
        QTest::addColumn<int>("expected");
        QTest::newRow("90 s") << 90 << -1 << 0 << 1;
        // Running time counts complete minutes: 119 seconds are still 1, and 120 seconds are 2.
        QTest::newRow("119 s") << 119 << -1 << 0 << 1;
        QTest::newRow("120 s") << 120 << -1 << 0 << 2;
        // Negative spans are cut toward zero: -119 seconds give -1, where rounding down would give
        // -2.
        QTest::newRow("start in the future") << -119 << -1 << 0 << -1;
        // Halfway between 0 and 15 lies 7.5, so 8 minutes go up to 15 and the 7 minutes of the
        // next row go down to 0.
        QTest::newRow("8 min, nearest 15") << 8 * 60 << 0 << 15 << 15;
        QTest::newRow("7 min, nearest 15") << 7 * 60 << 0 << 15 << 0;
        QTest::newRow("61 min, down 30") << 61 * 60 << 2 << 30 << 60;
    }
    void runningTime()
    {
        QFETCH(int, secondsAgo);
        QFETCH(int, roundType);
        QFETCH(int, roundTo);
        QFETCH(int, expected);
        const QDateTime start = at(2009, 3, 5, 10, 0);
        Clock::setTime(start.addSecs(secondsAgo));
        Project project = roundingProject(roundType, roundTo);
        // A round type of -1 marks the rows without rounding. Rounding is switched off through the
        // project's setting, so the -1 isn't used as a type.
        if (roundType < 0)
            project.setRoundWhat(HelpFunctions::RoundNothing);
        // The project takes ownership and returns a plain pointer, which is valid as long as the
        // project keeps the entry. The entry has to belong to the project for its rounding to
        // apply.
        Entry *entry = project.addEntry(runningEntry(start));
        QCOMPARE(entry->time(), expected);
        QVERIFY(entry->isWorking());
        QVERIFY(!entry->isFinished());
        QVERIFY(entry->toAsDate().isNull());
    }

    void pausedEntryKeepsItsEffectiveDuration()
    {
        const QDateTime start = at(2009, 3, 5, 10, 0);
        // The extra 30 seconds check that partial minutes are dropped: 20:30 after the start
        // counts as 20 minutes.
        Clock::setTime(start.addSecs(20 * 60 + 30));
        auto entry = runningEntry(start);
        entry->pause();
        QVERIFY(entry->isPaused());
        const int effective = entry->effectiveDuration();
        QCOMPARE(effective, 20);

        // Once paused, gross time and pause grow together: 65 minutes since the start minus 45 of
        // pause leaves the 20 from before. A pause that is still open therefore has to count in
        // both.
        Clock::advance(45 * 60);
        QCOMPARE(entry->time(), 65);
        QCOMPARE(entry->pauseTime(), 45);
        QCOMPARE(entry->effectiveDuration(), effective);
        QCOMPARE(entry->formattedPauseDate(), QStringLiteral("05.03.2009"));
        QCOMPARE(entry->formattedPauseTime(), QStringLiteral("10:20"));
        QCOMPARE(entry->localizedPauseDate(), QStringLiteral("March 5, 2009 10:20 AM"));

        entry->resume();
        QVERIFY(!entry->isPaused());
        QVERIFY(entry->isWorking());
        // Resuming turns the open pause into one stored pause, from 10:20 to 11:05, so the total
        // pause time stays at 45.
        QCOMPARE(entry->pauseEntries().size(), std::size_t(1));
        // The pause's moments lose their seconds, so it spans whole minutes.
        QCOMPARE(entry->pauseEntries().front()->from(), at(2009, 3, 5, 10, 20));
        QCOMPARE(entry->pauseTime(), 45);
        // Without an open pause the formatted texts show placeholders, while the localized text is
        // empty.
        QCOMPARE(entry->formattedPauseDate(), QStringLiteral("--.--.----"));
        QCOMPARE(entry->formattedPauseTime(), QStringLiteral("--:--"));
        QCOMPARE(entry->localizedPauseDate(), QString());
    }

    void pauseOnlyStartsOnce()
    {
        Clock::setTime(at(2009, 3, 5, 12, 0));
        auto plain = std::make_unique<Entry>();
        plain->setDate(QStringLiteral("05.03.2009"));
        // An entry without a period has no running clock to stop, so pausing it is ignored; the
        // same goes for the finished entry below.
        plain->pause();
        QVERIFY(!plain->isPaused());

        auto finished = finishedEntry(QStringLiteral("10:00"), QStringLiteral("11:00"), 60);
        finished->pause();
        QVERIFY(!finished->isPaused());

        auto running = runningEntry(at(2009, 3, 5, 11, 0));
        running->pause();
        Clock::advance(300);
        // A second call during a pause must not move its start. If it did, the five minutes since
        // 12:00 would count as work.
        running->pause();
        QCOMPARE(running->pausedAt(), at(2009, 3, 5, 12, 0));
    }

    void resumeContinuesAFinishedEntry()
    {
        auto entry = finishedEntry(QStringLiteral("10:00"), QStringLiteral("12:00"), 120);
        Clock::setTime(at(2009, 3, 5, 12, 20));
        // Continuing at 12:20 removes the end and books 12:00 to 12:20 as a pause. Gross time then
        // runs from 10:00 and is 140 minutes, and less the 20 of pause it is again the 120 from
        // before.
        entry->resume();
        QVERIFY(entry->isWorking());
        QVERIFY(entry->toTime().isNull());
        QVERIFY(entry->toDate().isNull());
        QCOMPARE(entry->pauseEntries().size(), std::size_t(1));
        QCOMPARE(entry->pauseEntries().front()->duration(), 20);
        // It runs again from its first start; the gap counts as a pause.
        QCOMPARE(entry->time(), 140);
        QCOMPARE(entry->effectiveDuration(), 120);

        Clock::advance(600);
        entry->resume(); // running and not paused: nothing happens
        QCOMPARE(entry->pauseEntries().size(), std::size_t(1));
    }

    void resumeDoesNothingForAPlainEntry()
    {
        auto entry = std::make_unique<Entry>();
        entry->setDate(QStringLiteral("05.03.2009"));
        entry->setTime(30);
        // A plain entry has a day and minutes but no start to run from, so resuming leaves it
        // stopped with its 30 minutes intact.
        entry->resume();
        QVERIFY(!entry->isWorking());
        QVERIFY(entry->pauseEntries().empty());
        QCOMPARE(entry->time(), 30);
    }

    void effectiveDurationRounding_data()
    {
        QTest::addColumn<int>("gross");
        QTest::addColumn<int>("pause");
        QTest::addColumn<int>("roundType");
        QTest::addColumn<int>("expectedTime");
        QTest::addColumn<int>("expectedEffective");
        // This row shows that rounding happens twice. The gross 61 goes up to 75, the pause leaves
        // 65, and that goes up to 75 again. Taking the pause off the unrounded 61 would give 51
        // and end at 60.
        QTest::newRow("61 gross, 10 pause, up 15") << 61 << 10 << 1 << 75 << 75;
        QTest::newRow("61 gross, 10 pause, nearest 15") << 61 << 10 << 0 << 60 << 45;
        QTest::newRow("61 gross, 10 pause, down 15") << 61 << 10 << 2 << 60 << 45;
        // Pauses longer than the work give a negative duration, rounded without losing its sign.
        QTest::newRow("pause exceeds the work") << 20 << 80 << 0 << 15 << -60;
    }
    void effectiveDurationRounding()
    {
        QFETCH(int, gross);
        QFETCH(int, pause);
        QFETCH(int, roundType);
        QFETCH(int, expectedTime);
        QFETCH(int, expectedEffective);
        Project project = roundingProject(roundType, 15);
        // The two-hour period plays no part in the result; the gross minutes of the row are what
        // gets rounded.
        auto entry = finishedEntry(QStringLiteral("10:00"), QStringLiteral("12:00"), gross);
        const QDateTime pauseStart = at(2009, 3, 5, 10, 30);
        entry->addPauseEntry(std::make_unique<PauseEntry>(pauseStart, pauseStart.addSecs(pause * 60)));
        Entry *added = project.addEntry(std::move(entry));
        QCOMPARE(added->time(), expectedTime);
        QCOMPARE(added->effectiveDuration(), expectedEffective);
    }

    void netPauseTime_data()
    {
        QTest::addColumn<QString>("pauseFrom");
        QTest::addColumn<QString>("pauseTo");
        QTest::addColumn<int>("expected");
        // The entry's period is 10:00-12:00.
        QTest::newRow("inside") << "10:15"
                                << "10:45" << 30;
        // A pause reaching over the edge counts only with its part inside: of 09:30 to 10:30, the
        // half hour from 10:00 remains.
        QTest::newRow("overlaps the start") << "09:30"
                                            << "10:30" << 30;
        QTest::newRow("overlaps the end") << "11:40"
                                          << "12:30" << 20;
        QTest::newRow("covers the whole period") << "09:00"
                                                 << "13:00" << 0;
        QTest::newRow("before") << "08:00"
                                << "09:00" << 0;
        QTest::newRow("after") << "12:30"
                               << "13:00" << 0;
        // Touching an edge is no overlap, so a pause that ends at 10:00 or starts at 12:00 adds
        // nothing.
        QTest::newRow("ends at the start") << "09:00"
                                           << "10:00" << 0;
        QTest::newRow("starts at the end") << "12:00"
                                           << "12:30" << 0;
        // A pause whose edges coincide with the period counts in full, so both edges belong to the
        // period.
        QTest::newRow("exactly the period") << "10:00"
                                            << "12:00" << 120;
    }
    void netPauseTime()
    {
        QFETCH(QString, pauseFrom);
        QFETCH(QString, pauseTo);
        QFETCH(int, expected);
        auto entry = finishedEntry(QStringLiteral("10:00"), QStringLiteral("12:00"), 120);
        entry->addPauseEntry(pauseAt(pauseFrom, pauseTo));
        QCOMPARE(entry->netPauseTime(), expected);
    }

    void netPauseTimeOfWorkingAndPlainEntries()
    {
        Clock::setTime(at(2009, 3, 5, 11, 0));
        auto running = runningEntry(at(2009, 3, 5, 10, 0));
        running->addPauseEntry(pauseAt(QStringLiteral("10:10"), QStringLiteral("10:20")));
        // Runs up to now: a pause after now is outside the period.
        running->addPauseEntry(pauseAt(QStringLiteral("11:30"), QStringLiteral("11:40")));
        QCOMPARE(running->netPauseTime(), 10);
        running->pause();
        Clock::advance(5 * 60);
        // The clock now stands at 11:05. The stored pause gives 10 minutes and the open one, from
        // 11:00 until now, gives 5; the pause at 11:30 is still ahead.
        QCOMPARE(running->netPauseTime(), 15);

        auto plain = std::make_unique<Entry>();
        plain->setDate(QStringLiteral("05.03.2009"));
        plain->addPauseEntry(pauseAt(QStringLiteral("10:10"), QStringLiteral("10:20")));
        // Without a period there is nothing for a pause to overlap, so the net pause is 0 although
        // a pause is stored.
        QCOMPARE(plain->netPauseTime(), 0);
    }

    void unparseableTextsGiveUnknownMoments()
    {
        Clock::setTime(at(2009, 3, 5, 12, 0));
        auto running = runningEntry(at(2009, 3, 5, 10, 0));
        // Days are read with two digits for day and month and four for the year, so this short
        // form gives no moment, and a running entry without a known start has lasted 0 minutes.
        running->setFromDate(QStringLiteral("5.3.09"));
        running->addPauseEntry(pauseAt(QStringLiteral("10:10"), QStringLiteral("10:20")));
        QCOMPARE(running->time(), 0);
        QVERIFY(running->fromAsDate().isNull());
        QVERIFY(running->fromDateAsDate().isNull());
        QCOMPARE(running->netPauseTime(), 0);
        // An unknown day is reported by key as an invalid value, which callers can tell apart from
        // a real date.
        QVERIFY(!running->valueForKey(QStringLiteral("fromDateAsDate")).isValid());

        auto finished = finishedEntry(QStringLiteral("10:00"), QStringLiteral("25:00"), 90);
        QVERIFY(finished->toAsDate().isNull());
        // A finished entry answers its stored minutes, so an unreadable end time doesn't cost it
        // the 90 minutes; only results that need the end itself are lost.
        QCOMPARE(finished->time(), 90);
        QCOMPARE(finished->netPauseTime(), 0);
        QCOMPARE(finished->formattedToTime(), QString());
        // Continuing an entry whose end is unknown adds no pause with an unknown start.
        finished->resume();
        QVERIFY(finished->isWorking());
        QVERIFY(finished->pauseEntries().empty());

        FlatFeeEntry fee;
        // The ISO form isn't accepted either, so flat fees have the same unknown moments and an
        // empty day text.
        fee.setDate(QStringLiteral("2009-03-05"));
        QVERIFY(fee.fromDateAsDate().isNull());
        QVERIFY(!fee.valueForKey(QStringLiteral("toDateAsDate")).isValid());
        QCOMPARE(fee.formattedDay(), QString());
    }

    void textsChangeWithTheirSource()
    {
        // Moments are cached; a changed text must not answer the old moment.
        auto entry = finishedEntry(QStringLiteral("10:00"), QStringLiteral("12:00"), 120);
        // This first read fills the cache; without it the checks after the changes could pass even
        // if the setters left old moments in place.
        QCOMPARE(entry->fromAsDate(), at(2009, 3, 5, 10, 0));
        entry->setFromTime(QStringLiteral("09:00"));
        entry->setFromDate(QStringLiteral("04.03.2009"));
        entry->setToDate(QStringLiteral("06.03.2009"));
        QCOMPARE(entry->fromAsDate(), at(2009, 3, 4, 9, 0));
        QCOMPARE(entry->toDateAsDate(), at(2009, 3, 6));
        QCOMPARE(entry->startDay(), QDate(2009, 3, 4));
        // Switching to a plain entry changes the source of both moments: start and end now come
        // from the single date, at midnight, and the period texts no longer count.
        entry->setHasPeriod(false);
        entry->setDate(QStringLiteral("01.03.2009"));
        QCOMPARE(entry->fromAsDate(), at(2009, 3, 1));
        QCOMPARE(entry->toAsDate(), at(2009, 3, 1));
        QCOMPARE(entry->startDay(), QDate(2009, 3, 1));
    }

    void displayTexts()
    {
        auto entry = finishedEntry(QStringLiteral("09:05"), QStringLiteral("14:30"), 325);
        entry->setComment(QStringLiteral("line one\nline two"));
        QCOMPARE(entry->formattedFromTime(), QStringLiteral("9:05 AM"));
        QCOMPARE(entry->formattedToTime(), QStringLiteral("2:30 PM"));
        // The duration comes from the 325 stored minutes, 5 hours and 25, and is written as hours
        // and minutes with leading zeros.
        QCOMPARE(entry->formattedTime(), QStringLiteral("05:25"));
        QCOMPARE(entry->formattedFromDate(), QStringLiteral("March 5, 2009"));
        // Passing true shortens the name of the month.
        QCOMPARE(entry->formattedFromDate(true), QStringLiteral("Mar 5, 2009"));
        QCOMPARE(entry->formattedDay(), QString()); // a period entry has no plain day
        QCOMPARE(entry->htmlComment(), QStringLiteral("line one<br/>line two"));

        // The format is looked up when the text is asked for, so an existing entry shows the new
        // form without being changed.
        Settings::setValue(QStringLiteral("listDateFormat"), 1);
        QCOMPARE(entry->formattedToDate(), QStringLiteral("3/5/09"));
        Settings::remove(QStringLiteral("listDateFormat"));

        auto running = runningEntry(at(2009, 3, 5, 10, 0));
        // While an entry runs it has no end, and both end texts are empty instead of showing the
        // current time.
        QCOMPARE(running->formattedToTime(), QString());
        QCOMPARE(running->formattedToDate(), QString());
    }

    void stringDescriptions()
    {
        auto entry = finishedEntry(QStringLiteral("10:00"), QStringLiteral("11:30"), 90);
        // The semicolon in the comment is also the separator and is written unescaped, so the line
        // can't be split back into fields by counting separators.
        entry->setComment(QStringLiteral("Call; review"));
        entry->setTags(QStringLiteral("home,office"));
        QCOMPARE(entry->stringDescription(),
            QStringLiteral("90;;10:00;05.03.2009;11:30;05.03.2009;Call; review;0;1;home,office"));

        Clock::setTime(at(2009, 3, 5, 10, 45));
        auto running = runningEntry(at(2009, 3, 5, 10, 0));
        // Empty fields keep their separators: no day, no end time, no end date and no comment. The
        // two flags are working and period, in that order, so the finished entry above has 0;1.
        QCOMPARE(running->stringDescription(), QStringLiteral("45;;10:00;05.03.2009;;;;1;1;"));

        FlatFeeEntry fee;
        fee.setDate(QStringLiteral("05.03.2009"));
        fee.setAmount(150.5f);
        fee.setComment(QStringLiteral("Licence"));
        // The amount is written with six decimals, whatever its precision.
        QCOMPARE(fee.stringDescription(), QStringLiteral("05.03.2009;150.500000;Licence;"));

        // The 40 seconds of the start are dropped. The expected offset holds for a local time zone
        // one hour ahead of UTC on that day.
        const PauseEntry pause(at(2009, 3, 5, 14, 22, 40), at(2009, 3, 5, 14, 52));
        QCOMPARE(pause.stringDescription(),
            QStringLiteral("from: 2009-03-05 14:22:00 +0100; to: 2009-03-05 14:52:00 +0100"));
    }

    void copyKeepsTheSnapshotValues()
    {
        Project project(QStringLiteral("P"), QString(), 10.0f, 0, 0, 0, -1, QString());
        auto original = runningEntry(at(2009, 3, 5, 10, 0));
        original->setComment(QStringLiteral("work"));
        original->setTags(QStringLiteral("a,b"));
        original->setChecked(true);
        original->setPausedAt(at(2009, 3, 5, 10, 40));
        original->addPauseEntry(pauseAt(QStringLiteral("10:10"), QStringLiteral("10:20")));
        original->addAttachments({ QStringLiteral("/tmp/a.pdf") });
        Entry *entry = project.addEntry(std::move(original));

        // The caller owns the copy. It describes itself like the original, including the running
        // state, but isn't added to the project.
        const std::unique_ptr<Entry> copy = entry->copy();
        QCOMPARE(copy->stringDescription(), entry->stringDescription());
        QCOMPARE(copy->fromDate(), entry->fromDate());
        QCOMPARE(copy->comment(), QStringLiteral("work"));
        QCOMPARE(copy->tags(), QStringLiteral("a,b"));
        QVERIFY(copy->isWorking());
        QVERIFY(copy->hasPeriod());
        QCOMPARE(copy->pausedAt(), at(2009, 3, 5, 10, 40));
        QCOMPARE(copy->minutes(), entry->minutes());
        // Check mark, attachments and parent are those of a new entry.
        QVERIFY(!copy->isChecked());
        QVERIFY(copy->attachments().isEmpty());
        QCOMPARE(copy->parent(), nullptr);
        // Pauses are the snapshot's own: clearing the entry's pauses leaves the snapshot whole.
        QCOMPARE(copy->pauseEntries().size(), std::size_t(1));
        // Removing the pauses from the original would leave dangling or missing pauses in the copy
        // if the two shared them.
        entry->deleteAllPauseEntries();
        QCOMPARE(copy->pauseEntries().size(), std::size_t(1));
        QCOMPARE(copy->pauseEntries().front()->duration(), 10);

        FlatFeeEntry fee;
        fee.setDate(QStringLiteral("05.03.2009"));
        fee.setAmount(99.25f);
        fee.setComment(QStringLiteral("fee"));
        fee.setTags(QStringLiteral("x"));
        fee.setChecked(true);
        fee.addAttachments({ QStringLiteral("/tmp/b.pdf") });
        // Flat fees follow the same rule as timer entries: the text fields are copied, while check
        // mark and attachments start empty.
        const auto feeCopy = fee.copy();
        QCOMPARE(feeCopy->stringDescription(), fee.stringDescription());
        QVERIFY(!feeCopy->isChecked());
        QVERIFY(feeCopy->attachments().isEmpty());
    }

    void dictionaryRoundTrip()
    {
        Project project = roundingProject(1, 15);
        auto original = finishedEntry(QStringLiteral("10:00"), QStringLiteral("11:01"), 61);
        original->setComment(QStringLiteral("review"));
        original->addPauseEntry(pauseAt(QStringLiteral("10:10"), QStringLiteral("10:20")));
        Entry *entry = project.addEntry(std::move(original));
        const QVariantMap values = entry->dictionaryRepresentation();
        // The equal count together with the loop below means the map holds the copy keys and
        // nothing besides.
        QCOMPARE(QStringList(values.keys()).size(), Entry::copyKeys().size());
        for (const QString &key : Entry::copyKeys())
            QVERIFY2(values.contains(key), qPrintable(key));

        // The stored minutes travel, not the rounded ones, so a move to a project without
        // rounding keeps the entry's own duration.
        Entry pasted;
        pasted.setValuesForKeys(values);
        // In the source project the 61 minutes show as 75 after rounding up to 15. Had the rounded
        // value travelled, the entry would have gained 14 minutes by the move.
        QCOMPARE(pasted.minutes(), 61);
        QCOMPARE(pasted.toTime(), QStringLiteral("11:01"));
        QCOMPARE(pasted.comment(), QStringLiteral("review"));
        QVERIFY(pasted.hasPeriod());
        QVERIFY(!pasted.isPaused());
        // Pauses are part of the map and are rebuilt as objects, so the net time survives pasting
        // too.
        QCOMPARE(pasted.pauseEntries().size(), std::size_t(1));
        QCOMPARE(pasted.pauseEntries().front()->from(), at(2009, 3, 5, 10, 10));

        FlatFeeEntry fee;
        fee.setDate(QStringLiteral("05.03.2009"));
        fee.setAmount(12.5f);
        FlatFeeEntry pastedFee;
        pastedFee.setValuesForKeys(fee.dictionaryRepresentation());
        QCOMPARE(pastedFee.stringDescription(), fee.stringDescription());
    }

    void attachments()
    {
        Entry entry;
        // The expected message has to be announced before the call that logs it, and Qt Test fails
        // the function if it doesn't appear.
        QTest::ignoreMessage(QtInfoMsg, "path '/tmp/a.pdf' already added");
        entry.addAttachments(
            { QStringLiteral("/tmp/a.pdf"), QStringLiteral("https://example.org/"), QStringLiteral("/tmp/a.pdf") });
        QCOMPARE(
            entry.attachments(), QStringList({ QStringLiteral("/tmp/a.pdf"), QStringLiteral("https://example.org/") }));
        // Paths that aren't in the list are passed over without a message, and the others keep
        // their order.
        entry.removeAttachments({ QStringLiteral("/tmp/a.pdf"), QStringLiteral("/not/there") });
        QCOMPARE(entry.attachments(), QStringList { QStringLiteral("https://example.org/") });

        // No list at all differs from an empty one: adding and removing then log a message and
        // change nothing, though reading still gives an empty list.
        entry.setAttachments(std::nullopt);
        QTest::ignoreMessage(QtInfoMsg, "attachments array not initialized");
        entry.addAttachments({ QStringLiteral("/tmp/a.pdf") });
        QTest::ignoreMessage(QtInfoMsg, "attachments array not initialized");
        entry.removeAttachments({ QStringLiteral("/tmp/a.pdf") });
        QVERIFY(entry.attachments().isEmpty());
    }

    void searchableKeys_data()
    {
        QTest::addColumn<bool>("flatFee");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        // The expected 80 are the 90 stored minutes less the pause of 10, so the key answers the
        // effective duration and not the stored one.
        QTest::newRow("timer duration") << false << "effectiveDuration" << QVariant(80);
        // The key gives the day at midnight, not the start at 10:00, so a search by day can
        // compare dates directly.
        QTest::newRow("timer from") << false << "fromDateAsDate" << QVariant(at(2009, 3, 5));
        QTest::newRow("timer to") << false << "toDateAsDate" << QVariant(at(2009, 3, 5));
        QTest::newRow("timer pause") << false << "pauseTime" << QVariant(10);
        QTest::newRow("timer finished") << false << "isFinished" << QVariant(true);
        QTest::newRow("timer paused") << false << "isPaused" << QVariant(false);
        QTest::newRow("timer comment") << false << "comment" << QVariant(QStringLiteral("call"));
        QTest::newRow("timer checked") << false << "isChecked" << QVariant(true);
        QTest::newRow("timer tags") << false << "tags" << QVariant(QStringLiteral("home"));
        // A key the entry type doesn't know gives an invalid value. The same key is valid for a
        // flat fee, and "fromTime" shows the reverse case.
        QTest::newRow("timer unknown key") << false << "amount" << QVariant();
        // A flat fee has no time of its own but still answers the duration keys, with fixed
        // values: no minutes, finished and not paused. One filter can so run over both kinds of
        // entries.
        QTest::newRow("fee duration") << true << "effectiveDuration" << QVariant(0);
        QTest::newRow("fee from") << true << "fromDateAsDate" << QVariant(at(2009, 3, 6));
        QTest::newRow("fee to") << true << "toDateAsDate" << QVariant(at(2009, 3, 6));
        QTest::newRow("fee pause") << true << "pauseTime" << QVariant(0);
        QTest::newRow("fee finished") << true << "isFinished" << QVariant(true);
        QTest::newRow("fee paused") << true << "isPaused" << QVariant(false);
        QTest::newRow("fee comment") << true << "comment" << QVariant(QStringLiteral(""));
        QTest::newRow("fee checked") << true << "isChecked" << QVariant(false);
        QTest::newRow("fee tags") << true << "tags" << QVariant(QStringLiteral(""));
        QTest::newRow("fee amount") << true << "amount" << QVariant(42.5f);
        QTest::newRow("fee unknown key") << true << "fromTime" << QVariant();
    }
    void searchableKeys()
    {
        QFETCH(bool, flatFee);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        std::unique_ptr<EntryBase> record;
        if (flatFee) {
            auto fee = std::make_unique<FlatFeeEntry>();
            fee->setDate(QStringLiteral("06.03.2009"));
            fee->setAmount(42.5f);
            record = std::move(fee);
        } else {
            auto entry = finishedEntry(QStringLiteral("10:00"), QStringLiteral("11:30"), 90);
            entry->addPauseEntry(pauseAt(QStringLiteral("10:10"), QStringLiteral("10:20")));
            entry->setComment(QStringLiteral("call"));
            entry->setTags(QStringLiteral("home"));
            entry->setChecked(true);
            record = std::move(entry);
        }
        // Read through the base class, as a caller with a mixed list would do, so the override of
        // the actual entry type answers.
        const QVariant value = record->valueForKey(key);
        QCOMPARE(value.isValid(), expected.isValid());
        if (expected.isValid()) {
            // Comparing the types comes first because QVariant equality converts between numbers:
            // an int 80 and a double 80.0 would count as equal.
            QCOMPARE(value.metaType(), expected.metaType());
            QCOMPARE(value, expected);
        }
    }

    void workingEntryHasNoLastDay()
    {
        Clock::setTime(at(2009, 3, 5, 12, 0));
        auto running = runningEntry(at(2009, 3, 5, 10, 0));
        running->pause();
        // A running entry answers an empty text for its last day. That is a valid value, unlike
        // the invalid one given for a day that can't be read.
        QCOMPARE(running->valueForKey(QStringLiteral("toDateAsDate")), QVariant(QStringLiteral("")));
        QCOMPARE(running->valueForKey(QStringLiteral("isFinished")), QVariant(false));
        QCOMPARE(running->valueForKey(QStringLiteral("isPaused")), QVariant(true));
        QCOMPARE(running->valueForKey(QStringLiteral("fromDateAsDate")), QVariant(at(2009, 3, 5)));
    }

    // The query engine reads entries through typedValueForKey where it can; it must see exactly what
    // valueForKey answers, in every state of an entry and for every key, known or not.
    void typedValuesEqualKeyValues()
    {
        Clock::setTime(at(2009, 3, 5, 12, 0));
        std::vector<std::unique_ptr<EntryBase>> records;
        records.push_back(std::make_unique<Entry>());
        records.push_back(finishedEntry(QStringLiteral("09:00"), QStringLiteral("10:30"), 90));
        records.back()->setComment(QStringLiteral("call"));
        records.back()->setTags(QStringLiteral("home,office"));
        // Pauses can't be added through the base class. The cast is valid because the record added
        // last came from the helper that builds timer entries.
        static_cast<Entry &>(*records.back()).addPauseEntry(pauseAt(QStringLiteral("09:10"), QStringLiteral("09:25")));
        records.push_back(runningEntry(at(2009, 3, 5, 10, 0)));
        records.push_back(runningEntry(at(2009, 3, 5, 11, 0)));
        static_cast<Entry &>(*records.back()).pause();
        auto plain = std::make_unique<Entry>();
        plain->setDate(QStringLiteral("05.03.2009"));
        plain->setTime(45);
        plain->setChecked(true);
        records.push_back(std::move(plain));
        auto unreadable = finishedEntry(QStringLiteral("9:00"), QStringLiteral("10:00"), 60);
        // This date has the right form but doesn't exist, so it adds an entry whose start is
        // unknown to the list of states.
        unreadable->setFromDate(QStringLiteral("31.02.2009"));
        records.push_back(std::move(unreadable));
        auto fee = std::make_unique<FlatFeeEntry>();
        fee->setDate(QStringLiteral("05.03.2009"));
        fee->setAmount(12.5f);
        fee->setComment(QStringLiteral("fee"));
        records.push_back(std::move(fee));
        records.push_back(std::make_unique<FlatFeeEntry>());
        Project rounded = roundingProject(HelpFunctions::RoundUp, 15);
        // Setting the parent brings in rounding without moving ownership; the vector still owns
        // the entry.
        records[1]->setParent(&rounded);

        // The list mixes keys of both entry types with an unknown and an empty one, so each record
        // is also asked for keys it doesn't have.
        const QStringList keys { "effectiveDuration", "time", "pauseTime", "fromDateAsDate", "toDateAsDate",
            "isFinished", "isWorking", "isPaused", "hasPeriod", "isChecked", "comment", "tags", "date", "attachments",
            "isFlatFee", "fromTime", "fromDate", "toTime", "toDate", "pausedAt", "fromAsDate", "toAsDate",
            "netPauseTime", "minutes", "amount", "noSuchKey", "" };
        for (const auto &record : records) {
            for (const QString &key : keys) {
                const QVariant expected = record->valueForKey(key);
                KeyValue typed;
                // A false return means there is no typed value for this key, and the ordinary
                // lookup is used instead. The typed result is converted before comparing, so its
                // type has to agree as well as its content.
                const QVariant value = record->typedValueForKey(KeyValueCoding::keyNumber(key), typed)
                    ? typed.toVariant()
                    : record->valueForKey(key);
                // The message names the key and the record, since a failure inside two nested
                // loops would otherwise not say which pair disagreed.
                QVERIFY2(value.metaType() == expected.metaType() && value == expected,
                    qPrintable(key + QStringLiteral(" of ") + record->stringDescription()));
            }
        }
    }
};

QV_TEST_MAIN(TestEntry)
#include "tst_entry.moc"
