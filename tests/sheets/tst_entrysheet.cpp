/*
 * Drives the timer entry sheet through its controller as a user would, and checks what ends up in
 * the stored entry. A test makes a project or entry the fixture's selection, asks the controller
 * for a sheet, sets its controls and clicks accept or rejects it. The results are then read from
 * the entry itself, from the undo text, and from the beeps and alerts the sheet gave. The clock is
 * set with setNow, so it has to be moved before the step whose time a test expects. Opening a
 * sheet replaces the pointer a test holds, so it is fetched again after each opening.
 */
#include "QvTest.h"

#include "SheetFixture.h"
#include "sheets/PauseEditorPanel.h"
#include "sheets/SheetTextEdit.h"
#include "sheets/TagField.h"
#include "sheets/TimeControl.h"

#include "collection/ProjectListModel.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Must agree with the day the fixture's clock stands on: an entry created without choosing a date
// is expected to be stored as 10.03.2026. Neighbouring days are derived from it with addDays.
const QDate today(2026, 3, 10);

// A pause table that only says what the test wants it to say.
class FakePauseEditor : public PauseEditorPanel
{
public:
    // Only remembers the pointer, which lets the test check that the sheet passed on the entry it
    // was opened for.
    void setCurrentEntry(Entry *entry) override { current = entry; }
    void updateView(bool) override { ++updates; }
    bool isEditing() const override { return editing; }
    bool isEditedDateValid() const override { return validDate; }
    // Clearing the flag makes the call visible: after a cancel during cell editing, the test finds
    // editing false while the sheet is still open.
    void endEditing() override { editing = false; }
    bool hasConflicts() const override { return conflicts; }

    Entry *current = nullptr;
    int updates = 0;
    // The defaults describe a table at rest: no cell being edited, a valid date and no overlaps. A
    // test then switches on one obstacle at a time and knows which one held the sheet back.
    bool editing = false;
    bool validDate = true;
    bool conflicts = false;
};

} // namespace

// Each test slot builds its own SheetFixture as a local. A slot ending in _data fills the rows for
// the slot of the same name, which Qt Test then runs once for each row.
class TestEntrySheet : public QObject
{
    Q_OBJECT

private slots:
    void untouchedPeriodEntry();
    void startInNewSheet_data();
    void startInNewSheet();
    void roundingOfTheControls_data();
    void roundingOfTheControls();
    void durationEntries_data();
    void durationEntries();
    void periodOverMidnight();
    void negativePeriodIsCorrected();
    void dayOrderIsCorrected();
    void dateRangeErrorKeepsSheetOpen();
    void editWorkingEntryKeepsItWorking();
    void stopFromListThenAccept();
    void stopThenCancelOnPausedEntry();
    void editFinishedEntryWithPauses();
    void editingDurationEntryBecomesPeriod();
    void pauseTableChecksOnAccept();
    void dispatch();
    void doubleClickInActionColumnDoesNothing();
    void oneSheetAtATime();
};

// In period mode a new entry that nobody touches is stored as 09:00 to 17:00 of the current day,
// which is 8 * 60 = 480 minutes. The mode comes from a setting, so it is written before the sheet
// is opened.
void TestEntrySheet::untouchedPeriodEntry()
{
    SheetFixture f;
    Settings::setValue(QStringLiteral("defaultEntryMode"), 1);
    Project *project = f.addProject(QStringLiteral("P"));
    f.select(project);

    f.controller->newEntry();
    EntrySheet *sheet = f.entrySheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->windowTitle(), QStringLiteral("new entry"));
    QCOMPARE(sheet->entryAcceptButton()->text(), QStringLiteral("Create"));
    QVERIFY(sheet->periodRadio()->isChecked());
    // isVisibleTo asks whether the button would be shown if the sheet were, so the answer does not
    // depend on the window being on screen.
    QVERIFY(sheet->startButton()->isVisibleTo(sheet) && sheet->startButton()->isEnabled());
    QVERIFY(!sheet->stopButton()->isVisibleTo(sheet));
    QVERIFY(!sheet->timeTimeCtrl()->isEnabled());
    sheet->entryAcceptButton()->click();

    QVERIFY(!f.controller->openSheet());
    QCOMPARE(project->entries().size(), std::size_t(1));
    const Entry *entry = f.timerEntry(project);
    QVERIFY(entry->hasPeriod());
    QVERIFY(!entry->isWorking());
    QCOMPARE(entry->fromTime(), QStringLiteral("09:00"));
    QCOMPARE(entry->toTime(), QStringLiteral("17:00"));
    QCOMPARE(entry->fromDate(), QStringLiteral("10.03.2026"));
    QCOMPARE(entry->toDate(), QStringLiteral("10.03.2026"));
    QCOMPARE(entry->minutes(), 480);
    QCOMPARE(f.collection.undoManager()->undoText(), QStringLiteral("Add Entry"));
    // The whole list is compared, so expanding another project, or the same one twice, would fail
    // here too.
    QCOMPARE(f.expanded, QList<Project *> { project });
}

void TestEntrySheet::startInNewSheet_data()
{
    QTest::addColumn<int>("roundWhat");
    QTest::addColumn<int>("roundTo");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<QString>("fromTime");
    QTest::addColumn<QString>("fromDate");

    // 10:07 is 7 minutes after 10:00 and 8 before 10:15, so it goes down. One minute later the
    // distances swap, and 10:08 goes up.
    QTest::newRow("10:07 to the nearest 15") << 1 << 15 << QTime(10, 7) << "10:00"
                                             << "10.03.2026";
    QTest::newRow("10:08 to the nearest 15") << 1 << 15 << QTime(10, 8) << "10:15"
                                             << "10.03.2026";
    // Rule 0 has to win over the stored step: rounding 10:07 to the nearest 5 would give 10:05.
    QTest::newRow("rule 0 with a stored step 5") << 0 << 5 << QTime(10, 7) << "10:07"
                                                 << "10.03.2026";
    // Rule 2 rounds the duration only, so the start keeps its minute although the step is 15.
    QTest::newRow("duration rule leaves the start") << 2 << 15 << QTime(10, 7) << "10:07"
                                                    << "10.03.2026";
    // 23:53 is 7 minutes before midnight and 8 after 23:45. Rounding up leaves the day, so the
    // date has to move to the 11th together with the time.
    QTest::newRow("rounded past midnight") << 1 << 15 << QTime(23, 53) << "00:00"
                                           << "11.03.2026";
}

// Pressing start in a new sheet turns the coming entry into a working one. The stop button takes
// the place of the start button and the end can no longer be edited.
void TestEntrySheet::startInNewSheet()
{
    QFETCH(int, roundWhat);
    QFETCH(int, roundTo);
    QFETCH(QTime, now);
    QFETCH(QString, fromTime);
    QFETCH(QString, fromDate);

    SheetFixture f;
    // Set before the sheet is opened and start is pressed, because the expected start time and
    // date are derived from it.
    SheetFixture::setNow(now.hour(), now.minute());
    Project *project = f.addProject(QStringLiteral("P"), roundWhat, roundTo, HelpFunctions::RoundNearest);
    f.select(project);
    f.controller->newTimerEntry();
    EntrySheet *sheet = f.entrySheet();
    // The sheet opens in duration mode, where the start button is disabled. Clicking a disabled
    // button does nothing, so the mode has to change first.
    sheet->periodRadio()->click();
    sheet->startButton()->click();

    QVERIFY(!sheet->startButton()->isVisibleTo(sheet));
    QVERIFY(sheet->stopButton()->isVisibleTo(sheet) && sheet->stopButton()->isEnabled());
    QVERIFY(!sheet->toTimeCtrl()->isEnabled());
    sheet->entryAcceptButton()->click();

    const Entry *entry = f.timerEntry(project);
    QVERIFY(entry->isWorking());
    QVERIFY(entry->hasPeriod());
    // A working entry is a period without an end: its end time and date stay empty and its minutes
    // are 0 until it is stopped.
    QCOMPARE(entry->minutes(), 0);
    QVERIFY(entry->toTime().isEmpty());
    QVERIFY(entry->toDate().isEmpty());
    QCOMPARE(entry->fromTime(), fromTime);
    QCOMPARE(entry->fromDate(), fromDate);
}

void TestEntrySheet::roundingOfTheControls_data()
{
    QTest::addColumn<int>("roundWhat");
    QTest::addColumn<int>("durationStep");
    QTest::addColumn<int>("periodStep");
    QTest::newRow("no rounding") << 0 << 0 << 0;
    QTest::newRow("start and end times") << 1 << 10 << 10;
    QTest::newRow("duration") << 2 << 10 << 0;
}

void TestEntrySheet::roundingOfTheControls()
{
    QFETCH(int, roundWhat);
    QFETCH(int, durationStep);
    QFETCH(int, periodStep);

    SheetFixture f;
    Project *project = f.addProject(QStringLiteral("P"), roundWhat, 10, HelpFunctions::RoundDown);
    f.select(project);
    f.controller->newTimerEntry();
    EntrySheet *sheet = f.entrySheet();
    // The duration control gets a step only under rule 2. For rule 1 it is expected to be 0,
    // whatever the durationStep column holds.
    QCOMPARE(sheet->timeTimeCtrl()->roundTo(), roundWhat == 2 ? durationStep : 0);
    QCOMPARE(sheet->fromTimeCtrl()->roundTo(), periodStep);
    QCOMPARE(sheet->toTimeCtrl()->roundTo(), periodStep);
    // The direction reaches the control in all three rows, even in the one where nothing is
    // rounded.
    QCOMPARE(sheet->fromTimeCtrl()->roundType(), int(HelpFunctions::RoundDown));

    // Stepping the from minute with the stepper walks from step to step.
    sheet->periodRadio()->click();
    // 10:15 lies between two steps of 10. One step up must land on the next multiple, 10:20, and
    // not on 10:25; without a step it is a plain minute, 10:16.
    sheet->fromTimeCtrl()->setHourAndMinute(10, 15);
    // stepBy changes the section that is current, so without this the hour could be stepped
    // instead of the minute.
    sheet->fromTimeCtrl()->setCurrentSection(QDateTimeEdit::MinuteSection);
    sheet->fromTimeCtrl()->stepBy(1);
    QCOMPARE(sheet->fromTimeCtrl()->time(), periodStep ? QTime(10, 20) : QTime(10, 16));
}

void TestEntrySheet::durationEntries_data()
{
    QTest::addColumn<QTime>("duration");
    QTest::addColumn<int>("minutes");
    // A duration of zero is a valid entry and must not be taken for a missing value.
    QTest::newRow("00:00 is accepted") << QTime(0, 0) << 0;
    QTest::newRow("01:30") << QTime(1, 30) << 90;
}

// In duration mode the entry has no period: its minutes come straight from the time control and
// its date from the day picker. The sheet opens with the duration from the defaultTime setting,
// which is therefore written before the sheet is opened.
void TestEntrySheet::durationEntries()
{
    QFETCH(QTime, duration);
    QFETCH(int, minutes);

    SheetFixture f;
    Settings::setValue(QStringLiteral("defaultTime"), QTime(2, 15));
    Project *project = f.addProject(QStringLiteral("P"));
    f.select(project);
    f.controller->newTimerEntry();
    EntrySheet *sheet = f.entrySheet();
    QVERIFY(sheet->durationRadio()->isChecked());
    QCOMPARE(sheet->timeTimeCtrl()->time(), QTime(2, 15));
    QVERIFY(sheet->startButton()->isVisibleTo(sheet) && !sheet->startButton()->isEnabled());
    QVERIFY(!sheet->fromTimeCtrl()->isEnabled());
    sheet->timeTimeCtrl()->setTime(duration);
    // A day other than the current one shows that the picker's date is stored, not the clock's.
    sheet->dayDatePicker()->setDate(QDate(2026, 3, 2));
    sheet->commentTextBox()->setPlainText(QStringLiteral("line one\nline two"));
    sheet->entryAcceptButton()->click();

    const Entry *entry = f.timerEntry(project);
    QVERIFY(!entry->hasPeriod());
    QCOMPARE(entry->minutes(), minutes);
    QCOMPARE(entry->date(), QStringLiteral("02.03.2026"));
    QCOMPARE(entry->comment(), QStringLiteral("line one\nline two"));
}

// The dates count as well as the times: 22:00 on the 10th to 01:00 on the 11th is 2 hours before
// midnight and 1 after, 180 minutes. On the times alone the end would lie before the start.
void TestEntrySheet::periodOverMidnight()
{
    SheetFixture f;
    Project *project = f.addProject(QStringLiteral("P"));
    f.select(project);
    f.controller->newTimerEntry();
    EntrySheet *sheet = f.entrySheet();
    sheet->periodRadio()->click();
    sheet->fromTimeCtrl()->setHourAndMinute(22, 0);
    sheet->toDatePicker()->setDate(today.addDays(1));
    sheet->toTimeCtrl()->setHourAndMinute(1, 0);
    // Setting the time from code does not run the sheet's checks. The signal stands for the user
    // leaving the field, and makes the sheet correct the pair and refresh the total.
    emit sheet->toTimeCtrl()->editingFinished();

    QCOMPARE(sheet->recalculateTotalTime(), 180);
    QCOMPARE(sheet->totalEntryTimeTextField()->text(), QStringLiteral("03:00"));
    sheet->entryAcceptButton()->click();
    const Entry *entry = f.timerEntry(project);
    QCOMPARE(entry->minutes(), 180);
    QCOMPARE(entry->toDate(), QStringLiteral("11.03.2026"));
}

// When the start and the end are in the wrong order, the control just edited gives way and takes
// the value of the other one. A beep tells the user about it. The alert appears only on accept,
// for a pair that was never corrected.
void TestEntrySheet::negativePeriodIsCorrected()
{
    SheetFixture f;
    f.select(f.addProject(QStringLiteral("P")));
    f.controller->newTimerEntry();
    EntrySheet *sheet = f.entrySheet();
    sheet->periodRadio()->click();

    // The stepper takes the end below the start: a beep, and the end becomes the start.
    sheet->fromTimeCtrl()->setHourAndMinute(16, 0);
    sheet->toTimeCtrl()->setHourAndMinute(16, 0);
    sheet->toTimeCtrl()->setCurrentSection(QDateTimeEdit::MinuteSection);
    // The beep counter runs on, so the tests note its value just before the step and compare the
    // difference.
    int beeps = SheetSupport::beepCount();
    // One minute down would be 15:59, before the start at 16:00. Stepping runs the check by
    // itself, without the editingFinished that a typed time needs.
    sheet->toTimeCtrl()->stepBy(-1);
    QCOMPARE(SheetSupport::beepCount(), beeps + 1);
    QCOMPARE(sheet->toTimeCtrl()->time(), QTime(16, 0));
    QCOMPARE(sheet->totalEntryTimeTextField()->text(), QStringLiteral("00:00"));

    // A typed start after the end takes the end's time.
    sheet->toTimeCtrl()->setHourAndMinute(17, 0);
    sheet->fromTimeCtrl()->setHourAndMinute(18, 30);
    beeps = SheetSupport::beepCount();
    emit sheet->fromTimeCtrl()->editingFinished();
    QCOMPARE(SheetSupport::beepCount(), beeps + 1);
    // 18:30 is after 17:00, so the edited start falls back to 17:00. The end that the user left
    // alone is not pushed to 18:30.
    QCOMPARE(sheet->fromTimeCtrl()->time(), QTime(17, 0));

    // A consistent edit is silent.
    beeps = SheetSupport::beepCount();
    sheet->fromTimeCtrl()->setHourAndMinute(9, 0);
    emit sheet->fromTimeCtrl()->editingFinished();
    QCOMPARE(SheetSupport::beepCount(), beeps);
    QCOMPARE(sheet->totalEntryTimeTextField()->text(), QStringLiteral("08:00"));
}

// A day on the wrong side of the other one is put back with a beep, and the time goes with it: the
// edited side takes both the date and the time of the other side.
void TestEntrySheet::dayOrderIsCorrected()
{
    SheetFixture f;
    f.select(f.addProject(QStringLiteral("P")));
    f.controller->newTimerEntry();
    EntrySheet *sheet = f.entrySheet();
    sheet->periodRadio()->click();

    int beeps = SheetSupport::beepCount();
    // The 12th is after the end on the 10th, so the start becomes the 10th at 17:00, which is the
    // end. Changing the date is enough to run this check.
    sheet->fromDatePicker()->setDate(today.addDays(2));
    QCOMPARE(SheetSupport::beepCount(), beeps + 1);
    QCOMPARE(sheet->fromDatePicker()->date(), today);
    QCOMPARE(sheet->fromTimeCtrl()->time(), QTime(17, 0));

    // The correction above left both times at 17:00. With the start moved to 09:00, the end's own
    // time and the time it should take over differ, so the next check can tell them apart.
    sheet->fromTimeCtrl()->setHourAndMinute(9, 0);
    beeps = SheetSupport::beepCount();
    sheet->toDatePicker()->setDate(today.addDays(-1));
    QCOMPARE(SheetSupport::beepCount(), beeps + 1);
    QCOMPARE(sheet->toDatePicker()->date(), today);
    QCOMPARE(sheet->toTimeCtrl()->time(), QTime(9, 0));
}

// Accepting a period that runs backwards shows one critical alert, stores nothing and leaves the
// sheet open with its values.
void TestEntrySheet::dateRangeErrorKeepsSheetOpen()
{
    SheetFixture f;
    Project *project = f.addProject(QStringLiteral("P"));
    f.select(project);
    f.controller->newTimerEntry();
    EntrySheet *sheet = f.entrySheet();
    sheet->periodRadio()->click();
    // Stopping with a rounding can leave the end before the start; set that state directly.
    sheet->fromTimeCtrl()->setHourAndMinute(12, 0);
    // No editingFinished follows here. It would correct the pair at once, and accept would never
    // see an end at 11:00 before a start at 12:00.
    sheet->toTimeCtrl()->setHourAndMinute(11, 0);
    sheet->entryAcceptButton()->click();

    const QList<AlertPresenter::Alert> alerts = AlertPresenter::shownAlerts();
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts.first().style, AlertPresenter::Style::Critical);
    QCOMPARE(alerts.first().message, QStringLiteral("Date range error."));
    QCOMPARE(alerts.first().informativeText, QStringLiteral("The 'to' time must be after the 'from' time."));
    QCOMPARE(f.controller->openSheet(), sheet);
    QVERIFY(project->entries().empty());

    // The typed values are still there to be put right.
    sheet->toTimeCtrl()->setHourAndMinute(12, 0);
    sheet->entryAcceptButton()->click();
    // An end equal to the start is accepted and gives an entry of 0 minutes. Only an end before
    // the start is refused.
    QCOMPARE(project->entries().size(), std::size_t(1));
    QCOMPARE(f.timerEntry(project)->minutes(), 0);
}

// Editing a working entry may change its start, comment and tags, but must not stop it.
void TestEntrySheet::editWorkingEntryKeepsItWorking()
{
    SheetFixture f;
    SheetFixture::setNow(8, 0);
    Project *project = f.addProject(QStringLiteral("P"));
    Entry *entry = f.collection.startTimerInProject(project);
    // Two hours pass before the sheet is opened, so the time shown as the end and the entry's
    // start cannot be mixed up.
    SheetFixture::setNow(10, 0);
    f.select(entry);

    f.controller->edit();
    EntrySheet *sheet = f.entrySheet();
    QCOMPARE(sheet->windowTitle(), QStringLiteral("edit entry"));
    QCOMPARE(sheet->entryAcceptButton()->text(), QStringLiteral("Accept"));
    QVERIFY(sheet->stopButton()->isVisibleTo(sheet));
    QVERIFY(!sheet->toTimeCtrl()->isEnabled());
    // The disabled end control shows the current time only to give the total a meaning: 08:00 to
    // 10:00 is 02:00. Accept must not store it, which is why toTime is expected to be empty
    // further down.
    QCOMPARE(sheet->toTimeCtrl()->time(), QTime(10, 0));
    QCOMPARE(sheet->totalEntryTimeTextField()->text(), QStringLiteral("02:00"));
    sheet->fromTimeCtrl()->setHourAndMinute(7, 30);
    sheet->commentTextBox()->setPlainText(QStringLiteral("earlier start"));
    sheet->timerTokenField()->setText(QStringLiteral("home, work"));
    sheet->entryAcceptButton()->click();

    QVERIFY(entry->isWorking());
    QCOMPARE(entry->fromTime(), QStringLiteral("07:30"));
    QVERIFY(entry->toTime().isEmpty());
    QCOMPARE(entry->comment(), QStringLiteral("earlier start"));
    // The blank typed after the comma is not part of the tag. The entry gets the cleaned list, and
    // accept also adds the tags to the shared tag list.
    QCOMPARE(entry->tags(), QStringLiteral("home,work"));
    QCOMPARE(f.tags->tags(), QStringList({ "home", "work" }));
    QCOMPARE(f.collection.undoManager()->undoText(), QStringLiteral("Edit Entry"));
}

// Stopping from the list opens the sheet with the end already filled in, but the entry itself
// keeps running until the sheet is accepted.
void TestEntrySheet::stopFromListThenAccept()
{
    SheetFixture f;
    SheetFixture::setNow(8, 0);
    Project *project = f.addProject(QStringLiteral("P"), 1, 15, HelpFunctions::RoundNearest);
    Entry *entry = f.collection.startTimerInProject(project);
    SheetFixture::setNow(9, 0);
    f.collection.pauseEntry(entry);
    SheetFixture::setNow(9, 20);
    f.collection.resumeEntry(entry);
    // The nearest quarter to 11:52 is 11:45, 7 minutes away, while 12:00 is 8 away. The pause from
    // 9:00 to 9:20 stays at 20 minutes, because rule 1 does not touch pauses.
    SheetFixture::setNow(11, 52);
    f.select(entry);

    f.controller->stopThroughEntrySheet(entry);
    EntrySheet *sheet = f.entrySheet();
    QVERIFY(sheet->stoppedEntry());
    QVERIFY(!sheet->startButton()->isVisibleTo(sheet) && !sheet->stopButton()->isVisibleTo(sheet));
    QVERIFY(sheet->toTimeCtrl()->isEnabled());
    QCOMPARE(sheet->toTimeCtrl()->time(), QTime(11, 45));
    QCOMPARE(sheet->pauseTimeTextField()->text(), QStringLiteral("00:20"));
    // 08:00 to 11:45 is 225 minutes; less the pause of 20 that leaves 205, shown as 03:25.
    QCOMPARE(sheet->totalEntryTimeTextField()->text(), QStringLiteral("03:25"));
    QVERIFY(entry->isWorking());

    sheet->entryAcceptButton()->click();
    QVERIFY(!entry->isWorking());
    QCOMPARE(entry->toTime(), QStringLiteral("11:45"));
    // minutes() is the whole span from start to end, pauses included. effectiveDuration() is the
    // span less the pauses.
    QCOMPARE(entry->minutes(), 225);
    QCOMPARE(entry->effectiveDuration(), 205);
}

// The stop button ends a running pause in the entry at once, not on accept. Cancelling drops the
// stop but does not bring the pause back, so the entry goes on working, unpaused.
void TestEntrySheet::stopThenCancelOnPausedEntry()
{
    SheetFixture f;
    SheetFixture::setNow(8, 0);
    Project *project = f.addProject(QStringLiteral("P"));
    Entry *entry = f.collection.startTimerInProject(project);
    SheetFixture::setNow(9, 0);
    f.collection.pauseEntry(entry);
    SheetFixture::setNow(9, 30);
    f.select(entry);

    f.controller->edit();
    EntrySheet *sheet = f.entrySheet();
    sheet->stopButton()->click();
    QVERIFY(!entry->isPaused());
    sheet->reject();

    QVERIFY(!f.controller->openSheet());
    QVERIFY(entry->isWorking());
    QVERIFY(!entry->isPaused());
    QCOMPARE(entry->pauseEntries().size(), std::size_t(1));
    // The pause is closed at 9:30, the time of the click, and stays in the entry after the cancel.
    QCOMPARE(entry->pauseEntries().front()->from(), QDateTime(today, QTime(9, 0)));
    QCOMPARE(entry->pauseEntries().front()->to(), QDateTime(today, QTime(9, 30)));
    QVERIFY(entry->toTime().isEmpty());
}

// The total in the sheet is the span less the pauses, and has to follow when the end of a finished
// entry is moved.
void TestEntrySheet::editFinishedEntryWithPauses()
{
    SheetFixture f;
    SheetFixture::setNow(8, 0);
    Project *project = f.addProject(QStringLiteral("P"));
    Entry *entry = f.collection.startTimerInProject(project);
    SheetFixture::setNow(9, 0);
    f.collection.pauseEntry(entry);
    SheetFixture::setNow(9, 45);
    // The entry is still paused when it is stopped, so its pause ends together with it. That gives
    // 45 minutes of pause within a span of 105, and 01:00 as the total.
    f.collection.stopEntry(entry);
    QVERIFY(!entry->isWorking());
    f.select(entry);

    f.controller->edit();
    EntrySheet *sheet = f.entrySheet();
    QVERIFY(!sheet->startButton()->isVisibleTo(sheet) && !sheet->stopButton()->isVisibleTo(sheet));
    QCOMPARE(sheet->pauseTimeTextField()->text(), QStringLiteral("00:45"));
    QCOMPARE(sheet->totalEntryTimeTextField()->text(), QStringLiteral("01:00"));
    sheet->toTimeCtrl()->setHourAndMinute(10, 45);
    emit sheet->toTimeCtrl()->editingFinished();
    QCOMPARE(sheet->totalEntryTimeTextField()->text(), QStringLiteral("02:00"));
    sheet->entryAcceptButton()->click();
    // 08:00 to 10:45 is 165 minutes. The pause keeps its 45, which leaves the 120 checked below.
    QCOMPARE(entry->minutes(), 165);
    QCOMPARE(entry->pauseEntries().size(), std::size_t(1));
    QCOMPARE(entry->effectiveDuration(), 120);

    // One undo takes back the edit and restores the old end.
    f.collection.undoManager()->undo();
    QCOMPARE(entry->toTime(), QStringLiteral("09:45"));
}

void TestEntrySheet::editingDurationEntryBecomesPeriod()
{
    SheetFixture f;
    Project *project = f.addProject(QStringLiteral("P"));
    auto plain = std::make_unique<Entry>();
    plain->setDate(QStringLiteral("02.03.2026"));
    // 25 hours and 30 minutes are 1530 minutes, more than a QTime can hold, as it ends just before
    // 24:00.
    plain->setTime(25 * 60 + 30);
    // The move leaves plain empty, so the entry is reached from here on through the pointer that
    // addEntry returns.
    Entry *entry = static_cast<Entry *>(f.collection.addEntry(std::move(plain), project));
    f.select(entry);

    // A stored duration the field cannot show survives an edit of the description.
    f.controller->edit();
    EntrySheet *sheet = f.entrySheet();
    QVERIFY(sheet->durationRadio()->isChecked());
    QCOMPARE(sheet->dayDatePicker()->date(), QDate(2026, 3, 2));
    QVERIFY(!sheet->timerPauseEditorButton()->isEnabled());
    sheet->commentTextBox()->setPlainText(QStringLiteral("long day"));
    sheet->entryAcceptButton()->click();
    // The duration control was not touched, so accept has to leave the stored minutes alone
    // instead of writing back what the control was able to show.
    QCOMPARE(entry->minutes(), 25 * 60 + 30);
    QCOMPARE(entry->comment(), QStringLiteral("long day"));

    f.controller->edit();
    sheet = f.entrySheet();
    // Switching the mode offers the default period of 09:00 to 17:00. Accepting it replaces the
    // 1530 minutes with 480: the old duration is not carried over into the period.
    sheet->periodRadio()->click();
    QVERIFY(sheet->startButton()->isEnabled());
    QVERIFY(!sheet->timeTimeCtrl()->isEnabled());
    QCOMPARE(sheet->totalEntryTimeTextField()->text(), QStringLiteral("08:00"));
    sheet->entryAcceptButton()->click();
    QVERIFY(entry->hasPeriod());
    QCOMPARE(entry->minutes(), 480);
}

// The pause table can hold the sheet open in three ways: an invalid date being typed, a cell still
// being edited on cancel, and overlapping pauses on accept. The fake panel brings up each of them
// by its flags alone.
void TestEntrySheet::pauseTableChecksOnAccept()
{
    SheetFixture f;
    auto *panel = new FakePauseEditor;
    SheetController::Hooks hooks;
    // The lambda refers to the fixture, which must outlive the controller. It does, because it is
    // declared first and so destroyed last.
    hooks.selectedItem = [&f] { return f.selected; };
    // The test keeps the pointer that the hook hands out, so it can change the flags while the
    // sheet is using the panel.
    hooks.makePauseEditor = [panel] { return panel; };
    // A controller of its own, so that the hook above supplies the panel. It works on the
    // fixture's collection, customers and tags, and f.controller takes no part in this test.
    SheetController controller(&f.collection, f.customers.get(), f.tags.get(), &f.window, hooks);
    SheetFixture::setNow(8, 0);
    Project *project = f.addProject(QStringLiteral("P"));
    Entry *entry = f.collection.startTimerInProject(project);
    SheetFixture::setNow(9, 0);
    f.select(entry);

    controller.edit();
    EntrySheet *sheet = controller.entrySheet();
    QCOMPARE(sheet->pauseEditorPanel(), panel);
    QCOMPARE(panel->current, entry);
    QVERIFY(sheet->timerPauseEditorButton()->isVisibleTo(sheet));

    // An invalid date being typed in the table: a beep, and the sheet stays.
    panel->editing = true;
    panel->validDate = false;
    const int beeps = SheetSupport::beepCount();
    sheet->entryAcceptButton()->click();
    QCOMPARE(SheetSupport::beepCount(), beeps + 1);
    QCOMPARE(controller.openSheet(), sheet);

    // Cancel while a cell is edited only ends the cell's editing.
    panel->validDate = true;
    sheet->reject();
    QCOMPARE(controller.openSheet(), sheet);
    QVERIFY(!panel->editing);

    panel->conflicts = true;
    sheet->entryAcceptButton()->click();
    QCOMPARE(controller.openSheet(), sheet);
    // Exactly one alert so far, so the invalid date above was answered by the beep alone.
    QCOMPARE(AlertPresenter::shownAlerts().size(), 1);
    QCOMPARE(AlertPresenter::shownAlerts().first().message, QStringLiteral("Conflicts in pause entries."));
    QCOMPARE(
        AlertPresenter::shownAlerts().first().informativeText, QStringLiteral("There are overlapping pause entries."));

    // Duration mode closes the panel and remembers that it is closed.
    sheet->durationRadio()->click();
    QVERIFY(!sheet->timerPauseEditorButton()->isChecked());
    QVERIFY(!sheet->pauseEditorBox()->isVisibleTo(sheet));
    QVERIFY(Settings::boolValue(QStringLiteral("isPauseEditorHidden")));
    sheet->reject();
}

// edit() chooses the sheet by the kind of the selected item: a flat fee or a project here, a timer
// entry in the tests above. With nothing selected it does nothing.
void TestEntrySheet::dispatch()
{
    SheetFixture f;
    Project *project = f.addProject(QStringLiteral("P"));
    auto fee = std::make_unique<FlatFeeEntry>();
    fee->setDate(QStringLiteral("01.03.2026"));
    fee->setAmount(50.0f);
    EntryBase *flatFee = f.collection.addEntry(std::move(fee), project);

    f.selected = {};
    f.controller->edit();
    QVERIFY(!f.controller->openSheet());

    f.select(flatFee);
    f.controller->edit();
    QVERIFY(f.controller->flatFeeSheet());
    QCOMPARE(f.controller->flatFeeSheet()->windowTitle(), QStringLiteral("edit entry"));
    // The controller keeps one sheet at a time, so this one has to be closed before the next edit
    // can open another.
    f.controller->openSheet()->reject();

    f.select(project);
    f.controller->edit();
    QVERIFY(f.controller->projectSheet());
    QCOMPARE(f.controller->projectSheet()->windowTitle(), QStringLiteral("edit project"));
    f.controller->openSheet()->reject();

    // New entries need a project to go into.
    f.selected = {};
    f.controller->newTimerEntry();
    f.controller->newFlatFeeEntry();
    QVERIFY(!f.controller->openSheet());
}

void TestEntrySheet::doubleClickInActionColumnDoesNothing()
{
    SheetFixture f;
    Project *project = f.addProject(QStringLiteral("P"));
    f.select(project);
    ProjectListModel model(&f.collection);
    // The column decides, not the project: the same project opens its sheet from the description
    // column. That second call also shows that the first index failed to open a sheet because of
    // its column alone.
    f.controller->doubleClick(model.indexForProject(project, ProjectListModel::ActionColumn));
    QVERIFY(!f.controller->openSheet());
    f.controller->doubleClick(model.indexForProject(project, ProjectListModel::DescriptionColumn));
    QVERIFY(f.controller->projectSheet());
}

void TestEntrySheet::oneSheetAtATime()
{
    SheetFixture f;
    Project *project = f.addProject(QStringLiteral("P"));
    f.select(project);
    f.controller->newTimerEntry();
    QDialog *first = f.controller->openSheet();
    // While a sheet is open, further requests are dropped. They neither replace the sheet nor wait
    // for it to close.
    f.controller->newProject();
    f.controller->newFlatFeeEntry();
    QCOMPARE(f.controller->openSheet(), first);

    // A file replacing the projects cancels the sheet instead of leaving it on records that are gone.
    f.collection.newDatabase();
    QVERIFY(!f.controller->openSheet());
}

// Q_OBJECT is used in a class declared in a source file, so the moc file has to be included here,
// after the class.
QV_TEST_MAIN_GUI(TestEntrySheet)
#include "tst_entrysheet.moc"
