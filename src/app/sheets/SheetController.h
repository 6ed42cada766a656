#pragma once

#include "SelectedItem.h"

#include <QObject>
#include <QPointer>

#include <functional>

class CustomerStorage;
class Entry;
class EntrySheet;
class FlatFeeSheet;
class PauseEditorPanel;
class ProjectCollection;
class ProjectSheet;
class QDialog;
class QModelIndex;
class TagStorage;

// Opens the editing sheets for the window's commands and applies what they give back through the
// project collection, one undoable edit per sheet. At most one sheet is open at a time; a command
// that would open another one meanwhile is ignored.
class SheetController : public QObject
{
    Q_OBJECT

public:
    // What the controller needs from the window. Every hook may be left empty.
    struct Hooks
    {
        // The project list's selected row.
        std::function<SelectedItem()> selectedItem;
        // The customer selected in the customer list (a new project gets it); -1 for none.
        std::function<int()> selectedCustomerID;
        std::function<bool(Project *)> isProjectExpanded;
        std::function<void(Project *)> expandProject;
        std::function<void(const SelectedItem &)> selectItem;
        std::function<void()> updateDetails;
        std::function<void()> drawCountIcon;
        std::function<void()> refreshStatusMenu;
        // Makes the pause table for an entry sheet; none gives a sheet without one.
        std::function<PauseEditorPanel *()> makePauseEditor;
    };

    // The customer and tag lists may be null. window: the sheets' parent.
    SheetController(ProjectCollection *collection, CustomerStorage *customers, TagStorage *tags, QWidget *window,
        Hooks hooks, QObject *parent = nullptr);
    ~SheetController() override;

    // New Entry / New Timer Entry, New Flat Fee, New Project.
    void newEntry() { newTimerEntry(); }
    void newTimerEntry();
    void newFlatFeeEntry();
    void newProject();
    // Edit: the sheet of the selected row's kind, for that record. Nothing without a selection.
    void edit();
    // A double click on the project list: edit, unless the click was in the action column.
    void doubleClick(const QModelIndex &index);
    // Stopping a working entry from the list, the toolbar or the menu: its sheet opens with the
    // end set to now; the timer stops when the user accepts.
    void stopThroughEntrySheet(Entry *entry);

    // The open sheet, or null.
    QDialog *openSheet() const { return m_openSheet; }
    EntrySheet *entrySheet() const;
    FlatFeeSheet *flatFeeSheet() const;
    ProjectSheet *projectSheet() const;

signals:
    void sheetOpened(QDialog *sheet);
    // After the end handler: the sheet is closed and its values (if accepted) applied.
    void sheetEnded(bool accepted);

private:
    EntrySheet *openEntrySheet();
    void editEntry(Entry *entry);
    void track(QDialog *sheet);
    void connectTagField(class TagField *field);

    void entrySheetDidEnd(EntrySheet *sheet, int result);
    void flatFeeSheetDidEnd(FlatFeeSheet *sheet, int result);
    void projectSheetDidEnd(ProjectSheet *sheet, int result);
    // The list shows the project expanded again and the same row selected after the edit.
    void restoreListState(Project *project, bool wasExpanded, const SelectedItem &selected);

    Project *selectedProject() const;
    SelectedItem selectedItem() const;
    void call(const std::function<void()> &hook) const;

    ProjectCollection *m_collection;
    CustomerStorage *m_customers;
    TagStorage *m_tags;
    QWidget *m_window;
    Hooks m_hooks;
    QPointer<QDialog> m_openSheet;
};
