// The editing sheets and the customer sidebar reached through the real window: the toolbar and
// menu commands, the project list's double click, Return and Stop, and the customer list.

#include "AppHarness.h"
#include "DockBadge.h"
#include "QvTest.h"
#include "StatusMenu.h"
#include "TimerCommands.h"
#include "customers/CustomerList.h"
#include "customers/CustomerSheet.h"
#include "customers/CustomerTableModel.h"
#include "sheets/EntrySheet.h"
#include "sheets/FlatFeeSheet.h"
#include "sheets/ProjectSheet.h"
#include "sheets/SheetController.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>

namespace {

// The tests' times all fall on one day in local time, so the span between two of them is a plain
// difference: at(9, 0) to at(10, 30) is 90 minutes.
QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2026, 3, 5), QTime(hour, minute));
}

// Sends a real mouse click rather than calling click(), so the button must be there, visible and
// enabled. QVERIFY returns from this helper alone: a failure is recorded, but the calling test
// goes on with its next line.
void clickButton(QAbstractButton *button)
{
    QVERIFY(button && button->isVisible() && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

// Finds a menu by its title without the mnemonic mark, so "&Customers" matches "Customers". text()
// gives a copy, so removing the ampersand leaves the action as it is. The answer is null when no
// menu has the title.
QMenu *menuBarMenu(MainWindow *window, const QString &title)
{
    for (QAction *action : window->menuBar()->actions()) {
        if (action->menu() && action->text().remove(QLatin1Char('&')) == title)
            return action->menu();
    }
    return nullptr;
}

} // namespace

// Each test builds its own AppHarness on the stack, so window, projects and sheets start afresh.
// The clock is set outside the harness, which is why init and cleanup look after it.
class TestWiring : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so a row that moves the clock on to 10:30 does not
    // pass that time to the next one.
    void init() { Clock::setTime(at(9, 0)); }
    void cleanup() { Clock::resetTime(); }

    // Follows Add Project from the toolbar button through the sheet into the collection, the model
    // and the undo text.
    void toolbarAddProjectOpensProjectSheet()
    {
        AppHarness app;
        app.showWindow();
        // More projects than the list shows at once.
        for (int i = 0; i < 40; ++i)
            app.addProject(QStringLiteral("Project %1").arg(i));
        // Starting at the top puts the end of the list out of sight, so the viewport check further
        // down can only pass if adding the project scrolls to it.
        app.list()->scrollToTop();
        QAction *add = app.window()->actions().newProject;
        // Adding a project needs no selection; the row commands do.
        QVERIFY(add->isEnabled());
        QVERIFY(!app.window()->actions().newEntry->isEnabled());
        QVERIFY(!app.window()->actions().newFlatFee->isEnabled());
        QVERIFY(!app.window()->actions().edit->isEnabled());

        // Clicks the button the toolbar made for the action instead of triggering the action, so a
        // command missing from the toolbar is noticed.
        QTest::mouseClick(app.window()->mainToolbar()->widgetForAction(add), Qt::LeftButton);
        // The click returns while the sheet is still up, so the test can fill in the sheet and
        // accept it from here.
        ProjectSheet *sheet = app.controller->sheetController()->projectSheet();
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->mode(), ProjectSheet::Mode::New);
        QCOMPARE(sheet->parentWidget(), app.window());
        sheet->projectNameTextBox()->setText(QStringLiteral("Website"));
        clickButton(sheet->projectAcceptButton());

        // 40 projects from the loop and the new one make 41. The new one is appended, so it sits
        // at index 40.
        QCOMPARE(app.collection()->projectArray().size(), 41);
        Project *added = app.collection()->projectArray().at(40);
        QCOMPARE(added->name(), QStringLiteral("Website"));
        // Without a parent index the model counts its top-level rows, which are the projects.
        QCOMPARE(app.model()->rowCount(), 41);
        QCOMPARE(app.collection()->undoManager()->undoText(), QStringLiteral("Add Project"));
        // The new project is in sight at the end of the list.
        QVERIFY(app.list()->viewport()->rect().contains(app.list()->visualRect(app.rowOf(added))));
        // Accepting must also close the sheet, leaving the controller with none open.
        QVERIFY(!app.controller->sheetController()->openSheet());
    }

    // The first two columns are the input, the last two the sheet and mode that must come of it.
    // The test compares these strings by hand: a command it does not know ends as the Return key,
    // a row it does not know as the flat fee and a sheet it does not know as the project sheet. A
    // new value therefore needs a branch of its own.
    void rowCommandOpensSheetOfTheRow_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("editing");

        QTest::newRow("New Entry on a project") << "newEntry"
                                                << "project"
                                                << "entry" << false;
        QTest::newRow("New Entry on an entry") << "newEntry"
                                               << "entry"
                                               << "entry" << false;
        QTest::newRow("New Flat Fee on a project") << "newFlatFee"
                                                   << "project"
                                                   << "flatFee" << false;
        QTest::newRow("Edit on a project") << "edit"
                                           << "project"
                                           << "project" << true;
        QTest::newRow("Edit on an entry") << "edit"
                                          << "entry"
                                          << "entry" << true;
        QTest::newRow("Edit on a flat fee") << "edit"
                                            << "flatFee"
                                            << "flatFee" << true;
        QTest::newRow("double click on an entry") << "doubleClick"
                                                  << "entry"
                                                  << "entry" << true;
        QTest::newRow("double click on a project") << "doubleClick"
                                                   << "project"
                                                   << "project" << true;
        QTest::newRow("Return on a flat fee") << "return"
                                              << "flatFee"
                                              << "flatFee" << true;
    }

    // Builds one project with one entry and one flat fee, selects the row named by the data, gives
    // the command and then asks the controller which sheet is open and what it edits.
    void rowCommandOpensSheetOfTheRow()
    {
        QFETCH(QString, command);
        QFETCH(QString, row);
        QFETCH(QString, sheet);
        QFETCH(bool, editing);
        AppHarness app;
        app.showWindow();
        Project *project = app.addProject(QStringLiteral("Website"));
        Entry *entry = app.addFinishedEntry(
            project, QStringLiteral("05.03.2026"), QStringLiteral("08:00"), QStringLiteral("08:30"));
        FlatFeeEntry *flatFee = app.addFlatFee(project, QStringLiteral("04.03.2026"), 50.0f);
        // An entry or flat fee has a place on screen only while its project is expanded. Without
        // this the cell taken below would be empty and the double click would miss it. The last
        // check of the test also starts from this state.
        app.list()->expand(app.rowOf(project));
        const QModelIndex index = row == QLatin1String("project") ? app.rowOf(project)
            : row == QLatin1String("entry")                       ? app.rowOf(entry)
                                                                  : app.rowOf(flatFee);
        app.list()->selectRow(index);

        const MainWindow::Actions &a = app.window()->actions();
        // Any of the three kinds of row is enough to enable all three commands.
        QVERIFY(a.newEntry->isEnabled() && a.newFlatFee->isEnabled() && a.edit->isEnabled());
        const QRect cell = app.list()->visualRect(index.siblingAtColumn(ProjectListModel::DescriptionColumn));
        if (command == QLatin1String("newEntry"))
            a.newEntry->trigger();
        else if (command == QLatin1String("newFlatFee"))
            a.newFlatFee->trigger();
        else if (command == QLatin1String("edit"))
            a.edit->trigger();
        else if (command == QLatin1String("doubleClick")) {
            // The first click of a double click arrives as a click of its own.
            QTest::mouseClick(app.list()->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(app.list()->viewport(), Qt::LeftButton, {}, cell.center());
        } else
            QTest::keyClick(app.list(), Qt::Key_Return);

        SheetController *sheets = app.controller->sheetController();
        // openSheet() answers with whichever sheet is up. The typed getters used below tell which
        // kind it is.
        QDialog *open = sheets->openSheet();
        QVERIFY(open && open->isVisible());
        if (sheet == QLatin1String("entry")) {
            QVERIFY(sheets->entrySheet());
            // This holds for a project row and for an entry row alike: with an entry selected, a
            // new entry goes to the project that holds it.
            QCOMPARE(sheets->entrySheet()->project(), project);
            QCOMPARE(sheets->entrySheet()->mode(), editing ? EntrySheet::Mode::Edit : EntrySheet::Mode::New);
            // A sheet for a new entry has no existing entry to compare with.
            if (editing)
                QCOMPARE(sheets->entrySheet()->editedEntry(), entry);
        } else if (sheet == QLatin1String("flatFee")) {
            QVERIFY(sheets->flatFeeSheet());
            QCOMPARE(sheets->flatFeeSheet()->project(), project);
            QCOMPARE(sheets->flatFeeSheet()->mode(), editing ? FlatFeeSheet::Mode::Edit : FlatFeeSheet::Mode::New);
        } else {
            QVERIFY(sheets->projectSheet());
            QCOMPARE(sheets->projectSheet()->editedProject(), project);
        }
        // A double click opens the sheet and leaves the project as it was.
        QVERIFY(app.list()->isExpanded(app.rowOf(project)));
    }

    void newEntryAcceptedJoinsTheProject()
    {
        // With this setting at 1 the sheet proposes a whole working day, which the checks below
        // expect as 09:00 to 17:00.
        AppHarness app({ { QStringLiteral("defaultEntryMode"), 1 } });
        app.showWindow();
        Project *project = app.addProject(QStringLiteral("Website"));
        app.list()->selectRow(app.rowOf(project));

        app.window()->actions().newEntry->trigger();
        EntrySheet *sheet = app.controller->sheetController()->entrySheet();
        QVERIFY(sheet);
        // Accepted without touching a field, so the times that are checked come from the sheet's
        // own defaults.
        clickButton(sheet->entryAcceptButton());

        QCOMPARE(project->entries().size(), std::size_t(1));
        // The cast is not checked at run time. It relies on the size check above and on the entry
        // sheet having made this one element.
        const auto *entry = static_cast<const Entry *>(project->entries().front().get());
        QCOMPARE(entry->fromTime(), QStringLiteral("09:00"));
        QCOMPARE(entry->toTime(), QStringLiteral("17:00"));
        // Minutes: from 09:00 to 17:00 is 8 times 60.
        QCOMPARE(entry->time(), 480);
        // The test never expands the project, so accepting the sheet must have done it to show the
        // new entry.
        QVERIFY(app.list()->isExpanded(app.rowOf(project)));
        QCOMPARE(app.model()->rowCount(app.rowOf(project)), 1);
        // The project stays the selected row.
        QCOMPARE(app.controller->selectedItem().project, project);
        QVERIFY(app.controller->selectedItem().isProject());
        QVERIFY(app.window()->isWindowModified());
    }

    // Stop can be reached in three ways, and each must lead to the same sheet and the same result.
    void stopOpensEntrySheetAndAcceptFinishes_data()
    {
        QTest::addColumn<QString>("through");
        QTest::newRow("list") << "list";
        QTest::newRow("toolbar") << "toolbar";
        QTest::newRow("menu") << "menu";
    }

    void stopOpensEntrySheetAndAcceptFinishes()
    {
        QFETCH(QString, through);
        AppHarness app;
        app.showWindow();
        Project *project = app.addProject(QStringLiteral("Website"));
        // Starting the timer from the project's row creates the entry, with the clock still at
        // 09:00.
        app.clickSegment(app.rowOf(project), TimerCommands::SegmentStart);
        QCOMPARE(project->entries().size(), std::size_t(1));
        auto *entry = static_cast<Entry *>(project->entries().front().get());
        // The badge may follow a little later through the event loop, so the check is repeated
        // until it holds or times out.
        QTRY_COMPARE(app.controller->badge()->shownCount(), 1);
        // Moves the clock on while the timer runs. The entry's end and its 90 minutes come from
        // this step.
        Clock::setTime(at(10, 30));
        // Selected before stopping, so that the check near the end shows the entry is still the
        // selected one after the accept.
        app.list()->selectRow(app.rowOf(entry));

        // The toolbar and the menu have separate actions, stopTimer and stop, while the list uses
        // a segment in the entry's own row.
        if (through == QLatin1String("list"))
            app.clickSegment(app.rowOf(entry), TimerCommands::SegmentPauseOrStop);
        else if (through == QLatin1String("toolbar"))
            QTest::mouseClick(
                app.window()->mainToolbar()->widgetForAction(app.window()->actions().stopTimer), Qt::LeftButton);
        else
            app.window()->actions().stop->trigger();

        EntrySheet *sheet = app.controller->sheetController()->entrySheet();
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->mode(), EntrySheet::Mode::Edit);
        QCOMPARE(sheet->editedEntry(), entry);
        QVERIFY(sheet->stoppedEntry());
        // The sheet itself is visible by now, so these two buttons are hidden in their own right:
        // a sheet opened by Stop offers only to accept or leave the stop.
        QVERIFY(!sheet->stopButton()->isVisible() && !sheet->startButton()->isVisible());
        // Nothing stops before the user agrees.
        QVERIFY(entry->isWorking());

        clickButton(sheet->entryAcceptButton());

        QVERIFY(!entry->isWorking());
        QCOMPARE(entry->fromTime(), QStringLiteral("09:00"));
        QCOMPARE(entry->toTime(), QStringLiteral("10:30"));
        QCOMPARE(entry->time(), 90);
        QTRY_COMPARE(app.controller->badge()->shownCount(), 0);
        QCOMPARE(app.controller->selectedItem().entry, entry);
        // No timer runs any more, so there is nothing left to stop.
        QVERIFY(!app.window()->actions().stopTimer->isEnabled());
    }

    // Qt menus take a single ampersand as the mark of a mnemonic. The name must be put in as
    // "Müller && Söhne" for iconText() to give back "Müller & Söhne"; put in as it is, it would
    // lose the ampersand.
    void projectNamesShowVerbatimInMenus()
    {
        AppHarness app;
        const QString name = QStringLiteral("Müller & Söhne");
        Project *project = app.addProject(name);
        app.collection()->startTimerInProject(project);
        app.controller->refreshStatusMenu();

        // The menus' plain texts, mnemonics taken out, are the project's name.
        QMenu *start = app.window()->startTimerMenu();
        // Opening the menu would send this signal. Emitting it lets the menu bring its items up to
        // date without popping up.
        emit start->aboutToShow();
        QCOMPARE(start->actions().at(0)->iconText(), name);
        QList<QAction *> status;
        // Collects the first project of the start-timer submenu and the item of the running entry.
        // The checks below rely on the submenu coming before the running entry in the status menu.
        for (QAction *item : app.controller->statusMenu()->menu()->actions()) {
            if (StatusMenu::tagOf(item) == StatusMenu::startTimerTag)
                status.append(item->menu()->actions().at(0));
            else if (StatusMenu::tagOf(item) == StatusMenu::workingEntryTag)
                status.append(item);
        }
        QCOMPARE(status.size(), 2);
        QCOMPARE(status.at(0)->iconText(), name);
        // More text follows the name in this item, so only the beginning up to the colon is
        // compared.
        QVERIFY2(status.at(1)->iconText().startsWith(name + QLatin1Char(':')), qPrintable(status.at(1)->iconText()));
    }

    void customerListLivesInTheSidebar()
    {
        AppHarness app;
        app.showWindow();
        CustomerList *customers = app.controller->customerList();
        QVERIFY(customers);
        QVERIFY(app.window()->customerSidebar()->isAncestorOf(customers));
        QVERIFY(customers->isVisible());
        // The table fills the sidebar's width, with 4 pixels of tolerance.
        QVERIFY(customers->customerTable()->width() >= app.window()->customerSidebar()->width() - 4);
        // The table and the project list end level, their footer and status line side by side.
        const auto bottomOf
            = [&app](const QWidget *widget) { return widget->mapTo(app.window(), widget->rect().bottomLeft()).y(); };
        // The two widgets have different parents, so their bottom edges can be compared only after
        // mapping both to the window.
        QCOMPARE(bottomOf(customers->customerTable()), bottomOf(app.list()));

        // The Customers menu of the menu bar is the list's own.
        QMenu *menu = menuBarMenu(app.window(), QStringLiteral("Customers"));
        QVERIFY(menu);
        QCOMPARE(menu, customers->customerMenu());
        // The first command of the menu must remain the one that adds a customer, since it is
        // picked by position.
        menu->actions().at(0)->trigger();
        CustomerSheet *sheet = customers->openSheet();
        QVERIFY(sheet && sheet->isVisible());
        sheet->customerNameTextField()->setText(QStringLiteral("Acme"));
        sheet->setColor(QColor(0, 0, 255));
        clickButton(sheet->customerAcceptButton());

        QCOMPARE(customers->model()->rowCount(), 1);
        QCOMPARE(
            customers->model()->index(0, CustomerTableModel::NameColumn).data().toString(), QStringLiteral("Acme"));
        // The new customer is selected once its sheet is accepted, and the rest of the test builds
        // on this ID.
        const int acme = customers->selectedCustomerID();
        QVERIFY(acme > 0);

        // A project made now belongs to the selected customer and takes its colour in the
        // start-timer menu.
        app.window()->actions().newProject->trigger();
        ProjectSheet *projectSheet = app.controller->sheetController()->projectSheet();
        QVERIFY(projectSheet);
        QCOMPARE(projectSheet->customerID(), acme);
        projectSheet->projectNameTextBox()->setText(QStringLiteral("Website"));
        clickButton(projectSheet->projectAcceptButton());
        // value(0) gives null for an empty list, where at(0) would assert, so a missing project
        // fails in the next check.
        Project *project = app.collection()->projectArray().value(0);
        QVERIFY(project);
        QCOMPARE(project->customer(), acme);
        QMenu *start = app.window()->startTimerMenu();
        emit start->aboutToShow();
        QCOMPARE(start->actions().size(), 1);
        // Reads the middle of the 25 by 16 icon, column 12 and row 8, away from any border.
        QCOMPARE(start->actions().at(0)->icon().pixmap(25, 16).toImage().pixelColor(12, 8), QColor(0, 0, 255));

        // Its check box takes the customer's projects out of the list's visible ones: faded, by default.
        QVERIFY(!app.rowOf(project).data(ProjectListModel::FilteredOutRole).toBool());
        const QModelIndex box = customers->model()->index(0, CustomerTableModel::IconColumn);
        // The customer starts out visible, so one click on the box turns it off. The project's row
        // is asked before and after, to show that the click made the difference.
        QTest::mouseClick(customers->customerTable()->viewport(), Qt::LeftButton, {},
            customers->customerTable()->visualRect(box).center());
        QVERIFY(!app.controller->customerStorage()->customerWithID(acme)->visible());
        QVERIFY(app.rowOf(project).data(ProjectListModel::FilteredOutRole).toBool());
    }
};

QV_TEST_MAIN_GUI(TestWiring)
#include "tst_wiring.moc"
