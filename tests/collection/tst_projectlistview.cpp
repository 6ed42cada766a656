// The list model under a real tree view: expanded rows and the selection survive what the
// collection does, and the view never sees rows that are not there.
#include "CollectionFixtures.h"
#include "QvTest.h"

#include "collection/ProjectCollection.h"
#include "collection/ProjectListModel.h"
#include "filters/Filter.h"
#include "platform/Clock.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTreeView>

// Drives one project tree through sorting, moving, filtering, searching, deleting, undoing and
// clearing while a QTreeView is attached, and checks after the steps that rows, expansion and
// current entry still match the records. Changes go into the collection, the model turns them into
// rows, and the view's expand and collapse signals go back to the model. The steps build on each
// other, so their order matters. The whole sequence runs twice, with faded projects shown and
// hidden.
class TestProjectListView : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Qt Test calls init before each data row, so the second run starts with the same clock
        // and no stored sorting.
        Clock::setTime(fx::noon());
        Settings::setValue(QStringLiteral("crashProtection"), false);
        Settings::remove(QStringLiteral("sortingColumn"));
        Settings::remove(QStringLiteral("sortAscending"));
    }

    void expansionAndSelectionFollowTheRecords_data()
    {
        QTest::addColumn<bool>("hideFaded");
        QTest::newRow("faded shown") << false;
        QTest::newRow("faded hidden") << true;
    }

    void expansionAndSelectionFollowTheRecords()
    {
        QFETCH(bool, hideFaded);
        ProjectCollection collection;
        collection.setHideFadedProjects(hideFaded);
        Project *alpha = collection.addProject(fx::project(QStringLiteral("Alpha")));
        Project *beta = collection.addProject(fx::project(QStringLiteral("Beta")));
        for (int day = 1; day <= 20; ++day) {
            collection.addEntry(fx::plain(QStringLiteral("%1.03.2024").arg(day, 2, 10, QLatin1Char('0')), day,
                                    day % 2 ? QStringLiteral("odd %1").arg(day) : QStringLiteral("even %1").arg(day)),
                alpha);
        }
        collection.addEntry(fx::plain(QStringLiteral("01.03.2024"), 5, QStringLiteral("odd beta")), beta);

        // Locals are destroyed in reverse order, so the view goes first, then the model, then the
        // collection they read from.
        ProjectListModel model(&collection);
        QTreeView view;
        view.setModel(&model);
        connect(&view, &QTreeView::expanded, &model, &ProjectListModel::projectExpanded);
        connect(&view, &QTreeView::collapsed, &model, &ProjectListModel::projectCollapsed);
        view.resize(600, 400);
        view.show();
        view.expand(model.indexForProject(alpha));
        QVERIFY(alpha->expanded());
        QVERIFY(!beta->expanded());

        // Entries sit in the order they were added, so index 4 holds day 5.
        EntryBase *selected = alpha->entries()[4].get(); // "odd 5"
        view.setCurrentIndex(model.indexForEntry(selected));
        // Asks the view again on each call, so it shows whether the current index has followed the
        // entry to its new row.
        const auto current = [&] { return model.entryAt(view.currentIndex()); };
        QCOMPARE(current(), selected);

        // With day 20 in front, "odd 5" moves from position 4 to position 15.
        collection.sortByColumn(QStringLiteral("Day_Col")); // descending
        QCOMPARE(alpha->entries().front()->comment(), QStringLiteral("even 20"));
        QCOMPARE(current(), selected);
        QVERIFY(view.isExpanded(model.indexForProject(alpha)));

        collection.moveProject(beta, 0);
        QCOMPARE(model.projectAt(model.index(0, 0)), beta);
        QVERIFY(view.isExpanded(model.indexForProject(alpha)));
        QCOMPARE(current(), selected);

        auto filter = std::make_unique<Filter>();
        filter->setEntryQuery(std::make_unique<MPSearchQuery>());
        filter->entryQuery()->addCriterion(MPSearchCriterion::criterionWithString(
            QStringLiteral("odd"), MPSearchCriterion::Contains, QStringLiteral("comment")));
        // The collection gets a raw pointer while the test keeps ownership. The filter is declared
        // later and so dies before the collection, which is why it is reset to nullptr below.
        collection.setCurrentFilter(filter.get());
        // Without hiding, the ten even entries keep their rows. "odd 5" matches, so it stays
        // current in both runs.
        QCOMPARE(model.rowCount(model.indexForProject(alpha)), hideFaded ? 10 : 20);
        QCOMPARE(current(), selected);
        collection.setSearchText(QStringLiteral("odd 1"));
        if (hideFaded)
            QCOMPARE(model.rowCount(model.indexForProject(alpha)), 6); // 1, 11, 13, 15, 17, 19
        collection.setSearchText(QString());
        collection.setCurrentFilter(nullptr);
        QCOMPARE(model.rowCount(model.indexForProject(alpha)), 20);
        QVERIFY(view.isExpanded(model.indexForProject(alpha)));

        collection.deleteEntry(selected, alpha);
        QVERIFY(!model.indexForEntry(selected).isValid());
        collection.undoManager()->undo();
        QCOMPARE(model.rowCount(model.indexForProject(alpha)), 20);

        // Every row the view lays out is one the model has.
        view.expandAll();
        // Lets the view handle pending events after expanding, before its rectangles are read.
        QApplication::processEvents();
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex project = model.index(row, 0);
            QVERIFY(view.visualRect(project).isValid());
            for (int child = 0; child < model.rowCount(project); ++child)
                QVERIFY(!model.index(child, ProjectListModel::DayColumn, project).data().toString().isEmpty());
        }
        // Clears the collection while all projects are still expanded in the view.
        collection.newDatabase();
        QCOMPARE(model.rowCount(), 0);
    }
};

// The generated main sets the environment before it creates QApplication, which picks its platform
// plugin on construction.
QV_TEST_MAIN_GUI(TestProjectListView)
#include "tst_projectlistview.moc"
