/*
 * Owns the customers, loads them from a file and writes them back after changes. Adding and
 * deleting travel as a MembershipCommand through apply(), which uses the undo stack when there is
 * one; the command then calls insertCustomer or takeCustomer, which change the list, update the
 * projects, save and signal. Edits and visibility changes act on the customer directly, without an
 * undo step. Ids come from a counter that only rises, and -1 marks a customer without one.
 */
#include "CustomerStorage.h"

#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/VCard.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QUndoCommand>

#include <algorithm>

namespace {

// Refers to the storage constructed last. The QPointer turns null by itself when that object is
// destroyed, so no dangling pointer is handed out.
QPointer<CustomerStorage> &latestInstance()
{
    static QPointer<CustomerStorage> instance;
    return instance;
}

QString translated(const char *text)
{
    return QCoreApplication::translate("CustomerStorage", text);
}

} // namespace

// One step that moves a customer into or out of the list. Adding and deleting are the same step
// in opposite directions, so undo of one is redo of the other; while the customer is out of the
// list the command owns it, together with the projects that lost it.
class CustomerStorage::MembershipCommand : public QUndoCommand
{
public:
    // Adding: the customer is out of the list now and goes in on redo.
    MembershipCommand(CustomerStorage *storage, std::unique_ptr<Customer> customer, const QList<Project *> &projects)
        : QUndoCommand(translated("Create customer"))
        , m_storage(storage)
        , m_customerID(customer->customerID())
        , m_customer(std::move(customer))
        , m_projects(projects)
        , m_addsOnRedo(true)
    {
    }
    // Deleting: the customer is in the list now and leaves it on redo.
    MembershipCommand(CustomerStorage *storage, int customerID)
        : QUndoCommand(translated("Delete customer"))
        , m_storage(storage)
        , m_customerID(customerID)
        , m_addsOnRedo(false)
    {
    }

    // An adding command puts the customer in on redo and takes it out on undo; a deleting command
    // does the reverse.
    void redo() override { m_addsOnRedo ? putIn() : takeOut(); }
    void undo() override { m_addsOnRedo ? takeOut() : putIn(); }

private:
    // The move empties m_customer, so a second call does nothing until takeOut has filled it
    // again.
    void putIn()
    {
        if (m_storage && m_customer)
            m_storage->insertCustomer(std::move(m_customer), m_projects);
    }
    // The customer is found by id. When it is found, m_projects is replaced by the projects that
    // lost it just now, and a later putIn assigns the customer to exactly those.
    void takeOut()
    {
        if (m_storage)
            m_customer = m_storage->takeCustomer(m_customerID, &m_projects);
    }

    // Commands may outlive the storage on the undo stack; the pointer is then null and both
    // directions do nothing.
    QPointer<CustomerStorage> m_storage;
    // Must stay declared before m_customer: members are initialised in declaration order, and the
    // adding constructor reads the id from the customer before moving it away.
    const int m_customerID;
    std::unique_ptr<Customer> m_customer;
    QList<Project *> m_projects;
    const bool m_addsOnRedo;
};

QString CustomerStorage::defaultFilePath()
{
    return Paths::supportFolder() + QStringLiteral("/customers.plist");
}

CustomerStorage::CustomerStorage(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
{
    // Loading signals customersChanged while nobody can be connected to this object yet, so users
    // read the first list through customers().
    latestInstance() = this;
    loadCustomers();
}

CustomerStorage::~CustomerStorage() = default;

CustomerStorage *CustomerStorage::currentInstance()
{
    return latestInstance();
}

// The pointers remain owned by the storage. Deleting moves the customer into the command without
// changing its address, and undo brings the same object back.
QList<Customer *> CustomerStorage::customers() const
{
    QList<Customer *> list;
    list.reserve(qsizetype(m_customers.size()));
    for (const auto &customer : m_customers)
        list.append(customer.get());
    return list;
}

Customer *CustomerStorage::customerWithIndex(int index) const
{
    // Positions shift whenever the list is sorted or a customer is removed, so an index should not
    // be kept across changes.
    if (index < 0 || index >= count())
        return nullptr;
    return m_customers.at(size_t(index)).get();
}

int CustomerStorage::indexOfCustomer(const Customer *customer) const
{
    const auto found = std::find_if(m_customers.cbegin(), m_customers.cend(),
        [customer](const auto &candidate) { return candidate.get() == customer; });
    return found == m_customers.cend() ? -1 : int(found - m_customers.cbegin());
}

Customer *CustomerStorage::customerWithID(int customerID) const
{
    for (const auto &customer : m_customers)
        if (customer->customerID() == customerID)
            return customer.get();
    return nullptr;
}

// The comparison is exact, unlike the sort order, which ignores case: "Acme" and "acme" count as
// two names. Among duplicates the first in the list wins.
Customer *CustomerStorage::customerWithName(const QString &name) const
{
    for (const auto &customer : m_customers)
        if (customer->name() == name)
            return customer.get();
    return nullptr;
}

bool CustomerStorage::customerExists(const QString &name) const
{
    return customerWithName(name) != nullptr;
}

// Raises the counter to the highest id in the list and never lowers it. With ids 3 and 7 loaded,
// the next new customer gets at least 8, even if 7 has been deleted meanwhile.
void CustomerStorage::updateLastCustomerID()
{
    for (const auto &customer : m_customers)
        m_lastCustomerID = std::max(m_lastCustomerID, customer->customerID());
}

int CustomerStorage::addCustomer(std::unique_ptr<Customer> customer)
{
    if (!customer)
        return -1;
    // A customer that brings its own id keeps it; only -1 draws a fresh one.
    if (customer->customerID() == -1)
        customer->setCustomerID(++m_lastCustomerID);
    // Read before the customer is moved into the command.
    const int customerID = customer->customerID();
    apply(std::make_unique<MembershipCommand>(this, std::move(customer), QList<Project *>()));
    return customerID;
}

void CustomerStorage::deleteCustomerWithID(int customerID)
{
    // An unknown id writes the file but leaves no undo step that would do nothing.
    if (!customerWithID(customerID)) {
        saveCustomers();
        return;
    }
    apply(std::make_unique<MembershipCommand>(this, customerID));
}

// Differs from addCustomer in that the id is taken as it is and the given projects are assigned to
// the customer again.
void CustomerStorage::restoreCustomer(std::unique_ptr<Customer> customer, const QList<Project *> &assignedProjects)
{
    if (!customer)
        return;
    apply(std::make_unique<MembershipCommand>(this, std::move(customer), assignedProjects));
}

int CustomerStorage::addCustomerFromABPerson(const VCardPerson *person, const QString &uniqueId)
{
    if (!person)
        return -1;
    QString name = person->firstName;
    // The space is added only between two parts, so a card with just a last name gets no leading
    // blank.
    if (!person->lastName.isEmpty())
        name += (name.isEmpty() ? QString() : QStringLiteral(" ")) + person->lastName;
    // The organization stands in when the card has neither a first nor a last name.
    if (name.isEmpty())
        name = person->organization;
    // A card may carry only the formatted name (vCard 4 makes N optional); an empty customer name
    // would be useless, so that name is the last resort.
    if (name.isEmpty())
        name = person->formattedName;

    auto customer = std::make_unique<Customer>();
    customer->setName(name);
    // No photo, or photo data that Qt cannot decode, gives a null image, which means no picture.
    customer->setCustomerImage(person->photo.isEmpty() ? QImage() : QImage::fromData(person->photo));
    const QColor color = Settings::colorValue(QStringLiteral("projectColor"));
    customer->setColor(color.isValid() ? color : QColor(Qt::red));
    customer->setABid(uniqueId);
    return addCustomer(std::move(customer));
}

CustomerStorage::NameCheck CustomerStorage::checkNewCustomerName(const QString &name) const
{
    if (name.isEmpty())
        return NameCheck::Empty;
    return customerExists(name) ? NameCheck::Exists : NameCheck::Ok;
}

int CustomerStorage::createCustomer(const QString &name, const QColor &color, const QImage &image)
{
    auto customer = std::make_unique<Customer>();
    // The id is assigned here already, so addCustomer finds it set and does not draw a second one.
    customer->setCustomerID(++m_lastCustomerID);
    customer->setName(name);
    customer->setColor(color);
    customer->setCustomerImage(image);
    return addCustomer(std::move(customer));
}

void CustomerStorage::editCustomer(Customer *customer, const QString &name, const QColor &color, const QImage &image)
{
    // Membership is tested by address alone, without looking into the object, so null or a
    // customer that is not in the list is turned away.
    if (indexOfCustomer(customer) < 0)
        return;
    customer->setName(name);
    customer->setColor(color);
    customer->setCustomerImage(image);
    saveCustomers();
    emit customersChanged();
}

void CustomerStorage::setCustomerVisible(Customer *customer, bool visible)
{
    if (indexOfCustomer(customer) < 0)
        return;
    customer->setVisible(visible);
    checkedChanged();
}

// The null check is needed because visible() is read before setCustomerVisible tests membership.
void CustomerStorage::toggleVisible(Customer *customer)
{
    if (customer)
        setCustomerVisible(customer, !customer->visible());
}

void CustomerStorage::checkAll()
{
    // Flags are set directly and checkedChanged runs once afterwards, giving one save and one
    // round of signals instead of one per customer.
    for (const auto &customer : m_customers)
        customer->setVisible(true);
    checkedChanged();
}

void CustomerStorage::checkNone()
{
    for (const auto &customer : m_customers)
        customer->setVisible(false);
    checkedChanged();
}

// The selected customer keeps its own state, so if it was unchecked it remains the only unchecked
// one.
void CustomerStorage::checkOthers(const Customer *selected)
{
    if (indexOfCustomer(selected) < 0)
        return;
    for (const auto &customer : m_customers)
        if (customer.get() != selected)
            customer->setVisible(true);
    checkedChanged();
}

void CustomerStorage::uncheckOthers(const Customer *selected)
{
    if (indexOfCustomer(selected) < 0)
        return;
    for (const auto &customer : m_customers)
        if (customer.get() != selected)
            customer->setVisible(false);
    checkedChanged();
}

bool CustomerStorage::hidesProjectsOfCustomer(int customerID) const
{
    // Projects without a customer are never hidden; an id that matches no customer does not hide
    // them either.
    if (customerID == -1)
        return false;
    const Customer *customer = customerWithID(customerID);
    return customer && !customer->visible();
}

bool CustomerStorage::loadCustomers()
{
    // Cleared first, so a missing or unreadable file leaves an empty list; on those paths the
    // result is false and no signal is sent.
    m_customers.clear();
    if (!QFileInfo::exists(m_filePath)) {
        qInfo("No customers file at %s; starting with no customers", qPrintable(m_filePath));
        return false;
    }
    QString error;
    const std::optional<QVariant> root = KeyedArchive::readFile(m_filePath, &error);
    if (!root) {
        qWarning("Failed to load customers from %s: %s", qPrintable(m_filePath), qPrintable(error));
        return false;
    }
    for (const QVariant &item : KeyedArchive::toList(*root)) {
        const std::optional<ArchivedObject> object
            = ArchivedObject::fromVariant(item, QString::fromLatin1(Customer::archiveClassName));
        // Items that are not archived customers are skipped, and the rest of the file still loads.
        if (!object)
            continue;
        if (std::optional<Customer> customer = Customer::fromArchived(*object))
            m_customers.push_back(std::make_unique<Customer>(std::move(*customer)));
    }
    // Sorting and raising the counter come before the signal, so listeners see the final order and
    // can add customers at once.
    sortCustomers();
    updateLastCustomerID();
    emit customersChanged();
    return true;
}

bool CustomerStorage::saveCustomers()
{
    QVariantList list;
    list.reserve(qsizetype(m_customers.size()));
    for (const auto &customer : m_customers)
        list.append(QVariant::fromValue(customer->archived()));
    QString error;
    // The folder is created if needed; if that fails, the && prevents the write and error stays
    // empty.
    const bool saved
        = QDir().mkpath(QFileInfo(m_filePath).absolutePath()) && KeyedArchive::writeFile(m_filePath, list, &error);
    if (!saved)
        qWarning("Failed to save customers");
    return saved;
}

void CustomerStorage::sortCustomers()
{
    // The C and POSIX locales collate by code point, which ignores numeric and case-insensitive
    // order; the names then sort as they would for the locale our dates and money fall back to.
    const QLocale system;
    QCollator collator(system.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : system);
    // Numeric mode compares digit runs as numbers, so "Client 2" comes before "Client 10". Names
    // that compare equal, such as those differing only in case, keep their current order.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(m_customers.begin(), m_customers.end(),
        [&collator](const auto &a, const auto &b) { return collator.compare(a->name(), b->name()) < 0; });
}

QByteArray CustomerStorage::dragData(const Customer &customer)
{
    return QByteArray::number(customer.customerID());
}

// Reverses dragData: " 12 " gives 12, while empty or non-numeric data gives no value instead of an
// id of 0.
std::optional<int> CustomerStorage::customerIDFromDragData(const QByteArray &data)
{
    bool ok = false;
    const int customerID = data.trimmed().toInt(&ok);
    return ok ? std::optional<int>(customerID) : std::nullopt;
}

void CustomerStorage::insertCustomer(std::unique_ptr<Customer> customer, const QList<Project *> &projects)
{
    // The id is needed after the move below, which leaves customer null.
    const int customerID = customer->customerID();
    // A restored customer may carry a higher id than any seen so far; raising the counter keeps
    // that id from being handed out again.
    m_lastCustomerID = std::max(m_lastCustomerID, customerID);
    m_customers.push_back(std::move(customer));
    // The customer is in its sorted place before projects receive its id, so a lookup by that id
    // already succeeds.
    sortCustomers();
    if (m_projects && !projects.isEmpty())
        m_projects->assignCustomerToProjects(customerID, projects);
    saveCustomers();
    emit customersChanged();
}

std::unique_ptr<Customer> CustomerStorage::takeCustomer(int customerID, QList<Project *> *clearedProjects)
{
    const auto found = std::find_if(
        m_customers.begin(), m_customers.end(), [customerID](const auto &c) { return c->customerID() == customerID; });
    if (found == m_customers.end())
        return nullptr;
    // Ownership leaves the list before the erase, and the local variable keeps the customer alive
    // during the signals below, while listeners may still hold its pointer.
    std::unique_ptr<Customer> customer = std::move(*found);
    m_customers.erase(found);
    *clearedProjects = m_projects ? m_projects->removeCustomerFromProjects(customerID) : QList<Project *>();
    emit customersChanged();
    emit customerRemoved(customerID);
    saveCustomers();
    return customer;
}

void CustomerStorage::apply(std::unique_ptr<QUndoCommand> command)
{
    // The stack takes ownership and push() calls redo() at once, so either branch carries out the
    // step exactly once. Without a stack the command is destroyed on return, and a customer it has
    // just taken out goes with it.
    if (m_undoStack)
        m_undoStack->push(command.release());
    else
        command->redo();
}

// Common end of the visibility changes. customersChanged refreshes users of the list, and
// visibilityChanged tells apart the case where only check marks changed.
void CustomerStorage::checkedChanged()
{
    saveCustomers();
    emit customersChanged();
    emit visibilityChanged();
}
