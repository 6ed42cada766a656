/*
 * Checks how CustomerStorage sorts, finds, numbers, edits, deletes and saves customers, and how it
 * works with the undo stack and the projects. Many tests add customers and then open a second
 * storage on the same path, which shows what has reached the disk. No test calls a save method, so
 * each change has to be written by the call that makes it. FakeProjects takes the place of the
 * projects and lets a test read which customer number each one holds. Tests use separate files
 * below the test home folder, and init clears the one setting they could pass on to each other.
 */
#include "QvTest.h"

#include "model/Project.h"
#include "people/CustomerStorage.h"
#include "platform/KeyedArchive.h"
#include "platform/Settings.h"
#include "platform/VCard.h"

#include <QUndoStack>

namespace {

// Removes what an earlier run or data row left behind, so that a storage opened on this path
// starts empty. The result of the removal is ignored because the file often does not exist. The
// folder itself is not created here.
QString freshPath(const char *name)
{
    const QString path
        = qvtest::homePath() + QStringLiteral("/customers/") + QLatin1String(name) + QStringLiteral(".plist");
    QFile::remove(path);
    return path;
}

// Sets no id, which leaves it to the storage to assign one when the customer is added.
std::unique_ptr<Customer> customerNamed(const QString &name)
{
    auto customer = std::make_unique<Customer>();
    customer->setName(name);
    return customer;
}

// Keeps the order of the storage, so comparing the result also checks the sorting.
QStringList names(const CustomerStorage &storage)
{
    QStringList list;
    for (const Customer *customer : storage.customers())
        list.append(customer->name());
    return list;
}

// Stands in for the project collection: it owns a few projects and reports what it changed.
class FakeProjects : public CustomerProjectsCollaborator
{
public:
    // The vector holds pointers, so a returned project stays where it is when later calls make the
    // vector grow.
    Project *add(int customerID)
    {
        m_projects.push_back(std::make_unique<Project>());
        m_projects.back()->setCustomer(customerID);
        return m_projects.back().get();
    }

    // Sets matching projects to -1, meaning no customer, and returns only those it changed. After
    // that a project no longer shows whom it belonged to, so this list is the only way to undo the
    // step exactly.
    QList<Project *> removeCustomerFromProjects(int customerID) override
    {
        QList<Project *> changed;
        for (const auto &project : m_projects) {
            if (project->customer() == customerID) {
                project->setCustomer(-1);
                changed.append(project.get());
            }
        }
        return changed;
    }

    // Touches only the projects it is given, so one that had no customer before a deletion does
    // not gain one afterwards.
    void assignCustomerToProjects(int customerID, const QList<Project *> &projects) override
    {
        for (Project *project : projects)
            project->setCustomer(customerID);
    }

private:
    std::vector<std::unique_ptr<Project>> m_projects;
};

} // namespace

class TestCustomers : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and data row, so the colour set in
    // sameCardTwiceGivesTwoCustomers cannot affect another test.
    void init() { Settings::remove(QStringLiteral("projectColor")); }

    void sortsCaseInsensitivelyAndNumerically_data();
    void sortsCaseInsensitivelyAndNumerically();
    void lookups();
    void newNamesMustBeUniqueExactly();
    void idsAreNotReusedWithinARunButAfterRestart();
    void deleteUndoRedoReassignsExactlyThoseProjects();
    void undoCreationRemovesTheCustomer();
    void fileKeepsEveryField();
    void fileLayout();
    void readsTheEarlierProgramsFile();
    void missingKeysReadAsZeroAndFalse();
    void missingOrDamagedFile();
    void failedSaveIsLogged();
    void checkBoxes();
    void addressBookNames_data();
    void addressBookNames();
    void sameCardTwiceGivesTwoCustomers();
    void editingKeepsThePositionUntilTheNextAddition();
};

void TestCustomers::sortsCaseInsensitivelyAndNumerically_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("cLocale");
    // Compared character by character, "10" would come before "2", and capitals before small
    // letters.
    QTest::newRow("numbers by value, case ignored")
        << QStringList { "Customer 10", "customer 2" } << QStringList { "customer 2", "Customer 10" } << false;
    // A session started with LANG=C must not fall back to code-point order.
    QTest::newRow("C locale") << QStringList { "Customer 10", "customer 2" }
                              << QStringList { "customer 2", "Customer 10" } << true;
    QTest::newRow("letters") << QStringList { "beta", "Alpha", "gamma" } << QStringList { "Alpha", "beta", "gamma" }
                             << false;
    QTest::newRow("digit runs") << QStringList { "Job 100", "Job 9", "Job 20" }
                                << QStringList { "Job 9", "Job 20", "Job 100" } << false;
    // É counts as a form of E, so the second letters decide and m comes before v. By code point É
    // would sort after Z.
    QTest::newRow("accents") << QStringList { "Zeta", "Émile", "Eva" } << QStringList { "Émile", "Eva", "Zeta" }
                             << false;
}

// Checks the order twice: in the storage that took the additions, and in one loaded from its file.
void TestCustomers::sortsCaseInsensitivelyAndNumerically()
{
    QFETCH(QStringList, added);
    QFETCH(QStringList, expected);
    QFETCH(bool, cLocale);
    // Holds the default locale in force before the test changes it.
    const QLocale previous;
    if (cLocale)
        QLocale::setDefault(QLocale::c());
    // A failing QCOMPARE returns from the function at once. The guard still runs then, so the C
    // locale does not leak into later tests.
    const auto restore = qScopeGuard([&previous] { QLocale::setDefault(previous); });
    const QString path = freshPath("sort");
    {
        CustomerStorage storage(path);
        for (const QString &name : added)
            storage.addCustomer(customerNamed(name));
        QCOMPARE(names(storage), expected);
    }
    // Sorted again after loading, whatever order the file has.
    QCOMPARE(names(CustomerStorage(path)), expected);
}

void TestCustomers::lookups()
{
    CustomerStorage storage(freshPath("lookups"));
    const int acme = storage.addCustomer(customerNamed(QStringLiteral("Acme")));
    // Differs from the first name only in case, and both are kept as separate customers.
    storage.addCustomer(customerNamed(QStringLiteral("acme")));
    QCOMPARE(storage.count(), 2);
    QCOMPARE(storage.customerWithID(acme)->name(), QStringLiteral("Acme"));
    QVERIFY(!storage.customerWithID(99));
    QCOMPARE(storage.customerWithName(QStringLiteral("acme"))->name(), QStringLiteral("acme"));
    // Lookup by name is exact, unlike sorting, which ignores case.
    QVERIFY(!storage.customerWithName(QStringLiteral("ACME")));
    // With two customers the valid indexes are 0 and 1, and one step outside on either side gives
    // null.
    QVERIFY(!storage.customerWithIndex(-1));
    QVERIFY(!storage.customerWithIndex(2));
    QCOMPARE(storage.indexOfCustomer(storage.customerWithIndex(1)), 1);
    QCOMPARE(CustomerStorage::currentInstance(), &storage);
    // The id has to survive the way into drag data and back.
    QCOMPARE(CustomerStorage::customerIDFromDragData(CustomerStorage::dragData(*storage.customerWithID(acme))), acme);
    QVERIFY(!CustomerStorage::customerIDFromDragData("seven"));
}

// The check compares names exactly, so "acme" is allowed beside "Acme". Empty has its own result,
// so a caller can tell it from a name already taken.
void TestCustomers::newNamesMustBeUniqueExactly()
{
    CustomerStorage storage(freshPath("names"));
    storage.createCustomer(QStringLiteral("Acme"), Qt::blue, QImage());
    QCOMPARE(storage.checkNewCustomerName(QStringLiteral("acme")), CustomerStorage::NameCheck::Ok);
    QCOMPARE(storage.checkNewCustomerName(QStringLiteral("Acme")), CustomerStorage::NameCheck::Exists);
    QCOMPARE(storage.checkNewCustomerName(QString()), CustomerStorage::NameCheck::Empty);
    // A space makes a different name.
    QCOMPARE(storage.checkNewCustomerName(QStringLiteral("Acme ")), CustomerStorage::NameCheck::Ok);
}

// Within a run the counter only moves up: after 1, 2 and 3 are given out and 3 is deleted, the
// next customer gets 4. After a restart, counting goes on from the highest id found in the file.
void TestCustomers::idsAreNotReusedWithinARunButAfterRestart()
{
    const QString path = freshPath("ids");
    {
        CustomerStorage storage(path);
        QCOMPARE(storage.lastCustomerID(), 0);
        QCOMPARE(storage.addCustomer(customerNamed(QStringLiteral("A"))), 1);
        QCOMPARE(storage.createCustomer(QStringLiteral("B"), Qt::red, QImage()), 2);
        QCOMPARE(storage.addCustomer(customerNamed(QStringLiteral("C"))), 3);
        storage.deleteCustomerWithID(3);
        QCOMPARE(storage.addCustomer(customerNamed(QStringLiteral("D"))), 4);
        // With 3 and 4 both gone, the highest id left in the file is 2, which is what the
        // restarted storage must find.
        storage.deleteCustomerWithID(4);
        // A customer that brings its own id keeps it, and the counter never falls behind it.
        auto withID = customerNamed(QStringLiteral("E"));
        // B already has this id. The storage keeps it for E as well, instead of assigning a new
        // one.
        withID->setCustomerID(2);
        QCOMPARE(storage.addCustomer(std::move(withID)), 2);
    }
    CustomerStorage restarted(path);
    QCOMPARE(restarted.lastCustomerID(), 2);
    // The number 3 belonged to C in the earlier run and is given out again.
    QCOMPARE(restarted.addCustomer(customerNamed(QStringLiteral("F"))), 3);
}

void TestCustomers::deleteUndoRedoReassignsExactlyThoseProjects()
{
    const QString path = freshPath("undo");
    // The storage is handed pointers to the projects and the undo stack. Declared first, they are
    // destroyed after it.
    FakeProjects projects;
    QUndoStack undo;
    CustomerStorage storage(path);
    storage.setUndoStack(&undo);
    storage.setProjectsCollaborator(&projects);
    const int acme = storage.addCustomer(customerNamed(QStringLiteral("Acme")));
    const int other = storage.addCustomer(customerNamed(QStringLiteral("Other")));
    // The index points behind the last command that was run, so index - 1 is the creation just
    // pushed.
    QCOMPARE(undo.text(undo.index() - 1), QStringLiteral("Create customer"));
    // Two projects of the customer to be deleted, one of another customer and one with none show
    // that exactly the right ones change.
    Project *first = projects.add(acme);
    Project *second = projects.add(acme);
    Project *others = projects.add(other);
    Project *none = projects.add(-1);

    // Created after the additions, so it records only what the deletion sends.
    QSignalSpy removed(&storage, &CustomerStorage::customerRemoved);
    storage.deleteCustomerWithID(acme);
    QCOMPARE(undo.undoText(), QStringLiteral("Delete customer"));
    QVERIFY(!storage.customerWithID(acme));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().first().toInt(), acme);
    QCOMPARE(first->customer(), -1);
    QCOMPARE(second->customer(), -1);
    QCOMPARE(others->customer(), other);
    // A second storage on the same path shows that the deletion is already on disk.
    QCOMPARE(CustomerStorage(path).count(), 1);

    undo.undo();
    QCOMPARE(storage.customerWithID(acme)->name(), QStringLiteral("Acme"));
    // The customer comes back with its old id, and the projects that were reset get it again.
    QCOMPARE(first->customer(), acme);
    QCOMPARE(second->customer(), acme);
    // This project held -1 before the deletion too. Giving the customer back to every project with
    // -1 would wrongly include it.
    QCOMPARE(none->customer(), -1);
    QCOMPARE(names(storage), (QStringList { "Acme", "Other" }));
    QCOMPARE(CustomerStorage(path).count(), 2);
    QCOMPARE(undo.redoText(), QStringLiteral("Delete customer"));

    // Redo has to reset the projects again, not just remove the customer.
    undo.redo();
    QVERIFY(!storage.customerWithID(acme));
    QCOMPARE(first->customer(), -1);
    QCOMPARE(second->customer(), -1);
    QCOMPARE(undo.undoText(), QStringLiteral("Delete customer"));

    // Deleting an id nobody has pushes nothing.
    const int steps = undo.count();
    storage.deleteCustomerWithID(12345);
    QCOMPARE(undo.count(), steps);
}

// Creation can be undone and redone, and the customer returns under the id it had at first.
void TestCustomers::undoCreationRemovesTheCustomer()
{
    QUndoStack undo;
    CustomerStorage storage(freshPath("undocreate"));
    storage.setUndoStack(&undo);
    const int id = storage.createCustomer(QStringLiteral("Temp"), Qt::green, QImage());
    undo.undo();
    QCOMPARE(storage.count(), 0);
    undo.redo();
    QCOMPARE(storage.customerWithID(id)->name(), QStringLiteral("Temp"));
    // Undo never hands an id out twice within the run.
    undo.undo();
    // Temp is gone from the list at this point, but its number still counts as used.
    QCOMPARE(storage.addCustomer(customerNamed(QStringLiteral("Next"))), id + 1);
}

void TestCustomers::fileKeepsEveryField()
{
    const QString path = freshPath("fields");
    // The colour is partly transparent, so losing the alpha channel on the way through the file
    // would show.
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(QColor(1, 2, 3, 200));
    {
        CustomerStorage storage(path);
        auto customer = customerNamed(QStringLiteral("Müller & Söhne"));
        customer->setVisible(false);
        // The red, green and blue parts differ, so swapped channels would be noticed.
        customer->setColor(QColor::fromRgbF(0.25f, 0.5f, 0.75f, 0.5f));
        customer->setCustomerImage(image);
        customer->setABid(QStringLiteral("ABC:ABPerson"));
        storage.addCustomer(std::move(customer));
        storage.addCustomer(customerNamed(QStringLiteral("Plain")));
    }
    CustomerStorage storage(path);
    QCOMPARE(storage.count(), 2);
    // The list is sorted by name, so this customer is first because M comes before P. Its id is 1
    // because it was added first.
    const Customer *full = storage.customerWithIndex(0);
    QCOMPARE(full->customerID(), 1);
    QCOMPARE(full->name(), QStringLiteral("Müller & Söhne"));
    QVERIFY(!full->visible());
    // Compares the channel values, since QColor's own comparison also looks at how the colour is
    // specified.
    QCOMPARE(full->color().rgba64(), QColor::fromRgbF(0.25f, 0.5f, 0.75f, 0.5f).rgba64());
    // A loaded image may have another pixel format, so it is converted before the comparison.
    QCOMPARE(full->customerImage().convertToFormat(QImage::Format_ARGB32), image);
    QCOMPARE(full->ABid(), QStringLiteral("ABC:ABPerson"));
    const Customer *plain = storage.customerWithIndex(1);
    // A customer with only a name comes back visible, red, and without picture or address book id.
    QVERIFY(plain->visible());
    QVERIFY(plain->customerImage().isNull());
    QVERIFY(plain->ABid().isEmpty());
    QCOMPARE(plain->color(), QColor(Qt::red));
    QCOMPARE(plain->valueForKey(QStringLiteral("customerID")), QVariant(2));
    QCOMPARE(plain->valueForKey(QStringLiteral("name")), QVariant(QStringLiteral("Plain")));
    // The key ABid gives an invalid value here, just as an unknown key does.
    QVERIFY(!plain->valueForKey(QStringLiteral("ABid")).isValid());
    QVERIFY(!plain->valueForKey(QStringLiteral("noSuchKey")).isValid());
}

void TestCustomers::fileLayout()
{
    const QString path = freshPath("layout");
    CustomerStorage(path).addCustomer(customerNamed(QStringLiteral("Acme")));
    // Reads the archive without going through CustomerStorage, so the layout itself is checked. An
    // unreadable file turns into an empty list and fails at the size check.
    const QVariantList root = KeyedArchive::readFile(path).value_or(QVariant()).toList();
    QCOMPARE(root.size(), 1);
    const auto object = ArchivedObject::fromVariant(root.first(), QStringLiteral("Customer"));
    QVERIFY(object);
    const QStringList keys = object->keys();
    // Compared as sets, because the order of the keys does not matter.
    QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()),
        (QSet<QString> { "id", "name", "visible", "color", "image", "ABid" }));
    // Integers and booleans inline, the rest as objects; no image and no id as null.
    QVERIFY(object->isInline(QStringLiteral("id")));
    QVERIFY(object->isInline(QStringLiteral("visible")));
    QVERIFY(!object->isInline(QStringLiteral("name")));
    QCOMPARE(object->decodeObject(QStringLiteral("color")).typeId(), QMetaType::QColor);
    QVERIFY(!object->decodeObject(QStringLiteral("image")).isValid());
    QVERIFY(!object->decodeObject(QStringLiteral("ABid")).isValid());
}

void TestCustomers::readsTheEarlierProgramsFile()
{
    const QString path = freshPath("platform");
    // Works on a copy, because adding a customer below writes to the file.
    QVERIFY(QFile::copy(QStringLiteral(QV_TEST_DATA "/people/customers_platform.plist"), path));
    // QFile::copy takes over the permissions of the source. If the test data is read-only, the
    // copy could not be saved to without this.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    {
        CustomerStorage storage(path);
        QCOMPARE(names(storage), (QStringList { "acme", "Zeta Werke" }));
        // The file holds the ids 3 and 5, and the counter starts from the higher one.
        QCOMPARE(storage.lastCustomerID(), 5);
        const Customer *zeta = storage.customerWithID(3);
        QVERIFY(zeta->visible());
        QCOMPARE(zeta->ABid(), QStringLiteral("8E3C6A2F:ABPerson"));
        QCOMPARE(zeta->color().rgba64(), QColor::fromRgbF(1.0f, 0.56f, 0.53f, 1.0f).rgba64());
        QVERIFY(!storage.customerWithID(5)->visible());
        QVERIFY(storage.customerWithID(5)->ABid().isEmpty());
        // Saving rewrites the whole list.
        storage.addCustomer(customerNamed(QStringLiteral("New")));
    }
    // The TIFF picture (no TIFF support in this build) is written back as it was read.
    const QVariantList root = KeyedArchive::readFile(path).value_or(QVariant()).toList();
    // The two customers from the file and the new one.
    QCOMPARE(root.size(), 3);
    QFile original(QStringLiteral(QV_TEST_DATA "/archive/green.tiff"));
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray tiff = original.readAll();
    bool found = false;
    for (const QVariant &item : root) {
        const auto customer = ArchivedObject::fromVariant(item, QStringLiteral("Customer"));
        // Only customer 3 is checked for the picture.
        if (customer->decodeInt32(QStringLiteral("id")) != 3)
            continue;
        const QVariant image = customer->decodeObject(QStringLiteral("image"));
        if (image.typeId() == QMetaType::QImage) {
            found = true; // a build with TIFF support decoded it
            break;
        }
        const auto archived = ArchivedObject::fromVariant(image, QStringLiteral("NSImage"));
        QVERIFY(archived);
        const QVariantList reps = archived->decodeArray(QStringLiteral("NSReps")).value_or(QVariantList());
        QCOMPARE(reps.size(), 1);
        // The second item of the first pair is the archived object. If the list is shorter,
        // value(1) gives an invalid variant and the check below fails instead of reading past the
        // end.
        const auto rep = ArchivedObject::fromVariant(reps.first().toList().value(1));
        QVERIFY(rep);
        // The bytes must match the original picture exactly.
        QCOMPARE(rep->decodeObject(QStringLiteral("NSTIFFRepresentation")).toByteArray(), tiff);
        found = true;
    }
    // Without this the test would also pass if customer 3 were missing and the loop had checked
    // nothing.
    QVERIFY(found);
}

// A customer object without an id or a visible flag is still loaded, with 0 and false. That
// differs from a newly made customer, which is visible. The object of another class and the bare
// number 5 are skipped, so one customer remains.
void TestCustomers::missingKeysReadAsZeroAndFalse()
{
    const QString path = freshPath("sparse");
    ArchivedObject sparse(QStringLiteral("Customer"));
    sparse.encodeObject(QStringLiteral("name"), QStringLiteral("Sparse"));
    ArchivedObject wrongClass(QStringLiteral("Project"));
    wrongClass.encodeObject(QStringLiteral("name"), QStringLiteral("not a customer"));
    QVERIFY(KeyedArchive::writeFile(
        path, QVariantList { QVariant::fromValue(sparse), QVariant::fromValue(wrongClass), 5 }));
    CustomerStorage storage(path);
    QCOMPARE(storage.count(), 1);
    QCOMPARE(storage.customerWithIndex(0)->customerID(), 0);
    QVERIFY(!storage.customerWithIndex(0)->visible());
}

void TestCustomers::missingOrDamagedFile()
{
    // The expected message has to be registered before the storage is built, because loading logs
    // it. The test also fails if the message never comes.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^No customers file")));
    QCOMPARE(CustomerStorage(freshPath("missing")).count(), 0);

    const QString path = freshPath("damaged");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Bytes that cannot be read as an archive, so loading fails although the file exists. That
    // logs a warning, where a missing file gives only an info message.
    file.write(QByteArray::fromHex("62706c6973743030d4010203"));
    // Closing writes the buffered bytes out before the storage reads the file.
    file.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to load customers")));
    CustomerStorage storage(path);
    QCOMPARE(storage.count(), 0);
    // The first change writes a good file over it.
    storage.addCustomer(customerNamed(QStringLiteral("Fresh")));
    // The failed load does not block later saves.
    QCOMPARE(CustomerStorage(path).count(), 1);
}

void TestCustomers::failedSaveIsLogged()
{
    // A plain file where the folder should be: nothing can be written below it.
    const QString blocker = qvtest::homePath() + QStringLiteral("/blocker");
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^No customers file")));
    CustomerStorage storage(blocker + QStringLiteral("/customers.plist"));
    QTest::ignoreMessage(QtWarningMsg, "Failed to save customers");
    storage.addCustomer(customerNamed(QStringLiteral("Kept")));
    // The save failed, but the customer stays in the list in memory.
    QCOMPARE(storage.count(), 1);
}

void TestCustomers::checkBoxes()
{
    const QString path = freshPath("checks");
    CustomerStorage storage(path);
    const int a = storage.addCustomer(customerNamed(QStringLiteral("A")));
    const int b = storage.addCustomer(customerNamed(QStringLiteral("B")));
    const int c = storage.addCustomer(customerNamed(QStringLiteral("C")));
    // Attached after the three additions, so it counts only the commands below.
    QSignalSpy visibility(&storage, &CustomerStorage::visibilityChanged);
    // Collects the ids in list order at each call, so it reflects the state after the latest
    // command.
    const auto visibleIDs = [&storage] {
        QList<int> ids;
        for (const Customer *customer : storage.customers())
            if (customer->visible())
                ids.append(customer->customerID());
        return ids;
    };

    storage.uncheckOthers(storage.customerWithID(b));
    QCOMPARE(visibleIDs(), QList<int> { b });
    // Only an existing customer that is unchecked hides its projects. Projects without a customer
    // (-1) or with an unknown id (77) stay visible.
    QVERIFY(storage.hidesProjectsOfCustomer(a));
    QVERIFY(!storage.hidesProjectsOfCustomer(b));
    QVERIFY(!storage.hidesProjectsOfCustomer(-1));
    QVERIFY(!storage.hidesProjectsOfCustomer(77));
    // The check states survive a restart.
    QCOMPARE(CustomerStorage(path).customerWithID(a)->visible(), false);

    storage.toggleVisible(storage.customerWithID(b));
    QCOMPARE(visibleIDs(), QList<int> {});
    // Checks everyone except A and leaves A as it is, which is unchecked since the first command.
    storage.checkOthers(storage.customerWithID(a));
    QCOMPARE(visibleIDs(), (QList<int> { b, c }));
    storage.checkAll();
    QCOMPARE(visibleIDs(), (QList<int> { a, b, c }));
    storage.checkNone();
    QCOMPARE(visibleIDs(), QList<int> {});
    // One signal for each of the five commands, however many customers it changed: checkAll
    // switches only A, checkNone all three.
    QCOMPARE(visibility.count(), 5);

    // Without a selection the "others" commands do nothing.
    storage.checkOthers(nullptr);
    storage.uncheckOthers(nullptr);
    QCOMPARE(visibility.count(), 5);
}

// The rows give the order of choice: first and last name, then the organisation, then the
// formatted name.
void TestCustomers::addressBookNames_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("organization");
    QTest::addColumn<QString>("formatted");
    QTest::addColumn<QString>("expected");
    // All four fields are filled, and the personal name wins over the other two.
    QTest::newRow("first and last") << "Ann"
                                    << "Lee"
                                    << "Lee Ltd"
                                    << "Dr. Ann Lee"
                                    << "Ann Lee";
    QTest::newRow("last only, no leading space") << ""
                                                 << "Lee"
                                                 << ""
                                                 << ""
                                                 << "Lee";
    QTest::newRow("first only") << "Ann"
                                << ""
                                << ""
                                << ""
                                << "Ann";
    QTest::newRow("organisation only") << ""
                                       << ""
                                       << "ACME Corp"
                                       << "ACME Corp"
                                       << "ACME Corp";
    QTest::newRow("formatted name as last resort") << ""
                                                   << ""
                                                   << ""
                                                   << "Only Formatted"
                                                   << "Only Formatted";
    // A card without any name still makes a customer, with an empty name.
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << ""
                             << "";
}

void TestCustomers::addressBookNames()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, organization);
    QFETCH(QString, formatted);
    QFETCH(QString, expected);
    CustomerStorage storage(freshPath("abnames"));
    VCardPerson person;
    person.firstName = first;
    person.lastName = last;
    person.organization = organization;
    person.formattedName = formatted;
    const int id = storage.addCustomerFromABPerson(&person, QStringLiteral("uid-1"));
    QCOMPARE(storage.customerWithID(id)->name(), expected);
    // Without a person nothing is added, and -1 is returned in place of an id.
    QCOMPARE(storage.addCustomerFromABPerson(nullptr, QStringLiteral("uid-2")), -1);
    QCOMPARE(storage.count(), 1);
}

// Adding the same card again does not look for a customer with the same address book id. Each call
// makes a new customer with its own id, and both carry the card's name, picture and unique id.
void TestCustomers::sameCardTwiceGivesTwoCustomers()
{
    QFile file(QStringLiteral(QV_TEST_DATA "/people/ann_lee_30.vcf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<VCardPerson> people = VCard::parse(file.readAll());
    QCOMPARE(people.size(), 1);
    const QColor projectColor = QColor::fromRgbF(0.1f, 0.2f, 0.3f, 1.0f);
    // New customers from a card take this colour, so it has to be set before they are added.
    Settings::setColor(QStringLiteral("projectColor"), projectColor);

    QUndoStack undo;
    CustomerStorage storage(freshPath("twice"));
    storage.setUndoStack(&undo);
    const int first = storage.addCustomerFromABPerson(&people.first(), people.first().uniqueId());
    const int second = storage.addCustomerFromABPerson(&people.first(), people.first().uniqueId());
    QVERIFY(first != second);
    QCOMPARE(undo.undoText(), QStringLiteral("Create customer"));
    for (const int id : { first, second }) {
        const Customer *customer = storage.customerWithID(id);
        QCOMPARE(customer->name(), QStringLiteral("Ann Lee"));
        QCOMPARE(customer->ABid(), QStringLiteral("8E3C6A2F-1111-4F0B-9C3E-7A1D2B3C4D5E:ABPerson"));
        QCOMPARE(customer->customerImage().size(), QSize(2, 2));
        QCOMPARE(customer->color().rgba64(), projectColor.rgba64());
    }
}

// Editing changes the customer in place and does not sort. "Zulu" stays first, where "Alpha" was,
// until adding "Gamma" sorts the whole list.
void TestCustomers::editingKeepsThePositionUntilTheNextAddition()
{
    CustomerStorage storage(freshPath("edit"));
    storage.addCustomer(customerNamed(QStringLiteral("Alpha")));
    storage.addCustomer(customerNamed(QStringLiteral("Beta")));
    QSignalSpy changed(&storage, &CustomerStorage::customersChanged);
    // The same object is checked after the edit, so the pointer has to stay valid through it.
    Customer *alpha = storage.customerWithIndex(0);
    const int id = alpha->customerID();
    storage.editCustomer(alpha, QStringLiteral("Zulu"), Qt::black, QImage());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(names(storage), (QStringList { "Zulu", "Beta" }));
    // The edit changes neither the id nor the check state, so projects that refer to the customer
    // by id still find it.
    QCOMPARE(alpha->customerID(), id);
    QVERIFY(alpha->visible());
    storage.addCustomer(customerNamed(QStringLiteral("Gamma")));
    QCOMPARE(names(storage), (QStringList { "Beta", "Gamma", "Zulu" }));
}

QV_TEST_MAIN(TestCustomers)
#include "tst_customers.moc"
