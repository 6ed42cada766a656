/*
 * Exercises the customer list through its widgets, its table model and its sheet, and checks the
 * outcome in the storage, the collection and the undo stack. Each test builds a ListFixture, which
 * puts a visible CustomerList on top of the shared sheet fixture and records addresses instead of
 * opening them. Customers reach the storage by direct calls, through the sheet or as dropped
 * cards; projects then show the effect of assigning, hiding and deleting them.
 */
#include "QvTest.h"

#include "SheetFixture.h"
#include "customers/CheckboxImage.h"
#include "customers/CustomerCard.h"
#include "customers/CustomerList.h"
#include "customers/CustomerSheet.h"
#include "customers/CustomerTableModel.h"

#include "collection/ProjectListModel.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>

namespace {

// Carries both a formatted name and a UID, so tests can tell which field ended up in the name and
// which in ABid.
const QByteArray annLee = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\nUID:abc-1\r\nEND:VCARD\r\n";

struct ListFixture : SheetFixture
{
    // The base fixture is complete by now, so customers already points to a storage. The list is a
    // member of the derived struct and is destroyed before the storage, the collection and its
    // parent window.
    ListFixture()
        : list(customers.get(), &collection, &window)
    {
        // Returning true reports success to the list, while the address is only noted and no
        // outside program starts.
        list.setUrlOpener([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
        list.resize(220, 300);
        list.show();
    }

    Customer *customer(const QString &name) const { return customers->customerWithName(name); }

    // Sends a real mouse click to the middle of the cell. visualRect gives viewport coordinates,
    // so the click has to go to the viewport and not to the table.
    void clickRow(int row, int column)
    {
        QTableView *table = list.customerTable();
        const QRect rect = table->visualRect(list.model()->index(row, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Returns the names in storage order, which the sorting check depends on.
    QStringList names() const
    {
        QStringList result;
        for (const Customer *c : customers->customers())
            result.append(c->name());
        return result;
    }

    CustomerList list;
    QList<QUrl> opened;
};

} // namespace

class TestCustomerList : public QObject
{
    Q_OBJECT

private slots:
    void createThroughSheet_data();
    void createThroughSheet();
    void editThroughSheet();
    void deleteAndUndoRestoresProjects();
    void uncheckHidesProjectsAndSurvivesRestart();
    void checkCommands();
    void clickOnNameShowsDetails();
    void cardDrops();
    void dragRowOntoProject();
    void openInAddressBook();
    void checkboxImage();
};

// The two refusals differ: a name already in use shows the label in the sheet, while an empty name
// raises an alert. No row expects both.
void TestCustomerList::createThroughSheet_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("labelShown");
    QTest::addColumn<bool>("alert");

    QTest::newRow("a new name") << "Customer 2" << true << false << false;
    QTest::newRow("another case is another name") << "acme" << true << false << false;
    QTest::newRow("the same name") << "Acme" << false << true << false;
    QTest::newRow("no name") << "" << false << false << true;
}

void TestCustomerList::createThroughSheet()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QFETCH(bool, labelShown);
    QFETCH(bool, alert);

    ListFixture f;
    // A new customer's sheet starts with the project colour, so an unusual value shows that the
    // colour was really read from the settings.
    Settings::setColor(QStringLiteral("projectColor"), QColor(10, 200, 30));
    // Two existing customers make an accepted one the third, with id 3.
    f.customers->createCustomer(QStringLiteral("Acme"), Qt::blue, QImage());
    f.customers->createCustomer(QStringLiteral("Customer 10"), Qt::blue, QImage());
    f.list.createCustomer();
    CustomerSheet *sheet = f.list.openSheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->windowTitle(), QStringLiteral("new customer"));
    QCOMPARE(sheet->customerAcceptButton()->text(), QStringLiteral("Create"));
    QCOMPARE(sheet->color(), QColor(10, 200, 30));
    QVERIFY(!sheet->removeImageButton()->isEnabled());
    sheet->customerNameTextField()->setText(name);
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::yellow);
    sheet->setImage(picture);
    QVERIFY(sheet->removeImageButton()->isEnabled());
    sheet->customerAcceptButton()->click();

    // A refused name leaves the sheet open for correction; only an accepted one closes it.
    QCOMPARE(f.list.openSheet() == nullptr, accepted);
    // isVisibleTo gives the label's own state even when the sheet itself has been closed, where
    // isVisible would be false either way.
    QCOMPARE(sheet->nameExistsTextBox()->isVisibleTo(sheet), labelShown);
    QCOMPARE(AlertPresenter::shownAlerts().size(), alert ? 1 : 0);
    if (alert) {
        QCOMPARE(AlertPresenter::shownAlerts().first().message, QStringLiteral("No customer name entered."));
        QCOMPARE(AlertPresenter::shownAlerts().first().informativeText,
            QStringLiteral("A customer must have a unique name."));
    }
    QCOMPARE(f.customers->count(), accepted ? 3 : 2);
    if (accepted) {
        const Customer *added = f.customers->customerWithName(name);
        QCOMPARE(added->customerID(), 3);
        QCOMPARE(added->color(), QColor(10, 200, 30));
        QVERIFY(!added->customerImage().isNull());
        // The new customer becomes the selected row.
        QCOMPARE(f.list.selectedCustomerID(), 3);
        QCOMPARE(f.collection.undoManager()->undoText(), QStringLiteral("Create customer"));
        // Sorted ignoring case, numbers by value.
        QVERIFY2(f.names().indexOf(name) < f.names().indexOf(QStringLiteral("Customer 10")),
            qPrintable(f.names().join(u'|')));
    }
}

void TestCustomerList::editThroughSheet()
{
    ListFixture f;
    f.customers->createCustomer(QStringLiteral("Beta"), Qt::blue, QImage());
    const int zeta = f.customers->createCustomer(QStringLiteral("Zeta"), Qt::blue, QImage());
    QSignalSpy edited(&f.list, &CustomerList::customerEdited);

    // Emits the signal directly instead of simulating two clicks. Row 1 is Zeta, since the rows
    // are sorted by name.
    emit f.list.customerTable()->doubleClicked(f.list.model()->index(1, CustomerTableModel::NameColumn));
    CustomerSheet *sheet = f.list.openSheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->windowTitle(), QStringLiteral("edit customer"));
    QCOMPARE(sheet->customerAcceptButton()->text(), QStringLiteral("Accept"));
    QCOMPARE(sheet->customerNameTextField()->text(), QStringLiteral("Zeta"));
    // This customer was not made from a card, so there is nothing to open in an address book.
    QVERIFY(!sheet->openInAddressBookButton()->isVisibleTo(sheet));
    // Editing takes any name, even one another customer has.
    sheet->customerNameTextField()->setText(QStringLiteral("Beta"));
    sheet->setColor(Qt::darkGreen);
    sheet->customerAcceptButton()->click();

    QVERIFY(!f.list.openSheet());
    // Looked up by id, because two customers now share the name and a search by name could return
    // either.
    const Customer *renamed = f.customers->customerWithID(zeta);
    QCOMPARE(renamed->name(), QStringLiteral("Beta"));
    QCOMPARE(renamed->color(), QColor(Qt::darkGreen));
    QCOMPARE(f.customers->indexOfCustomer(renamed), 1);
    QCOMPARE(edited.count(), 1);

    // Cancelled: nothing changes.
    f.list.selectCustomer(zeta);
    // Opens the sheet by command on the selected row this time, where the first half went through
    // the double click.
    f.list.editCustomer();
    f.list.openSheet()->customerNameTextField()->setText(QStringLiteral("Gamma"));
    f.list.openSheet()->reject();
    QCOMPARE(renamed->name(), QStringLiteral("Beta"));
}

void TestCustomerList::deleteAndUndoRestoresProjects()
{
    ListFixture f;
    const int acme = f.customers->createCustomer(QStringLiteral("Acme"), Qt::blue, QImage());
    const int other = f.customers->createCustomer(QStringLiteral("Other"), Qt::red, QImage());
    Project *a = f.addProject(QStringLiteral("A"));
    Project *b = f.addProject(QStringLiteral("B"));
    Project *c = f.addProject(QStringLiteral("C"));
    // Two projects share the customer to be deleted. The third belongs to another one and must
    // stay untouched through delete, undo and redo.
    f.collection.assignCustomer(acme, { a, b });
    f.collection.assignCustomer(other, { c });

    f.list.selectCustomer(acme);
    f.list.deleteCustomer();
    QVERIFY(!f.customers->customerWithID(acme));
    QCOMPARE(a->customer(), -1);
    QCOMPARE(b->customer(), -1);
    QCOMPARE(c->customer(), other);
    QCOMPARE(f.collection.undoManager()->undoText(), QStringLiteral("Delete customer"));

    f.collection.undoManager()->undo();
    // The customer must return under its old id, because the projects refer to it by that number.
    QVERIFY(f.customers->customerWithID(acme));
    QCOMPARE(f.customers->customerWithID(acme)->name(), QStringLiteral("Acme"));
    QCOMPARE(a->customer(), acme);
    QCOMPARE(b->customer(), acme);
    QCOMPARE(c->customer(), other);

    f.collection.undoManager()->redo();
    QCOMPARE(a->customer(), -1);

    // Without a selection nothing is deleted.
    f.list.customerTable()->clearSelection();
    f.list.deleteCustomer();
    // The redo left only the other customer, and a delete without a selection must not take that
    // one too.
    QCOMPARE(f.customers->count(), 1);
}

void TestCustomerList::uncheckHidesProjectsAndSurvivesRestart()
{
    // Kept outside the fixture's temporary folder, which disappears with the fixture at the end of
    // the inner block.
    const QString file = qvtest::homePath() + QStringLiteral("/kept-customers.plist");
    {
        ListFixture f;
        const int acme = f.customers->createCustomer(QStringLiteral("Acme"), Qt::blue, QImage());
        Project *project = f.addProject(QStringLiteral("A"));
        f.addProject(QStringLiteral("Free"));
        f.collection.assignCustomer(acme, { project });
        QCOMPARE(f.collection.visibleProjects().size(), 2);

        // A click in the icon column switches the customer's visibility, unlike a click on the
        // name, which clickOnNameShowsDetails covers.
        f.clickRow(0, CustomerTableModel::IconColumn);
        QVERIFY(!f.customers->customerWithID(acme)->visible());
        // Two projects were visible; the one without a customer is not affected and remains.
        QCOMPARE(f.collection.visibleProjects().size(), 1);
        QVERIFY(f.collection.isProjectFiltered(project));
        // QFile::copy does not overwrite, so a copy left by an earlier run has to go first.
        QFile::remove(file);
        // The test never asks for a save, so the copy is of use only if the click has already
        // written the change to disk.
        QVERIFY(QFile::copy(f.customers->filePath(), file));
    }

    CustomerStorage restarted(file);
    QCOMPARE(restarted.count(), 1);
    QVERIFY(!restarted.customerWithIndex(0)->visible());
    ProjectCollection collection;
    collection.setCustomerStorage(&restarted);
    // The project is added after the storage is attached and names the hidden customer by id, so
    // it has to be filtered from the start, without another click.
    Project *project = collection.addProject(std::make_unique<Project>(
        QStringLiteral("A"), QString(), 0.0f, 0, 0, 0, restarted.customerWithIndex(0)->customerID(), QString()));
    QVERIFY(!collection.visibleProjects().contains(project));
    QFile::remove(file);
}

void TestCustomerList::checkCommands()
{
    ListFixture f;
    const int a = f.customers->createCustomer(QStringLiteral("A"), Qt::blue, QImage());
    const int b = f.customers->createCustomer(QStringLiteral("B"), Qt::blue, QImage());
    const int c = f.customers->createCustomer(QStringLiteral("C"), Qt::blue, QImage());
    auto visible = [&f](int id) { return f.customers->customerWithID(id)->visible(); };

    // Without a selection the commands on "others" do nothing.
    f.list.checkNone();
    f.list.checkOthers();
    QVERIFY(!visible(a) && !visible(b) && !visible(c));

    f.list.checkAll();
    QVERIFY(visible(a) && visible(b) && visible(c));
    f.list.selectCustomer(b);
    // Starts from all visible and hides everyone but the selected customer, giving hidden,
    // visible, hidden.
    f.list.uncheckOthers();
    QVERIFY(!visible(a) && visible(b) && !visible(c));
    // The selection survives the table's reload.
    QCOMPARE(f.list.selectedCustomerID(), b);
    f.list.checkNone();
    // The reverse case: from all hidden it shows everyone but the selected customer, whose own
    // state stays as it was.
    f.list.checkOthers();
    QVERIFY(visible(a) && !visible(b) && visible(c));
    QVERIFY(f.collection.undoManager()->count() == 3);
}

void TestCustomerList::clickOnNameShowsDetails()
{
    ListFixture f;
    const int a = f.customers->createCustomer(QStringLiteral("A"), Qt::blue, QImage());
    QSignalSpy details(&f.list, &CustomerList::customerDetailsRequested);
    f.clickRow(0, CustomerTableModel::NameColumn);
    // One click may emit the signal more than once, so only the last value is compared.
    QVERIFY(!details.isEmpty());
    QCOMPARE(details.last().at(0).value<Customer *>(), f.customers->customerWithID(a));
    // Selecting by name must leave the check mark alone.
    QVERIFY(f.customers->customerWithID(a)->visible());

    f.list.customerTable()->clearSelection();
    // An emptied selection is reported as a null customer, so receivers of this signal have to
    // accept null.
    QCOMPARE(details.last().at(0).value<Customer *>(), nullptr);
}

void TestCustomerList::cardDrops()
{
    ListFixture f;
    CustomerTableModel *model = f.list.model();
    QMimeData card;
    card.setData(QStringLiteral("text/vcard"), annLee);
    // Row and column -1 with an invalid parent stand for a drop on the empty part of the table.
    QVERIFY(model->canDropMimeData(&card, Qt::CopyAction, -1, -1, {}));
    QVERIFY(model->dropMimeData(&card, Qt::CopyAction, -1, -1, {}));
    // This time the drop lands on an existing row. It still adds a customer and does not change
    // the one under the pointer.
    QVERIFY(model->dropMimeData(&card, Qt::CopyAction, -1, -1, model->index(0, 1)));

    QCOMPARE(f.customers->count(), 2);
    const Customer *first = f.customers->customerWithIndex(0);
    const Customer *second = f.customers->customerWithIndex(1);
    QCOMPARE(first->name(), QStringLiteral("Ann Lee"));
    QCOMPARE(second->name(), QStringLiteral("Ann Lee"));
    // The same card dropped twice gives two customers with equal names and equal ABid, so only
    // customerID tells them apart.
    QVERIFY(first->customerID() != second->customerID());
    QCOMPARE(first->ABid(), QStringLiteral("abc-1"));
    QCOMPARE(second->ABid(), QStringLiteral("abc-1"));

    // A .vcf file from a file manager, with the older card type name.
    const QString path = f.dir.filePath(QStringLiteral("org.vcf"));
    QFile vcf(path);
    QVERIFY(vcf.open(QIODevice::WriteOnly));
    // This card has bare line feeds, an empty N and no FN, so the name comes from ORG, and only
    // from the part before the semicolon.
    vcf.write("BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nORG:Ostrevel GmbH;Sales\nEND:VCARD\n");
    vcf.close();
    QMimeData files;
    files.setUrls({ QUrl::fromLocalFile(path) });
    QVERIFY(model->dropMimeData(&files, Qt::CopyAction, -1, -1, {}));
    QVERIFY(f.customers->customerWithName(QStringLiteral("Ostrevel GmbH")));

    // Other drags are refused, the table's own rows included.
    QMimeData text;
    // Plain text that looks like a card is not enough; the drag has to offer a card format or a
    // .vcf file.
    text.setText(QStringLiteral("BEGIN:VCARD"));
    QVERIFY(!model->canDropMimeData(&text, Qt::CopyAction, -1, -1, {}));
    // mimeData hands ownership of the new object to the caller.
    std::unique_ptr<QMimeData> row(model->mimeData({ model->index(0, 1) }));
    QVERIFY(!model->canDropMimeData(row.get(), Qt::CopyAction, -1, -1, {}));
    QMimeData other;
    other.setUrls({ QUrl::fromLocalFile(f.dir.filePath(QStringLiteral("notes.txt"))) });
    QVERIFY(!model->canDropMimeData(&other, Qt::CopyAction, -1, -1, {}));
    // Two customers from the first card and one from the file; asking canDropMimeData adds none.
    QCOMPARE(f.customers->count(), 3);
}

void TestCustomerList::dragRowOntoProject()
{
    ListFixture f;
    f.customers->createCustomer(QStringLiteral("A"), Qt::blue, QImage());
    const int b = f.customers->createCustomer(QStringLiteral("B"), Qt::blue, QImage());
    Project *project = f.addProject(QStringLiteral("P"));

    // Only the first dragged row counts.
    CustomerTableModel *model = f.list.model();
    // Row 1 is listed before row 0, so the payload must be the id of B. Taking the lowest row
    // would give A.
    std::unique_ptr<QMimeData> drag(model->mimeData({ model->index(1, 1), model->index(0, 1) }));
    QCOMPARE(drag->data(QString::fromLatin1(CustomerStorage::dragMimeType)), QByteArray::number(b));

    // A second model over the same collection plays the project list, so the drag data of one
    // model is really read by the other.
    ProjectListModel projects(&f.collection);
    const QModelIndex target = projects.indexForProject(project);
    QVERIFY(projects.canDropMimeData(drag.get(), Qt::CopyAction, -1, -1, target));
    QVERIFY(projects.dropMimeData(drag.get(), Qt::CopyAction, -1, -1, target));
    QCOMPARE(project->customer(), b);
    QCOMPARE(f.collection.undoManager()->undoText(), QStringLiteral("Assign customer"));
    f.collection.undoManager()->undo();
    QCOMPARE(project->customer(), -1);

    // A card dropped on the project becomes a customer of it, with the id the drag named.
    projects.setCardImporter(
        [&f](const QByteArray &card, const QString &personId) { return f.list.addCustomerFromCard(card, personId); });
    QMimeData card;
    card.setData(QStringLiteral("text/vcard"), annLee);
    // The card contains the UID abc-1, but the id given by the drag wins. The line break after it
    // must not end up in ABid.
    card.setData(QStringLiteral("application/x-quorvel-person-ids"), "person-7\n");
    QVERIFY(projects.dropMimeData(&card, Qt::CopyAction, -1, -1, target));
    const Customer *ann = f.customer(QStringLiteral("Ann Lee"));
    QVERIFY(ann);
    QCOMPARE(ann->ABid(), QStringLiteral("person-7"));
    QCOMPARE(project->customer(), ann->customerID());
}

void TestCustomerList::openInAddressBook()
{
    ListFixture f;
    const int plain = f.customers->createCustomer(QStringLiteral("Plain"), Qt::blue, QImage());
    QMimeData card;
    card.setData(QStringLiteral("text/vcard"), annLee);
    f.list.model()->dropMimeData(&card, Qt::CopyAction, -1, -1, {});
    Customer *ann = f.customer(QStringLiteral("Ann Lee"));
    // A name that tries to add a property of its own to the card.
    ann->setName(QStringLiteral("Ann; Lee\nEMAIL:x@example.org"));

    f.list.selectCustomer(plain);
    f.list.openCustomerInAddressBook();
    // A customer without an address book id opens nothing.
    QVERIFY(f.opened.isEmpty());

    f.list.selectCustomer(ann->customerID());
    f.list.openCustomerInAddressBook();
    QCOMPARE(f.opened.size(), 1);
    QVERIFY(f.opened.first().isLocalFile());
    QFile file(f.opened.first().toLocalFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.startsWith("BEGIN:VCARD\r\n"));
    // The semicolon becomes a backslash and a semicolon, and the line break becomes a backslash
    // and the letter n. The EMAIL text therefore stays inside the FN value, and no line of the
    // card begins with it.
    QVERIFY(text.contains("\r\nFN:Ann\\; Lee\\nEMAIL:x@example.org\r\n"));
    QVERIFY(!text.contains("\nEMAIL:"));
    QVERIFY(text.contains("\r\nUID:abc-1\r\n"));
    // Looks at the folder that holds the file: neither the group nor others may list it.
    QCOMPARE(QFileInfo(QFileInfo(file).absolutePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

void TestCustomerList::checkboxImage()
{
    // Converted to QImage because pixels can be compared and read there.
    const QImage redChecked = CheckboxImage::checkboxWithColor(Qt::red, true).toImage();
    const QImage redUnchecked = CheckboxImage::checkboxWithColor(Qt::red, false).toImage();
    const QImage blueUnchecked = CheckboxImage::checkboxWithColor(Qt::blue, false).toImage();
    QCOMPARE(redChecked.size(), QSize(14, 16));
    // Same colour, different state: the check mark alone must make the images differ.
    QVERIFY(redChecked != redUnchecked);
    // The colour shows in the lower half of the box, under the highlight.
    const QColor red = redUnchecked.pixelColor(7, 11);
    // The point (7, 11) lies in the middle of the 14 pixel width and below half of the 16 pixel
    // height. The limits of 200 and 60 leave room for shading while still telling red from blue.
    const QColor blue = blueUnchecked.pixelColor(7, 11);
    QVERIFY(red.red() > 200 && red.blue() < 60);
    QVERIFY(blue.blue() > 200 && blue.red() < 60);
    // The corner lies outside the drawn box and must stay transparent, so that the row's
    // background shows through.
    QCOMPARE(redUnchecked.pixelColor(0, 0).alpha(), 0);
}

QV_TEST_MAIN_GUI(TestCustomerList)
#include "tst_customerlist.moc"
