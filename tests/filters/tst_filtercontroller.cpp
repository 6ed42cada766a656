/*
 * Drives FilterController through its public calls, with two FakeEditor objects in place of the
 * sheet's query rows and a filters file in a temporary directory. Most tests call started(), which
 * writes the given filters, builds a controller on that path, hands it both editors and connects
 * it. They then act on the popup or the sheet and check the list in memory, the popup items, the
 * signals, the stored name of the choice and the file read back. That name lives in Settings,
 * outside the temporary directory, so init() removes it before each test.
 */
#include "QvTest.h"

#include "FakeRecord.h"
#include "filters/FilterController.h"
#include "filters/FilterDelegate.h"
#include "filters/QueryEditor.h"
#include "platform/Settings.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using C = MPSearchCriterion;
using Part = FilterController::Part;

namespace {

// Key of the chosen filter's name in Settings. Tests plant a value here before the start and read
// it back after an action.
const QString nameSetting = QStringLiteral("selectedFilterName");

// Stands in for a query editor of the sheet: shows a copy of a query, gives a fresh default query
// for none, and keeps a typed value back until commitEditing(), as the real rows do.
class FakeEditor : public QueryEditor
{
public:
    // Keeps only a reference, so the delegate has to outlive the editor.
    explicit FakeEditor(const FilterDelegate &delegate)
        : m_delegate(delegate)
    {
    }
    void setSearchQuery(std::unique_ptr<MPSearchQuery> query) override
    {
        // The editor owns what it is given. A null query is replaced by the delegate's newQuery(),
        // which is how the tests for a part without a query get to see a fresh one.
        m_query = query ? std::move(query) : m_delegate.newQuery();
        // Counts null queries too, so a test can tell a reload from an editor that merely still
        // shows the same thing.
        ++shown;
    }
    const MPSearchQuery *searchQuery() const override { return m_query.get(); }
    MPSearchQuery *query() { return m_query.get(); }
    void commitEditing() override
    {
        // The typed text goes into the first criterion only, and is dropped if there is none. It
        // reaches a stored query only when the controller calls commitEditing() before it copies
        // searchQuery().
        if (pendingText && m_query && m_query->criteriaCount() > 0)
            m_query->criterionAtIndex(0)->setObjectValue(*pendingText);
        // Cleared whether it was used or not, so that a second commit does not write the old text
        // over a later edit.
        pendingText.reset();
    }
    int controllerCount() const override { return m_query ? m_query->criteriaCount() : 0; }
    // A fixed row height turns the expected resize into plain arithmetic: going from 3 rows to 1
    // gives (1 - 3) * 32 = -64.
    int subControllerHeight() const override { return 32; }

    std::optional<QString> pendingText;
    int shown = 0;

private:
    const FilterDelegate &m_delegate;
    std::unique_ptr<MPSearchQuery> m_query;
};

// Builds exactly one criterion, so index 0 is the text that firstText() reads and that
// FakeEditor::commitEditing() overwrites.
std::unique_ptr<MPSearchQuery> textQuery(const QString &key, const QString &text)
{
    auto query = std::make_unique<MPSearchQuery>();
    query->addCriterion(C::criterionWithString(text, C::Contains, key));
    return query;
}

// A null text leaves that part without a query, while an empty but non-null text would give it a
// query for the empty text. threeFilters() relies on this by passing QString() for the missing
// parts of Beta and Gamma.
std::shared_ptr<Filter> namedFilter(const QString &name, const QString &projectText, const QString &entryText)
{
    auto filter = std::make_shared<Filter>();
    filter->setName(name);
    if (!projectText.isNull())
        filter->setProjectQuery(textQuery(QStringLiteral("name"), projectText));
    if (!entryText.isNull())
        filter->setEntryQuery(textQuery(QStringLiteral("comment"), entryText));
    return filter;
}

// Returns a null string for no query as well as for a query without criteria, so a comparison with
// an expected text fails in the ordinary way instead of dereferencing null.
QString firstText(const MPSearchQuery *query)
{
    return query && query->criteriaCount() ? query->criterionAtIndex(0)->objectValue().toString() : QString();
}

// The two commands and the untitled item take indexes 0 to 2, so the title of filter n is found at
// n + 3.
QStringList titles(const FilterController &controller)
{
    QStringList result;
    for (const FilterMenuItem &item : controller.toolbarItems())
        result.append(item.title);
    return result;
}

QStringList names(const FilterList &filters)
{
    QStringList result;
    for (const auto &filter : filters)
        result.append(filter->name());
    return result;
}

} // namespace

// One object serves the whole run: the delegates and editors live through it, while the directory
// and the controller are replaced from test to test.
class TestFilterController : public QObject
{
    Q_OBJECT

public:
    TestFilterController()
        : m_projectEditor(m_projectDelegate)
        , m_entryEditor(m_entryDelegate)
    {
    }

private:
    // Declared before the editors, because members are constructed in declaration order and each
    // editor takes a reference to its delegate.
    FilterDelegateProjects m_projectDelegate;
    FilterDelegateEntries m_entryDelegate;
    FakeEditor m_projectEditor;
    FakeEditor m_entryEditor;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared last and so destroyed first, while the editors it was given as plain pointers still
    // exist.
    std::unique_ptr<FilterController> m_controller;

    // The subfolder is absent from a fresh temporary directory. FiltersFile::write() creates it,
    // but a test that copies a file there has to make it first.
    QString path() const { return m_dir->filePath(QStringLiteral("Quorvel3/filters.plist")); }

    // A controller on a file holding the given filters, started as at program start.
    FilterController &started(const FilterList &stored)
    {
        // An empty list writes nothing, so the controller starts on a missing file, or on whatever
        // the test has already put at path(), as the damaged file tests do.
        if (!stored.isEmpty())
            FiltersFile::write(path(), stored);
        // This destroys a controller from an earlier call, so a reference returned before must not
        // be used afterwards. The file, and a stored name if the test needs one, have to be in
        // place by now, since the start reads them.
        m_controller = std::make_unique<FilterController>(path());
        m_controller->setEditors(&m_projectEditor, &m_entryEditor);
        m_controller->connectInterface();
        return *m_controller;
    }

    // Covers the combinations the sheet must handle: Alpha has both queries, Beta only a project
    // query, Gamma only an entry query. Each call makes new objects, so a test may change them
    // freely.
    FilterList threeFilters() const
    {
        return { namedFilter(QStringLiteral("Alpha"), QStringLiteral("a"), QStringLiteral("call")),
            namedFilter(QStringLiteral("Beta"), QStringLiteral("b"), QString()),
            namedFilter(QStringLiteral("Gamma"), QString(), QStringLiteral("g")) };
    }

private slots:
    void init()
    {
        // Replacing the old QTemporaryDir also deletes its folder, so no filters file carries over
        // into the next test.
        m_dir = std::make_unique<QTemporaryDir>();
        Settings::remove(nameSetting);
        // Null gives each editor a default query and discards the edits of the previous test. It
        // also raises the shown counter, which is why tests compare that counter with a value read
        // beforehand and not with a fixed number.
        m_projectEditor.setSearchQuery(nullptr);
        m_entryEditor.setSearchQuery(nullptr);
    }
    // Ends the controller while its directory and editors are still there, and before init() of
    // the next test touches either.
    void cleanup() { m_controller.reset(); }

    void withoutFileOnlyTheFixedItems()
    {
        FilterController &controller = started({});
        QVERIFY(controller.filters().isEmpty());
        // The fixed items have negative tags, which keeps them apart from the filters, whose tag
        // is their index in the list, starting at 0.
        const QList<FilterMenuItem> expected { { QStringLiteral("Edit Filters..."), -2 }, { QStringLiteral("Off"), -1 },
            { QString(), -99 } };
        QCOMPARE(controller.toolbarItems(), expected);
        QCOMPARE(controller.selectedToolbarTag(), -1);
        QVERIFY(!controller.currentFilter());
    }

    // A filter without a name still gets an item, under a substitute title, and two filters of the
    // same name get one item each. Hence the tag, not the title, identifies a filter.
    void popupListsEveryFilter()
    {
        FilterList filters = threeFilters();
        filters[1]->setName(QString());
        filters[2]->setName(QStringLiteral("Alpha"));
        FilterController &controller = started(filters);
        QCOMPARE(
            titles(controller), (QStringList { "Edit Filters...", "Off", "", "Alpha", "error: no name", "Alpha" }));
        // Item 4 less the 3 fixed items is filter 1, the one without a name.
        QCOMPARE(controller.toolbarItems().at(4).tag, 1);
    }

    // Each row is a tag chosen while Alpha is the current filter, followed by what must hold
    // afterwards. The last two columns are the numbers of signals expected.
    void choosingInThePopup_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<int>("quickFiltersOff");
        QTest::addColumn<int>("sheetRequests");
        // In this table, only choosing a real filter asks for the quick filters to be switched
        // off.
        QTest::newRow("a filter") << 1 << "Beta"
                                  << "Beta" << 1 << 0;
        QTest::newRow("off") << -1 << ""
                             << "" << 0 << 0;
        // Tag -2 opens the sheet and is not a choice: Alpha stays current and stored.
        QTest::newRow("edit filters keeps the choice") << -2 << "Alpha"
                                                       << "Alpha" << 0 << 1;
        // Three filters allow the tags 0 to 2. Tag 7 is treated like off and also clears the
        // stored name, so Alpha does not stay selected.
        QTest::newRow("tag past the list is off") << 7 << ""
                                                  << "" << 0 << 0;
    }
    void choosingInThePopup()
    {
        QFETCH(int, tag);
        QFETCH(QString, current);
        QFETCH(QString, storedName);
        QFETCH(int, quickFiltersOff);
        QFETCH(int, sheetRequests);
        FilterController &controller = started(threeFilters());
        // Alpha is chosen before the spies exist, so its signals are not counted. It also makes
        // "keeps the choice" distinguishable from "off".
        controller.filterAction(0);
        QSignalSpy changed(&controller, &FilterController::currentFilterChanged);
        QSignalSpy quick(&controller, &FilterController::quickFiltersDisableRequested);
        QSignalSpy sheet(&controller, &FilterController::editFiltersRequested);

        controller.filterAction(tag);
        QCOMPARE(controller.currentFilter() ? controller.currentFilter()->name() : QString(), current);
        QCOMPARE(controller.selectedFilterName(), storedName);
        QCOMPARE(Settings::stringValue(nameSetting), storedName);
        QCOMPARE(quick.size(), quickFiltersOff);
        QCOMPARE(sheet.size(), sheetRequests);
        // The row that requests the sheet expects no change signal; the others expect exactly one,
        // even where the result is no filter.
        QCOMPARE(changed.size(), sheetRequests ? 0 : 1);
        // The signal carries the same pointer that currentFilter() returns, which is null when
        // filtering is off. The check for an empty spy is needed because the sheet row has no
        // first signal to look at.
        if (!changed.isEmpty())
            QCOMPARE(changed.at(0).at(0).value<const Filter *>(), controller.currentFilter());
    }

    // Each row runs on the list Twin, Twin, Gamma. The last column shows that a stored name
    // without a matching filter is cleared at the start and not kept for later.
    void restoringTheChoiceAtStart_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("nothing chosen") << "" << -1 << "";
        QTest::newRow("a filter") << "Gamma" << 2 << "Gamma";
        QTest::newRow("deleted in the meantime") << "Delta" << -1 << "";
        // Filters 0 and 1 both match; the lower index wins.
        QTest::newRow("the first of two with the name") << "Twin" << 0 << "Twin";
        // The stored name is looked up among the filters only, so the title of a fixed popup item
        // does not count as a match.
        QTest::newRow("a name like a fixed item") << "Off" << -1 << "";
    }
    void restoringTheChoiceAtStart()
    {
        QFETCH(QString, stored);
        QFETCH(int, tag);
        QFETCH(QString, storedAfter);
        FilterList filters = threeFilters();
        filters[0]->setName(QStringLiteral("Twin"));
        filters[1]->setName(QStringLiteral("Twin"));
        // Has to happen before started(), because the choice is restored while the controller
        // starts.
        Settings::setValue(nameSetting, stored);
        FilterController &controller = started(filters);
        QCOMPARE(controller.selectedToolbarTag(), tag);
        // Compares pointers, not contents: the current filter must be the very object in the
        // controller's list.
        QCOMPARE(controller.currentFilter(), tag >= 0 ? controller.filters().at(tag).get() : nullptr);
        QCOMPARE(Settings::stringValue(nameSetting), storedAfter);
    }

    // A restart brings the filter chosen last back.
    void choiceSurvivesRestart()
    {
        started(threeFilters()).filterAction(1);
        // The second controller knows the choice only from the file and the stored name. It gets
        // no editors, as restoring the choice does not need the sheet.
        m_controller = std::make_unique<FilterController>(path());
        m_controller->connectInterface();
        QVERIFY(m_controller->currentFilter());
        QCOMPARE(m_controller->currentFilter()->name(), QStringLiteral("Beta"));
        // Connecting again (the sheet's interface) does not choose again.
        QSignalSpy changed(m_controller.get(), &FilterController::currentFilterChanged);
        m_controller->connectInterface();
        QVERIFY(changed.isEmpty());
    }

    void quickFilterSwitchesTheSavedFilterOff()
    {
        FilterController &controller = started(threeFilters());
        controller.filterAction(2);
        QSignalSpy changed(&controller, &FilterController::currentFilterChanged);
        // Unlike filterAction(-1), this leaves the stored name alone and remembers the tag: the
        // popup shows -1 while temporaryFilterTag() gives 2 and the name stays Gamma.
        controller.temporaryDisableFilter();
        QCOMPARE(controller.selectedToolbarTag(), -1);
        QCOMPARE(controller.temporaryFilterTag(), 2);
        QVERIFY(!controller.currentFilter());
        QCOMPARE(changed.size(), 1);
        // One signal with a null pointer tells listeners that no saved filter applies now.
        QVERIFY(!changed.at(0).at(0).value<const Filter *>());
        QCOMPARE(controller.selectedFilterName(), QStringLiteral("Gamma"));
        QCOMPARE(Settings::stringValue(nameSetting), QStringLiteral("Gamma"));
    }

    // A new filter accepted without changes has the project query Name "contains" an empty text,
    // which finds no project.
    void newFilterAcceptedUnchanged()
    {
        FilterController &controller = started({});
        controller.showSheet();
        QSignalSpy focus(&controller, &FilterController::nameFieldFocusRequested);
        controller.add();
        QCOMPARE(focus.size(), 1);
        // The list was empty, so the new filter gets index 0, and it is selected at once.
        QCOMPARE(controller.sheetSelection(), 0);
        QCOMPARE(controller.previousFilterIndex(), 0);
        controller.accept();

        const FiltersFile::ReadResult stored = FiltersFile::read(path());
        QCOMPARE(stored.filters.size(), 1);
        const Filter &filter = *stored.filters.at(0);
        QCOMPARE(filter.name(), QStringLiteral("New Filter"));
        // Compares the queries by value. Both parts must be in the file although the entry tab was
        // not opened, because add() fills both editors.
        QVERIFY(*filter.projectQuery() == *m_projectDelegate.newQuery());
        QVERIFY(*filter.entryQuery() == *m_entryDelegate.newQuery());
        QCOMPARE(titles(controller).last(), QStringLiteral("New Filter"));

        // The popup choice takes the filter from the controller's list, so the accepted query is
        // also tried in memory and not only as read from the file.
        controller.filterAction(0);
        const FakeRecord project({ { QStringLiteral("name"), QStringLiteral("Alpha") } });
        QVERIFY(controller.currentFilter()
                    ->projectQuery()
                    ->findAllMatchingObjectsIn(QList<const FakeRecord *> { &project })
                    .isEmpty());
    }

    void partSwitchedOffIsStoredWithoutQuery()
    {
        FilterController &controller = started(threeFilters());
        controller.showSheet();
        // No filterSelected() is needed: the sheet opens with the first filter, Alpha, selected,
        // and its project part is what gets switched off.
        controller.projectFilterActiveAction(false);
        controller.accept();
        const FilterList stored = FiltersFile::read(path()).filters;
        const Filter &alpha = *stored.at(0);
        QVERIFY(!alpha.isProjectsQueryActive());
        // Switching off clears the flag and drops the query itself, so the text "a" is gone from
        // the file. The entry part, which was not shown, keeps "call".
        QVERIFY(!alpha.projectQuery());
        QCOMPARE(firstText(alpha.entryQuery()), QStringLiteral("call"));
    }

    void switchingAPartOnGivesAFreshQuery()
    {
        FilterController &controller = started(threeFilters());
        controller.showSheet();
        // Gamma has no project query in the file, so the query found after switching off and on
        // can only come from the delegate.
        controller.filterSelected(2);
        controller.projectFilterActiveAction(false);
        controller.projectFilterActiveAction(true);
        QVERIFY(*m_projectEditor.searchQuery() == *m_projectDelegate.newQuery());
        controller.accept();
        QVERIFY(*FiltersFile::read(path()).filters.at(2)->projectQuery() == *m_projectDelegate.newQuery());
    }

    // Opening the sheet, selecting a filter and accepting without touching the entry tab leaves
    // that filter's entry query as it was, while the shown project query is stored with its edits.
    void untouchedPartIsKept()
    {
        FilterController &controller = started(threeFilters());
        controller.showSheet();
        QCOMPARE(controller.visibleTab(), Part::Projects);
        controller.filterSelected(0);
        // Selecting a filter loads just the part on the visible tab. The loaded flags record which
        // editors hold a query of the selected filter.
        QVERIFY(controller.projectQueryLoaded());
        QVERIFY(!controller.entryQueryLoaded());
        QCOMPARE(firstText(m_projectEditor.searchQuery()), QStringLiteral("a"));
        // Typed but not yet committed, so it is found in the file only if accept() commits the
        // editor first.
        m_projectEditor.pendingText = QStringLiteral("typed");
        // The entry editor still shows something else entirely.
        m_entryEditor.query()->criterionAtIndex(0)->setDurationValue(5);
        controller.accept();

        const FilterList stored = FiltersFile::read(path()).filters;
        const Filter &alpha = *stored.at(0);
        QCOMPARE(firstText(alpha.projectQuery()), QStringLiteral("typed"));
        // The entry part was not loaded, so accept() must not read that editor; otherwise its
        // duration of 5 would replace "call".
        QCOMPARE(firstText(alpha.entryQuery()), QStringLiteral("call"));
        // What was stored is a copy: later edits in the editor do not reach the filter.
        m_projectEditor.query()->criterionAtIndex(0)->setObjectValue(QStringLiteral("later"));
        QCOMPARE(firstText(controller.filters().at(0)->projectQuery()), QStringLiteral("typed"));
    }

    void selectingAnotherFilterStoresTheShownOne()
    {
        FilterController &controller = started(threeFilters());
        controller.showSheet();
        m_projectEditor.query()->criterionAtIndex(0)->setObjectValue(QStringLiteral("edited"));
        // The edit has to be stored in filter 0 before the editor is refilled from filter 1. In
        // the reverse order "edited" would be lost and Alpha would receive "b".
        controller.filterSelected(1);
        QCOMPARE(firstText(controller.filters().at(0)->projectQuery()), QStringLiteral("edited"));
        QCOMPARE(firstText(m_projectEditor.searchQuery()), QStringLiteral("b"));
        // The index moves on with the selection, as it names the filter that the shown queries
        // belong to.
        QCOMPARE(controller.previousFilterIndex(), 1);
    }

    void switchingTabs()
    {
        FilterController &controller = started(threeFilters());
        controller.showSheet();
        // With the criterion "a" from the file this makes three rows on the project tab, against
        // one on the entry tab.
        m_projectEditor.query()->addCriterion(C::criterionWithString("x", C::Contains, "description"));
        m_projectEditor.query()->addCriterion(C::criterionWithString("y", C::Contains, "description"));
        QSignalSpy resized(&controller, &FilterController::sheetResizeRequested);

        controller.tabSelected(Part::Entries);
        QVERIFY(controller.entryQueryLoaded());
        QCOMPARE(firstText(m_entryEditor.searchQuery()), QStringLiteral("call"));
        // Three project rows, one entry row: the sheet shrinks by two rows.
        QCOMPARE(resized.size(), 1);
        QCOMPARE(resized.at(0).at(0).toInt(), -64);

        const int shownBefore = m_entryEditor.shown;
        // Going back and forth must not reload a part that is already loaded, or edits made on the
        // other tab would be lost. The unchanged counter shows it.
        controller.tabSelected(Part::Projects);
        controller.tabSelected(Part::Entries);
        QCOMPARE(m_entryEditor.shown, shownBefore);
        // The second signal belongs to the way back to the project tab: (3 - 1) * 32 = 64.
        QCOMPARE(resized.at(1).at(0).toInt(), 64);

        // Beta has no entry query: its entry tab starts from a fresh one.
        controller.tabSelected(Part::Projects);
        // Beta is selected while the project tab is visible, so its entry part stays unloaded
        // until that tab is opened. Only then does the editor get the fresh query.
        controller.filterSelected(1);
        controller.tabSelected(Part::Entries);
        QVERIFY(*m_entryEditor.searchQuery() == *m_entryDelegate.newQuery());
    }

    // A filter without the visible part's query leaves that editor showing what it showed.
    void selectingAFilterWithoutTheVisibleQuery()
    {
        FilterController &controller = started(threeFilters());
        controller.showSheet();
        controller.tabSelected(Part::Entries);
        const int shownBefore = m_entryEditor.shown;
        controller.filterSelected(1);
        // Beta has no entry query and the editor is handed nothing, not even a fresh query, yet
        // the part counts as loaded. Opening the tab after the selection behaves differently, as
        // switchingTabs() shows.
        QCOMPARE(m_entryEditor.shown, shownBefore);
        QVERIFY(controller.entryQueryLoaded());
        QVERIFY(!controller.projectQueryLoaded());
    }

    void addingFromTheEntryTabShowsTheFirstTab()
    {
        FilterController &controller = started(threeFilters());
        controller.showSheet();
        controller.tabSelected(Part::Entries);
        QSignalSpy tab(&controller, &FilterController::visibleTabChanged);
        controller.add();
        QCOMPARE(controller.visibleTab(), Part::Projects);
        QCOMPARE(tab.size(), 1);
        QCOMPARE(controller.filters().size(), 4);
        // The new filter is appended, so with three filters before it, it is selected at index 3.
        QCOMPARE(controller.sheetSelection(), 3);
        QVERIFY(controller.projectQueryLoaded());
        // A plain selection loads one part, but add() loads both, whichever tab was visible
        // before.
        QVERIFY(controller.entryQueryLoaded());
    }

    // Removing stores nothing of the removed filter into the one that takes its place.
    void removingSelectsTheNext()
    {
        FilterController &controller = started(threeFilters());
        controller.showSheet();
        controller.filterSelected(1);
        m_projectEditor.query()->criterionAtIndex(0)->setObjectValue(QStringLiteral("edited"));
        controller.remove();
        QCOMPARE(names(controller.filters()), (QStringList { "Alpha", "Gamma" }));
        // The index stays the same while the list closes up, so 1 now means Gamma.
        QCOMPARE(controller.sheetSelection(), 1);
        QCOMPARE(controller.previousFilterIndex(), 1);
        // Gamma came without a project query. If remove() stored the editors as a change of
        // selection does, "edited" would turn up here.
        QVERIFY(!controller.filters().at(1)->projectQuery());
        // Removes Gamma, the last in the list, so the selection has to move down to Alpha for the
        // next call to empty the list.
        controller.remove();
        controller.remove();
        QVERIFY(controller.filters().isEmpty());
        QCOMPARE(controller.sheetSelection(), -1);
        // With nothing selected the call must simply return; reaching the end of the test is the
        // check.
        controller.remove();
    }

    // Cancelling after removing a filter leaves the popup, the list and the current filter as before.
    void cancelRestoresEverything()
    {
        FilterController &controller = started(threeFilters());
        controller.filterAction(1);
        // Taken as copies, since showSheet() reloads the list and the old objects could not serve
        // as a record of the state before.
        const QList<FilterMenuItem> popup = controller.toolbarItems();
        const Filter current = *controller.currentFilter();
        controller.showSheet();
        controller.filterSelected(1);
        controller.remove();
        controller.renameFilter(0, QStringLiteral("Renamed"));
        m_projectEditor.query()->criterionAtIndex(0)->setObjectValue(QStringLiteral("edited"));
        QSignalSpy finished(&controller, &FilterController::sheetFinished);
        controller.cancelFilterSheet();

        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 1);
        QCOMPARE(names(controller.filters()), (QStringList { "Alpha", "Beta", "Gamma" }));
        // The text was changed in the editor after the removal. Cancelling must not store it on
        // the way out.
        QCOMPARE(firstText(controller.filters().at(0)->projectQuery()), QStringLiteral("a"));
        QCOMPARE(controller.toolbarItems(), popup);
        QCOMPARE(controller.selectedToolbarTag(), 1);
        QVERIFY(*controller.currentFilter() == current);
        // The removal and the renaming concerned the list in memory; the file still holds the
        // three filters.
        QCOMPARE(names(FiltersFile::read(path()).filters), (QStringList { "Alpha", "Beta", "Gamma" }));
    }

    // Renaming the current filter and accepting turns filtering off and stores "" as the choice.
    void renamingTheCurrentFilterTurnsFilteringOff()
    {
        FilterController &controller = started(threeFilters());
        controller.filterAction(0);
        controller.showSheet();
        // The choice is kept by name. After accept() no filter is called Alpha, so the lookup
        // fails although the filter is still at index 0.
        controller.renameFilter(0, QStringLiteral("Alpha 2"));
        QSignalSpy changed(&controller, &FilterController::currentFilterChanged);
        controller.accept();
        QVERIFY(!controller.currentFilter());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(controller.selectedToolbarTag(), -1);
        QCOMPARE(Settings::stringValue(nameSetting), QString());
        QCOMPARE(titles(controller).at(3), QStringLiteral("Alpha 2"));
    }

    // Accepting re-reads the current filter from the changed list.
    void acceptAppliesTheEditedCurrentFilter()
    {
        FilterController &controller = started(threeFilters());
        controller.filterAction(0);
        // Points into the list from before the sheet opens. It is used only until accept(), after
        // which the current filter has to be fetched again.
        const Filter *before = controller.currentFilter();
        controller.showSheet();
        // The filter of the old list stays alive while the sheet works on the reloaded list.
        QCOMPARE(before->name(), QStringLiteral("Alpha"));
        m_projectEditor.query()->criterionAtIndex(0)->setObjectValue(QStringLiteral("new text"));
        controller.accept();
        // The name did not change, so the edited filter is found again at the same tag.
        QCOMPARE(controller.selectedToolbarTag(), 0);
        QCOMPARE(firstText(controller.currentFilter()->projectQuery()), QStringLiteral("new text"));
    }

    // The sheet always starts from the stored list, not from what was changed and not saved.
    void sheetStartsFromTheFile()
    {
        FilterController &controller = started(threeFilters());
        FilterList changed = controller.filters();
        changed.removeLast();
        // Replaces the list in memory only. Without saveFilters() the file still has three
        // filters, and showSheet() goes back to those.
        controller.setFilters(changed);
        controller.showSheet();
        QCOMPARE(controller.filters().size(), 3);
    }

    void unreadableFileGivesAnEmptyList()
    {
        // QFile::copy() does not create folders, and it fails when the target exists, so the
        // folder is made here and started() gets an empty list to write nothing.
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QVERIFY(QFile::copy(QStringLiteral(QV_TEST_DATA "/filters/damaged/truncated.plist"), path()));
        // Has to be registered before the controller reads the file. The test also fails if the
        // warning does not come, so this checks the log line as well.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to load filters from .*")));
        FilterController &controller = started({});
        QVERIFY(controller.filters().isEmpty());
        QCOMPARE(controller.toolbarItems().size(), 3);
    }

    void damagedItemsAreSkippedWithOneLine()
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QVERIFY(QFile::copy(QStringLiteral(QV_TEST_DATA "/filters/damaged/wrong_field_types.plist"), path()));
        // Two damaged items give a single line with their number, not one line each.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Skipped 2 damaged filters in .*")));
        FilterController &controller = started({});
        // The first name is empty because that filter was kept with its name unread; the two
        // skipped items do not appear in the list at all.
        QCOMPARE(names(controller.filters()), (QStringList { "", "Odd queries", "Odd criterion", "Calls" }));
        QCOMPARE(titles(controller).at(3), QStringLiteral("error: no name"));
    }

    // A failed write is logged; the list in memory stays.
    void failedWriteKeepsTheList()
    {
        const QString blocked = m_dir->filePath(QStringLiteral("file"));
        // Creates an ordinary file where the path below needs a folder, so writing cannot succeed.
        QFile(blocked).open(QIODevice::WriteOnly);
        // A controller without editors and without connectInterface(): saving needs neither.
        FilterController controller(blocked + QStringLiteral("/filters.plist"));
        controller.setFilters(threeFilters());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to save filters to .*")));
        QVERIFY(!controller.saveFilters());
        QCOMPARE(controller.filters().size(), 3);
    }

    void sharedControllerIsOne()
    {
        FilterController *shared = FilterController::sharedFilterController();
        QCOMPARE(FilterController::sharedFilterController(), shared);
        // Only the end of the path is compared, as the folder in front of it depends on the
        // machine and the user.
        QVERIFY(shared->filtersFilePath().endsWith(QStringLiteral("/Quorvel3/filters.plist")));
    }
};

// The include that follows is needed because a class with Q_OBJECT is defined in this source file
// and not in a header.
QV_TEST_MAIN(TestFilterController)
#include "tst_filtercontroller.moc"
