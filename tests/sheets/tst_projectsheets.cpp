/*
 * Checks the flat fee sheet, the project sheet and the tag field that the sheets use. Most tests
 * open a sheet through the fixture's controller, fill in its fields, accept or reject it, and
 * compare the stored project or entry. Opening copies settings, the selected customer or the
 * edited record into the controls, so these must be in place beforehand; nothing reaches the
 * record until accept. Accepted tags go into a list shared by the sheets, from which the tag field
 * offers completions.
 */
#include "QvTest.h"

#include "SheetFixture.h"
#include "sheets/SheetTextEdit.h"
#include "sheets/TagField.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The two tests of tag completion work without a fixture: one calls the matching function
// directly, the other uses a bare field with a tag list of its own.
class TestProjectSheets : public QObject
{
    Q_OBJECT

private slots:
    void flatFeeAmounts_data();
    void flatFeeAmounts();
    void editFlatFee();
    void descriptionKeys();
    void newProjectDefaults();
    void emptyNameForNewProject();
    void takenNames_data();
    void takenNames();
    void editProjectRounding();
    void customerOfAProject();
    void customerKeptByIdNotByName();
    void tagCompletion_data();
    void tagCompletion();
    void tagFieldCompletesThePieceUnderTheCursor();
    void tagsLearnedAcrossSheets();
};

// Maps typed text to the stored amount. A plain string streamed into a row becomes a QString,
// which suits the first column.
void TestProjectSheets::flatFeeAmounts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<float>("amount");
    QTest::newRow("zero") << "0" << 0.0f;
    // An amount below zero is kept with its sign and not refused.
    QTest::newRow("negative") << "-12.5" << -12.5f;
    // The comma only groups the thousands and the point separates the decimals, so this is one
    // number and not 1 or 1.234.
    QTest::newRow("grouped") << "1,234.75" << 1234.75f;
    QTest::newRow("unreadable counts 0") << "" << 0.0f;
}

void TestProjectSheets::flatFeeAmounts()
{
    QFETCH(QString, typed);
    QFETCH(float, amount);

    SheetFixture f;
    Project *project = f.addProject(QStringLiteral("P"));
    f.select(project);
    f.controller->newFlatFeeEntry();
    FlatFeeSheet *sheet = f.controller->flatFeeSheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->windowTitle(), QStringLiteral("new entry"));
    QCOMPARE(sheet->flatFeeAmountCurrency()->text(), QStringLiteral("$"));
    QCOMPARE(sheet->flatFeeAmountTextField()->text(), QStringLiteral("0"));
    sheet->flatFeeAmountTextField()->setText(typed);
    sheet->flatFeeEntryAcceptButton()->click();

    QVERIFY(!f.controller->openSheet());
    // The list holds base class pointers. The cast gives null for an entry of another kind, which
    // the next line catches before the amount is read.
    const auto *entry = dynamic_cast<const FlatFeeEntry *>(project->entries().at(0).get());
    QVERIFY(entry);
    QCOMPARE(entry->amount(), amount);
    QCOMPARE(entry->date(), QStringLiteral("10.03.2026"));
    QCOMPARE(f.collection.undoManager()->undoText(), QStringLiteral("Add Entry"));
}

// Opening and accepting must not change a field the user left alone: here only the comment is
// edited, and the amount has to survive being turned into text and read back.
void TestProjectSheets::editFlatFee()
{
    SheetFixture f;
    Project *project = f.addProject(QStringLiteral("P"));
    auto fee = std::make_unique<FlatFeeEntry>();
    fee->setDate(QStringLiteral("01.03.2026"));
    // 0.1f has no exact binary form. Widened to double it is about 0.100000001490116, so showing
    // it with a double's digits would put a number in the field that nobody typed.
    fee->setAmount(0.1f);
    fee->setComment(QStringLiteral("old"));
    auto *entry = static_cast<FlatFeeEntry *>(f.collection.addEntry(std::move(fee), project));
    f.select(entry);

    f.controller->edit();
    FlatFeeSheet *sheet = f.controller->flatFeeSheet();
    QCOMPARE(sheet->flatFeeEntryAcceptButton()->text(), QStringLiteral("Accept"));
    // The single-precision amount reads back as typed, not as the nearest double.
    QCOMPARE(sheet->flatFeeAmountTextField()->text(), QStringLiteral("0.1"));
    QCOMPARE(sheet->flatFeeDayDatePicker()->date(), QDate(2026, 3, 1));
    sheet->flatFeeDescriptionTextBox()->setPlainText(QStringLiteral("new"));
    sheet->flatFeeEntryAcceptButton()->click();
    QCOMPARE(entry->amount(), 0.1f);
    QCOMPARE(entry->comment(), QStringLiteral("new"));
    QCOMPARE(f.collection.undoManager()->undoText(), QStringLiteral("Edit Entry"));

    // Cancelling changes nothing.
    f.controller->edit();
    // The text changes in the sheet only; without accept the entry keeps its 0.1.
    f.controller->flatFeeSheet()->flatFeeAmountTextField()->setText(QStringLiteral("99"));
    f.controller->openSheet()->reject();
    QCOMPARE(entry->amount(), 0.1f);
}

// The main Return key and the keypad's Enter key differ in the description field: Return starts a
// new line, Enter accepts the sheet.
void TestProjectSheets::descriptionKeys()
{
    SheetFixture f;
    Project *project = f.addProject(QStringLiteral("P"));
    f.select(project);
    f.controller->newFlatFeeEntry();
    SheetTextEdit *description = f.controller->flatFeeSheet()->flatFeeDescriptionTextBox();
    description->setFocus();
    QTest::keyClicks(description, QStringLiteral("one"));
    QTest::keyClick(description, Qt::Key_Return);
    QTest::keyClicks(description, QStringLiteral("two"));
    // Return must not reach the sheet's default button, or the sheet would be gone before the
    // second line was typed.
    QVERIFY(f.controller->openSheet());
    QTest::keyClick(description, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!f.controller->openSheet());
    QCOMPARE(project->entries().at(0)->comment(), QStringLiteral("one\ntwo"));

    // Escape is cancel.
    f.controller->newFlatFeeEntry();
    // The key goes to the dialog itself, where QDialog takes Escape as reject. The entry count
    // below stays at 1, from the accept above.
    QTest::keyClick(f.controller->openSheet(), Qt::Key_Escape);
    QVERIFY(!f.controller->openSheet());
    QCOMPARE(project->entries().size(), std::size_t(1));
}

// A new project starts with the hourly wage from the settings, no rounding and no customer. The
// wage is written to the settings first, as the sheet is filled when it opens.
void TestProjectSheets::newProjectDefaults()
{
    SheetFixture f;
    Settings::setValue(QStringLiteral("hourlyWage"), 42.5);
    f.controller->newProject();
    ProjectSheet *sheet = f.controller->projectSheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->windowTitle(), QStringLiteral("new project"));
    QCOMPARE(sheet->projectAcceptButton()->text(), QStringLiteral("Create"));
    QCOMPARE(sheet->wageTextBox()->text(), QStringLiteral("42.5"));
    // With rounding off, the step and the direction have no effect, so their controls are
    // disabled.
    QVERIFY(!sheet->roundingPopUp()->isEnabled());
    QVERIFY(!sheet->roundingMatrix()->button(0)->isEnabled());
    QVERIFY(!sheet->nameExistsTextBox()->isVisibleTo(sheet));
    QVERIFY(!sheet->removeCustomerButton()->isEnabled());
    sheet->projectNameTextBox()->setText(QStringLiteral("Website"));
    sheet->descriptionTextBox()->setPlainText(QStringLiteral("a\nb"));
    sheet->projectAcceptButton()->click();

    QCOMPARE(f.collection.projectCount(), 1);
    const Project *project = f.collection.projectAt(0);
    QCOMPARE(project->name(), QStringLiteral("Website"));
    QCOMPARE(project->description(), QStringLiteral("a\nb"));
    QCOMPARE(project->hourlyWage(), 42.5f);
    QCOMPARE(project->roundWhat(), 0);
    // The step stays 5 even though nothing is rounded, ready for when rounding is switched on.
    QCOMPARE(project->roundTo(), 5);
    // A project without a customer holds -1, not 0.
    QCOMPARE(project->customer(), -1);
    QCOMPARE(f.collection.undoManager()->undoText(), QStringLiteral("Add Project"));
}

// A missing name is refused with a beep and an alert. This goes for new projects only: the last
// row of takenNames_data shows that an edit may leave the name empty.
void TestProjectSheets::emptyNameForNewProject()
{
    SheetFixture f;
    f.controller->newProject();
    ProjectSheet *sheet = f.controller->projectSheet();
    const int beeps = SheetSupport::beepCount();
    sheet->projectAcceptButton()->click();

    QCOMPARE(SheetSupport::beepCount(), beeps + 1);
    QCOMPARE(AlertPresenter::shownAlerts().size(), 1);
    const AlertPresenter::Alert alert = AlertPresenter::shownAlerts().first();
    QCOMPARE(alert.style, AlertPresenter::Style::Critical);
    QCOMPARE(alert.message, QStringLiteral("No project name entered."));
    QCOMPARE(alert.informativeText, QStringLiteral("A project must have a unique name."));
    QCOMPARE(f.controller->openSheet(), sheet);
    QCOMPARE(f.collection.projectCount(), 0);
}

// A name is taken if another project has exactly the same one, with case counting. When editing,
// the project's own name must not count, or it could not be accepted unchanged.
void TestProjectSheets::takenNames_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("new: a taken name") << false << "Alpha" << false;
    QTest::newRow("new: another case is another name") << false << "alpha" << true;
    QTest::newRow("edit: another project's name") << true << "Alpha" << false;
    QTest::newRow("edit: its own name") << true << "Beta" << true;
    QTest::newRow("edit: an empty name is not refused") << true << "" << true;
}

// Unlike a missing name, a taken one brings up no alert: the sheet beeps, shows its own text about
// the name and stays open.
void TestProjectSheets::takenNames()
{
    QFETCH(bool, editing);
    QFETCH(QString, name);
    QFETCH(bool, accepted);

    SheetFixture f;
    f.addProject(QStringLiteral("Alpha"));
    Project *beta = f.addProject(QStringLiteral("Beta"));
    if (editing) {
        f.select(beta);
        f.controller->edit();
    } else {
        f.controller->newProject();
    }
    ProjectSheet *sheet = f.controller->projectSheet();
    sheet->projectNameTextBox()->setText(name);
    // Read after the name is set, so that a beep counted below comes from the accept.
    const int beeps = SheetSupport::beepCount();
    sheet->projectAcceptButton()->click();

    QCOMPARE(f.controller->openSheet() == nullptr, accepted);
    // In the accepted rows the sheet has already been closed here. The dialog must therefore
    // outlive the click that closed it, and not be deleted within accept.
    QCOMPARE(sheet->nameExistsTextBox()->isVisibleTo(sheet), !accepted);
    QCOMPARE(SheetSupport::beepCount(), beeps + (accepted ? 0 : 1));
    QVERIFY(AlertPresenter::shownAlerts().isEmpty());
    // Alpha and Beta sit at 0 and 1, so an accepted new project is at index 2. After a refusal
    // Beta must still have its old name, whichever way the sheet was opened.
    if (accepted)
        QCOMPARE(editing ? beta->name() : f.collection.projectAt(2)->name(), name);
    else
        QCOMPARE(beta->name(), QStringLiteral("Beta"));
}

// Covers the three rounding values of a project: what is rounded, the step and the direction.
void TestProjectSheets::editProjectRounding()
{
    SheetFixture f;
    Project *project = f.addProject(QStringLiteral("P"), 1, 15, HelpFunctions::RoundDown);
    Project *odd = f.addProject(QStringLiteral("Odd"), 0, 7, HelpFunctions::RoundUp);

    f.select(project);
    f.controller->edit();
    ProjectSheet *sheet = f.controller->projectSheet();
    QCOMPARE(sheet->roundWhatPopUp()->currentData().toInt(), 1);
    QCOMPARE(sheet->roundingPopUp()->currentData().toInt(), 15);
    QCOMPARE(sheet->roundingMatrix()->checkedId(), int(HelpFunctions::RoundDown));
    QVERIFY(sheet->roundingPopUp()->isEnabled());
    // Switching rounding off and on again proposes the step 5.
    sheet->roundWhatPopUp()->setCurrentIndex(0);
    // Setting the index from code does not emit the combo box's activated signal, as a choice by
    // the user would. The slot is therefore called by hand.
    sheet->roundWhatSelected();
    QVERIFY(!sheet->roundingPopUp()->isEnabled());
    sheet->roundWhatPopUp()->setCurrentIndex(2);
    sheet->roundWhatSelected();
    // The project's earlier step of 15 does not come back once rounding has been switched off.
    QCOMPARE(sheet->roundingPopUp()->currentData().toInt(), 5);
    // The ids in the button group are the rounding types themselves, so the checked id can be
    // compared with, and stored as, the type.
    sheet->roundingMatrix()->button(HelpFunctions::RoundNearest)->click();
    sheet->projectAcceptButton()->click();
    QCOMPARE(project->roundWhat(), 2);
    QCOMPARE(project->roundTo(), 5);
    QCOMPARE(project->roundType(), int(HelpFunctions::RoundNearest));
    QCOMPARE(f.collection.undoManager()->undoText(), QStringLiteral("Edit Project"));

    // A step the pop-up does not offer survives opening and accepting the sheet.
    f.select(odd);
    f.controller->edit();
    f.controller->projectSheet()->projectAcceptButton()->click();
    // This project has rounding switched off, yet its step and its direction are both kept; the
    // step is not replaced by the usual 5.
    QCOMPARE(odd->roundTo(), 7);
    QCOMPARE(odd->roundType(), int(HelpFunctions::RoundUp));
}

void TestProjectSheets::customerOfAProject()
{
    SheetFixture f;
    const int acme = f.customers->createCustomer(QStringLiteral("Acme"), Qt::blue, QImage());
    // The selected customer is taken over when the sheet opens, so it has to be set before
    // newProject.
    f.selectedCustomer = acme;
    f.controller->newProject();
    ProjectSheet *sheet = f.controller->projectSheet();
    QCOMPARE(sheet->customerName()->text(), QStringLiteral("Acme"));
    QVERIFY(sheet->removeCustomerButton()->isEnabled());
    sheet->projectNameTextBox()->setText(QStringLiteral("P"));
    sheet->projectAcceptButton()->click();
    Project *project = f.collection.projectAt(0);
    QCOMPARE(project->customer(), acme);

    f.select(project);
    f.controller->edit();
    sheet = f.controller->projectSheet();
    QCOMPARE(sheet->customerName()->text(), QStringLiteral("Acme"));
    sheet->removeCustomerButton()->click();
    // Removing the customer clears the name and disables the button again. The project itself
    // changes only on accept, when it gets -1.
    QVERIFY(sheet->customerName()->text().isEmpty());
    QVERIFY(!sheet->removeCustomerButton()->isEnabled());
    sheet->projectAcceptButton()->click();
    QCOMPARE(project->customer(), -1);

    // A customer id that is in no list shows no name and is dropped by the edit.
    project->setCustomer(77);
    // The project is still the selection, so this opens it again, now with the id 77.
    f.controller->edit();
    sheet = f.controller->projectSheet();
    QVERIFY(sheet->customerName()->text().isEmpty());
    QVERIFY(!sheet->removeCustomerButton()->isEnabled());
    sheet->projectAcceptButton()->click();
    QCOMPARE(project->customer(), -1);
}

// The sheet shows a name but has to remember the id. Finding the customer again by the text would
// be ambiguous here and could turn the second Ann Lee into the first.
void TestProjectSheets::customerKeptByIdNotByName()
{
    SheetFixture f;
    // Two customers of one name, as two drops of the same card make them.
    f.customers->createCustomer(QStringLiteral("Ann Lee"), Qt::blue, QImage());
    const int second = f.customers->createCustomer(QStringLiteral("Ann Lee"), Qt::green, QImage());
    Project *project = f.addProject(QStringLiteral("P"));
    project->setCustomer(second);
    f.select(project);
    f.controller->edit();
    f.controller->projectSheet()->projectAcceptButton()->click();
    QCOMPARE(project->customer(), second);
}

// A completion has to begin with the typed piece, case included, and the matches keep the order of
// the known tags.
void TestProjectSheets::tagCompletion_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QStringList>("completions");
    // Workshop is left out because of its capital W, although it stands between the two matches in
    // the list.
    QTest::newRow("wo") << "wo" << QStringList { "work", "workout" };
    QTest::newRow("W") << "W" << QStringList { "Workshop" };
    QTest::newRow("x") << "x" << QStringList {};
    // Every tag begins with an empty piece, so without this rule the field would offer the whole
    // list before a letter is typed.
    QTest::newRow("empty piece offers nothing") << "" << QStringList {};
}

void TestProjectSheets::tagCompletion()
{
    QFETCH(QString, piece);
    QFETCH(QStringList, completions);
    const QStringList known = { "home", "work", "travel", "Workshop", "workout" };
    QCOMPARE(TagField::completionsForPiece(known, piece), completions);
}

// Only the piece between the commas around the cursor is completed; the rest of the text stays as
// it was typed.
void TestProjectSheets::tagFieldCompletesThePieceUnderTheCursor()
{
    TagField field;
    field.setTagSource([] { return QStringList { "home", "work", "Workshop", "workout" }; });
    field.show();
    field.setFocus();
    // The second piece is matched as "wo": the blank after the comma does not belong to it.
    QTest::keyClicks(&field, QStringLiteral("home, wo"));
    auto *completer = field.findChild<QCompleter *>();
    QVERIFY(completer);
    QStringList offered;
    // Reads the completer's model row by row, which shows the offers without needing the popup.
    for (int row = 0; row < completer->model()->rowCount(); ++row)
        offered.append(completer->model()->index(row, 0).data().toString());
    QCOMPARE(offered, QStringList({ "work", "workout" }));

    // Emitting the signal stands for picking an offer in the popup.
    emit completer->activated(QStringLiteral("workout"));
    QCOMPARE(field.text(), QStringLiteral("home, workout"));
    // The visible text keeps the blank after the comma, while tags() returns the list without it.
    QCOMPARE(field.tags(), QStringLiteral("home,workout"));

    // Completing a piece in the middle keeps the pieces after it.
    field.setText(QStringLiteral("ho,travel"));
    // Position 2 is the end of "ho", which makes it the piece to complete. Afterwards the cursor
    // stands at 4, the end of "home", and not at the end of the whole text.
    field.setCursorPosition(2);
    emit completer->activated(QStringLiteral("home"));
    QCOMPARE(field.text(), QStringLiteral("home,travel"));
    QCOMPARE(field.cursorPosition(), 4);
}

// The project sheet and the entry sheet add to one tag list. A known tag is not added twice, new
// ones go to the end, and case makes a difference.
void TestProjectSheets::tagsLearnedAcrossSheets()
{
    SheetFixture f;
    f.controller->newProject();
    ProjectSheet *projectSheet = f.controller->projectSheet();
    projectSheet->projectNameTextBox()->setText(QStringLiteral("P"));
    projectSheet->projectTokenField()->setText(QStringLiteral("home, work,"));
    projectSheet->projectAcceptButton()->click();
    Project *project = f.collection.projectAt(0);
    // The comma at the end of the typed text does not produce an empty tag.
    QCOMPARE(project->tags(), QStringLiteral("home,work"));

    f.select(project);
    f.controller->newTimerEntry();
    EntrySheet *entrySheet = f.entrySheet();
    entrySheet->timerTokenField()->setText(QStringLiteral("work,travel"));
    entrySheet->entryAcceptButton()->click();
    f.controller->newTimerEntry();
    f.entrySheet()->timerTokenField()->setText(QStringLiteral("Work"));
    f.entrySheet()->entryAcceptButton()->click();
    // From "work,travel" only travel was new. "Work" is then added beside "work", as the two
    // differ in case.
    QCOMPARE(f.tags->tags(), QStringList({ "home", "work", "travel", "Work" }));

    // A cancelled sheet teaches nothing it did not end the editing of.
    f.controller->newFlatFeeEntry();
    f.controller->flatFeeSheet()->flatFeeTokenField()->setText(QStringLiteral("never"));
    f.controller->openSheet()->reject();
    QVERIFY(!f.tags->tags().contains(QStringLiteral("never")));
}

QV_TEST_MAIN_GUI(TestProjectSheets)
#include "tst_projectsheets.moc"
