/*
 * Builds a fixture with three customers and one project, opens each entry sheet through the
 * controller, and grabs it as a pixmap before rejecting it. The customer sidebar is then drawn
 * twice, once on its own and once inside a main window. The steps share one fixture and run in
 * order, since later pictures rely on the customers and the selection made earlier.
 */
#include "QvTest.h"

#include "SheetFixture.h"
#include "customers/CustomerList.h"
#include "customers/CustomerSheet.h"

#include "MainWindow.h"

#include <QLayout>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

// Renders every sheet and the customer sidebar off screen, so their look can be checked by eye:
// with QV_GRAB_DIR set the pictures are kept there. The test itself only checks that each one
// draws at a sensible size.
class TestSheetLook : public QObject
{
    Q_OBJECT

private slots:
    void grabAll();

private:
    void save(QWidget *widget, const QString &name);
    // Empty when QV_GRAB_DIR is unset, which skips writing; set before the first save().
    QString m_folder;
};

void TestSheetLook::save(QWidget *widget, const QString &name)
{
    widget->adjustSize();
    // Delivers pending layout and show events, so the grab sees the adjusted size.
    QApplication::processEvents();
    const QPixmap picture = widget->grab();
    // A failed check returns from save() only, so grabAll() carries on with the next picture.
    QVERIFY2(picture.width() > 150 && picture.height() > 100, qPrintable(name));
    if (!m_folder.isEmpty())
        QVERIFY(picture.save(m_folder + u'/' + name + QStringLiteral(".png")));
}

void TestSheetLook::grabAll()
{
    m_folder = qEnvironmentVariable("QV_GRAB_DIR");
    SheetFixture f;
    Settings::setValue(QStringLiteral("defaultEntryMode"), 1);
    const int acme = f.customers->createCustomer(QStringLiteral("Acme Corporation"), QColor(52, 120, 246), QImage());
    f.customers->createCustomer(QStringLiteral("Beta Studio"), QColor(230, 97, 0), QImage());
    f.customers->createCustomer(QStringLiteral("Customer 2"), QColor(46, 194, 126), QImage());
    f.customers->setCustomerVisible(f.customers->customerWithName(QStringLiteral("Beta Studio")), false);
    Project *project = f.addProject(QStringLiteral("Website"), 1, 15, 0);
    project->setCustomer(acme);
    f.select(project);

    f.controller->newTimerEntry();
    save(f.entrySheet(), QStringLiteral("entry-new"));
    f.entrySheet()->startButton()->click();
    save(f.entrySheet(), QStringLiteral("entry-running"));
    f.controller->openSheet()->reject();

    f.controller->newFlatFeeEntry();
    save(f.controller->openSheet(), QStringLiteral("flatfee"));
    f.controller->openSheet()->reject();

    f.controller->edit();
    save(f.controller->openSheet(), QStringLiteral("project-edit"));
    f.controller->openSheet()->reject();

    CustomerList list(f.customers.get(), &f.collection);
    list.resize(200, 260);
    list.show();
    list.selectCustomer(acme);
    save(&list, QStringLiteral("sidebar"));
    // The name typed below is already taken by the first customer. The sheet has to stay open
    // after accept(), because the next lines still grab and reject it.
    list.createCustomer();
    list.openSheet()->customerNameTextField()->setText(QStringLiteral("Acme Corporation"));
    list.openSheet()->accept();
    save(list.openSheet(), QStringLiteral("customer-sheet"));
    list.openSheet()->reject();

    // The sidebar where the window puts it.
    MainWindow window;
    // Owned by the sidebar widget, so it goes with the window, which is destroyed before the
    // fixture whose customers it uses.
    auto *placed = new CustomerList(f.customers.get(), &f.collection, window.customerSidebar());
    window.customerSidebar()->layout()->addWidget(placed);
    window.resize(900, 420);
    window.show();
    QApplication::processEvents();
    const QPixmap shot = window.grab();
    QVERIFY(!shot.isNull());
    if (!m_folder.isEmpty())
        QVERIFY(shot.save(m_folder + QStringLiteral("/window.png")));
}

QV_TEST_MAIN_GUI(TestSheetLook)
#include "tst_sheetlook.moc"
