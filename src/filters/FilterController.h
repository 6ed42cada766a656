#pragma once

#include "FiltersFile.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QueryEditor;

// One item of the toolbar's filter popup.
struct FilterMenuItem
{
    QString title;
    int tag = 0;
    friend bool operator==(const FilterMenuItem &, const FilterMenuItem &) = default;
};

// Owns the saved filters, decides which one is current, and keeps the state of the filter popup
// and of the filter sheet. It does no window work: the popup and the sheet show what it holds and
// call its actions, and it tells them (and the project collection) through signals.
//
// The current filter is announced with currentFilterChanged(); the pointer stays valid until the
// next announcement, and a receiver that keeps the filter longer copies it.
class FilterController : public QObject
{
    Q_OBJECT

public:
    enum class Part { Projects, Entries };
    Q_ENUM(Part)

    static constexpr int editFiltersTag = -2;
    static constexpr int offTag = -1;
    static constexpr int separatorTag = -99;

    // Reads and writes the saved filters at filtersFilePath.
    explicit FilterController(const QString &filtersFilePath, QObject *parent = nullptr);
    ~FilterController() override;

    // The one controller of the program, on the support folder's filters file; created on first use.
    static FilterController *sharedFilterController();
    // The support folder plus "/filters.plist".
    static QString defaultFiltersFilePath();
    QString filtersFilePath() const { return m_path; }

    const FilterList &filters() const { return m_filters; }
    void setFilters(const FilterList &filters);

    // Replaces the list with the file's filters; a missing file leaves the list as it is, an
    // unreadable one empties it. Logs one line when the file cannot be read.
    void loadFilters();
    // Writes the list atomically; a failed write is logged and the list in memory stays.
    bool saveFilters();

    // Start-up: loads the list, fills the popup and, the first time, restores the filter chosen in
    // the previous run from the setting "selectedFilterName".
    void connectInterface();

    // ---- The toolbar popup ----
    // Rebuilds the popup items: "Edit Filters...", "Off", a separator, then one item per filter.
    void updateFiltersInToolbar();
    const QList<FilterMenuItem> &toolbarItems() const { return m_toolbarItems; }
    int selectedToolbarTag() const { return m_selectedTag; }
    // The popup's action with the chosen item's tag; also re-run when the sheet ends.
    void filterAction(int tag);
    // A quick filter was switched on: show "Off" and make no filter current, keeping the chosen
    // name (and its setting) so the saved filter can be chosen again later.
    void temporaryDisableFilter();
    int temporaryFilterTag() const { return m_temporaryFilterTag; }

    QString selectedFilterName() const { return m_selectedFilterName; }
    void setSelectedFilterName(const QString &name) { m_selectedFilterName = name; }
    const Filter *currentFilter() const { return m_currentFilter.get(); }

    // ---- The filter sheet ----
    void setEditors(QueryEditor *projectEditor, QueryEditor *entryEditor);
    // Before the sheet opens: reloads the list from the file and shows the selected filter.
    void showSheet();
    // The filter chosen in the sheet's list.
    void filterSelected(int index);
    // The tab (projects or entries) that became visible.
    void tabSelected(Part part);
    void add();
    void remove();
    void renameFilter(int index, const QString &name);
    void projectFilterActiveAction(bool active);
    void entryFilterActiveAction(bool active);
    // Copies the editors' queries into the filter they show (see the rules in the implementation).
    void storeQueries();
    // Ending the sheet: accept stores and writes the list; cancel restores it as it was when the
    // sheet opened. Either way the current filter is then re-resolved by its name.
    void accept();
    void cancelFilterSheet();

    int sheetSelection() const { return m_sheetSelection; }
    Part visibleTab() const { return m_visibleTab; }
    int previousFilterIndex() const { return m_previousFilterIndex; }
    bool projectQueryLoaded() const { return m_projectQueryLoaded; }
    bool entryQueryLoaded() const { return m_entryQueryLoaded; }

signals:
    // The filter the project collection should apply; null for none.
    void currentFilterChanged(const Filter *filter);
    void toolbarItemsChanged();
    void toolbarSelectionChanged(int tag);
    // "Edit Filters..." was chosen: the filter sheet should open.
    void editFiltersRequested();
    // A saved filter was chosen: the quick-filter buttons should switch to "off".
    void quickFiltersDisableRequested();

    // The sheet's list changed (loaded, restored, added to, removed from, renamed).
    void filtersChanged();
    void sheetSelectionChanged(int index);
    void visibleTabChanged(Part part);
    // The sheet should grow (positive) or shrink by this many pixels, keeping its top edge.
    void sheetResizeRequested(int heightChange);
    void nameFieldFocusRequested();
    // 0 after accept, 1 after cancel; the sheet closes itself.
    void sheetFinished(int returnCode);

private:
    QueryEditor *editorFor(Part part) const;
    bool &loadedFlag(Part part);
    std::shared_ptr<Filter> filterAt(int index) const;
    void storePart(Filter &filter, Part part);
    void setSheetSelection(int index);
    void selectToolbarTag(int tag);
    int tagForTitle(const QString &title) const;
    void setCurrentFilter(std::shared_ptr<Filter> filter);
    void filterSheetDidEnd(int returnCode);

    QString m_path;
    FilterList m_filters;
    FilterList m_listWhenSheetOpened;

    QList<FilterMenuItem> m_toolbarItems;
    int m_selectedTag = offTag;
    int m_temporaryFilterTag = -1;
    QString m_selectedFilterName;
    bool m_choiceRestored = false;
    // Kept alive here: the list may be reloaded while a filter of the old list is current.
    std::shared_ptr<Filter> m_currentFilter;

    QueryEditor *m_projectEditor = nullptr;
    QueryEditor *m_entryEditor = nullptr;
    int m_previousFilterIndex = -1;
    int m_sheetSelection = -1;
    Part m_visibleTab = Part::Projects;
    bool m_projectQueryLoaded = false;
    bool m_entryQueryLoaded = false;
};
