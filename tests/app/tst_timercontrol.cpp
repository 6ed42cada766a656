// Timer commands driven through the real window: the project list's action and state columns,
// the status menu and the badge.

#include "AppHarness.h"
#include "DockBadge.h"
#include "QvTest.h"
#include "StatusMenu.h"
#include "TimerCommands.h"

#include <QApplication>
#include <QMenu>

namespace {

// The fixed day agrees with the date strings used below, such as "05.03.2026".
QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2026, 3, 5), QTime(hour, minute));
}

// Picks out the working entries by their tag, so fixed items and separators are passed over and
// the menu order is kept. The list is a snapshot: after a refresh the tests call this again
// instead of reusing old pointers.
QList<QAction *> entryItems(QMenu *menu)
{
    QList<QAction *> items;
    for (QAction *item : menu->actions()) {
        if (StatusMenu::tagOf(item) == StatusMenu::workingEntryTag)
            items.append(item);
    }
    return items;
}

} // namespace

class TestTimerControl : public QObject
{
    Q_OBJECT

private slots:
    void init() { Clock::setTime(at(9, 0)); }
    // Runs after each test, also after one that failed, so a fixed time does not leak into later
    // code.
    void cleanup() { Clock::resetTime(); }

    void clockSegmentStartsTimerAndExpandsProject()
    {
        AppHarness app({ { QStringLiteral("crashProtection"), false } });
        app.showWindow();
        // The last argument selects the rounding: 0 here for the nearest quarter, 1 in
        // statusMenuStopRounds() for rounding up.
        Project *project = app.addProject(QStringLiteral("Website"), 1, 15, 0);
        // Eight minutes past is the first full minute that is closer to 09:15 than to 09:00: 7
        // minutes against 8. At 09:07 the start would round back to 09:00.
        Clock::setTime(at(9, 8));

        app.clickSegment(app.rowOf(project), TimerCommands::SegmentStart);

        QCOMPARE(project->entries().size(), std::size_t(1));
        // The cast relies on the start command adding a timed entry; the size check above
        // guarantees that front() exists.
        const auto *entry = static_cast<const Entry *>(project->entries().front().get());
        QVERIFY(entry->isWorking());
        QVERIFY(!entry->isPaused());
        // The project rounds start and end times to the nearest quarter.
        QCOMPARE(entry->fromTime(), QStringLiteral("09:15"));
        QCOMPARE(entry->fromDate(), QStringLiteral("05.03.2026"));
        // The project was closed before, so the click itself must have opened it to show the new
        // entry.
        QVERIFY(app.list()->isExpanded(app.rowOf(project)));
        QCOMPARE(app.collection()->undoManager()->undoText(), QStringLiteral("Start"));
        // The badge is updated through the event loop, hence the retry.
        QTRY_COMPARE(app.controller->badge()->shownCount(), 1);
    }

    void pauseAndResumeFromTheList()
    {
        AppHarness app({ { QStringLiteral("crashProtection"), false } });
        app.showWindow();
        Project *project = app.addProject(QStringLiteral("Website"));
        Entry *entry = app.collection()->startTimerInProject(project);
        app.list()->expand(app.rowOf(project));

        Clock::setTime(at(9, 30));
        // The segment constants are named after their meaning on a project row. On an entry row
        // the same middle segment pauses.
        app.clickSegment(app.rowOf(entry), TimerCommands::SegmentResume); // pause on an entry row
        QVERIFY(entry->isPaused());
        // The pause begins at the time on the clock, without rounding.
        QCOMPARE(entry->pausedAt(), at(9, 30));
        QVERIFY(app.collection()->dataChanged());

        Clock::setTime(at(9, 40));
        // The first segment starts a new timer on a project row but resumes on an entry row.
        app.clickSegment(app.rowOf(entry), TimerCommands::SegmentStart); // resume
        QVERIFY(!entry->isPaused());
        QVERIFY(entry->isWorking());
        // Resuming turns the open pause, 09:30 to 09:40, into one stored pause entry and leaves
        // the entry itself working.
        QCOMPARE(entry->pauseEntries().size(), std::size_t(1));

        // On the project row, segment 2 pauses every running entry and stops none.
        Entry *second = app.collection()->startTimerInProject(project);
        // The last segment would stop an entry on its own row. On a project row it only pauses, so
        // both entries must be paused and still working.
        app.clickSegment(app.rowOf(project), TimerCommands::SegmentPauseOrStop);
        QVERIFY(entry->isPaused() && entry->isWorking());
        QVERIFY(second->isPaused() && second->isWorking());

        // Segment 1 of the project resumes only paused entries: a finished one is not continued.
        Entry *finished = app.addFinishedEntry(
            project, QStringLiteral("04.03.2026"), QStringLiteral("08:00"), QStringLiteral("09:00"));
        // The finished entry is added before the click, so it is among the entries the command
        // goes through and has to be skipped.
        app.clickSegment(app.rowOf(project), TimerCommands::SegmentResume);
        QVERIFY(!entry->isPaused() && !second->isPaused());
        QVERIFY(!finished->isWorking());
    }

    void resumeOnFinishedEntryContinuesIt()
    {
        AppHarness app({ { QStringLiteral("crashProtection"), false } });
        Project *project = app.addProject(QStringLiteral("Website"));
        Entry *finished = app.addFinishedEntry(
            project, QStringLiteral("05.03.2026"), QStringLiteral("08:00"), QStringLiteral("08:30"));
        app.list()->expand(app.rowOf(project));
        app.list()->selectRow(app.rowOf(finished));
        // For a finished entry, resume means continuing it, so the action is enabled although
        // nothing is paused.
        QVERIFY(app.window()->actions().resume->isEnabled());
        QVERIFY(!app.window()->actions().pause->isEnabled());

        app.window()->actions().resume->trigger();
        // The same entry becomes a running timer again, and the badge counts it.
        QVERIFY(finished->isWorking());
        QTRY_COMPARE(app.controller->badge()->shownCount(), 1);
    }

    void statusMenuListsWorkingEntriesFromPositionFive()
    {
        AppHarness app({ { QStringLiteral("crashProtection"), false } });
        Project *a = app.addProject(QStringLiteral("Alpha"));
        Project *b = app.addProject(QStringLiteral("Beta"));
        Entry *running = app.collection()->startTimerInProject(a);
        Entry *paused = app.collection()->startTimerInProject(b);
        app.collection()->pauseEntry(paused);
        app.controller->refreshStatusMenu();

        QMenu *menu = app.controller->statusMenu()->menu();
        const QList<QAction *> actions = menu->actions();
        // Checks both ends of the block: the two entries stand at the first position and the one
        // after it, and the item just before carries no tag.
        QCOMPARE(StatusMenu::tagOf(actions.at(StatusMenu::firstEntryPosition)), StatusMenu::workingEntryTag);
        QCOMPARE(StatusMenu::tagOf(actions.at(StatusMenu::firstEntryPosition + 1)), StatusMenu::workingEntryTag);
        QCOMPARE(StatusMenu::tagOf(actions.at(StatusMenu::firstEntryPosition - 1)), 0);

        const QList<QAction *> items = entryItems(menu);
        QCOMPARE(items.size(), 2);
        // 65 minutes after the start at 09:00, the running entry must read "01:05".
        Clock::setTime(at(10, 5));
        // Called directly, so the test does not have to wait for the real timer interval.
        app.controller->refreshTimerFired();
        const QList<QAction *> refreshed = entryItems(menu);
        // Still two items: a refresh updates or replaces the old ones and does not add a second
        // set.
        QCOMPARE(refreshed.size(), 2);
        QCOMPARE(refreshed.at(0)->text(), QStringLiteral("Alpha: 01:05"));
        // The first item of each submenu depends on the state of its entry: "resume" for the
        // paused one, "pause" for the running one. Stop always follows in second place in these
        // submenus.
        QCOMPARE(refreshed.at(1)->menu()->actions().at(0)->text(), QStringLiteral("resume"));
        QCOMPARE(refreshed.at(0)->menu()->actions().at(0)->text(), QStringLiteral("pause"));
        QCOMPARE(refreshed.at(0)->menu()->actions().at(1)->text(), QStringLiteral("stop"));

        // The start submenu has one item per project, in order.
        QAction *start = nullptr;
        // The start item is found by tag because its position shifts with the number of working
        // entries above or below it.
        for (QAction *item : menu->actions()) {
            if (StatusMenu::tagOf(item) == StatusMenu::startTimerTag)
                start = item;
        }
        QVERIFY(start && start->menu());
        QCOMPARE(start->menu()->actions().size(), 2);
        QCOMPARE(start->menu()->actions().at(1)->text(), QStringLiteral("Beta"));
        start->menu()->actions().at(1)->trigger();
        // A paused timer still counts as working, so the two old timers and the new one in Beta
        // make three.
        QCOMPARE(app.collection()->numWorkingEntries(), 3);
        // The menu takes up the new timer after the event loop has run, so the list is fetched
        // again on each try.
        QTRY_COMPARE(entryItems(menu).size(), 3);
        Q_UNUSED(running);
    }

    void statusMenuPauseResume()
    {
        AppHarness app({ { QStringLiteral("crashProtection"), false } });
        Project *project = app.addProject(QStringLiteral("Alpha"));
        Entry *entry = app.collection()->startTimerInProject(project);
        app.controller->refreshStatusMenu();
        QMenu *menu = app.controller->statusMenu()->menu();

        QAction *item = entryItems(menu).at(0);
        // This pointer is used across both triggers, so the item has to be relabelled in place.
        // Replacing it while its own signal is being handled would leave the pointer dangling.
        QAction *pauseResume = item->menu()->actions().at(0);
        Clock::setTime(at(9, 20));
        pauseResume->trigger();
        QVERIFY(entry->isPaused());
        QCOMPARE(pauseResume->text(), QStringLiteral("resume"));

        Clock::setTime(at(9, 25));
        pauseResume->trigger();
        QVERIFY(!entry->isPaused());
        QCOMPARE(pauseResume->text(), QStringLiteral("pause"));
        // The two triggers form one pause, 09:20 to 09:25, and not one entry for each click.
        QCOMPARE(entry->pauseEntries().size(), std::size_t(1));
    }

    void statusMenuStopRounds()
    {
        AppHarness app({ { QStringLiteral("crashProtection"), false } });
        // Rounds start and end times up to a quarter hour.
        Project *project = app.addProject(QStringLiteral("Alpha"), 1, 15, 1);
        Clock::setTime(at(9, 0));
        // 09:00 already lies on a quarter hour, so rounding up leaves the start as it is.
        Entry *entry = app.collection()->startTimerInProject(project);
        Clock::setTime(at(9, 50));
        // The entry is still paused when it is stopped below, so the stop also has to close an
        // open pause.
        app.collection()->pauseEntry(entry);
        app.controller->refreshStatusMenu();
        // Waits until the badge shows 1, so the 0 at the end is a real change and not the value it
        // began with.
        QTRY_COMPARE(app.controller->badge()->shownCount(), 1);

        Clock::setTime(at(10, 7));
        // The first working entry's submenu holds pause or resume at position 0 and stop at
        // position 1.
        entryItems(app.controller->statusMenu()->menu()).at(0)->menu()->actions().at(1)->trigger();

        QVERIFY(!entry->isWorking());
        // The stop at 10:07 is rounded up to the next quarter.
        QCOMPARE(entry->toTime(), QStringLiteral("10:15"));
        QCOMPARE(entry->toDate(), QStringLiteral("05.03.2026"));
        // The full span from 09:00 to the rounded 10:15 is 75 minutes. time() does not deduct the
        // pause from 09:50 to 10:07.
        QCOMPARE(entry->time(), 75);
        QCOMPARE(entry->pauseEntries().size(), std::size_t(1));
        // The pause ends at the actual time of the stop; only the end of the entry is rounded.
        QCOMPARE(entry->pauseEntries().front()->to(), at(10, 7));
        QTRY_VERIFY(entryItems(app.controller->statusMenu()->menu()).isEmpty());
        QTRY_COMPARE(app.controller->badge()->shownCount(), 0);
        // The stop is not an undoable edit.
        QCOMPARE(app.collection()->undoManager()->undoText(), QStringLiteral("Start"));
    }

    void stalePointerFromStatusMenuIsIgnored()
    {
        AppHarness app({ { QStringLiteral("crashProtection"), false } });
        Project *project = app.addProject(QStringLiteral("Alpha"));
        app.collection()->startTimerInProject(project);
        app.controller->refreshStatusMenu();
        // Fetched before the undo, so it still refers to the entry that is about to leave the
        // project.
        QAction *stop = entryItems(app.controller->statusMenu()->menu()).at(0)->menu()->actions().at(1);
        // The timer goes away (undo of "Start") while the menu still shows it.
        app.collection()->undoManager()->undo();
        QCOMPARE(app.collection()->numWorkingEntries(), 0);
        // Triggered straight after the undo, with no wait in which the menu could catch up. The
        // command must check that the entry still belongs to the collection before it touches it.
        stop->trigger();
        // The late stop must not put the removed entry back either.
        QCOMPARE(project->entries().size(), std::size_t(0));
    }

    void statusMenuOffChangesNothing()
    {
        AppHarness app(
            { { QStringLiteral("crashProtection"), false }, { QStringLiteral("showStatusMenuItem"), false } });
        QVERIFY(!app.controller->statusMenu()->isActive());
        Project *project = app.addProject(QStringLiteral("Alpha"));
        app.collection()->startTimerInProject(project);
        // A running timer and a forced refresh are what would normally fill the menu; while it is
        // switched off, it has to stay without entries.
        app.controller->refreshTimerFired();
        QVERIFY(entryItems(app.controller->statusMenu()->menu()).isEmpty());
    }

    void checkMarksOfProjectWithMixedEntries()
    {
        AppHarness app({ { QStringLiteral("crashProtection"), false } });
        app.showWindow();
        Project *project = app.addProject(QStringLiteral("Alpha"));
        Entry *checked = app.addFinishedEntry(
            project, QStringLiteral("04.03.2026"), QStringLiteral("08:00"), QStringLiteral("09:00"), true);
        Entry *unchecked = app.addFinishedEntry(
            project, QStringLiteral("05.03.2026"), QStringLiteral("08:00"), QStringLiteral("09:00"), false);
        FlatFeeEntry *fee = app.addFlatFee(project, QStringLiteral("05.03.2026"), 40.0f);
        // This index is kept across the clicks below. That holds only because checking marks
        // changes data and neither adds nor removes rows.
        const QModelIndex state = app.rowOf(project, ProjectListModel::StateColumn);
        // One entry is checked and another is not, so the project shows the state in between.
        QCOMPARE(state.data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));

        // A click on a partly checked project checks everything, flat fees included. Only a click
        // on a fully checked one, as in the next step, clears all the marks.
        app.clickState(app.rowOf(project));
        QVERIFY(checked->isChecked() && unchecked->isChecked() && fee->isChecked());
        QCOMPARE(state.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        app.clickState(app.rowOf(project));
        QVERIFY(!checked->isChecked() && !unchecked->isChecked() && !fee->isChecked());

        app.list()->expand(app.rowOf(project));
        // On an entry row the click changes that entry alone, and its neighbours keep their marks.
        app.clickState(app.rowOf(unchecked));
        QVERIFY(unchecked->isChecked());
        QVERIFY(!checked->isChecked());
        QVERIFY(app.collection()->dataChanged());
    }

    void deleteAndUndo()
    {
        AppHarness app({ { QStringLiteral("crashProtection"), false } });
        Project *project = app.addProject(QStringLiteral("Alpha"));
        Entry *entry = app.addFinishedEntry(project, QStringLiteral("04.03.2026"), QStringLiteral("08:00"),
            QStringLiteral("09:00"), false, QStringLiteral("design"));
        // This timer stays in the project throughout, so the later steps also show what happens to
        // running work when its project is deleted.
        app.collection()->startTimerInProject(project);
        app.list()->expand(app.rowOf(project));

        app.list()->selectRow(app.rowOf(entry));
        app.window()->actions().deleteItem->trigger();
        // Only the running timer is left.
        QCOMPARE(project->entries().size(), std::size_t(1));
        QCOMPARE(app.collection()->undoManager()->undoText(), QStringLiteral("Delete Entry"));
        app.window()->actions().undo->trigger();
        QCOMPARE(project->entries().size(), std::size_t(2));
        // Undo puts the entry back in its old place at the front, not at the end, with its comment
        // intact.
        QCOMPARE(project->entries().front()->comment(), QStringLiteral("design"));

        app.list()->selectRow(app.rowOf(project));
        app.window()->actions().deleteItem->trigger();
        QCOMPARE(app.collection()->projectCount(), 0);
        // The deleted project takes its timer along, so nothing is left to count.
        QTRY_COMPARE(app.controller->badge()->shownCount(), 0);
        app.window()->actions().undo->trigger();
        QCOMPARE(app.collection()->projectCount(), 1);
        // Undo restores the project together with its entries, and the timer is working again.
        QCOMPARE(app.collection()->numWorkingEntries(), 1);
    }

    void badgeCountsRunningAndPaused()
    {
        AppHarness app({ { QStringLiteral("crashProtection"), false } });
        // Taken before any timer exists, as the reference for the picture with a badge and for the
        // one after the badge is switched off.
        const QImage plain = app.controller->badge()->currentImage();
        Project *a = app.addProject(QStringLiteral("Alpha"));
        Project *b = app.addProject(QStringLiteral("Beta"));
        app.collection()->startTimerInProject(a);
        app.collection()->startTimerInProject(a);
        Entry *paused = app.collection()->startTimerInProject(b);
        app.collection()->pauseEntry(paused);
        // Drawn directly, so the checks below need no waiting.
        app.controller->drawCountIcon();

        // Two running timers and one paused timer give 3.
        QCOMPARE(app.controller->badge()->shownCount(), 3);
        const QImage badged = app.controller->badge()->currentImage();
        QVERIFY(!plain.isNull());
        QVERIFY(badged != plain);
        // The disc sits at the top right corner, in the badge red.
        const QColor corner = badged.pixelColor(badged.width() - badged.width() / 10, badged.height() / 10);
        QVERIFY2(corner.red() > 200 && corner.green() < 60, qPrintable(corner.name()));
        // QIcon has no comparison operator. Equal cache keys show that the window uses the very
        // same icon and not just a similar one.
        QVERIFY(app.window()->windowIcon().cacheKey() == app.controller->badge()->currentIcon().cacheKey());

        // The three timers are still working, so a count of 0 and the unchanged plain picture come
        // from the setting alone.
        Settings::setValue(QStringLiteral("showDockBadge"), false);
        app.controller->drawCountIcon();
        QCOMPARE(app.controller->badge()->shownCount(), 0);
        QCOMPARE(app.controller->badge()->currentImage(), plain);
    }

    void commandsFollowTheSelection()
    {
        AppHarness app({ { QStringLiteral("crashProtection"), false } });
        Project *project = app.addProject(QStringLiteral("Alpha"));
        Entry *running = app.collection()->startTimerInProject(project);
        FlatFeeEntry *fee = app.addFlatFee(project, QStringLiteral("05.03.2026"), 40.0f);
        app.list()->expand(app.rowOf(project));
        const MainWindow::Actions &a = app.window()->actions();

        // An invalid index clears the selection. With no row to act on, each of these commands has
        // to be disabled.
        app.list()->selectRow(QModelIndex());
        app.controller->updateDetails();
        QVERIFY(!a.deleteItem->isEnabled() && !a.pause->isEnabled() && !a.resume->isEnabled() && !a.stop->isEnabled());

        app.list()->selectRow(app.rowOf(running));
        // A running entry can be paused or stopped but not resumed, and both stop actions are
        // available for it.
        QVERIFY(a.pause->isEnabled() && !a.resume->isEnabled() && a.stop->isEnabled() && a.stopTimer->isEnabled());

        app.list()->selectRow(app.rowOf(fee));
        // A flat fee has no timer, so deleting is the only one of these commands that is left.
        QVERIFY(!a.pause->isEnabled() && !a.resume->isEnabled() && !a.stop->isEnabled() && a.deleteItem->isEnabled());

        // The menu's Stop on a project pauses its timers; the toolbar's stops timers only.
        app.list()->selectRow(app.rowOf(project));
        QVERIFY(a.stop->isEnabled());
        QVERIFY(!a.stopTimer->isEnabled());
        a.stop->trigger();
        // The entry is paused but still working, so the project's Stop has not ended it, and it
        // can be resumed.
        QVERIFY(running->isPaused() && running->isWorking());
    }
};

QV_TEST_MAIN_GUI(TestTimerControl)
#include "tst_timercontrol.moc"
