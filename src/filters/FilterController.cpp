/*
 * Keeps the list of filters, offers it in a toolbar popup and edits it in a sheet with a projects
 * tab and an entries tab. A filter's popup tag is its index in the list, so the items have to be
 * rebuilt after the list changes. In the sheet, the editors hold the working queries, and
 * storeQueries() writes them into the filter at m_previousFilterIndex before another one is shown.
 * showSheet() opens a session; accept() or cancelFilterSheet() closes it, both through
 * filterSheetDidEnd(), which applies the chosen filter again.
 */
#include "FilterController.h"

#include "QueryEditor.h"
#include "platform/Paths.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtDebug>

#include <algorithm>

namespace {

const QString selectedFilterNameKey = QStringLiteral("selectedFilterName");

} // namespace

FilterController::FilterController(const QString &filtersFilePath, QObject *parent)
    : QObject(parent)
    , m_path(filtersFilePath)
{
    // The list is still empty here, so the popup starts with its fixed items; loadFilters() reads
    // the file later.
    updateFiltersInToolbar();
}

FilterController::~FilterController() = default;

FilterController *FilterController::sharedFilterController()
{
    // The application owns the object; QPointer turns null when it is deleted, so no dangling
    // pointer is returned.
    static QPointer<FilterController> instance;
    if (!instance)
        instance = new FilterController(defaultFiltersFilePath(), QCoreApplication::instance());
    return instance;
}

QString FilterController::defaultFiltersFilePath()
{
    return Paths::supportFolder() + QStringLiteral("/filters.plist");
}

void FilterController::setFilters(const FilterList &filters)
{
    m_filters = filters;
    emit filtersChanged();
}

void FilterController::loadFilters()
{
    FiltersFile::ReadResult result = FiltersFile::read(m_path);
    switch (result.status) {
    // A missing file leaves the list in memory as it is and emits nothing, whereas an unreadable
    // one empties it.
    case FiltersFile::ReadStatus::Missing:
        return;
    case FiltersFile::ReadStatus::Unreadable:
        qWarning().noquote() << QStringLiteral("Failed to load filters from %1: %2").arg(m_path, result.errorMessage);
        m_filters.clear();
        break;
    case FiltersFile::ReadStatus::Loaded:
        if (result.skippedItems > 0)
            qWarning().noquote()
                << QStringLiteral("Skipped %1 damaged filters in %2").arg(result.skippedItems).arg(m_path);
        m_filters = std::move(result.filters);
        break;
    }
    emit filtersChanged();
}

bool FilterController::saveFilters()
{
    QString error;
    if (FiltersFile::write(m_path, m_filters, &error))
        return true;
    qWarning().noquote() << QStringLiteral("Failed to save filters to %1: %2").arg(m_path, error);
    return false;
}

void FilterController::connectInterface()
{
    loadFilters();
    // The items must be rebuilt before the stored choice is restored, because tagForTitle()
    // searches them.
    updateFiltersInToolbar();
    // The stored choice is restored once at most, and not over a filter that has already been
    // chosen.
    if (m_choiceRestored || !m_selectedFilterName.isEmpty())
        return;
    m_choiceRestored = true;
    const QString stored = Settings::stringValue(selectedFilterNameKey);
    if (stored.isEmpty()) {
        selectToolbarTag(offTag);
        return;
    }
    // A stored name that no filter has any more gives offTag, and filterAction() then clears the
    // setting.
    filterAction(tagForTitle(stored));
}

// ---- The toolbar popup ----

void FilterController::updateFiltersInToolbar()
{
    m_toolbarItems = { { tr("Edit Filters..."), editFiltersTag }, { tr("Off"), offTag }, { QString(), separatorTag } };
    // With three filters the tags are 0, 1 and 2, and filterAction() uses them directly as
    // indexes.
    for (int i = 0; i < m_filters.size(); ++i) {
        const QString &name = m_filters.at(i)->name();
        m_toolbarItems.append({ name.isEmpty() ? tr("error: no name") : name, i });
    }
    emit toolbarItemsChanged();
}

int FilterController::tagForTitle(const QString &title) const
{
    // Only filter items: a filter named "Off" must not turn filtering off when it is restored.
    for (const FilterMenuItem &item : m_toolbarItems) {
        // The first match wins: if the items with tags 1 and 3 have the same title, the result is
        // 1.
        if (item.tag >= 0 && item.title == title)
            return item.tag;
    }
    return offTag;
}

void FilterController::selectToolbarTag(int tag)
{
    if (tag == m_selectedTag)
        return;
    m_selectedTag = tag;
    emit toolbarSelectionChanged(tag);
}

void FilterController::filterAction(int tag)
{
    const auto item = std::find_if(
        m_toolbarItems.cbegin(), m_toolbarItems.cend(), [tag](const FilterMenuItem &i) { return i.tag == tag; });
    // The items can be older than the list, so the tag is checked against both: with three filter
    // items but two filters left, tag 2 ends up as "Off".
    const bool isFilterItem = tag >= 0 && item != m_toolbarItems.cend() && tag < m_filters.size();
    // Opening the sheet leaves the current filter and the remembered name alone;
    // filterSheetDidEnd() uses that name to move the popup off this item.
    if (tag == editFiltersTag) {
        selectToolbarTag(tag);
        emit editFiltersRequested();
    } else if (isFilterItem) {
        selectToolbarTag(tag);
        emit quickFiltersDisableRequested();
        // The title is remembered, not the filter's name, so a nameless filter can be found again
        // under its placeholder text.
        m_selectedFilterName = item->title;
        setCurrentFilter(m_filters.at(tag));
    } else {
        // "Off", nothing chosen, or an item that no longer names a filter.
        selectToolbarTag(offTag);
        m_selectedFilterName.clear();
        setCurrentFilter(nullptr);
    }
    Settings::setValue(selectedFilterNameKey, m_selectedFilterName);
}

// Unlike choosing "Off", this keeps m_selectedFilterName and the stored setting, so the filter
// comes back when the sheet ends or at the next start.
void FilterController::temporaryDisableFilter()
{
    m_temporaryFilterTag = m_selectedTag;
    selectToolbarTag(offTag);
    setCurrentFilter(nullptr);
}

// Shared ownership keeps the current filter alive after it leaves the list. The signal goes out
// even when the pointer is unchanged.
void FilterController::setCurrentFilter(std::shared_ptr<Filter> filter)
{
    m_currentFilter = std::move(filter);
    emit currentFilterChanged(m_currentFilter.get());
}

// ---- The filter sheet ----

void FilterController::setEditors(QueryEditor *projectEditor, QueryEditor *entryEditor)
{
    m_projectEditor = projectEditor;
    m_entryEditor = entryEditor;
}

QueryEditor *FilterController::editorFor(Part part) const
{
    return part == Part::Projects ? m_projectEditor : m_entryEditor;
}

bool &FilterController::loadedFlag(Part part)
{
    return part == Part::Projects ? m_projectQueryLoaded : m_entryQueryLoaded;
}

std::shared_ptr<Filter> FilterController::filterAt(int index) const
{
    if (index < 0 || index >= m_filters.size())
        return nullptr;
    return m_filters.at(index);
}

void FilterController::setSheetSelection(int index)
{
    if (index == m_sheetSelection)
        return;
    m_sheetSelection = index;
    emit sheetSelectionChanged(index);
}

void FilterController::showSheet()
{
    loadFilters();
    // Taken before the first edit, because the sheet changes filters in place and
    // cancelFilterSheet() puts this list back.
    m_listWhenSheetOpened = FiltersFile::copy(m_filters);
    m_projectQueryLoaded = false;
    m_entryQueryLoaded = false;
    // With no previous filter, the first filterSelected() stores nothing left in the editors from
    // the last session.
    m_previousFilterIndex = -1;
    if (m_filters.isEmpty()) {
        setSheetSelection(-1);
        return;
    }
    // Of three filters, a remembered selection of 5 becomes 2, and -1 becomes 0.
    setSheetSelection(std::clamp(m_sheetSelection, 0, int(m_filters.size()) - 1));
    filterSelected(m_sheetSelection);
}

void FilterController::filterSelected(int index)
{
    const std::shared_ptr<Filter> filter = filterAt(index);
    if (!filter)
        return;
    // Has to come first: the editors and loaded flags still belong to the previous filter here.
    storeQueries();
    setSheetSelection(index);
    const MPSearchQuery *query = m_visibleTab == Part::Projects ? filter->projectQuery() : filter->entryQuery();
    // Without a query of its own the filter leaves the editor showing what it showed.
    if (QueryEditor *editor = editorFor(m_visibleTab); editor && query)
        editor->setSearchQuery(query->clone());
    loadedFlag(m_visibleTab) = true;
    // The other editor still shows the previous filter's query. Marking it as not loaded keeps
    // that query out of this filter and makes tabSelected() load the right one.
    loadedFlag(m_visibleTab == Part::Projects ? Part::Entries : Part::Projects) = false;
    m_previousFilterIndex = index;
}

void FilterController::tabSelected(Part part)
{
    if (part != m_visibleTab) {
        m_visibleTab = part;
        emit visibleTabChanged(part);
    }
    const std::shared_ptr<Filter> shown = filterAt(m_previousFilterIndex);
    QueryEditor *editor = editorFor(part);
    // A part already loaded is left alone, so switching tabs back and forth does not discard
    // edits.
    if (shown && editor && !loadedFlag(part)) {
        const MPSearchQuery *query = part == Part::Projects ? shown->projectQuery() : shown->entryQuery();
        editor->setSearchQuery(query ? query->clone() : nullptr);
        loadedFlag(part) = true;
    }
    // The two tabs hold different numbers of rows; the sheet follows the visible one.
    if (m_projectEditor && m_entryEditor) {
        // An editor without rows counts as one row. With 4 project rows, 1 entry row and a row
        // height of 25, the change is 75: the sheet is asked for +75 on going to projects and -75
        // on going to entries.
        const int rows
            = std::max(1, m_projectEditor->controllerCount()) - std::max(1, m_entryEditor->controllerCount());
        const int change = rows * m_projectEditor->subControllerHeight();
        if (change != 0)
            emit sheetResizeRequested(part == Part::Projects ? change : -change);
    }
}

void FilterController::add()
{
    if (!m_filters.isEmpty())
        storeQueries();
    for (QueryEditor *editor : { m_projectEditor, m_entryEditor }) {
        if (editor)
            editor->setSearchQuery(nullptr);
    }
    // The emptied editors now stand for the new filter. Both flags must be set before
    // tabSelected(), which would otherwise load the query of the old filter that
    // m_previousFilterIndex still points to.
    m_projectQueryLoaded = true;
    m_entryQueryLoaded = true;
    if (m_visibleTab != Part::Projects)
        tabSelected(Part::Projects);
    m_filters.append(std::make_shared<Filter>());
    emit filtersChanged();
    setSheetSelection(int(m_filters.size()) - 1);
    m_previousFilterIndex = m_sheetSelection;
    emit nameFieldFocusRequested();
}

void FilterController::remove()
{
    if (!filterAt(m_sheetSelection))
        return;
    const int removed = m_sheetSelection;
    m_filters.removeAt(removed);
    // Nothing of the removed filter may be stored into the one that takes its place.
    m_previousFilterIndex = -1;
    emit filtersChanged();
    if (m_filters.isEmpty()) {
        setSheetSelection(-1);
        return;
    }
    // The next filter moves up into the gap; after removing the last of three, index 2 is limited
    // to 1.
    const int next = std::min(removed, int(m_filters.size()) - 1);
    // Forgetting the selection makes setSheetSelection() emit even when the index stays the same
    // but names another filter.
    m_sheetSelection = -1;
    filterSelected(next);
}

void FilterController::renameFilter(int index, const QString &name)
{
    if (const std::shared_ptr<Filter> filter = filterAt(index)) {
        filter->setName(name);
        emit filtersChanged();
    }
}

// Switching off changes only the flag, and the query is dropped when storePart() next runs.
// Switching on empties the editor. entryFilterActiveAction() follows the same rule.
void FilterController::projectFilterActiveAction(bool active)
{
    const std::shared_ptr<Filter> filter = filterAt(m_sheetSelection);
    if (!filter)
        return;
    filter->setIsProjectsQueryActive(active);
    if (active && m_projectEditor)
        m_projectEditor->setSearchQuery(nullptr);
}

void FilterController::entryFilterActiveAction(bool active)
{
    const std::shared_ptr<Filter> filter = filterAt(m_sheetSelection);
    if (!filter)
        return;
    filter->setIsEntriesQueryActive(active);
    if (active && m_entryEditor)
        m_entryEditor->setSearchQuery(nullptr);
}

// A part switched off keeps no query; a part whose editor shows this filter's query gets an
// independent copy of it; a part the sheet never showed keeps what it had.
void FilterController::storePart(Filter &filter, Part part)
{
    const bool active = part == Part::Projects ? filter.isProjectsQueryActive() : filter.isEntriesQueryActive();
    // Stays null for an inactive part, so the setter below clears the query; the early return
    // skips the setter and so keeps it.
    std::unique_ptr<MPSearchQuery> stored;
    if (active) {
        const QueryEditor *editor = editorFor(part);
        if (!loadedFlag(part) || !editor || !editor->searchQuery())
            return;
        stored = editor->searchQuery()->clone();
    }
    if (part == Part::Projects)
        filter.setProjectQuery(std::move(stored));
    else
        filter.setEntryQuery(std::move(stored));
}

void FilterController::storeQueries()
{
    // Not m_sheetSelection: the editors' contents belong to the filter whose queries were last put
    // there.
    const std::shared_ptr<Filter> filter = filterAt(m_previousFilterIndex);
    if (!filter)
        return;
    // Pending input is committed first, so that it is in the queries when storePart() clones them.
    for (QueryEditor *editor : { m_projectEditor, m_entryEditor }) {
        if (editor)
            editor->commitEditing();
    }
    storePart(*filter, Part::Projects);
    storePart(*filter, Part::Entries);
}

void FilterController::accept()
{
    storeQueries();
    saveFilters();
    // Must follow storing and come before filterSheetDidEnd(), which looks the chosen filter up
    // among these items.
    updateFiltersInToolbar();
    filterSheetDidEnd(0);
}

void FilterController::cancelFilterSheet()
{
    m_filters = m_listWhenSheetOpened;
    emit filtersChanged();
    // The popup's tags index the list, so it follows the restored list (which shows the same items).
    updateFiltersInToolbar();
    filterSheetDidEnd(1);
}

void FilterController::filterSheetDidEnd(int returnCode)
{
    m_listWhenSheetOpened.clear();
    // Looked up by title because indexes may have shifted: if filter 0 was removed, a choice that
    // had tag 2 is now found at 1. A chosen filter that was removed or renamed gives "Off", unless
    // another has its title.
    const int tag = m_selectedFilterName.isEmpty() ? offTag : tagForTitle(m_selectedFilterName);
    filterAction(tag);
    emit sheetFinished(returnCode);
}
