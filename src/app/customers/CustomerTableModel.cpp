/*
 * Presents the storage's customers as a two-column table, a check box picture and a name, and
 * handles drags out of it and drops onto it. It keeps no copy of the customers: row numbers are
 * positions in the storage, and each change there resets the whole model. A drop goes through
 * canDropMimeData(), then cardsOf(), which gathers the card data and person ids, and then
 * importCards(), which adds the customers. importCards() also serves callers that already hold a
 * card.
 */
#include "CustomerTableModel.h"

#include "CheckboxImage.h"

#include "collection/EntryClipboard.h"
#include "people/CustomerStorage.h"
#include "platform/VCard.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace {

QString type(const char *name)
{
    return QString::fromLatin1(name);
}

bool isCardFile(const QUrl &url)
{
    return url.isLocalFile() && url.toLocalFile().endsWith(QLatin1String(".vcf"), Qt::CaseInsensitive);
}

QByteArray readCardFile(const QString &path)
{
    QFile file(path);
    // A file over the limit is treated like one that cannot be opened: empty bytes, which
    // cardsOf() leaves out. The read is limited as well, so a file that grows after the size check
    // still cannot exceed it.
    if (QFileInfo(path).size() > VCard::maximumInputSize || !file.open(QIODevice::ReadOnly))
        return {};
    return file.read(VCard::maximumInputSize);
}

} // namespace

CustomerTableModel::CustomerTableModel(CustomerStorage *storage, QObject *parent)
    : QAbstractTableModel(parent)
    , m_storage(storage)
{
    // Every change of the list may reorder it (additions sort), so the table starts afresh.
    connect(m_storage, &CustomerStorage::customersChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

Customer *CustomerTableModel::customerAt(const QModelIndex &index) const
{
    return index.isValid() ? m_storage->customerWithIndex(index.row()) : nullptr;
}

QModelIndex CustomerTableModel::indexForCustomer(int customerID, int column) const
{
    const int row = m_storage->indexOfCustomer(m_storage->customerWithID(customerID));
    // A negative position means the customer is not in the list and becomes an invalid index,
    // which callers must test for.
    return row >= 0 ? index(row, column) : QModelIndex();
}

QString CustomerTableModel::columnIdentifier(int column)
{
    return column == IconColumn ? QStringLiteral("icon") : QStringLiteral("name");
}

int CustomerTableModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children. Giving the full count for a valid parent would describe a tree that
    // repeats itself without end.
    return parent.isValid() ? 0 : m_storage->count();
}

int CustomerTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CustomerTableModel::data(const QModelIndex &index, int role) const
{
    const Customer *customer = customerAt(index);
    if (!customer)
        return {};
    // Answered before the columns part, so either cell of a row gives the id.
    if (role == CustomerIDRole)
        return customer->customerID();
    if (index.column() == IconColumn) {
        if (role == Qt::DecorationRole) {
            // The picture is drawn at the screen's pixel ratio to stay sharp: a ratio of 2 gives
            // 28 × 32 pixels for 14 × 16 points.
            const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
            return CheckboxImage::checkboxWithColor(customer->color(), customer->visible(), ratio);
        }
        // The check box is a picture and not a Qt check state, so this text is what tells a screen
        // reader whether it is checked.
        if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
            return customer->visible() ? tr("Projects shown") : tr("Projects hidden");
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return customer->name();
    return {};
}

Qt::ItemFlags CustomerTableModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the empty area around the rows, where cards can be dropped too.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // Cards dropped on a row are taken as dropped on the table.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList CustomerTableModel::mimeTypes() const
{
    return { type(CustomerStorage::dragMimeType), type(EntryClipboard::vcardMimeType),
        type(EntryClipboard::legacyVcardMimeType), QStringLiteral("text/uri-list") };
}

QMimeData *CustomerTableModel::mimeData(const QModelIndexList &indexes) const
{
    // Only the first dragged row counts.
    for (const QModelIndex &index : indexes) {
        // A dragged row arrives as one index per column, both for the same customer, so returning
        // at the first one loses nothing. The caller owns the returned object; null starts no
        // drag.
        if (const Customer *customer = customerAt(index)) {
            auto *data = new QMimeData;
            data->setData(type(CustomerStorage::dragMimeType), CustomerStorage::dragData(*customer));
            return data;
        }
    }
    return nullptr;
}

Qt::DropActions CustomerTableModel::supportedDragActions() const
{
    // Assigning a customer copies its id; the row stays where it is.
    return Qt::CopyAction;
}

Qt::DropActions CustomerTableModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::LinkAction | Qt::MoveAction;
}

bool CustomerTableModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    // The table is source and target at once; refusing its own format keeps a customer dragged
    // within it from being dropped there.
    if (!data || data->hasFormat(type(CustomerStorage::dragMimeType)))
        return false;
    if (data->hasFormat(type(EntryClipboard::vcardMimeType))
        || data->hasFormat(type(EntryClipboard::legacyVcardMimeType)))
        return true;
    const QList<QUrl> urls = data->urls();
    // One card file among the dropped files is enough, as cardsOf() passes over the rest.
    return std::any_of(urls.begin(), urls.end(), isCardFile);
}

bool CustomerTableModel::dropMimeData(
    const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent)
{
    // Checked again because a drop can be requested without asking first; it also rules out null
    // data. The position goes unused, as the storage decides where a customer is placed.
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    return !importCards(cardsOf(data)).isEmpty();
}

QList<CustomerTableModel::Card> CustomerTableModel::cardsOf(const QMimeData *data)
{
    QList<Card> cards;
    QStringList ids;
    // One id per line: "A1\r\nB2\n" gives "A1" and "B2", with the carriage return trimmed and the
    // empty piece after the last break dropped.
    for (const QByteArray &line : data->data(type(EntryClipboard::personIdsMimeType)).split('\n')) {
        if (!line.trimmed().isEmpty())
            ids.append(QString::fromUtf8(line.trimmed()));
    }
    // The first format present wins and ends the search, so a card offered under both type names,
    // or along with a file, is not imported twice.
    for (const char *format : { EntryClipboard::vcardMimeType, EntryClipboard::legacyVcardMimeType }) {
        if (data->hasFormat(type(format))) {
            cards.append({ data->data(type(format)), ids });
            return cards;
        }
    }
    for (const QUrl &url : data->urls()) {
        if (!isCardFile(url))
            continue;
        const QByteArray bytes = readCardFile(url.toLocalFile());
        // Files come without separate ids, so each person's UID from the card is used.
        if (!bytes.isEmpty())
            cards.append({ bytes, {} });
    }
    return cards;
}

QList<int> CustomerTableModel::importCards(const QList<Card> &cards)
{
    QList<int> added;
    for (const Card &card : cards) {
        const QList<VCardPerson> people = VCard::parse(card.data);
        for (qsizetype i = 0; i < people.size(); ++i) {
            // Ids belong to people by position. With the single id "A1" and two people, the first
            // takes "A1" and the second its own uniqueId().
            const QString personId = i < card.personIds.size() ? card.personIds.at(i) : people.at(i).uniqueId();
            const int customerID = m_storage->addCustomerFromABPerson(&people.at(i), personId);
            // A negative result is no customer id and is left out, so the list can be shorter than
            // the number of people. An empty list makes dropMimeData() report that the drop
            // failed.
            if (customerID >= 0)
                added.append(customerID);
        }
    }
    return added;
}
