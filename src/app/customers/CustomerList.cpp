/*
 * Connects the customer table with the storage, the customer sheet and the desktop. The table
 * turns mouse events into check box and row clicks, which the sidebar answers by toggling a
 * customer or asking for its details. Commands from the menu and the footer act on the selected
 * customer, looked up afresh each time, and changes go to the storage, whose model then resets the
 * table. Creating and editing run in two steps: openSheet() shows the sheet and returns, and
 * customerSheetDidEnd() stores what was entered.
 */
#include "CustomerList.h"

#include "CheckboxImage.h"
#include "CustomerCard.h"
#include "CustomerSheet.h"
#include "CustomerTableModel.h"

#include "collection/ProjectCollection.h"

#include <QAction>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// ---- The table ----

CustomerTableView::CustomerTableView(QWidget *parent)
    : QTableView(parent)
{
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setEditTriggers(NoEditTriggers);
    setWordWrap(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setDropIndicatorShown(false);
    setIconSize(CheckboxImage::size());
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setMinimumSectionSize(CheckboxImage::size().width() + 8);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The taller of text and check box decides: a font height of 12 gives max(18, 20) = 20 pixels,
    // one of 18 gives max(24, 20) = 24.
    verticalHeader()->setDefaultSectionSize(qMax(fontMetrics().height() + 6, CheckboxImage::size().height() + 4));
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void CustomerTableView::mousePressEvent(QMouseEvent *event)
{
    // Noted before the base class handles the press, as that may change the selection and so run
    // other code.
    m_pressed = indexAt(event->position().toPoint());
    QTableView::mousePressEvent(event);
}

void CustomerTableView::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex released = indexAt(event->position().toPoint());
    // A click needs the left button to go down and up on the same cell. Pressing on the name and
    // releasing on the check box counts as neither kind of click.
    const bool click = event->button() == Qt::LeftButton && released.isValid() && released == m_pressed;
    // Cleared with each release. The second press of a double click on a cell arrives as a
    // double-click event and not in mousePressEvent(), so its release finds no pressed cell and a
    // check box is not toggled back.
    m_pressed = QPersistentModelIndex();
    QTableView::mouseReleaseEvent(event);
    if (!click)
        return;
    if (released.column() == CustomerTableModel::IconColumn)
        emit checkBoxClicked(released);
    else
        emit rowClicked(released);
}

// ---- The sidebar ----

CustomerList::CustomerList(CustomerStorage *storage, ProjectCollection *collection, QWidget *parent)
    : QWidget(parent)
    , m_storage(storage)
    , m_collection(collection)
    , m_openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("customerList"));
    // The collection hides the projects of unchecked customers and shares its undo stack with the
    // list, so a deleted customer comes back with its projects.
    if (m_collection->customerStorage() != m_storage)
        m_collection->setCustomerStorage(m_storage);

    m_model = new CustomerTableModel(m_storage, this);
    m_table = new CustomerTableView(this);
    m_table->setObjectName(QStringLiteral("customerTable"));
    m_table->setModel(m_model);
    // Must follow setModel(): until then the header has no sections to configure.
    m_table->horizontalHeader()->setSectionResizeMode(CustomerTableModel::IconColumn, QHeaderView::Fixed);
    // 14 + 12 = 26 pixels, above the header's minimum of 14 + 8 = 22.
    m_table->horizontalHeader()->resizeSection(CustomerTableModel::IconColumn, CheckboxImage::size().width() + 12);

    // The menu comes first because the footer hands m_menu to one of its buttons.
    buildMenu();
    buildFooter();

    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &CustomerList::rememberSelection);
    // Connected after setModel(), so the view has dealt with the reset itself before a row is
    // selected again; the other way round it would clear that selection.
    connect(m_model, &QAbstractItemModel::modelReset, this, &CustomerList::restoreSelection);
    connect(m_table, &CustomerTableView::checkBoxClicked, this, [this](const QModelIndex &index) {
        if (Customer *customer = m_model->customerAt(index))
            m_storage->toggleVisible(customer);
    });
    // Clicking the row that is already selected changes no selection, so this connection is what
    // asks for its details again. A click on another row asks twice, for the same customer.
    connect(m_table, &CustomerTableView::rowClicked, this,
        [this](const QModelIndex &index) { emit customerDetailsRequested(m_model->customerAt(index)); });
    connect(m_table, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (Customer *customer = m_model->customerAt(index))
            openSheet(customer);
    });
    // setModel() creates the selection model, so this connection has to come after it and would
    // have to be made again if the table were given another model.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        updateCommands();
        emit customerDetailsRequested(selectedCustomer());
    });
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        updateCommands();
        // A scroll area reports this position in the coordinates of its viewport, not of the
        // table's outer frame.
        m_menu->popup(m_table->viewport()->mapToGlobal(position));
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_footer);
    // Runs last, as it touches the menu actions, the remove button and the selection model.
    updateCommands();
}

CustomerList::~CustomerList() = default;

void CustomerList::buildMenu()
{
    m_menu = new QMenu(this);
    m_menu->addAction(tr("New Customer…"), this, &CustomerList::createCustomer);
    m_editAction = m_menu->addAction(tr("Edit Customer…"), this, &CustomerList::editCustomer);
    m_deleteAction = m_menu->addAction(tr("Delete Customer"), this, &CustomerList::deleteCustomer);
    m_menu->addSeparator();
    m_menu->addAction(tr("Check All"), this, &CustomerList::checkAll);
    m_menu->addAction(tr("Check None"), this, &CustomerList::checkNone);
    m_checkOthersAction = m_menu->addAction(tr("Check Others"), this, &CustomerList::checkOthers);
    m_uncheckOthersAction = m_menu->addAction(tr("Uncheck Others"), this, &CustomerList::uncheckOthers);
    m_menu->addSeparator();
    m_openCardAction = m_menu->addAction(tr("Open in Address Book"), this, &CustomerList::openCustomerInAddressBook);
    // The same menu also opens from the footer button, which does not pass through the context
    // menu handler; this keeps its actions up to date there too.
    connect(m_menu, &QMenu::aboutToShow, this, &CustomerList::updateCommands);
}

void CustomerList::buildFooter()
{
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("customerFooter"));
    m_footer = footer;
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    auto makeButton = [footer](const QString &themeIcon, const QString &fallback, const QString &tip) {
        auto *button = new QToolButton(footer);
        button->setAutoRaise(true);
        // fromTheme() gives a null icon when the theme has none of that name; the button then
        // shows the fallback character instead of staying blank.
        const QIcon icon = QIcon::fromTheme(themeIcon);
        if (icon.isNull())
            button->setText(fallback);
        else
            button->setIcon(icon);
        button->setToolTip(tip);
        return button;
    };
    QToolButton *addButton = makeButton(QStringLiteral("list-add"), QStringLiteral("+"), tr("New Customer"));
    m_removeButton = makeButton(QStringLiteral("list-remove"), QStringLiteral("−"), tr("Delete Customer"));
    QToolButton *menuButton = makeButton(QStringLiteral("emblem-system"), QStringLiteral("⚙"), tr("Customer Commands"));
    menuButton->setMenu(m_menu);
    // A press opens the menu at once, so this button needs no clicked() connection.
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    connect(addButton, &QToolButton::clicked, this, &CustomerList::createCustomer);
    connect(m_removeButton, &QToolButton::clicked, this, &CustomerList::deleteCustomer);
    row->addWidget(addButton);
    row->addWidget(m_removeButton);
    row->addWidget(menuButton);
    row->addStretch(1);
}

void CustomerList::updateCommands()
{
    const Customer *selected = selectedCustomer();
    const bool hasSelection = selected != nullptr;
    for (QAction *action : { m_editAction, m_deleteAction, m_checkOthersAction, m_uncheckOthersAction })
        action->setEnabled(hasSelection);
    // The check for a selection comes first and keeps the null pointer from being used.
    m_openCardAction->setEnabled(hasSelection && !selected->ABid().isEmpty());
    m_removeButton->setEnabled(hasSelection);
}

Customer *CustomerList::selectedCustomer() const
{
    // Whole rows are selected, one at a time, so this list holds at most one index.
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : m_model->customerAt(rows.first());
}

int CustomerList::selectedCustomerID() const
{
    const Customer *customer = selectedCustomer();
    // -1 stands for no selection, and restoreSelection() tests for the same value.
    return customer ? customer->customerID() : -1;
}

void CustomerList::selectCustomer(int customerID)
{
    const QModelIndex index = m_model->indexForCustomer(customerID);
    // An id that has no row clears the selection instead of leaving another customer selected, on
    // which the next command would act.
    if (!index.isValid()) {
        m_table->clearSelection();
        return;
    }
    m_table->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Moves the keyboard position along with the selection and scrolls the row into view.
    m_table->setCurrentIndex(index);
}

void CustomerList::rememberSelection()
{
    m_selectedBeforeReset = selectedCustomerID();
}

void CustomerList::restoreSelection()
{
    // A reset drops the selection; the same customer is selected again wherever sorting put it.
    if (m_selectedBeforeReset != -1)
        selectCustomer(m_selectedBeforeReset);
    // A reset empties the selection model without selectionChanged, so the commands would keep
    // their old state when no customer is selected again.
    updateCommands();
}

// ---- Commands ----

void CustomerList::createCustomer()
{
    openSheet(nullptr);
}

void CustomerList::editCustomer()
{
    if (Customer *customer = selectedCustomer())
        openSheet(customer);
}

void CustomerList::openSheet(Customer *customer)
{
    // One sheet at a time: while one is open, further requests, such as another double click, do
    // nothing.
    if (m_sheet)
        return;
    // The parent is the whole window rather than the sidebar. Should the window delete the sheet,
    // the QPointer turns null by itself.
    m_sheet = new CustomerSheet(m_storage, window());
    connect(m_sheet, &QDialog::finished, this, &CustomerList::customerSheetDidEnd);
    connect(m_sheet, &CustomerSheet::openInAddressBookRequested, this, &CustomerList::openCardOf);
    if (customer)
        m_sheet->openForEdit(customer);
    else
        m_sheet->openForNew();
}

void CustomerList::customerSheetDidEnd(int result)
{
    CustomerSheet *sheet = m_sheet;
    // Cleared before anything else, so that code reached from here can open a new sheet; the local
    // pointer serves for the rest.
    m_sheet = nullptr;
    if (!sheet)
        return;
    // The sheet is still emitting finished() at this point, so it cannot be deleted directly.
    // Deletion waits for the event loop, which keeps its name, colour and picture readable below.
    sheet->deleteLater();
    if (result != QDialog::Accepted)
        return;
    // A new customer is selected by the id the storage returns. An edited one is looked up first,
    // as it may have left the list while the sheet was open; then nothing is stored.
    if (sheet->mode() == CustomerSheet::Mode::New) {
        const int customerID = m_storage->createCustomer(sheet->name(), sheet->color(), sheet->image());
        selectCustomer(customerID);
    } else if (m_storage->indexOfCustomer(sheet->editedCustomer()) >= 0) {
        m_storage->editCustomer(sheet->editedCustomer(), sheet->name(), sheet->color(), sheet->image());
    }
    emit customerEdited();
}

void CustomerList::deleteCustomer()
{
    if (const Customer *customer = selectedCustomer())
        m_storage->deleteCustomerWithID(customer->customerID());
}

void CustomerList::checkAll()
{
    m_storage->checkAll();
}

void CustomerList::checkNone()
{
    m_storage->checkNone();
}

void CustomerList::checkOthers()
{
    if (const Customer *customer = selectedCustomer())
        m_storage->checkOthers(customer);
}

void CustomerList::uncheckOthers()
{
    if (const Customer *customer = selectedCustomer())
        m_storage->uncheckOthers(customer);
}

// The id list holds one entry at most, so importCards() gives personId to the first person and the
// others fall back on the UID in the card. With "A1" and two people, the first gets "A1". If the
// first is not added but the second is, the second's customer id is returned.
int CustomerList::addCustomerFromCard(const QByteArray &vcard, const QString &personId)
{
    CustomerTableModel::Card card { vcard, {} };
    if (!personId.isEmpty())
        card.personIds.append(personId);
    const QList<int> added = m_model->importCards({ card });
    return added.isEmpty() ? -1 : added.first();
}

void CustomerList::openCustomerInAddressBook()
{
    openCardOf(selectedCustomer());
}

// Serves both the menu command, with the selected customer or null, and the button in the sheet,
// with the customer being edited.
void CustomerList::openCardOf(const Customer *customer)
{
    if (!customer || customer->ABid().isEmpty())
        return;
    const QString path = CustomerCard::writeToPrivateFile(*customer);
    // Calling an empty std::function throws, so an opener that was set to nothing is skipped, as
    // is a card that could not be written.
    if (!path.isEmpty() && m_openUrl)
        m_openUrl(QUrl::fromLocalFile(path));
}
