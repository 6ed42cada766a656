#pragma once

#include "people/Customer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUndoStack>

#include <memory>
#include <vector>

class Project;
struct VCardPerson;

// What deleting and restoring a customer needs from the owner of the projects (the project
// collection implements it).
class CustomerProjectsCollaborator
{
public:
    virtual ~CustomerProjectsCollaborator() = default;
    // Gives every project of the customer the customer -1 and returns exactly those projects.
    virtual QList<Project *> removeCustomerFromProjects(int customerID) = 0;
    // Gives the projects the customer again (the inverse of the above).
    virtual void assignCustomerToProjects(int customerID, const QList<Project *> &projects) = 0;
};

// The one customer list, shared by all data files and kept in "customers.plist" in the support
// folder. Every change is saved at once; adding and deleting are undoable steps on the undo stack
// handed in (the project collection's, so customer and project edits share one history).
// Window work is left to the signals.
class CustomerStorage : public QObject
{
    Q_OBJECT

public:
    // The support folder's "customers.plist".
    static QString defaultFilePath();

    // Loads the list from the file at once (a missing or unreadable file gives an empty list).
    explicit CustomerStorage(const QString &filePath = defaultFilePath(), QObject *parent = nullptr);
    ~CustomerStorage() override;

    // The most recently created storage (the HTML report uses it); null once that one is gone.
    static CustomerStorage *currentInstance();

    void setUndoStack(QUndoStack *undoStack) { m_undoStack = undoStack; }
    QUndoStack *undoStack() const { return m_undoStack; }
    void setProjectsCollaborator(CustomerProjectsCollaborator *collaborator) { m_projects = collaborator; }

    QString filePath() const { return m_filePath; }

    // Lookups. Pointers stay valid while the customer is in the list.
    QList<Customer *> customers() const;
    int count() const { return int(m_customers.size()); }
    // The customer at a position of the sorted list, or null outside it.
    Customer *customerWithIndex(int index) const;
    int indexOfCustomer(const Customer *customer) const;
    Customer *customerWithID(int customerID) const;
    // Exact, case-sensitive name match; the first in list order.
    Customer *customerWithName(const QString &name) const;
    bool customerExists(const QString &name) const;

    // The highest id handed out so far; the next new customer gets one more. Loading raises it to
    // the largest id in the file, so ids are never reused within a run.
    int lastCustomerID() const { return m_lastCustomerID; }
    void updateLastCustomerID();

    // Adds the customer (an id of -1 is replaced by a new one), sorts and saves; undoable as
    // "Create customer". Returns the customer's id.
    int addCustomer(std::unique_ptr<Customer> customer);
    // Removes the customer, takes it off its projects, saves; undoable as "Delete customer".
    // An unknown id only saves.
    void deleteCustomerWithID(int customerID);
    // The inverse of a deletion: the customer comes back with its old id and exactly those
    // projects get it again. Undoable, its undo deleting the customer again.
    void restoreCustomer(std::unique_ptr<Customer> customer, const QList<Project *> &assignedProjects);

    // A new customer from an address-book person: "First Last" (or the organisation when both are
    // empty), the picture, the colour of the "projectColor" setting and the unique id. No check for
    // an existing customer is made. Returns the new id, or -1 without a person.
    int addCustomerFromABPerson(const VCardPerson *person, const QString &uniqueId);

    // The customer sheet. A new customer needs a name that no customer has exactly.
    enum class NameCheck { Ok, Empty, Exists };
    NameCheck checkNewCustomerName(const QString &name) const;
    // A customer made in the sheet: the next id, the name, colour and image.
    int createCustomer(const QString &name, const QColor &color, const QImage &image);
    // Editing in the sheet changes name, colour and image only; it is not undoable and does not
    // re-sort the list.
    void editCustomer(Customer *customer, const QString &name, const QColor &color, const QImage &image);

    // The check boxes. None of them is undoable; each saves.
    void setCustomerVisible(Customer *customer, bool visible);
    void toggleVisible(Customer *customer);
    void checkAll();
    void checkNone();
    // Every customer except the selected one; nothing without a selection.
    void checkOthers(const Customer *selected);
    void uncheckOthers(const Customer *selected);
    // Whether the collection hides a project with this customer id: the customer exists and is unchecked.
    bool hidesProjectsOfCustomer(int customerID) const;

    bool loadCustomers();
    bool saveCustomers();
    void sortCustomers();

    // The drag type of customer rows; the data is the id as decimal text.
    static constexpr const char *dragMimeType = "application/x-quorvel-customer";
    static constexpr const char *dragPasteboardType = "DragDropCustomerPboardType";
    static QByteArray dragData(const Customer &customer);
    static std::optional<int> customerIDFromDragData(const QByteArray &data);

signals:
    // The list or a customer changed: the customer table and the project list reload.
    void customersChanged();
    // A check box changed: the collection recomputes its visible projects, the details update.
    void visibilityChanged();
    // A customer left the list (deleted or its creation undone): the drop box clears.
    void customerRemoved(int customerID);

private:
    class MembershipCommand;
    friend class MembershipCommand;

    // The two halves of every add/delete/undo/redo step.
    void insertCustomer(std::unique_ptr<Customer> customer, const QList<Project *> &projects);
    std::unique_ptr<Customer> takeCustomer(int customerID, QList<Project *> *clearedProjects);
    void apply(std::unique_ptr<QUndoCommand> command);
    void checkedChanged();

    QString m_filePath;
    std::vector<std::unique_ptr<Customer>> m_customers;
    int m_lastCustomerID = 0;
    QPointer<QUndoStack> m_undoStack;
    CustomerProjectsCollaborator *m_projects = nullptr;
};
