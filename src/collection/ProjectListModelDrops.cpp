// Drag and drop and the clipboard of the project list.

#include "ProjectListModel.h"

#include "EntryClipboard.h"
#include "ProjectCollection.h"
#include "model/Entry.h"
#include "model/FlatFeeEntry.h"
#include "model/Project.h"

#include "people/CustomerStorage.h"
#include "platform/VCard.h"

#include <QMimeData>
#include <QUrl>

namespace {

using namespace EntryClipboard;

// The format constants are C strings while QMimeData takes QString keys, so lookups, stores and
// mimeTypes() convert here and agree on the spelling.
QString type(const char *name)
{
    return QString::fromLatin1(name);
}

bool hasEntryDrag(const QMimeData *data)
{
    return data->hasFormat(type(dragEntriesMimeType)) || data->hasFormat(type(dragFlatFeeEntriesMimeType));
}

bool hasCard(const QMimeData *data)
{
    return data->hasFormat(type(vcardMimeType)) || data->hasFormat(type(legacyVcardMimeType));
}

// Keeps the order of the drop and passes over web links and URLs without a path. An empty answer
// makes dropFiles() refuse the drop.
QStringList localFiles(const QMimeData *data)
{
    QStringList paths;
    if (!data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(url.toLocalFile());
    }
    return paths;
}

} // namespace

// The numbering behind a dragged project's position: mimeData() writes an index into this list and
// dropProject() reads it back, so both must use the same list. The collection's full array may
// number the projects differently while faded ones are hidden.
QList<Project *> ProjectListModel::shownProjects() const
{
    return m_collection->hideFadedProjects() ? m_collection->visibleProjects() : m_collection->projectArray();
}

QStringList ProjectListModel::mimeTypes() const
{
    return { type(dragEntriesMimeType), type(dragFlatFeeEntriesMimeType), type(dragProjectsMimeType),
        type(customerMimeType), type(vcardMimeType), type(legacyVcardMimeType), QStringLiteral("text/uri-list") };
}

Qt::DropActions ProjectListModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions ProjectListModel::supportedDragActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

QMimeData *ProjectListModel::mimeData(const QModelIndexList &indexes) const
{
    // Cleared first, so a drag that yields no data cannot leave the item of an earlier drag behind
    // for a later drop to move.
    m_draggedItem = nullptr;
    if (indexes.isEmpty())
        return nullptr;
    const QModelIndex first = indexes.first();
    if (const EntryBase *entry = entryAt(first)) {
        m_draggedItem = entry;
        return dragData(*entry).release();
    }
    if (Project *project = projectAt(first)) {
        const qsizetype index = shownProjects().indexOf(project);
        if (index < 0)
            return nullptr;
        m_draggedItem = project;
        auto data = std::make_unique<QMimeData>();
        // The payload is only the position as decimal text, "2" for the third shown project. Which
        // project it was is kept in m_draggedItem and compared on the drop.
        data->setData(type(dragProjectsMimeType), QByteArray::number(index));
        return data.release();
    }
    return nullptr;
}

bool ProjectListModel::canDropMimeData(
    const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) const
{
    Q_UNUSED(action);
    Q_UNUSED(column);
    if (!data)
        return false;
    // Qt passes row -1 for a drop directly on an item and a row from 0 up for a gap between rows.
    // Row -1 with an invalid parent is the empty area of the view.
    const bool ontoItem = row == -1 && parent.isValid();
    const bool ontoProject = ontoItem && projectAt(parent);
    // The formats are tested in the same order as in dropMimeData(), so data that carries several
    // is judged by the rule of the format that will be used.
    if (hasEntryDrag(data))
        return ontoProject;
    // A gap between projects has the invalid root as its parent; a gap between the entries of a
    // project has that project and is refused.
    if (data->hasFormat(type(dragProjectsMimeType)))
        return row != -1 && !parent.isValid();
    if (data->hasFormat(type(customerMimeType)))
        return ontoProject;
    if (hasCard(data))
        return ontoProject && (m_cardImporter || m_collection->customerStorage());
    if (data->hasUrls())
        return ontoItem;
    return true;
}

bool ProjectListModel::dropMimeData(
    const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent)
{
    // The position rules are enforced here because the helpers see only part of the position:
    // dropProject(), for one, gets the row but not the parent.
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    Project *target = projectAt(parent);
    bool done = false;
    if (data->hasFormat(type(dragEntriesMimeType)))
        done = dropEntries(data->data(type(dragEntriesMimeType)), false, target);
    else if (data->hasFormat(type(dragFlatFeeEntriesMimeType)))
        done = dropEntries(data->data(type(dragFlatFeeEntriesMimeType)), true, target);
    else if (data->hasFormat(type(dragProjectsMimeType)))
        done = dropProject(data->data(type(dragProjectsMimeType)), row);
    else if (data->hasFormat(type(customerMimeType)))
        done = dropCustomer(data->data(type(customerMimeType)), target);
    else if (hasCard(data))
        done = dropCard(data, target);
    else if (data->hasUrls())
        done = dropFiles(data, parent);
    // Ends the drag whether or not the helper took the data. If the same data is dropped again, an
    // entry is added as a copy and a project is refused.
    m_draggedItem = nullptr;
    return done;
}

// Null when the drag began elsewhere, or when the entry was deleted or its encoding changed since.
// Comparing the encoding as well as the address matters because a new entry may have been
// allocated where a deleted one stood.
EntryBase *ProjectListModel::liveDraggedEntry(const QByteArray &bytes) const
{
    if (!m_draggedItem)
        return nullptr;
    // Found by address among the collection's entries before it is touched, and taken only when
    // it still is what the drag carries.
    for (Project *project : m_collection->projectArray()) {
        for (const auto &entry : project->entries()) {
            if (entry.get() == m_draggedItem)
                return encode(*entry) == bytes ? entry.get() : nullptr;
        }
    }
    return nullptr;
}

bool ProjectListModel::dropEntries(const QByteArray &bytes, bool flatFee, Project *target)
{
    std::unique_ptr<EntryBase> entry = decode(bytes, flatFee);
    if (!entry || !target)
        return false;
    // For a drag from this list the original goes to the collection together with its decoded
    // copy, as a move. Otherwise the copy is simply added and no listed entry is taken away.
    if (EntryBase *dragged = liveDraggedEntry(bytes); dragged && dragged->isFlatFee() == flatFee)
        return m_collection->moveEntry(dragged, std::move(entry), target) != nullptr;
    return m_collection->addEntry(std::move(entry), target) != nullptr;
}

bool ProjectListModel::dropProject(const QByteArray &text, int row)
{
    int dragged = -1;
    if (!parseDecimal(text, &dragged))
        return false;
    const QList<Project *> shown = shownProjects();
    // The number may come from another list or from before this one changed, so it is checked
    // against the current list before it is used.
    if (dragged < 0 || dragged >= shown.size() || row < 0)
        return false;
    Project *project = shown.at(dragged);
    // A project position means something only in the list it was dragged from.
    if (project != m_draggedItem)
        return false;
    // The row is a gap counted with the dragged project still in place, so moving down loses one:
    // from 1 to gap 4 gives 3, while from 3 to gap 1 stays 1. Both gaps next to the project give
    // its own position.
    const int to = dragged >= row ? row : row - 1;
    m_collection->moveProject(project, to);
    return true;
}

bool ProjectListModel::dropCustomer(const QByteArray &text, Project *target)
{
    int id = -1;
    if (!target || !parseDecimal(text, &id) || id < 0)
        return false;
    // Without a customer storage the id cannot be looked up and is taken as it stands; with one,
    // an unknown id is refused and the project keeps its customer.
    if (m_collection->customerStorage() && !m_collection->customerStorage()->customerWithID(id))
        return false;
    m_collection->assignCustomerWithID(id, target);
    return true;
}

bool ProjectListModel::dropCard(const QMimeData *data, Project *target)
{
    if (!target || (!m_cardImporter && !m_collection->customerStorage()))
        return false;
    const QByteArray card = data->hasFormat(type(vcardMimeType)) ? data->data(type(vcardMimeType))
                                                                 : data->data(type(legacyVcardMimeType));
    // A missing format gives an empty array, which split() turns into one empty part, so the
    // identifier is then an empty string. Of several identifiers the first is used, in line with
    // the first person taken from the card below.
    const QList<QByteArray> ids = data->data(type(personIdsMimeType)).split('\n');
    const QString personId = ids.isEmpty() ? QString() : QString::fromUtf8(ids.first().trimmed());
    int id = -1;
    if (m_cardImporter) {
        id = m_cardImporter(card, personId);
    } else {
        const QList<VCardPerson> people = VCard::parse(card);
        if (!people.isEmpty())
            id = m_collection->customerStorage()->addCustomerFromABPerson(&people.first(), personId);
    }
    // Covers a failed import as well as a card without any person, where id is still -1.
    if (id < 0)
        return false;
    m_collection->assignCustomerWithID(id, target);
    return true;
}

bool ProjectListModel::dropFiles(const QMimeData *data, const QModelIndex &target)
{
    const QStringList paths = localFiles(data);
    if (paths.isEmpty())
        return false;
    if (EntryBase *entry = entryAt(target)) {
        entry->addAttachments(paths);
        m_collection->recordChanged(entry);
        return true;
    }
    if (Project *project = projectAt(target)) {
        project->addAttachments(paths);
        m_collection->projectValuesChanged(project);
        return true;
    }
    return false;
}

// ---- Clipboard ----

bool ProjectListModel::isEditCommandEnabled(
    EditCommand command, const QModelIndex &selected, const QMimeData *clipboard) const
{
    const bool entry = entryAt(selected) != nullptr;
    const bool project = projectAt(selected) != nullptr;
    if (!entry && !project)
        return false;
    if (command == CopyCommand || command == CutCommand)
        return entry;
    // Paste is offered on both kinds of row, since paste() takes an entry's project as the target.
    return hasClipboardEntry(clipboard);
}

std::unique_ptr<QMimeData> ProjectListModel::copy(const QModelIndex &selected) const
{
    const EntryBase *entry = entryAt(selected);
    return entry ? clipboardData(*entry) : nullptr;
}

std::unique_ptr<QMimeData> ProjectListModel::cut(const QModelIndex &selected)
{
    EntryBase *entry = entryAt(selected);
    if (!entry)
        return nullptr;
    std::unique_ptr<QMimeData> data = clipboardData(*entry);
    // Everything needed is read before deleteEntry(), after which the entry must not be used. A
    // new cut replaces whatever an earlier one left here.
    m_cut = CutEntry { encode(*entry), entry->isChecked(), entry->attachments() };
    m_collection->deleteEntry(entry, entry->parent(), tr("Cut Entry"));
    return data;
}

EntryBase *ProjectListModel::paste(const QModelIndex &selected, const QMimeData *clipboard)
{
    Project *target = projectOf(selected);
    if (!target)
        return nullptr;
    std::unique_ptr<EntryBase> entry = entryFromClipboard(clipboard);
    if (!entry)
        return nullptr;
    // The bytes decide, not the mere fact of an earlier cut: if other data has reached the
    // clipboard since, the pasted entry gets nothing from m_cut and m_cut stays for a later match.
    if (m_cut) {
        const QString format = type(entry->isFlatFee() ? flatFeeEntriesMimeType : entriesMimeType);
        if (clipboard->data(format) == m_cut->payload) {
            entry->setChecked(m_cut->checked);
            entry->setAttachments(m_cut->attachments);
            // Good for one paste. Pasting the same clipboard again adds an entry without the
            // remembered check mark and attachments.
            m_cut.reset();
        }
    }
    return m_collection->addEntry(std::move(entry), target, tr("Paste Entry"));
}
