#pragma once

#include "CustomerSheet.h"
#include "people/CustomerStorage.h"

#include <QPointer>
#include <QTableView>
#include <QWidget>

#include <functional>

class CustomerTableModel;
class ProjectCollection;
class QAction;
class QMenu;
class QToolButton;
class QUrl;

// The table of the customer sidebar: a click on a row's check box shows or hides the customer's
// projects, a click elsewhere in the row shows the customer's details, a double click edits it.
// Rows drag as customers onto projects; address-book cards dropped on it become customers.
class CustomerTableView : public QTableView
{
    Q_OBJECT

public:
    explicit CustomerTableView(QWidget *parent = nullptr);

signals:
    void checkBoxClicked(const QModelIndex &index);
    void rowClicked(const QModelIndex &index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPersistentModelIndex m_pressed;
};

// The customer sidebar of the main window: the table above a small footer (add, remove and a menu
// with the check commands and the commands on the selected customer), and the customer sheet.
class CustomerList : public QWidget
{
    Q_OBJECT

public:
    // Gives the collection this customer list when it has none yet (hiding projects, shared undo).
    CustomerList(CustomerStorage *storage, ProjectCollection *collection, QWidget *parent = nullptr);
    ~CustomerList() override;

    CustomerTableView *customerTable() const { return m_table; }
    CustomerTableModel *model() const { return m_model; }
    CustomerStorage *storage() const { return m_storage; }
    // The menu of the footer and the table's context menu.
    QMenu *customerMenu() const { return m_menu; }
    // The strip of buttons under the table.
    QWidget *footer() const { return m_footer; }

    Customer *selectedCustomer() const;
    int selectedCustomerID() const;
    void selectCustomer(int customerID);

    // The open customer sheet, or null.
    CustomerSheet *openSheet() const { return m_sheet; }

    // How a file is handed to the desktop; tests replace it.
    using UrlOpener = std::function<bool(const QUrl &)>;
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }

    // Commands.
    void createCustomer();
    void editCustomer();
    void deleteCustomer();
    void checkAll();
    void checkNone();
    void checkOthers();
    void uncheckOthers();
    // A card dropped elsewhere (the project list): one customer per person of the card, the
    // first taking the given address-book id. The first new customer's id, or -1.
    int addCustomerFromCard(const QByteArray &vcard, const QString &personId);
    // Hands the selected customer's card to the desktop's contacts program. Nothing for a
    // customer that did not come from an address book.
    void openCustomerInAddressBook();
    void updateCommands();

signals:
    // The details view should show this customer (null: nothing).
    void customerDetailsRequested(Customer *customer);
    // A customer sheet ended with a change: the details and the status menu update.
    void customerEdited();

private:
    void buildFooter();
    void buildMenu();
    void openSheet(Customer *customer);
    void customerSheetDidEnd(int result);
    void openCardOf(const Customer *customer);
    void rememberSelection();
    void restoreSelection();

    CustomerStorage *m_storage;
    ProjectCollection *m_collection;
    CustomerTableModel *m_model = nullptr;
    CustomerTableView *m_table = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_editAction = nullptr;
    QAction *m_deleteAction = nullptr;
    QAction *m_checkOthersAction = nullptr;
    QAction *m_uncheckOthersAction = nullptr;
    QAction *m_openCardAction = nullptr;
    QToolButton *m_removeButton = nullptr;
    QWidget *m_footer = nullptr;
    QPointer<CustomerSheet> m_sheet;
    int m_selectedBeforeReset = -1;
    UrlOpener m_openUrl;
};
