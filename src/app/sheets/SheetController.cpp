/*
 * Opens dialogs on command and applies accepted results to the project collection. Each opening
 * builds a sheet, wires its tag field and finished() signal, tracks it and then fills and shows
 * it. The matching end handler frees the slot, schedules the sheet's deletion, applies the values
 * and informs the window through hooks. m_openSheet is the shared state: the commands test it
 * before opening, and it is cleared before anything is applied, so hooks and sheetEnded listeners
 * find no sheet open.
 */
#include "SheetController.h"

#include "AlertPresenter.h"
#include "EntrySheet.h"
#include "FlatFeeSheet.h"
#include "PauseEditorPanel.h"
#include "ProjectSheet.h"
#include "TagField.h"

#include "collection/ProjectCollection.h"
#include "collection/ProjectListModel.h"
#include "model/Entry.h"
#include "model/FlatFeeEntry.h"
#include "model/Project.h"
#include "people/TagStorage.h"

#include <QModelIndex>

namespace {

// isFlatFee() decides which static_cast is valid, so this and asFlatFee() exclude each other: a
// non-null entry passes exactly one of them, and null passes neither.
Entry *asTimerEntry(EntryBase *entry)
{
    return entry && !entry->isFlatFee() ? static_cast<Entry *>(entry) : nullptr;
}

FlatFeeEntry *asFlatFee(EntryBase *entry)
{
    return entry && entry->isFlatFee() ? static_cast<FlatFeeEntry *>(entry) : nullptr;
}

} // namespace

SheetController::SheetController(ProjectCollection *collection, CustomerStorage *customers, TagStorage *tags,
    QWidget *window, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_collection(collection)
    , m_customers(customers)
    , m_tags(tags)
    , m_window(window)
    , m_hooks(std::move(hooks))
{
    // A sheet holds pointers into the projects; when the whole list is replaced (a file opened
    // from elsewhere while the sheet is up) the sheet is cancelled rather than left pointing
    // at records that are gone.
    connect(m_collection, &ProjectCollection::projectsAboutToBeReset, this, [this] {
        // done() emits finished(), so the sheet's normal end handler runs inside this call and
        // clears m_openSheet. The records must still be alive at this point, because
        // flatFeeSheetDidEnd() looks at its entry even when the result is Rejected.
        if (m_openSheet)
            m_openSheet->done(QDialog::Rejected);
    });
}

SheetController::~SheetController()
{
    // The window is the sheet's parent and may have deleted it already. The QPointer is null in
    // that case, which prevents a second delete.
    if (m_openSheet)
        delete m_openSheet.data();
}

// Gives null both when no sheet is open and when the open one is of another kind; the two getters
// below work the same way.
EntrySheet *SheetController::entrySheet() const
{
    return qobject_cast<EntrySheet *>(m_openSheet.data());
}

FlatFeeSheet *SheetController::flatFeeSheet() const
{
    return qobject_cast<FlatFeeSheet *>(m_openSheet.data());
}

ProjectSheet *SheetController::projectSheet() const
{
    return qobject_cast<ProjectSheet *>(m_openSheet.data());
}

SelectedItem SheetController::selectedItem() const
{
    return m_hooks.selectedItem ? m_hooks.selectedItem() : SelectedItem();
}

// A selected entry stands for its parent project, so a new entry can be added while one of its
// siblings is selected.
Project *SheetController::selectedProject() const
{
    const SelectedItem item = selectedItem();
    if (item.project)
        return item.project;
    return item.entry ? item.entry->parent() : nullptr;
}

void SheetController::call(const std::function<void()> &hook) const
{
    if (hook)
        hook();
}

void SheetController::track(QDialog *sheet)
{
    m_openSheet = sheet;
    // The end handlers read the sheet after it has closed and then call deleteLater() themselves,
    // so closing must not delete it.
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    emit sheetOpened(sheet);
}

void SheetController::connectTagField(TagField *field)
{
    if (!m_tags)
        return;
    // The field gets a function instead of a list, so it can fetch the tags as they are when it
    // asks. Naming m_tags as the context below ends the connection when the tag storage is
    // destroyed.
    field->setTagSource([tags = m_tags] { return tags->tags(); });
    connect(
        field, &TagField::tagsEntered, m_tags, [tags = m_tags](const QString &text) { tags->addTagsFromString(text); });
}

// ---- Opening ----

EntrySheet *SheetController::openEntrySheet()
{
    // Builds and wires the sheet without showing it; the caller still has to track() it and open
    // it for a project or an entry.
    auto *sheet = new EntrySheet(m_collection, m_window);
    if (m_hooks.makePauseEditor) {
        if (PauseEditorPanel *panel = m_hooks.makePauseEditor())
            sheet->setPauseEditorPanel(panel);
    }
    connectTagField(sheet->timerTokenField());
    connect(sheet, &QDialog::finished, this, [this, sheet](int result) { entrySheetDidEnd(sheet, result); });
    return sheet;
}

void SheetController::newTimerEntry()
{
    Project *project = selectedProject();
    if (m_openSheet || !project)
        return;
    EntrySheet *sheet = openEntrySheet();
    track(sheet);
    sheet->openForNew(project);
}

// Does not test for an open sheet. Callers must do so first, or m_openSheet would lose track of
// the earlier one.
void SheetController::editEntry(Entry *entry)
{
    EntrySheet *sheet = openEntrySheet();
    track(sheet);
    sheet->openForEdit(entry);
}

void SheetController::newFlatFeeEntry()
{
    Project *project = selectedProject();
    if (m_openSheet || !project)
        return;
    auto *sheet = new FlatFeeSheet(m_window);
    connectTagField(sheet->flatFeeTokenField());
    connect(sheet, &QDialog::finished, this, [this, sheet](int result) { flatFeeSheetDidEnd(sheet, result); });
    track(sheet);
    sheet->openForNew(project);
}

void SheetController::newProject()
{
    if (m_openSheet)
        return;
    auto *sheet = new ProjectSheet(m_collection, m_customers, m_window);
    connectTagField(sheet->projectTokenField());
    connect(sheet, &QDialog::finished, this, [this, sheet](int result) { projectSheetDidEnd(sheet, result); });
    track(sheet);
    sheet->openForNew(m_hooks.selectedCustomerID ? m_hooks.selectedCustomerID() : -1);
}

void SheetController::edit()
{
    const SelectedItem item = selectedItem();
    if (m_openSheet || item.isEmpty())
        return;
    // The entry is tested before the project, so an item carrying both opens the entry's sheet.
    if (FlatFeeEntry *flatFee = asFlatFee(item.entry)) {
        auto *sheet = new FlatFeeSheet(m_window);
        connectTagField(sheet->flatFeeTokenField());
        connect(sheet, &QDialog::finished, this, [this, sheet](int result) { flatFeeSheetDidEnd(sheet, result); });
        track(sheet);
        sheet->openForEdit(flatFee);
    } else if (Entry *entry = asTimerEntry(item.entry)) {
        editEntry(entry);
    } else if (item.project) {
        auto *sheet = new ProjectSheet(m_collection, m_customers, m_window);
        connectTagField(sheet->projectTokenField());
        connect(sheet, &QDialog::finished, this, [this, sheet](int result) { projectSheetDidEnd(sheet, result); });
        track(sheet);
        sheet->openForEdit(item.project);
    }
}

// The index only serves to rule out the action column. What opens depends on the selected item,
// and an invalid index goes on to edit() as well.
void SheetController::doubleClick(const QModelIndex &index)
{
    if (index.isValid()
        && ProjectListModel::columnIdentifier(index.column())
            == ProjectListModel::columnIdentifier(ProjectListModel::ActionColumn))
        return;
    edit();
}

void SheetController::stopThroughEntrySheet(Entry *entry)
{
    if (m_openSheet || !entry || !entry->isWorking())
        return;
    editEntry(entry);
    // entrySheet() is non-null here because editEntry() has just tracked the new sheet.
    entrySheet()->pressedStop();
}

// ---- End handlers ----

namespace {

bool holdsProject(const ProjectCollection *collection, const Project *project)
{
    return project && collection->indexOfProject(project) >= 0;
}

// Reads entry->parent() before membership is known, so the entry itself must still be alive. The
// project is looked up first, and only one that the collection holds is asked for the entry.
bool holdsEntry(const ProjectCollection *collection, const EntryBase *entry)
{
    return entry && holdsProject(collection, entry->parent()) && entry->parent()->indexOfEntry(entry) >= 0;
}

} // namespace

// Both the expanded state and the selection have to be read before the edit, since changing the
// collection can disturb the list. Expanding comes first so that a selected entry's row can be
// shown, and an empty selection is not passed on.
void SheetController::restoreListState(Project *project, bool wasExpanded, const SelectedItem &selected)
{
    if (wasExpanded && m_hooks.expandProject)
        m_hooks.expandProject(project);
    if (m_hooks.selectItem && !selected.isEmpty())
        m_hooks.selectItem(selected);
}

void SheetController::entrySheetDidEnd(EntrySheet *sheet, int result)
{
    m_openSheet = nullptr;
    // This runs inside the sheet's own finished() signal, so deleting it directly would destroy
    // the sender during emission. deleteLater() keeps it readable to the end of the handler.
    sheet->deleteLater();
    const bool accepted = result == QDialog::Accepted;
    if (accepted) {
        Project *project = sheet->project();
        std::unique_ptr<Entry> values = sheet->values();
        // A new entry needs only its project to be in the collection still, while an edited one
        // must also be found in that project. If the check fails, nothing is applied.
        const bool known = sheet->mode() == EntrySheet::Mode::New ? holdsProject(m_collection, project)
                                                                  : holdsEntry(m_collection, sheet->editedEntry());
        // A null result means that the times give no valid range. The sheet has closed by now, so
        // the alert belongs to the window.
        if (!values) {
            AlertPresenter::critical(
                m_window, tr("Date range error."), tr("The 'to' time must be after the 'from' time."));
        } else if (known) {
            const SelectedItem selected = selectedItem();
            const bool wasExpanded = m_hooks.isProjectExpanded && m_hooks.isProjectExpanded(project);
            if (sheet->mode() == EntrySheet::Mode::New) {
                m_collection->addEntry(std::move(values), project, tr("Add Entry"));
                if (m_hooks.expandProject)
                    m_hooks.expandProject(project);
            } else {
                m_collection->editEntry(sheet->editedEntry(), *values, sheet->stoppedEntry());
                call(m_hooks.updateDetails);
            }
            restoreListState(project, wasExpanded, selected);
            call(m_hooks.updateDetails);
            call(m_hooks.drawCountIcon);
            call(m_hooks.refreshStatusMenu);
        }
    }
    // The flag tells how the sheet was closed, so it is true even if the range was refused or the
    // record was gone.
    emit sheetEnded(accepted);
}

void SheetController::flatFeeSheetDidEnd(FlatFeeSheet *sheet, int result)
{
    m_openSheet = nullptr;
    sheet->deleteLater();
    const bool accepted = result == QDialog::Accepted;
    Project *project = sheet->project();
    // Evaluated for cancelled sheets too, so the project and entry pointers must be valid whatever
    // the result.
    const bool known = sheet->mode() == FlatFeeSheet::Mode::New ? holdsProject(m_collection, project)
                                                                : holdsEntry(m_collection, sheet->editedEntry());
    if (accepted && known) {
        const SelectedItem selected = selectedItem();
        const bool wasExpanded = m_hooks.isProjectExpanded && m_hooks.isProjectExpanded(project);
        if (sheet->mode() == FlatFeeSheet::Mode::New) {
            m_collection->addEntry(sheet->values(), project, tr("Add Entry"));
            if (m_hooks.expandProject)
                m_hooks.expandProject(project);
        } else {
            // The temporary from values() lives until the end of this statement, so the reference
            // is good for the call but must not be kept beyond it.
            m_collection->editFlatFeeEntry(sheet->editedEntry(), *sheet->values());
            call(m_hooks.updateDetails);
        }
        restoreListState(project, wasExpanded, selected);
        call(m_hooks.updateDetails);
    }
    emit sheetEnded(accepted);
}

void SheetController::projectSheetDidEnd(ProjectSheet *sheet, int result)
{
    m_openSheet = nullptr;
    sheet->deleteLater();
    const bool accepted = result == QDialog::Accepted;
    if (accepted) {
        // A new project depends on no existing record and is added without a check. An edited one
        // must still be in the collection, otherwise its values are dropped.
        if (sheet->mode() == ProjectSheet::Mode::New) {
            m_collection->addProject(sheet->values());
        } else if (holdsProject(m_collection, sheet->editedProject())) {
            m_collection->editProject(sheet->editedProject(), *sheet->values());
            call(m_hooks.updateDetails);
        }
        call(m_hooks.refreshStatusMenu);
    }
    emit sheetEnded(accepted);
}
