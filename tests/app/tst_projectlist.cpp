// The project list in the real window: cell and row drawing rules, the action segments, the day
// column staying first, context menus, the clipboard and dragging a project.

#include "AppHarness.h"
#include "DockBadge.h"
#include "QvTest.h"
#include "widgets/ProjectListDelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>

namespace {

// Opens the delegate's style option to the test.
class OpenDelegate : public ProjectListDelegate
{
public:
    // initStyleOption() is protected in Qt's delegate, so a subclass has to call it. Palette and
    // state are filled in first, as a view would do, because the colours the tests compare depend
    // on the selection state and the application palette.
    QStyleOptionViewItem optionFor(const QModelIndex &index, bool selected = false) const
    {
        QStyleOptionViewItem option;
        option.palette = QApplication::palette();
        option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
        initStyleOption(&option, index);
        return option;
    }
};

// The fixed day matches the date strings in the tests: "05.03.2026" is today and "04.03.2026" is
// yesterday.
QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2026, 3, 5), QTime(hour, minute));
}

} // namespace

class TestProjectList : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so a timer started in a test begins at
    // 09:00 unless the test moves the clock.
    void init() { Clock::setTime(at(9, 0)); }

    void segmentFromMousePosition_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("segment");
        // The cell under test begins at x = 100. Each segment takes its left edge but not its
        // right one: the first covers 100 to 100 + w - 1, and 100 + w already belongs to the
        // second. After three widths there is no segment, and the answer is -1.
        const int w = ActionSegments::segmentWidth;
        QTest::newRow("left edge") << 100 << 0;
        QTest::newRow("end of first") << 100 + w - 1 << 0;
        QTest::newRow("second") << 100 + w << 1;
        QTest::newRow("third") << 100 + 2 * w + 3 << 2;
        QTest::newRow("past the segments") << 100 + 3 * w << -1;
        // One pixel too far left is a case of its own: (99 - 100) / w is 0 in integer division,
        // which would pass for the first segment if the position were not checked.
        QTest::newRow("left of the cell") << 99 << -1;
    }
    void segmentFromMousePosition()
    {
        QFETCH(int, x);
        QFETCH(int, segment);
        QCOMPARE(ActionSegments::segmentAt(QRect(100, 0, ActionSegments::cellWidth, 24), x), segment);
    }

    void segmentImagesPerRow()
    {
        AppHarness app({ { QStringLiteral("crashProtection"), false } });
        Project *project = app.addProject(QStringLiteral("Alpha"));
        Entry *running = app.collection()->startTimerInProject(project);
        Entry *paused = app.collection()->startTimerInProject(project);
        // The second timer is paused at once, so the project holds a running and a paused entry
        // side by side.
        app.collection()->pauseEntry(paused);
        Entry *finished = app.addFinishedEntry(
            project, QStringLiteral("04.03.2026"), QStringLiteral("08:00"), QStringLiteral("09:00"));
        FlatFeeEntry *fee = app.addFlatFee(project, QStringLiteral("05.03.2026"), 40.0f);

        // The position in the list is the segment number. On a project the order is start, resume,
        // pause; on an entry it is resume, pause, stop. The same segment therefore means something
        // different on the two kinds of row.
        QCOMPARE(ProjectListDelegate::segmentImages(app.rowOf(project)),
            QStringList({ "btn_clock", "btn_play", "btn_pause" }));
        // The "_dis" image stands where the command does not apply: a running entry can't be
        // resumed, and a paused one below can't be paused again.
        QCOMPARE(ProjectListDelegate::segmentImages(app.rowOf(running)),
            QStringList({ "btn_play_dis", "btn_pause", "btn_stop" }));
        QCOMPARE(ProjectListDelegate::segmentImages(app.rowOf(paused)),
            QStringList({ "btn_play", "btn_pause_dis", "btn_stop" }));
        // Finished entries and flat fees have no timer to control, so the list is empty rather
        // than filled with disabled images.
        QVERIFY(ProjectListDelegate::segmentImages(app.rowOf(finished)).isEmpty());
        QVERIFY(ProjectListDelegate::segmentImages(app.rowOf(fee)).isEmpty());
    }

    void cellTextRules()
    {
        AppHarness app({ { QStringLiteral("crashProtection"), false } });
        Project *project = app.addProject(QStringLiteral("Alpha"));
        Entry *running = app.collection()->startTimerInProject(project);
        Entry *paused = app.collection()->startTimerInProject(project);
        app.collection()->pauseEntry(paused);
        Entry *finished = app.addFinishedEntry(project, QStringLiteral("04.03.2026"), QStringLiteral("08:00"),
            QStringLiteral("09:00"), false, QStringLiteral("design"));
        FlatFeeEntry *fee = app.addFlatFee(project, QStringLiteral("05.03.2026"), 40.0f);
        const OpenDelegate delegate;
        const QPalette palette = QApplication::palette();
        // Looks the row up anew on each call, so no index is kept across a change to the model.
        const auto color = [&](EntryBase *entry, int column, bool selected = false) {
            return delegate.optionFor(app.rowOf(entry, column), selected).palette.color(QPalette::Text);
        };

        QCOMPARE(color(running, ProjectListModel::DurationColumn), QColor(Qt::red));
        const QColor selectedRunning = color(running, ProjectListModel::DurationColumn, true);
        // The exact shade on a selected row is left open. Red must stay at full strength, and
        // green below 200 keeps the text from turning into the white that is usual for selected
        // text.
        QVERIFY(selectedRunning.red() == 255 && selectedRunning.green() < 200);
        // Only the duration of a running entry is red. Its other columns follow the palette, with
        // the highlighted text colour when the row is selected.
        QCOMPARE(color(running, ProjectListModel::DayColumn), palette.color(QPalette::Text));
        QCOMPARE(color(running, ProjectListModel::DayColumn, true), palette.color(QPalette::HighlightedText));
        // A paused entry borrows the palette's disabled text colour although the row itself is
        // enabled.
        QCOMPARE(color(paused, ProjectListModel::DurationColumn), palette.color(QPalette::Disabled, QPalette::Text));
        QCOMPARE(color(finished, ProjectListModel::DurationColumn), palette.color(QPalette::Text));

        const QStyleOptionViewItem feeOption = delegate.optionFor(app.rowOf(fee, ProjectListModel::DescriptionColumn));
        // The slanted font marks the flat fee; the finished entry below shows that ordinary
        // entries keep the upright one.
        QCOMPARE(feeOption.font.style(), QFont::StyleOblique);
        QCOMPARE(delegate.optionFor(app.rowOf(finished, 2)).font.style(), QFont::StyleNormal);

        // A search leaves the finished entry in; the others are shown faded.
        app.collection()->setSearchText(QStringLiteral("design"));
        QCOMPARE(color(finished, ProjectListModel::DayColumn).alphaF(), 1.0);
        // The faded rows keep a fifth of their opacity. The small tolerance absorbs the rounding
        // when a colour stores its alpha as an integer.
        QVERIFY2(qAbs(color(fee, ProjectListModel::DayColumn).alphaF() - 0.2) < 0.01,
            qPrintable(color(fee, ProjectListModel::DayColumn).name(QColor::HexArgb)));
        QVERIFY(qAbs(color(running, ProjectListModel::DurationColumn).alphaF() - 0.2) < 0.01);
        // Fading changes the alpha only, so a running entry is still red while it is faded.
        QCOMPARE(color(running, ProjectListModel::DurationColumn).red(), 255);
    }

    void rowBackgroundsAreGradients()
    {
        // Grid lines and alternating backgrounds are switched off because either could change the
        // pixels sampled below.
        AppHarness app({ { QStringLiteral("crashProtection"), false }, { QStringLiteral("useGridLines"), false },
            { QStringLiteral("useAlternateBackground"), false } });
        app.showWindow();
        Project *project = app.addProject(QStringLiteral("Alpha"));
        Project *other = app.addProject(QStringLiteral("Beta"));
        // Selecting the second project leaves the first one in its own colour, so a single picture
        // shows both kinds of background.
        app.list()->selectRow(app.rowOf(other));
        const QColor projectColor = Settings::colorValue(QStringLiteral("projectColor"));
        const QImage shot = app.list()->viewport()->grab().toImage();
        const QRect row = app.list()->visualRect(app.rowOf(project, ProjectListModel::StateColumn));
        // Both samples share one x close to the left edge of the cell, so a difference between
        // them comes from the vertical gradient.
        const QColor top = shot.pixelColor(row.left() + 2, row.top());
        const QColor bottom = shot.pixelColor(row.left() + 2, row.bottom());
        // The first line of the row must be close to the configured colour, within 5 levels for
        // red and for green; the last line must be darker in both.
        QVERIFY2(qAbs(top.red() - projectColor.red()) < 6 && qAbs(top.green() - projectColor.green()) < 6,
            qPrintable(top.name()));
        QVERIFY(bottom.red() < top.red() && bottom.green() < top.green());

        // The selected row is drawn in the selection colour, also as a gradient.
        const QRect selected = app.list()->visualRect(app.rowOf(other, ProjectListModel::StateColumn));
        const QColor highlight = app.list()->palette().color(QPalette::Highlight);
        // The samples lie a few pixels inside the row, clear of its outermost lines.
        const QColor selectedTop = shot.pixelColor(selected.left() + 2, selected.top() + 3);
        const QColor selectedBottom = shot.pixelColor(selected.left() + 2, selected.bottom() - 2);
        // A gradient changes the brightness along the row, so the hue is compared with the
        // highlight colour and the brightness only from top to bottom.
        QVERIFY2(qAbs(selectedTop.hueF() - highlight.hueF()) < 0.03, qPrintable(selectedTop.name()));
        QVERIFY(selectedBottom.value() < selectedTop.value());

        // No row has moved since the first picture, so the rectangle measured there still fits.
        // Without project colours the row shows the plain base colour of the palette.
        Settings::setValue(QStringLiteral("useProjectColor"), false);
        app.list()->viewport()->update();
        const QImage plain = app.list()->viewport()->grab().toImage();
        QCOMPARE(plain.pixelColor(row.left() + 2, row.top() + 1), app.list()->palette().color(QPalette::Base));
    }

    void dayColumnStaysFirst()
    {
        AppHarness app;
        QHeaderView *header = app.list()->header();
        // moveSection() works with visual positions, so the logical column is translated first.
        // The header accepts the move, and the list has to put the column back afterwards.
        header->moveSection(header->visualIndex(ProjectListModel::DayColumn), 3);
        // Retried because the correction may arrive only when the event loop runs.
        QTRY_COMPARE(header->visualIndex(ProjectListModel::DayColumn), 0);
    }

    void optionalColumnsFollowTheirSettings()
    {
        AppHarness app;
        QHeaderView *header = app.list()->header();
        QAction *description = app.window()->actions().showDescriptionColumn;
        QVERIFY(description->isChecked());
        // The column is shown by default, so one trigger unchecks the action. The header and the
        // stored setting must both follow.
        description->trigger();
        QVERIFY(header->isSectionHidden(ProjectListModel::DescriptionColumn));
        QVERIFY(!Settings::boolValue(QStringLiteral("showDescriptionColumn")));
        // The first trigger hides the column and the second brings it back.
        app.window()->actions().showDurationColumn->trigger();
        app.window()->actions().showDurationColumn->trigger();
        // A column that comes back is the last one.
        QCOMPARE(header->visualIndex(ProjectListModel::DurationColumn), header->count() - 1);
        QVERIFY(!header->isSectionHidden(ProjectListModel::DurationColumn));
    }

    void headerClickSorts()
    {
        AppHarness app;
        app.showWindow();
        QHeaderView *header = app.list()->header();
        // Ten pixels into the section keeps the click off the border, where the header would start
        // to resize instead of sort.
        const int x = header->sectionViewportPosition(ProjectListModel::DurationColumn) + 10;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        // The collection, the stored setting and the arrow in the header each hold the sorting
        // column, and one click must bring all three into line.
        QCOMPARE(app.collection()->sortingColumn(), QStringLiteral("Duration_Col"));
        QCOMPARE(Settings::stringValue(QStringLiteral("sortingColumn")), QStringLiteral("Duration_Col"));
        QCOMPARE(header->sortIndicatorSection(), int(ProjectListModel::DurationColumn));
    }

    void contextMenuFollowsTheRow()
    {
        AppHarness app;
        app.showWindow();
        Project *project = app.addProject(QStringLiteral("Alpha"));
        const QPoint onRow = app.list()->visualRect(app.rowOf(project)).center();
        // The event carries the local position, which finds the row, and the global one, which
        // places the menu. It goes to the viewport because the rectangles from visualRect() are in
        // viewport coordinates.
        QContextMenuEvent onProject(QContextMenuEvent::Mouse, onRow, app.list()->viewport()->mapToGlobal(onRow));
        QApplication::sendEvent(app.list()->viewport(), &onProject);
        QCOMPARE(app.list()->selectedRow(), app.rowOf(project));
        // The menu can be examined here only because opening it does not block: sendEvent()
        // returns while the popup is still up.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QVERIFY(menu->actions().contains(app.window()->actions().deleteItem));
        // Closed before the next event, so that activePopupWidget() can't return this menu again.
        menu->close();

        // With a single project in the list, a point near the lower edge of the viewport lies on
        // no row.
        const QPoint below(10, app.list()->viewport()->height() - 5);
        QContextMenuEvent outside(QContextMenuEvent::Mouse, below, app.list()->viewport()->mapToGlobal(below));
        QApplication::sendEvent(app.list()->viewport(), &outside);
        // A click on empty space clears the selection, so the commands in the menu can't act on
        // the row chosen before.
        QVERIFY(!app.list()->selectedRow().isValid());
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu && menu->actions().contains(app.window()->actions().newDatabase));
        menu->close();
    }

    void copyAndPasteAnEntry()
    {
        AppHarness app({ { QStringLiteral("crashProtection"), false } });
        Project *from = app.addProject(QStringLiteral("Alpha"));
        Project *to = app.addProject(QStringLiteral("Beta"));
        Entry *running = app.collection()->startTimerInProject(from);
        app.list()->expand(app.rowOf(from));
        const MainWindow::Actions &a = app.window()->actions();

        // A project row copies nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        app.list()->selectRow(app.rowOf(from));
        QVERIFY(!a.copy->isEnabled());
        // Calls the slot directly, past the disabled action, so the list itself has to refuse a
        // project row.
        app.list()->copy();
        // The marker text is still there, so nothing was written, not even an empty string.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

        app.list()->selectRow(app.rowOf(running));
        QVERIFY(a.copy->isEnabled());
        a.copy->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), running->stringDescription());

        // The selected project is the target of the paste.
        app.list()->selectRow(app.rowOf(to));
        QVERIFY(a.paste->isEnabled());
        a.paste->trigger();
        QCOMPARE(to->entries().size(), std::size_t(1));
        // The cast to Entry relies on the pasted item being a timed entry; the size check above
        // makes sure that there is a first element.
        const auto *pasted = static_cast<const Entry *>(to->entries().front().get());
        // The copy of a running entry runs too, with the start time and date of the original
        // rather than those of the paste.
        QVERIFY(pasted->isWorking());
        QCOMPARE(pasted->fromTime(), running->fromTime());
        QCOMPARE(pasted->fromDate(), running->fromDate());
        QCOMPARE(app.collection()->undoManager()->undoText(), QStringLiteral("Paste Entry"));
        // The selection stays on the target project and does not jump to the new entry.
        QCOMPARE(app.list()->selectedRow(), app.rowOf(to));
        // Both the original and the pasted timer count. The badge is redrawn with a delay, so the
        // check is retried.
        QTRY_COMPARE(app.controller->badge()->shownCount(), 2);
    }

    void cutAnEntry()
    {
        AppHarness app({ { QStringLiteral("crashProtection"), false } });
        Project *project = app.addProject(QStringLiteral("Alpha"));
        Entry *first = app.addFinishedEntry(
            project, QStringLiteral("03.03.2026"), QStringLiteral("08:00"), QStringLiteral("09:00"));
        Entry *second = app.addFinishedEntry(
            project, QStringLiteral("04.03.2026"), QStringLiteral("08:00"), QStringLiteral("09:00"));
        // Opens the project so that its entries are visible rows that can be selected.
        app.list()->expand(app.rowOf(project));
        app.list()->selectRow(app.rowOf(first));
        app.window()->actions().cut->trigger();
        QCOMPARE(project->entries().size(), std::size_t(1));
        QCOMPARE(app.collection()->undoManager()->undoText(), QStringLiteral("Cut Entry"));
        // The selection moves to the entry that remains, so a next command still has a row to act
        // on.
        QCOMPARE(app.list()->selectedRow(), app.rowOf(second));
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasText());
    }

    // dropRow counts the rows as they are before the move. Moving row 1 down to a gap before row 3
    // ends at position 2, since the project's own row no longer counts: P0, P2, P1, P3. Moving row
    // 3 up to the gap before row 1 needs no such correction and ends at position 1.
    void dragAProjectToANewPlace_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("dropRow");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("down") << 1 << 3 << QStringList({ "P0", "P2", "P1", "P3" });
        QTest::newRow("up") << 3 << 1 << QStringList({ "P0", "P3", "P1", "P2" });
    }
    void dragAProjectToANewPlace()
    {
        QFETCH(int, from);
        QFETCH(int, dropRow);
        QFETCH(QStringList, order);
        AppHarness app({ { QStringLiteral("crashProtection"), false } });
        app.showWindow();
        for (int i = 0; i < 4; ++i)
            app.addProject(QStringLiteral("P%1").arg(i));
        const QModelIndex dragged = app.model()->index(from, 0);
        // mimeData() hands the object to the caller. The drag events below hold only a pointer to
        // it, so it must outlive all three.
        std::unique_ptr<QMimeData> data(app.model()->mimeData({ dragged }));
        QVERIFY(data);

        // Dropped on the upper edge of the target row: between it and the row above.
        const QRect target = app.list()->visualRect(app.model()->index(dropRow, 0));
        // One pixel below the upper edge is read as "above this row"; the middle of the row would
        // mean a drop onto the project itself.
        const QPoint pos(target.center().x(), target.top() + 1);
        // Enter, move and drop are sent in the order a real drag produces. The view works out the
        // drop position from the move event, so a drop without it would have no valid target.
        QDragEnterEvent enter(pos, Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(app.list()->viewport(), &enter);
        QDragMoveEvent move(pos, Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(app.list()->viewport(), &move);
        // Checked separately because sendEvent() delivers the drop below even if the move was
        // refused, which a real drag would not do.
        QVERIFY(move.isAccepted());
        QDropEvent drop(pos, Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(app.list()->viewport(), &drop);

        QCOMPARE(app.collection()->projectNames(), order);
        QCOMPARE(app.collection()->undoManager()->undoText(), QStringLiteral("Move Project"));
        QVERIFY(app.collection()->dataChanged());
    }

    void drawerKeepsItsState()
    {
        AppHarness app;
        app.showWindow();
        QDockWidget *drawer = app.window()->detailsDrawer();
        QVERIFY(!drawer->isVisible());
        app.window()->actions().toggleDetails->trigger();
        QVERIFY(drawer->isVisible());
        // The stored value is 2 for an open drawer and 0 for a closed one.
        QCOMPARE(Settings::intValue(QStringLiteral("DrawerState")), 2);
        app.window()->actions().toggleDetails->trigger();
        QVERIFY(!drawer->isVisible());
        QCOMPARE(Settings::intValue(QStringLiteral("DrawerState")), 0);

        // Closing the window with the drawer open keeps the drawer's state for the next start.
        app.window()->actions().toggleDetails->trigger();
        // Closing the window hides the drawer with it. That must not be taken for the user closing
        // the drawer, or 0 would be stored here.
        app.window()->close();
        QCOMPARE(Settings::intValue(QStringLiteral("DrawerState")), 2);
        // Showing the window again brings the drawer back without another toggle.
        app.controller->showMainWindow();
        QVERIFY(drawer->isVisible());
    }

    void closingTheWindowKeepsTheProgram()
    {
        AppHarness app;
        app.showWindow();
        // Records any announcement that the program is ending; closing the window must not cause
        // one.
        QSignalSpy ended(app.controller.get(), &ProjectController::terminating);
        app.window()->close();
        QVERIFY(!app.window()->isVisible());
        // With Qt's default of true, closing the last window would end the event loop and with it
        // any running timers.
        QVERIFY(!QApplication::quitOnLastWindowClosed());
        QCOMPARE(ended.size(), 0);
        // Stands in for the platform's request to reopen a program that has no visible window.
        app.controller->applicationShouldHandleReopen();
        QVERIFY(app.window()->isVisible());
    }
};

QV_TEST_MAIN_GUI(TestProjectList)
#include "tst_projectlist.moc"
