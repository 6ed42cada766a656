/*
 * Tests the tree model that shows a project collection as project rows with their entries as child
 * rows. A test builds its own collection and model, changes data through one of them, and reads
 * the outcome back through model indexes, the collection's objects or its undo stack. The helpers
 * ahead of the class build filters and turn rows into string lists, so that expectations can be
 * written as plain lists. The clock and the settings are reached through static calls and outlive
 * a single test, so init() puts them into a known state before each run.
 */
#include "CollectionFixtures.h"
#include "QvTest.h"

#include "collection/EntryClipboard.h"
#include "collection/ProjectCollection.h"
#include "collection/ProjectListModel.h"
#include "filters/Filter.h"
#include "people/CustomerStorage.h"
#include "platform/Clock.h"
#include "platform/Settings.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QUrl>

#include <functional>

namespace {

using Model = ProjectListModel;

// Takes over both queries and hands them on to the new filter. Either may be null, as in the check
// state test, which restricts entries but no projects.
std::unique_ptr<Filter> filterOf(std::unique_ptr<MPSearchQuery> projectQuery, std::unique_ptr<MPSearchQuery> entryQuery)
{
    auto filter = std::make_unique<Filter>();
    filter->setProjectQuery(std::move(projectQuery));
    filter->setEntryQuery(std::move(entryQuery));
    return filter;
}

// Wraps a single criterion, because a filter accepts whole queries and not bare criteria.
std::unique_ptr<MPSearchQuery> queryOf(std::unique_ptr<MPSearchCriterion> criterion)
{
    auto query = std::make_unique<MPSearchQuery>();
    query->addCriterion(std::move(criterion));
    return query;
}

// Projects other than Beta, entries whose comment contains "keep".
std::unique_ptr<Filter> sampleFilter()
{
    // Applied to the data of fill(), the project query passes Alpha and Gamma and fades Beta. The
    // entry query passes "keep one" and fails "drop two". Gamma passes although it has no entries,
    // since the two queries are judged separately.
    return filterOf(queryOf(MPSearchCriterion::criterionWithString(
                        QStringLiteral("Beta"), MPSearchCriterion::IsNotEqualTo, QStringLiteral("name"))),
        queryOf(MPSearchCriterion::criterionWithString(
            QStringLiteral("keep"), MPSearchCriterion::Contains, QStringLiteral("comment"))));
}

// The index may lie in any column of the row, because the sibling lookup moves to the wanted one.
// For a project row the default column yields the project's name, for an entry its day.
QString text(const QModelIndex &index, int column = Model::DayColumn)
{
    return index.siblingAtColumn(column).data().toString();
}

// Reads the description column, which suits entry rows. The default invalid parent stands for the
// top level. A parent should be a column 0 index, which is why callers holding another column
// convert it first.
QStringList rows(const QAbstractItemModel &model, const QModelIndex &parent = {})
{
    QStringList list;
    for (int row = 0; row < model.rowCount(parent); ++row)
        list.append(model.index(row, Model::DescriptionColumn, parent).data().toString());
    return list;
}

// Project names come from the default column of text(), not from the description column that
// rows() reads.
QStringList projectRows(const QAbstractItemModel &model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list.append(text(model.index(row, 0)));
    return list;
}

// The rows are exactly the collection's lists: the shown projects, and under each its entries or,
// while faded projects are hidden and something filters, its filtered entries.
bool mirrors(const Model &model, const ProjectCollection &collection)
{
    // With faded projects shown, a filter removes no project row, so the full project list is the
    // reference. Only in hiding mode does the visible list apply.
    const QList<Project *> top
        = collection.hideFadedProjects() ? collection.visibleProjects() : collection.projectArray();
    if (model.rowCount() != top.size())
        return false;
    for (int row = 0; row < top.size(); ++row) {
        const QModelIndex project = model.index(row, 0);
        // Compares object addresses, not names, so two rows with equal text in swapped order would
        // still be noticed.
        if (model.projectAt(project) != top.at(row))
            return false;
        // Hiding alone is not enough to shorten the entry list: without an active filter or search
        // the project's full list is expected in either mode.
        QList<EntryBase *> children;
        if (collection.hideFadedProjects() && collection.isFiltering()) {
            children = *collection.filteredEntriesForProject(top.at(row));
        } else {
            for (const auto &entry : top.at(row)->entries())
                children.append(entry.get());
        }
        // The count is compared before the children, so the loop below neither asks for rows the
        // model lacks nor overlooks surplus ones.
        if (model.rowCount(project) != children.size())
            return false;
        for (int child = 0; child < children.size(); ++child) {
            if (model.entryAt(model.index(child, 0, project)) != children.at(child))
                return false;
        }
    }
    return true;
}

} // namespace

// Qt Test calls the private slots as test functions and runs one once per row of the matching
// _data slot. Since collection and model are locals of each test, no project or entry carries over
// from one to the next.
class TestProjectListModel : public QObject
{
    Q_OBJECT

private:
    // Alpha: "keep one" (checked), "drop two"; Beta: "keep three"; Gamma: empty.
    void fill(ProjectCollection &collection)
    {
        // The collection owns the projects. The returned pointers are kept only to say where the
        // entries go.
        Project *alpha = collection.addProject(fx::project(QStringLiteral("Alpha")));
        Project *beta = collection.addProject(fx::project(QStringLiteral("Beta")));
        collection.addProject(fx::project(QStringLiteral("Gamma")));
        // The times give this entry 60 minutes. Together with the 30 minutes of "drop two" that
        // makes the 01:30 expected for Alpha without a filter.
        auto one = fx::finished(
            QStringLiteral("01.03.2024"), QStringLiteral("09:00"), QStringLiteral("10:00"), QStringLiteral("keep one"));
        // Must happen before the move into addEntry(), after which this pointer is empty. The mark
        // is what later separates a moved entry from a copied one.
        one->setChecked(true);
        collection.addEntry(std::move(one), alpha);
        collection.addEntry(fx::plain(QStringLiteral("02.03.2024"), 30, QStringLiteral("drop two")), alpha);
        collection.addEntry(fx::flatFee(QStringLiteral("03.03.2024"), 12.5f, QStringLiteral("keep three")), beta);
        // Makes the filled state the bottom of the undo history. Tests that undo until nothing is
        // left end up here and not at an empty collection, and a count of 0 means that nothing
        // happened since.
        collection.undoManager()->clear();
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so a row cannot
    // inherit clock or settings changes from the row before it.
    void init()
    {
        // Tests that measure durations set their own time afterwards. The others only need a clock
        // that does not depend on the real one.
        Clock::setTime(fx::noon());
        Settings::setValue(QStringLiteral("crashProtection"), false);
        // Removing the keys, instead of writing values, lets the collection start from its
        // defaults whatever an earlier run left stored under them.
        Settings::remove(QStringLiteral("hideFadedProjects"));
        Settings::remove(QStringLiteral("sortingColumn"));
        Settings::remove(QStringLiteral("sortAscending"));
    }

    // The steps switch the mode over and back, so both rows visit both modes, but the filter,
    // search, sort and delete steps meet a different mode in each.
    void testerThroughChanges_data()
    {
        QTest::addColumn<bool>("hideFaded");
        QTest::newRow("faded shown") << false;
        QTest::newRow("faded hidden") << true;
    }

    // The model's structure stays consistent through every kind of change the collection makes.
    void testerThroughChanges()
    {
        QFETCH(bool, hideFaded);
        ProjectCollection collection;
        // Set before the model exists, so that the model has to start out in the requested mode as
        // well as follow later switches.
        collection.setHideFadedProjects(hideFaded);
        Model model(&collection);
        // Attached while the collection is still empty, so the insertions made by fill() are
        // checked too. In this mode a broken row signal or index is reported as a failure of the
        // running test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fill(collection);
        QVERIFY(mirrors(model, collection));
        // These pointers are used by the steps below, which is possible because the only project
        // they delete is Beta. Row numbers would go stale after the first project move.
        Project *alpha = collection.projectAt(0);
        Project *gamma = collection.projectAt(2);
        // The collection is given a plain pointer, so this variable has to keep the filter alive
        // through the steps, in particular until the one that sets the filter to null.
        const auto filter = sampleFilter();
        // The order matters: rows must exist before the filter hides them, the search runs on top
        // of the filter, and the sort and the deletions happen while the filter is still active.
        // The std::function type is needed because each lambda has a type of its own.
        const std::function<void()> steps[] = {
            [&] {
                // Dated before all entries of fill() and matching the sample filter, so it remains
                // a listed row in Gamma once the filter is set.
                collection.addEntry(fx::plain(QStringLiteral("28.02.2024"), 5, QStringLiteral("keep early")), gamma);
            },
            [&] { collection.startTimerInProject(alpha); },
            [&] { collection.moveProject(gamma, 0); },
            // Enough entries that switching the filter changes more rows than are worth following
            // one by one.
            [&] {
                // Odd numbers match the sample filter and even ones do not: i = 0 gives "drop
                // even", i = 1 gives "keep odd", so 75 of the 150 rows fail it.
                for (int i = 0; i < 150; ++i)
                    collection.addEntry(fx::plain(QStringLiteral("01.02.2024"), i,
                                            i % 2 ? QStringLiteral("keep odd") : QStringLiteral("drop even")),
                        gamma);
            },
            [&] { collection.setCurrentFilter(filter.get()); },
            [&] { collection.setSearchText(QStringLiteral("one")); },
            [&] { collection.setSearchText(QString()); },
            [&] { collection.sortByColumn(QStringLiteral("Day_Col")); },
            [&] { collection.moveProject(alpha, 1); },
            [&] { collection.deleteEntry(alpha->entries().front().get(), alpha); },
            [&] { collection.setHideFadedProjects(!hideFaded); },
            [&] { collection.deleteProject(collection.projectWithName(QStringLiteral("Beta"))); },
            [&] { collection.setCurrentFilter(nullptr); },
            [&] { collection.setHideFadedProjects(hideFaded); },
        };
        // Compares after each step and not just at the end, since a later step that rebuilds the
        // rows could cover up an earlier mismatch.
        for (const auto &step : steps) {
            step();
            QVERIFY(mirrors(model, collection));
        }
        // Walks back to the state fill() left, comparing after each undo. This covers the reverse
        // row changes, such as Beta being inserted again after its deletion.
        while (collection.undoManager()->canUndo()) {
            collection.undoManager()->undo();
            QVERIFY(mirrors(model, collection));
        }
        // All three names are expected in both modes, because the steps ended with no filter set
        // and so no project is faded, even when hiding is on.
        QCOMPARE(projectRows(model), QStringList({ "Alpha", "Beta", "Gamma" }));
        // Replays the same commands forward, now on objects that have already been through an
        // undo.
        while (collection.undoManager()->canRedo()) {
            collection.undoManager()->redo();
            QVERIFY(mirrors(model, collection));
        }
        // The collection object stays the same and only its content goes, so the model has to drop
        // its rows without being created anew.
        collection.newDatabase();
        QCOMPARE(model.rowCount(), 0);
    }

    // The filter fades Beta and "drop two". They keep their rows in the first case and lose them
    // in the second.
    void hiddenAndFadedLists_data()
    {
        QTest::addColumn<bool>("hideFaded");
        QTest::addColumn<QStringList>("projects");
        QTest::addColumn<QStringList>("alphaRows");
        QTest::newRow("faded shown") << false << QStringList { "Alpha", "Beta", "Gamma" }
                                     << QStringList { "keep one", "drop two" };
        QTest::newRow("faded hidden") << true << QStringList { "Alpha", "Gamma" } << QStringList { "keep one" };
    }

    void hiddenAndFadedLists()
    {
        QFETCH(bool, hideFaded);
        QFETCH(QStringList, projects);
        QFETCH(QStringList, alphaRows);
        ProjectCollection collection;
        fill(collection);
        // The mode is chosen before the model is built, but the filter is set after it, so the
        // rows have to disappear from a model already in use.
        collection.setHideFadedProjects(hideFaded);
        Model model(&collection);
        const auto filter = sampleFilter();
        collection.setCurrentFilter(filter.get());
        QCOMPARE(projectRows(model), projects);
        // Row 0 is Alpha in both modes, as it passes the filter and comes first.
        const QModelIndex alpha = model.index(0, 0);
        QCOMPARE(rows(model, alpha), alphaRows);
        QVERIFY(!alpha.data(Model::FilteredOutRole).toBool());
        QVERIFY(!model.index(0, 0, alpha).data(Model::FilteredOutRole).toBool());
        // These rows exist only while faded ones are shown. In hiding mode row 1 would be Gamma,
        // and Alpha would have no second child.
        if (!hideFaded) {
            const QModelIndex beta = model.index(1, 0);
            QVERIFY(beta.data(Model::FilteredOutRole).toBool());
            QVERIFY(model.index(1, 0, alpha).data(Model::FilteredOutRole).toBool());
            // Fading is carried by the colour's opacity: text and row background both drop to 0.2.
            QCOMPARE(beta.data(Qt::ForegroundRole).value<QColor>().alphaF(), 0.2f);
            QCOMPARE(beta.data(Model::RowColorRole).value<QColor>().alphaF(), 0.2f);
        }
        // The project's duration counts only what the filter leaves.
        QCOMPARE(text(alpha, Model::DurationColumn), QStringLiteral("01:00"));
        // A null pointer switches filtering off, after which the hidden rows have to return in
        // their old places.
        collection.setCurrentFilter(nullptr);
        QCOMPARE(projectRows(model), QStringList({ "Alpha", "Beta", "Gamma" }));
        // 60 minutes plus 30 minutes, now that both entries count again.
        QCOMPARE(text(model.index(0, 0), Model::DurationColumn), QStringLiteral("01:30"));
    }

    // Reads each kind of cell from the shared data without changing it: a timed entry under Alpha
    // and the flat fee under Beta, which is child 0 of row 1.
    void cells()
    {
        ProjectCollection collection;
        fill(collection);
        Model model(&collection);
        const QModelIndex alpha = model.index(0, 0);
        const QModelIndex entry = model.index(0, 0, alpha);
        QCOMPARE(text(entry), QStringLiteral("March 1, 2024"));
        QCOMPARE(text(entry, Model::DurationColumn), QStringLiteral("01:00"));
        const QModelIndex fee = model.index(0, 0, model.index(1, 0));
        // A flat fee has no duration, so the same column carries its amount, 12.5 shown as $12.50.
        QCOMPARE(text(fee, Model::DurationColumn), QStringLiteral("$12.50"));
        QVERIFY(fee.data(Qt::FontRole).value<QFont>().italic());
        QCOMPARE(fee.data(Model::ItemKindRole).toInt(), int(Model::FlatFeeEntryItem));
        QCOMPARE(text(entry, Model::ActionColumn), QString());
        QCOMPARE(entry.siblingAtColumn(Model::StateColumn).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // The identifier is a fixed string separate from the column number. Sorting takes such a
        // string, as with "Day_Col", and columnForIdentifier() maps it back to the column.
        QCOMPARE(model.headerData(Model::StateColumn, Qt::Horizontal, Model::ColumnIdentifierRole).toString(),
            QStringLiteral("State_Col"));
        QCOMPARE(Model::columnForIdentifier(QStringLiteral("Action_Col")), int(Model::ActionColumn));
        // Text cannot be typed into the cells: setData() refuses the edit role and the flags
        // agree, so a view will not open an editor that could not save.
        QVERIFY(!model.setData(entry, QStringLiteral("typed"), Qt::EditRole));
        QVERIFY(!(model.flags(entry) & Qt::ItemIsEditable));
    }

    // An empty project counts as unchecked, although "all of its entries are checked" would be
    // true of an empty list. It therefore needs its own row here.
    void projectCheckState_data()
    {
        QTest::addColumn<QList<bool>>("marks");
        QTest::addColumn<int>("state");
        QTest::newRow("no entries") << QList<bool> {} << int(Qt::Unchecked);
        QTest::newRow("none checked") << QList<bool> { false, false } << int(Qt::Unchecked);
        QTest::newRow("one of two") << QList<bool> { true, false } << int(Qt::PartiallyChecked);
        QTest::newRow("all") << QList<bool> { true, true } << int(Qt::Checked);
    }

    void projectCheckState()
    {
        QFETCH(QList<bool>, marks);
        QFETCH(int, state);
        ProjectCollection collection;
        // Builds its own project instead of calling fill(), because the number of marks has to
        // follow the data row.
        Project *p = collection.addProject(fx::project(QStringLiteral("P")));
        for (bool mark : marks) {
            auto entry = fx::plain(QStringLiteral("01.03.2024"), 10);
            entry->setChecked(mark);
            collection.addEntry(std::move(entry), p);
        }
        Model model(&collection);
        const QModelIndex cell = model.index(0, Model::StateColumn);
        QCOMPARE(cell.data(Qt::CheckStateRole).toInt(), state);
        // A click: off or mixed checks all, on clears all.
        const int next = state == Qt::Checked ? Qt::Unchecked : Qt::Checked;
        // The starting count is recorded and not taken to be 0, since this test does not clear the
        // history after adding the project and its entries.
        const int history = collection.undoManager()->count();
        // Filling the collection may already have set the flag, so it is cleared to make sure that
        // the click itself sets it.
        collection.setDataChanged(false);
        // Expected to succeed for an empty project too, even though there is no entry to mark.
        QVERIFY(model.setData(cell, next, Qt::CheckStateRole));
        // Without entries the state stays unchecked whatever was asked for, so there is nothing to
        // compare in that case.
        if (!marks.isEmpty())
            QCOMPARE(cell.data(Qt::CheckStateRole).toInt(), next);
        // Not undoable, but a change of the data.
        QCOMPARE(collection.undoManager()->count(), history);
        QVERIFY(collection.dataChanged());
    }

    // Both directions of the project's check box, reading and clicking, have to ignore entries
    // that the filter leaves out.
    void checkStateWithFilterCountsShownEntries()
    {
        ProjectCollection collection;
        fill(collection);
        Model model(&collection);
        const auto filter = filterOf(nullptr,
            queryOf(MPSearchCriterion::criterionWithString(
                QStringLiteral("keep"), MPSearchCriterion::Contains, QStringLiteral("comment"))));
        collection.setCurrentFilter(filter.get());
        // This index sits in the state column. Child rows hang from column 0, so the row list
        // below goes through the sibling there.
        const QModelIndex alpha = model.index(0, Model::StateColumn);
        // One of Alpha's two entries is checked, which would be a partial state without the
        // filter. Only "keep one" passes, and it is checked, so the project reads as fully
        // checked.
        QCOMPARE(alpha.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(model.setData(alpha, int(Qt::Unchecked), Qt::CheckStateRole));
        // Only the filtered entry changed.
        QCOMPARE(rows(model, alpha.siblingAtColumn(0)), QStringList({ "keep one", "drop two" }));
        QVERIFY(!collection.projectAt(0)->entries().front()->isChecked());
        QVERIFY(!collection.projectAt(0)->entries().back()->isChecked());
        // "drop two" was unchecked from the start, so clearing alone cannot show that it is left
        // alone. Checking everything can: only "keep one" may gain the mark.
        QVERIFY(model.setData(alpha, int(Qt::Checked), Qt::CheckStateRole));
        QVERIFY(collection.projectAt(0)->entries().front()->isChecked());
        QVERIFY(!collection.projectAt(0)->entries().back()->isChecked());
    }

    void runningAndPausedDurations()
    {
        ProjectCollection collection;
        Project *p = collection.addProject(fx::project(QStringLiteral("P")));
        // Starting 30 seconds past the minute makes sure that durations come from the elapsed
        // time: 09:00:30 to 09:25:30 is 25 minutes.
        Clock::setTime(QDateTime(QDate(2024, 3, 5), QTime(9, 0, 30)));
        Entry *entry = collection.startTimerInProject(p);
        // Built after the timer was started, so the running state has to be read from the entry
        // and cannot depend on a signal seen at the start.
        Model model(&collection);
        const QModelIndex duration = model.index(0, Model::DurationColumn, model.index(0, 0));
        QVERIFY(duration.data(Model::RunningRole).toBool());
        QCOMPARE(duration.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        // Only the duration cell of a running entry turns red, not the rest of its row.
        QCOMPARE(duration.siblingAtColumn(0).data(Qt::ForegroundRole).value<QColor>() == QColor(Qt::red), false);
        // advance() takes seconds, hence the factor of 60. No signal is needed here, because the
        // duration is worked out from the clock when the cell is read.
        Clock::advance(25 * 60);
        QCOMPARE(duration.data().toString(), QStringLiteral("00:25"));
        collection.pauseEntry(entry);
        QVERIFY(duration.data(Model::PausedRole).toBool());
        QVERIFY(!duration.data(Model::RunningRole).toBool());
        // The clock moves on by 40 minutes during the pause, and the shown duration must not
        // follow it.
        Clock::advance(40 * 60);
        QCOMPARE(duration.data().toString(), QStringLiteral("00:25"));
        collection.resumeEntry(entry);
        // 25 minutes before the pause plus 5 after it give 00:30. The 40 paused minutes stay out
        // even after resuming.
        Clock::advance(5 * 60);
        QCOMPARE(duration.data().toString(), QStringLiteral("00:30"));
        // A finished or running entry's project total leaves the working one out.
        QCOMPARE(text(model.index(0, 0), Model::DurationColumn), QStringLiteral("00:00"));
    }

    void rowColours()
    {
        ProjectCollection collection;
        fill(collection);
        // Gamma has no entries in the shared data, so the started one becomes child 0 of row 2.
        collection.startTimerInProject(collection.projectAt(2));
        Model model(&collection);
        model.setProjectColor(QColor(10, 20, 30));
        model.setUnfinishedEntryColor(QColor(200, 200, 0));
        QCOMPARE(model.index(0, 0).data(Model::RowColorRole).value<QColor>(), QColor(10, 20, 30));
        const QModelIndex working = model.index(0, 0, model.index(2, 0));
        QCOMPARE(working.data(Model::RowColorRole).value<QColor>(), QColor(200, 200, 0));
        // A finished entry has no colour of its own, which the model expresses as a fully
        // transparent colour.
        QCOMPARE(model.index(0, 0, model.index(0, 0)).data(Model::RowColorRole).value<QColor>().alpha(), 0);
        // The model is neither rebuilt nor told about the change, so the settings have to take
        // effect at the next read of the role.
        Settings::setValue(QStringLiteral("useProjectColor"), false);
        Settings::setValue(QStringLiteral("useUnfinishedEntryColor"), false);
        QCOMPARE(model.index(0, 0).data(Model::RowColorRole).value<QColor>().alpha(), 0);
        QCOMPARE(working.data(Model::RowColorRole).value<QColor>().alpha(), 0);
        // init() does not reset these two keys, so they are removed here to keep later tests on
        // the defaults.
        Settings::remove(QStringLiteral("useProjectColor"));
        Settings::remove(QStringLiteral("useUnfinishedEntryColor"));
    }

    void expandedFlag()
    {
        ProjectCollection collection;
        fill(collection);
        Model model(&collection);
        collection.setDataChanged(false);
        // Passes an index from column 2 on purpose: the whole row stands for the project,
        // whichever cell the call names.
        model.projectExpanded(model.index(1, 2));
        QVERIFY(collection.projectAt(1)->expanded());
        QVERIFY(collection.dataChanged());
        // The indexes handed back are in column 0, whatever column was used to expand the project.
        QCOMPARE(model.expandedProjectIndexes(), QModelIndexList({ model.index(1, 0) }));
        // Clearing the flag again makes the repeated call visible: expanding an expanded project
        // must not mark the data as changed.
        collection.setDataChanged(false);
        model.projectExpanded(model.index(1, 0));
        QVERIFY(!collection.dataChanged()); // no change, no save
        // The role is the second way to the same flag and works in both directions, here
        // collapsing the project.
        QVERIFY(model.setData(model.index(1, 0), false, Model::ExpandedRole));
        QVERIFY(!collection.projectAt(1)->expanded());
    }

    // Views keep their selection in persistent indexes, so a move has to carry these along. If the
    // model only reported new content, the row number would stay and the text under it would
    // change.
    void selectionSurvivesSorting()
    {
        ProjectCollection collection;
        fill(collection);
        Model model(&collection);
        const QPersistentModelIndex two(model.index(1, Model::DescriptionColumn, model.index(0, 0)));
        QCOMPARE(two.data().toString(), QStringLiteral("drop two"));
        collection.sortByColumn(QStringLiteral("Day_Col"));
        // The entry of 2 March moves above that of 1 March, so this sort puts the newest first and
        // row 1 becomes row 0.
        QCOMPARE(two.row(), 0);
        QCOMPARE(two.data().toString(), QStringLiteral("drop two"));
        const QPersistentModelIndex gamma(model.index(2, 0));
        // The same guarantee for project rows: Gamma goes from row 2 to row 0 and its index goes
        // with it.
        collection.moveProject(collection.projectAt(2), 0);
        QCOMPARE(gamma.row(), 0);
        QCOMPARE(gamma.data().toString(), QStringLiteral("Gamma"));
    }

    // The child index names a gap between rows, counted while the dragged project is still in the
    // list. Moving down therefore lands one row lower than the index suggests, since the project's
    // own removal shifts the later rows up.
    void projectDragIndexArithmetic_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("childIndex");
        QTest::addColumn<QString>("expected");
        // Gap 3 lies between C and D. With B taken out, the target becomes 3 - 1 = 2, which gives
        // A,C,B,D.
        QTest::newRow("1 to child index 3") << 1 << 3 << "A,C,B,D";
        // Moving up needs no correction, because the removal happens behind the gap: D lands at
        // row 1, before B.
        QTest::newRow("3 to child index 1") << 3 << 1 << "A,D,B,C";
        // Gap 4 is behind the last of four projects, and 4 - 1 = 3 is the final row.
        QTest::newRow("to the end") << 0 << 4 << "B,C,D,A";
        // The gap directly before the project leaves the order alone, yet the drop is still
        // expected to report success.
        QTest::newRow("onto its own place") << 2 << 2 << "A,B,C,D";
    }

    void projectDragIndexArithmetic()
    {
        QFETCH(int, from);
        QFETCH(int, childIndex);
        QFETCH(QString, expected);
        ProjectCollection collection;
        for (const char *name : { "A", "B", "C", "D" })
            collection.addProject(fx::project(QString::fromLatin1(name)));
        Model model(&collection);
        // mimeData() returns a new object that belongs to the caller, hence the smart pointer.
        std::unique_ptr<QMimeData> data(model.mimeData({ model.index(from, 0) }));
        // The payload is just the row number in decimal digits, so it has a meaning only within
        // the list the drag began in.
        QCOMPARE(data->data(EntryClipboard::dragProjectsMimeType), QByteArray::number(from));
        // Row -1 with a valid parent means a drop onto that row. Projects can only go between
        // top-level rows, so this is refused.
        QVERIFY(!model.canDropMimeData(data.get(), Qt::MoveAction, -1, 0, model.index(1, 0)));
        QVERIFY(model.canDropMimeData(data.get(), Qt::MoveAction, childIndex, 0, {}));
        // The first drop uses up the drag. The same data offered again at the end of the test no
        // longer belongs to one and is refused.
        QVERIFY(model.dropMimeData(data.get(), Qt::MoveAction, childIndex, 0, {}));
        QCOMPARE(projectRows(model).join(u','), expected);
        // A project number that did not come from a drag in this list moves nothing.
        QVERIFY(!model.dropMimeData(data.get(), Qt::MoveAction, 0, 0, {}));
    }

    void entryDrops()
    {
        ProjectCollection collection;
        fill(collection);
        Model model(&collection);
        const QModelIndex alpha = model.index(0, 0);
        const QModelIndex gamma = model.index(2, 0);
        // The attachment, like the check mark set in fill(), shows later whether the entry was
        // moved or copied, since a copy has neither.
        collection.projectAt(0)->entries().front()->addAttachments({ QStringLiteral("/tmp/a.txt") });
        const QModelIndex keepOne = model.index(0, 0, alpha);
        std::unique_ptr<QMimeData> data(model.mimeData({ keepOne }));
        QVERIFY(data->hasFormat(EntryClipboard::dragEntriesMimeType));
        // Onto an entry, between entries or between projects: refused.
        QVERIFY(!model.canDropMimeData(data.get(), Qt::MoveAction, -1, 0, model.index(1, 0, alpha)));
        // dropMimeData() has to refuse by itself, without relying on an earlier canDropMimeData().
        // The refused attempts must not use up the drag either, as the real move below still
        // depends on it.
        QVERIFY(!model.dropMimeData(data.get(), Qt::MoveAction, -1, 0, model.index(1, 0, alpha)));
        // Row 0 inside Alpha is a gap between entries, and row 1 without a parent is a gap between
        // projects. An entry needs a project row itself as its target.
        QVERIFY(!model.canDropMimeData(data.get(), Qt::MoveAction, 0, 0, alpha));
        QVERIFY(!model.canDropMimeData(data.get(), Qt::MoveAction, 1, 0, {}));

        // The attachment and the earlier filling are not what is being tested, so the flag is
        // cleared right before the move.
        collection.setDataChanged(false);
        QVERIFY(model.dropMimeData(data.get(), Qt::MoveAction, -1, 0, gamma));
        QCOMPARE(rows(model, alpha), QStringList({ "drop two" }));
        QCOMPARE(rows(model, gamma), QStringList({ "keep one" }));
        const EntryBase *moved = collection.projectAt(2)->entries().front().get();
        // Mark and attachment came along, which the bytes alone do not achieve, as the copy at the
        // end of the test shows.
        QVERIFY(moved->isChecked());
        QCOMPARE(moved->attachments(), QStringList({ "/tmp/a.txt" }));
        QVERIFY(collection.dataChanged());
        QCOMPARE(collection.undoManager()->undoText(), QStringLiteral("Move Entry"));
        // One undo brings the entry back to Alpha and takes it out of Gamma, so the move is a
        // single step in the history.
        collection.undoManager()->undo();
        QCOMPARE(rows(model, alpha), QStringList({ "keep one", "drop two" }));
        QCOMPARE(rows(model, gamma), QStringList());

        // The same bytes without a drag of ours (another window, a stale drag): a copy is added
        // and nothing is taken away.
        QVERIFY(model.dropMimeData(data.get(), Qt::CopyAction, -1, 0, gamma));
        QCOMPARE(rows(model, alpha), QStringList({ "keep one", "drop two" }));
        QCOMPARE(rows(model, gamma), QStringList({ "keep one" }));
        // The original in Alpha is checked, but the copy starts unchecked.
        QVERIFY(!collection.projectAt(2)->entries().front()->isChecked());
    }

    // Each row pairs a type the model knows with content it cannot use, so the refusal has to come
    // from reading the content and not from the type.
    void foreignAndDamagedDrops_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("garbage entry") << EntryClipboard::dragEntriesMimeType << QByteArray("bplist00garbage");
        QTest::newRow("empty flat fee") << EntryClipboard::dragFlatFeeEntriesMimeType << QByteArray();
        // Only three projects exist, so 99 parses well but names no row.
        QTest::newRow("project number out of range") << EntryClipboard::dragProjectsMimeType << QByteArray("99");
        // The text has to be a number as a whole. Reading only the leading digit would move
        // project 1.
        QTest::newRow("project number not a number") << EntryClipboard::dragProjectsMimeType << QByteArray("1x");
        QTest::newRow("customer not a number") << EntryClipboard::customerMimeType << QByteArray("abc");
        // No importer is set and the collection has no customer storage, so nothing could turn the
        // card into a customer.
        QTest::newRow("vCard without an importer") << "text/vcard" << QByteArray("BEGIN:VCARD\r\nEND:VCARD\r\n");
        QTest::newRow("web address, not a file") << "text/uri-list" << QByteArray("https://example.org/\r\n");
    }

    void foreignAndDamagedDrops()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, bytes);
        ProjectCollection collection;
        fill(collection);
        Model model(&collection);
        QMimeData data;
        data.setData(type, bytes);
        const QByteArray before = collection.projectAt(0)->name().toUtf8();
        // Project data is dropped into a gap at the top level and everything else onto Alpha.
        // These are the positions valid data would be accepted at, so the position cannot be the
        // reason for the refusal.
        const int row = type == QLatin1String(EntryClipboard::dragProjectsMimeType) ? 1 : -1;
        const QModelIndex target = row == -1 ? model.index(0, 0) : QModelIndex();
        QVERIFY(!model.dropMimeData(&data, Qt::CopyAction, row, 0, target));
        // Comparing with 0 works because fill() clears the history. A refused drop must not leave
        // an empty undo step behind.
        QCOMPARE(collection.undoManager()->count(), 0);
        QCOMPARE(projectRows(model), QStringList({ "Alpha", "Beta", "Gamma" }));
        QCOMPARE(rows(model, model.index(0, 0)).size(), 2);
    }

    void customerAndCardDrops()
    {
        ProjectCollection collection;
        fill(collection);
        Model model(&collection);
        QMimeData customer;
        // This collection has no customer storage to look the number up in, so 7 is taken as it
        // stands. The test with the customer list shows an unknown number being refused.
        customer.setData(EntryClipboard::customerMimeType, "7");
        QVERIFY(!model.canDropMimeData(&customer, Qt::CopyAction, -1, 0, model.index(0, 0, model.index(0, 0))));
        QVERIFY(model.dropMimeData(&customer, Qt::CopyAction, -1, 0, model.index(1, 0)));
        QCOMPARE(collection.projectAt(1)->customer(), 7);
        QCOMPARE(collection.undoManager()->undoText(), QStringLiteral("Assign customer"));

        QByteArray seenCard;
        QString seenId;
        // Stands in for the real import: it records what the model passes on and returns a fixed
        // customer number, which the model is then expected to assign to the project.
        model.setCardImporter([&](const QByteArray &card, const QString &id) {
            seenCard = card;
            seenId = id;
            return 42;
        });
        QMimeData card;
        card.setData(QStringLiteral("text/x-vcard"), "BEGIN:VCARD\r\nFN:Ann Lee\r\nEND:VCARD\r\n");
        // The ids are separated by line breaks, and only the first of them reaches the importer.
        card.setData(EntryClipboard::personIdsMimeType, "uid-1\nuid-2");
        QVERIFY(model.dropMimeData(&card, Qt::CopyAction, -1, 0, model.index(2, 0)));
        QVERIFY(seenCard.contains("Ann Lee"));
        QCOMPARE(seenId, QStringLiteral("uid-1"));
        QCOMPARE(collection.projectAt(2)->customer(), 42);
    }

    void withTheCustomerList()
    {
        // Declared before the collection, which holds a plain pointer to it, so that it is
        // destroyed after the collection.
        CustomerStorage customers(qvtest::homePath() + QStringLiteral("/model-customers.plist"));
        ProjectCollection collection;
        collection.setCustomerStorage(&customers);
        fill(collection);
        Model model(&collection);
        model.setProjectColor(QColor(10, 20, 30));
        auto customer = std::make_unique<Customer>();
        customer->setName(QStringLiteral("Blue"));
        customer->setColor(QColor(0, 0, 255));
        const int blue = customers.addCustomer(std::move(customer));

        QMimeData unknown;
        // The number following the customer just added has no customer behind it. With a storage
        // present the model looks the number up and refuses the drop.
        unknown.setData(EntryClipboard::customerMimeType, QByteArray::number(blue + 1));
        QVERIFY(!model.dropMimeData(&unknown, Qt::CopyAction, -1, 0, model.index(0, 0)));
        QMimeData known;
        known.setData(EntryClipboard::customerMimeType, QByteArray::number(blue));
        QVERIFY(model.dropMimeData(&known, Qt::CopyAction, -1, 0, model.index(0, 0)));
        // The customer's colour takes precedence over the general project colour. Beta, which has
        // no customer, keeps the general one.
        QCOMPARE(model.index(0, 0).data(Model::RowColorRole).value<QColor>(), QColor(0, 0, 255));
        QCOMPARE(model.index(1, 0).data(Model::RowColorRole).value<QColor>(), QColor(10, 20, 30));

        // Unchecking the customer fades its project (it stays listed while faded projects show).
        customers.setCustomerVisible(customers.customerWithID(blue), false);
        QVERIFY(model.index(0, 0).data(Model::FilteredOutRole).toBool());
        QCOMPARE(model.index(0, 0).data(Model::RowColorRole).value<QColor>().alphaF(), 0.2f);
        collection.setHideFadedProjects(true);
        QCOMPARE(projectRows(model), QStringList({ "Beta", "Gamma" }));
        collection.setHideFadedProjects(false);

        // A card dropped on a project becomes a customer of that project.
        QMimeData card;
        // No card importer is set here, so the card has to be turned into a customer through the
        // collection's storage.
        card.setData(
            QStringLiteral("text/vcard"), "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\nEND:VCARD\r\n");
        QVERIFY(model.canDropMimeData(&card, Qt::CopyAction, -1, 0, model.index(2, 0)));
        QVERIFY(model.dropMimeData(&card, Qt::CopyAction, -1, 0, model.index(2, 0)));
        const Customer *ann = customers.customerWithName(QStringLiteral("Ann Lee"));
        // Ends the test when the lookup finds nothing, before the pointer is used in the next
        // line.
        QVERIFY(ann);
        QCOMPARE(collection.projectAt(2)->customer(), ann->customerID());
    }

    void filesOntoAnEntry()
    {
        ProjectCollection collection;
        fill(collection);
        Model model(&collection);
        QMimeData files;
        // The web address is skipped and the repeated file is taken once, so three addresses lead
        // to one attachment.
        files.setUrls({ QUrl::fromLocalFile(QStringLiteral("/tmp/report.pdf")),
            QUrl(QStringLiteral("https://example.org/")), QUrl::fromLocalFile(QStringLiteral("/tmp/report.pdf")) });
        const QModelIndex entry = model.index(1, 0, model.index(0, 0));
        // A gap between projects names neither an entry nor a project to attach the files to.
        QVERIFY(!model.canDropMimeData(&files, Qt::CopyAction, 0, 0, {}));
        QVERIFY(model.canDropMimeData(&files, Qt::CopyAction, -1, 0, entry));
        collection.setDataChanged(false);
        QVERIFY(model.dropMimeData(&files, Qt::CopyAction, -1, 0, entry));
        QCOMPARE(collection.projectAt(0)->entries().back()->attachments(), QStringList({ "/tmp/report.pdf" }));
        // The files belong to the row they were dropped on and are not passed up to its project.
        QVERIFY(collection.projectAt(0)->attachments().isEmpty());
        QVERIFY(entry.data(Model::HasAttachmentsRole).toBool());
        QVERIFY(collection.dataChanged());
        // A project row accepts files as well and then keeps them itself.
        QVERIFY(model.dropMimeData(&files, Qt::CopyAction, -1, 0, model.index(1, 0)));
        QCOMPARE(collection.projectAt(1)->attachments(), QStringList({ "/tmp/report.pdf" }));
    }

    // Copy and cut depend only on the selection, which has to be an entry. Paste needs some
    // selected row as its target and an entry on the clipboard.
    void clipboardCommands_data()
    {
        QTest::addColumn<int>("selection"); // 0 none, 1 project, 2 entry
        QTest::addColumn<bool>("clipboardHoldsEntry");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("paste");
        QTest::newRow("nothing selected") << 0 << true << false << false;
        QTest::newRow("project, empty clipboard") << 1 << false << false << false;
        QTest::newRow("project, entry on the clipboard") << 1 << true << false << true;
        QTest::newRow("entry, empty clipboard") << 2 << false << true << false;
        QTest::newRow("entry, entry on the clipboard") << 2 << true << true << true;
    }

    void clipboardCommands()
    {
        QFETCH(int, selection);
        QFETCH(bool, clipboardHoldsEntry);
        QFETCH(bool, copy);
        QFETCH(bool, paste);
        ProjectCollection collection;
        fill(collection);
        Model model(&collection);
        const QModelIndex selected = selection == 0 ? QModelIndex()
            : selection == 1                        ? model.index(0, 0)
                                                    : model.index(0, 0, model.index(0, 0));
        QMimeData clipboard;
        // The payload is only a placeholder: enabling the command goes by the offered format, so a
        // single byte is enough.
        if (clipboardHoldsEntry)
            clipboard.setData(EntryClipboard::flatFeeEntriesMimeType, "x");
        else
            clipboard.setText(QStringLiteral("plain text"));
        QCOMPARE(model.isEditCommandEnabled(Model::CopyCommand, selected, &clipboard), copy);
        QCOMPARE(model.isEditCommandEnabled(Model::CutCommand, selected, &clipboard), copy);
        QCOMPARE(model.isEditCommandEnabled(Model::PasteCommand, selected, &clipboard), paste);
        // copy() follows the same rule as the enabled state and returns null where the command is
        // off.
        QCOMPARE(model.copy(selected) != nullptr, copy);
    }

    void pastedRunningEntryKeepsItsStart()
    {
        ProjectCollection collection;
        fill(collection);
        Model model(&collection);
        Clock::setTime(QDateTime(QDate(2024, 3, 5), QTime(8, 15)));
        Entry *running = collection.startTimerInProject(collection.projectAt(0));
        Clock::setTime(QDateTime(QDate(2024, 3, 5), QTime(11, 0)));
        // The index is looked up from the entry, so the test does not depend on where the new
        // entry was placed in Alpha.
        const std::unique_ptr<QMimeData> data = model.copy(model.indexForEntry(running));
        QVERIFY(data);
        // The clipboard also carries a readable description, which other programs can paste as
        // plain text.
        QCOMPARE(data->text(), running->stringDescription());
        EntryBase *pasted = model.paste(model.index(2, 0), data.get());
        QVERIFY(pasted);
        QCOMPARE(pasted->parent(), collection.projectAt(2));
        QCOMPARE(collection.undoManager()->undoText(), QStringLiteral("Paste Entry"));
        // The cast relies on paste() recreating the kind that was copied, here the timed entry
        // that startTimerInProject() returned.
        auto *entry = static_cast<Entry *>(pasted);
        QVERIFY(entry->isWorking() && !entry->isPaused());
        QCOMPARE(entry->fromDate(), QStringLiteral("05.03.2024"));
        QCOMPARE(entry->fromTime(), QStringLiteral("08:15"));
        // From 08:15 to 11:00 is 02:45. Had the pasted entry started anew at the time of pasting,
        // this would read 00:00.
        QCOMPARE(text(model.indexForEntry(pasted), Model::DurationColumn), QStringLiteral("02:45"));
        // Pasting onto an entry row goes into that entry's project.
        QVERIFY(model.paste(model.indexForEntry(pasted), data.get()));
        // Gamma was empty, so the two entries are the results of the two pastes, the second having
        // gone to the project of the entry it was aimed at.
        QCOMPARE(collection.projectAt(2)->entries().size(), std::size_t(2));
    }

    void cutAndPasteIsAMove()
    {
        ProjectCollection collection;
        fill(collection);
        Model model(&collection);
        collection.projectAt(0)->entries().front()->addAttachments({ QStringLiteral("/tmp/a.txt") });
        // The entry leaves its project at once, while the returned data remembers enough for the
        // first paste to finish the move.
        const std::unique_ptr<QMimeData> data = model.cut(model.index(0, 0, model.index(0, 0)));
        QVERIFY(data);
        QCOMPARE(collection.undoManager()->undoText(), QStringLiteral("Cut Entry"));
        QCOMPARE(rows(model, model.index(0, 0)), QStringList({ "drop two" }));
        EntryBase *pasted = model.paste(model.index(1, 0), data.get());
        // Mark and attachment survive, as they do when an entry is dragged. A paste after a plain
        // copy would not bring them along.
        QVERIFY(pasted->isChecked());
        QCOMPARE(pasted->attachments(), QStringList({ "/tmp/a.txt" }));
        // A second paste of the same data is a copy.
        EntryBase *again = model.paste(model.index(1, 0), data.get());
        QVERIFY(!again->isChecked());
        QVERIFY(again->attachments().isEmpty());
        // A project cannot be cut, so no data is returned for it.
        QVERIFY(!model.cut(model.index(0, 0)));
    }
};

// The class uses Q_OBJECT inside a source file, so the moc output has to be included after it.
// Without that include its meta-object code would be missing at link time.
QV_TEST_MAIN(TestProjectListModel)
#include "tst_projectlistmodel.moc"
