/*
 * Loads a dialog with defaults or with an existing project's fields and returns the outcome as a
 * separate Project from values(). Opening sets the mode, the edited project and the customer id,
 * which steer what follows: accept() compares the name with the collection's other projects and
 * keeps the dialog open when it refuses. The rounding controls are linked, since the chosen kind
 * enables the step and direction controls and may reset the step. The collection and the edited
 * project are only read here.
 */
#include "ProjectSheet.h"

#include "AlertPresenter.h"
#include "SheetSupport.h"
#include "SheetTextEdit.h"
#include "TagField.h"

#include "collection/ProjectCollection.h"
#include "model/HelpFunctions.h"
#include "model/Project.h"
#include "people/CustomerStorage.h"
#include "platform/Locale.h"
#include "platform/Settings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace {

// The step a rounding rule starts with when the user switches rounding on.
constexpr int proposedStep = 5;

// Borrows ProjectSheet::tr() so that these texts are translated in the class's context although
// this is a free function. The singular has its own text: 1 gives "1 minute", 15 gives "15
// minutes".
QString stepLabel(int minutes)
{
    return minutes == 1 ? ProjectSheet::tr("1 minute") : ProjectSheet::tr("%1 minutes").arg(minutes);
}

} // namespace

ProjectSheet::ProjectSheet(ProjectCollection *collection, CustomerStorage *customers, QWidget *parent)
    : QDialog(parent)
    , m_collection(collection)
    , m_customers(customers)
{
    setObjectName(QStringLiteral("newProjectSheet"));
    SheetSupport::prepareSheet(this);

    m_nameTextBox = new QLineEdit(this);
    m_nameExistsTextBox = new QLabel(tr("A project with this name already exists."), this);
    m_nameExistsTextBox->setStyleSheet(QStringLiteral("color: #c01c28;"));
    m_nameExistsTextBox->hide();
    m_descriptionTextBox = new SheetTextEdit(this);
    m_wageTextBox = SheetSupport::makeAmountField(this);
    m_wageTextBox->setMaximumWidth(m_wageTextBox->fontMetrics().horizontalAdvance(QStringLiteral("000,000.00")) + 24);
    m_currencyLabel = new QLabel(Locale::currencySymbol(), this);

    m_roundWhatPopUp = new QComboBox(this);
    // Each item carries the model's constant as its data, and loading and values() go by that data
    // instead of the position. The first item must stay "No rounding" all the same, because
    // openForEdit() falls back to index 0.
    m_roundWhatPopUp->addItem(tr("No rounding"), HelpFunctions::RoundNothing);
    m_roundWhatPopUp->addItem(tr("Round start and end times"), HelpFunctions::RoundStartAndEnd);
    m_roundWhatPopUp->addItem(tr("Round each entry's duration"), HelpFunctions::RoundDuration);
    m_roundingPopUp = new QComboBox(this);
    for (const int step : roundingSteps())
        m_roundingPopUp->addItem(stepLabel(step), step);
    m_roundingMatrix = new QButtonGroup(this);
    m_roundingMatrix->setExclusive(true);
    // The position in this list becomes the button id, and values() passes that id on as the
    // project's rounding type: nearest is 0, up is 1, down is 2. Reordering the labels would
    // change the meaning of types that projects already have.
    const QStringList typeLabels = { tr("to the nearest"), tr("up"), tr("down") };
    for (int row = 0; row < typeLabels.size(); ++row) {
        auto *cell = new QRadioButton(typeLabels.at(row), this);
        m_roundingMatrix->addButton(cell, row);
        m_roundingCells.append(cell);
    }
    // Once one button of an exclusive group is checked, the user can't uncheck it without choosing
    // another, so a direction is set from the start.
    m_roundingCells.first()->setChecked(true);

    m_customerName = new QLabel(this);
    m_customerName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_removeCustomerButton = new QPushButton(tr("Remove"), this);
    m_removeCustomerButton->setAutoDefault(false);
    m_removeCustomerButton->setToolTip(tr("The project no longer belongs to this customer"));
    m_tokenField = new TagField(this);
    m_tokenField->setObjectName(QStringLiteral("projectTokenField"));
    m_acceptButton = new QPushButton(tr("Create"), this);
    m_acceptButton->setDefault(true);
    auto *cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(tr("Name:"), m_nameTextBox);
    form->addRow(QString(), m_nameExistsTextBox);
    form->addRow(tr("Description:"), m_descriptionTextBox);
    auto *wageRow = new QHBoxLayout;
    wageRow->addWidget(m_wageTextBox);
    wageRow->addWidget(m_currencyLabel);
    wageRow->addWidget(new QLabel(tr("per hour"), this));
    wageRow->addStretch(1);
    form->addRow(tr("Hourly wage:"), wageRow);
    form->addRow(tr("Rounding:"), m_roundWhatPopUp);
    auto *stepRow = new QHBoxLayout;
    stepRow->addWidget(m_roundingPopUp);
    for (QRadioButton *cell : m_roundingCells)
        stepRow->addWidget(cell);
    stepRow->addStretch(1);
    form->addRow(tr("Step:"), stepRow);
    auto *customerRow = new QHBoxLayout;
    customerRow->addWidget(m_customerName, 1);
    customerRow->addWidget(m_removeCustomerButton);
    form->addRow(tr("Customer:"), customerRow);
    form->addRow(tr("Tags:"), m_tokenField);

    SheetSupport::layOutSheet(this, form, cancelButton, m_acceptButton);
    setMinimumWidth(460);

    // activated fires for a user's choice but not for setCurrentIndex(). That is why openForEdit()
    // calls roundWhatSelected() itself and openForNew() disables the controls explicitly.
    connect(m_roundWhatPopUp, qOverload<int>(&QComboBox::activated), this, &ProjectSheet::roundWhatSelected);
    connect(m_removeCustomerButton, &QPushButton::clicked, this, &ProjectSheet::removeCustomer);
    // Typing only hides the warning; the name is compared again at the next accept. textEdited
    // ignores setText() and clear(), so both open methods hide the label themselves.
    connect(m_nameTextBox, &QLineEdit::textEdited, m_nameExistsTextBox, &QWidget::hide);

    setTabOrder(m_nameTextBox, m_descriptionTextBox);
    setTabOrder(m_descriptionTextBox, m_wageTextBox);
    setTabOrder(m_wageTextBox, m_roundWhatPopUp);
    setTabOrder(m_roundWhatPopUp, m_roundingPopUp);
    QWidget *previous = m_roundingPopUp;
    for (QRadioButton *cell : m_roundingCells) {
        setTabOrder(previous, cell);
        previous = cell;
    }
    setTabOrder(previous, m_removeCustomerButton);
    setTabOrder(m_removeCustomerButton, m_tokenField);
    setTabOrder(m_tokenField, cancelButton);
    setTabOrder(cancelButton, m_acceptButton);
}

ProjectSheet::~ProjectSheet() = default;

// The steps must stay in ascending order, because selectRoundingStep() looks for the first one
// that is not smaller to place an extra step.
QList<int> ProjectSheet::roundingSteps()
{
    return { 1, 5, 6, 10, 15, 20, 30, 60 };
}

void ProjectSheet::openForNew(int customerID)
{
    m_mode = Mode::New;
    // With no edited project, nameTakenByAnother() leaves nobody out of its comparison.
    m_project = nullptr;
    m_nameTextBox->clear();
    m_descriptionTextBox->clear();
    m_tokenField->setTags(QString());
    m_acceptButton->setText(tr("Create"));
    m_nameExistsTextBox->hide();
    SheetSupport::setAmountValue(m_wageTextBox, float(Settings::doubleValue(QStringLiteral("hourlyWage"))));
    m_roundWhatPopUp->setCurrentIndex(m_roundWhatPopUp->findData(HelpFunctions::RoundNothing));
    selectRoundingStep(proposedStep);
    setRoundingEnabled(false);
    showCustomer(customerID);
    setWindowTitle(tr("new project"));
    m_nameTextBox->setFocus();
    open();
}

void ProjectSheet::openForEdit(Project *project)
{
    m_mode = Mode::Edit;
    m_project = project;
    const int roundWhat = m_roundWhatPopUp->findData(project->roundWhat());
    // findData() gives -1 for a rounding kind the box does not list, which is then shown as "No
    // rounding".
    m_roundWhatPopUp->setCurrentIndex(roundWhat >= 0 ? roundWhat : 0);
    // This has to precede the next call, since it puts the step at 5 whenever rounding is on. For
    // a project with a step of 15 the box goes to 5 and then to 15; the other way round, accepting
    // would turn 15 into 5.
    roundWhatSelected();
    selectRoundingStep(project->roundTo());
    // A type outside 0 to 2 has no button, and the direction already checked then stays.
    if (QAbstractButton *cell = m_roundingMatrix->button(project->roundType()))
        cell->setChecked(true);
    m_nameTextBox->setText(project->name());
    m_descriptionTextBox->setPlainText(project->description());
    SheetSupport::setAmountValue(m_wageTextBox, project->hourlyWage());
    m_tokenField->setTags(project->tags());
    m_acceptButton->setText(tr("Accept"));
    m_nameExistsTextBox->hide();
    showCustomer(project->customer());
    setWindowTitle(tr("edit project"));
    m_nameTextBox->setFocus();
    open();
}

// Selects the step by its value and adds it to the box first if it is missing. An added step
// remains in this sheet's list afterwards.
void ProjectSheet::selectRoundingStep(int minutes)
{
    int index = m_roundingPopUp->findData(minutes);
    if (index < 0) {
        // A step this program does not offer (a file from elsewhere) stays selectable, so opening
        // and accepting the sheet keeps the project's rule.
        int position = 0;
        // Finds the place that keeps the list ascending. For 12 the loop passes 1, 5, 6 and 10 and
        // stops at position 4, before 15; a step above 60 goes to the end.
        while (position < m_roundingPopUp->count() && m_roundingPopUp->itemData(position).toInt() < minutes)
            ++position;
        m_roundingPopUp->insertItem(position, stepLabel(minutes), minutes);
        index = position;
    }
    m_roundingPopUp->setCurrentIndex(index);
}

void ProjectSheet::setRoundingEnabled(bool enabled)
{
    m_roundingPopUp->setEnabled(enabled);
    for (QRadioButton *cell : m_roundingCells)
        cell->setEnabled(enabled);
}

// Choosing any kind above 0 sets the step back to 5, even when changing from one active kind to
// another. Otherwise the step is only disabled and keeps its value.
void ProjectSheet::roundWhatSelected()
{
    const bool enabled = m_roundWhatPopUp->currentData().toInt() > 0;
    setRoundingEnabled(enabled);
    if (enabled)
        selectRoundingStep(proposedStep);
}

// An id that the storage does not find ends up as -1 just like no customer at all: the name is
// blank, Remove is disabled, and values() gives the project no customer.
void ProjectSheet::showCustomer(int customerID)
{
    const Customer *customer = m_customers && customerID != -1 ? m_customers->customerWithID(customerID) : nullptr;
    m_customerID = customer ? customer->customerID() : -1;
    m_customerName->setText(customer ? customer->name() : QString());
    m_removeCustomerButton->setEnabled(customer != nullptr);
}

// Changes the sheet's state only. The project keeps its customer until the sheet is accepted and
// its values are applied, so Cancel undoes this.
void ProjectSheet::removeCustomer()
{
    m_customerID = -1;
    m_customerName->clear();
    m_removeCustomerButton->setEnabled(false);
}

// The edited project is left out by pointer, so it can keep its own name. The comparison is exact:
// "Web" and "web" count as different names, and spaces are not trimmed.
bool ProjectSheet::nameTakenByAnother(const QString &name) const
{
    for (const Project *project : m_collection->projectArray()) {
        if (project != m_project && project->name() == name)
            return true;
    }
    return false;
}

// Returning before QDialog::accept() is what keeps the sheet open with the user's input intact. An
// empty name is refused only for a new project; when editing, it goes straight to the comparison
// with other projects.
void ProjectSheet::accept()
{
    const QString name = m_nameTextBox->text();
    if (m_mode == Mode::New && name.isEmpty()) {
        SheetSupport::beep();
        AlertPresenter::critical(this, tr("No project name entered."), tr("A project must have a unique name."));
        return;
    }
    if (nameTakenByAnother(name)) {
        SheetSupport::beep();
        m_nameExistsTextBox->show();
        return;
    }
    // These two steps must precede QDialog::accept(), because handlers of finished() read values()
    // during that call.
    m_tokenField->finishEditing();
    m_descriptionTextBox->setFocus();
    QDialog::accept();
}

// Disabled controls still report their data, so a project without rounding gets its step and
// direction back too. qMax() turns the -1 of a group with nothing checked into 0.
std::unique_ptr<Project> ProjectSheet::values() const
{
    // The customer is kept by id: names need not be unique, so a lookup by the shown name could
    // hand the project to another customer of the same name.
    return std::make_unique<Project>(m_nameTextBox->text(), m_descriptionTextBox->toPlainText(),
        float(SheetSupport::amountValue(m_wageTextBox)), m_roundWhatPopUp->currentData().toInt(),
        m_roundingPopUp->currentData().toInt(), qMax(0, m_roundingMatrix->checkedId()), m_customerID,
        m_tokenField->tags());
}
