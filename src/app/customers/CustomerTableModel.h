#pragma once

#include <QAbstractTableModel>
#include <QList>

class Customer;
class CustomerStorage;
struct VCardPerson;

// The customer table: one row per customer in list order, the check box in the "icon" column and
// the name beside it. Rows drag as the customer's id; address-book cards (vCard data or .vcf
// files) dropped anywhere on the table become new customers.
class CustomerTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { IconColumn, NameColumn, ColumnCount };
    enum Role { CustomerIDRole = Qt::UserRole + 1 };

    explicit CustomerTableModel(CustomerStorage *storage, QObject *parent = nullptr);

    CustomerStorage *storage() const { return m_storage; }
    Customer *customerAt(const QModelIndex &index) const;
    QModelIndex indexForCustomer(int customerID, int column = NameColumn) const;

    // The column identifier of the design: "icon" for the check box, "name" for the rest.
    static QString columnIdentifier(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(
        const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) const override;
    bool dropMimeData(
        const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent) override;

    // The cards a drop carries: the vCard data, else the .vcf files, with the ids the address book
    // gave for them. Files larger than a card can be are not read.
    struct Card
    {
        QByteArray data;
        QStringList personIds;
    };
    static QList<Card> cardsOf(const QMimeData *data);
    // Adds one customer per person of the cards; the ids of the new customers.
    QList<int> importCards(const QList<Card> &cards);

private:
    CustomerStorage *m_storage;
};
