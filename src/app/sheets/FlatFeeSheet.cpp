/*
 * Builds its widgets once, loads them either with defaults or from an existing entry, and hands
 * the outcome back as a separate FlatFeeEntry. openForNew() and openForEdit() set the mode and the
 * two record pointers before showing the dialog, and values() is read once the dialog has
 * finished. The edited entry and its project are only read here, so applying the result is up to
 * whoever opened the sheet.
 */
#include "FlatFeeSheet.h"

#include "SheetSupport.h"
#include "SheetTextEdit.h"
#include "TagField.h"

#include "model/FlatFeeEntry.h"
#include "model/HelpFunctions.h"
#include "model/Project.h"
#include "platform/Clock.h"
#include "platform/Locale.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FlatFeeSheet::FlatFeeSheet(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("newFlatFeeEntrySheet"));
    SheetSupport::prepareSheet(this);

    m_dayDatePicker = SheetSupport::makeDateField(this);
    m_amountTextField = SheetSupport::makeAmountField(this);
    // The cap is measured from a sample amount in the field's own font plus 24 pixels, so it
    // follows the font size. It limits the width on screen, not the length of the text.
    m_amountTextField->setMaximumWidth(
        m_amountTextField->fontMetrics().horizontalAdvance(QStringLiteral("000,000.00")) + 24);
    m_amountCurrency = new QLabel(Locale::currencySymbol(), this);
    m_descriptionTextBox = new SheetTextEdit(this);
    m_tokenField = new TagField(this);
    m_tokenField->setObjectName(QStringLiteral("flatFeeTokenField"));
    m_acceptButton = new QPushButton(tr("Create"), this);
    m_acceptButton->setDefault(true);
    auto *cancelButton = new QPushButton(tr("Cancel"), this);
    // A push button in a dialog is auto-default and would take over the Return key while focused.
    // With that off, Return stays with the accept button.
    cancelButton->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *dayRow = new QHBoxLayout;
    dayRow->addWidget(m_dayDatePicker);
    dayRow->addStretch(1);
    form->addRow(tr("Day:"), dayRow);
    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(m_amountTextField);
    amountRow->addWidget(m_amountCurrency);
    amountRow->addStretch(1);
    form->addRow(tr("Amount:"), amountRow);
    form->addRow(tr("Description:"), m_descriptionTextBox);
    form->addRow(tr("Tags:"), m_tokenField);

    SheetSupport::layOutSheet(this, form, cancelButton, m_acceptButton);
    setMinimumWidth(380);

    setTabOrder(m_dayDatePicker, m_amountTextField);
    setTabOrder(m_amountTextField, m_descriptionTextBox);
    setTabOrder(m_descriptionTextBox, m_tokenField);
    setTabOrder(m_tokenField, cancelButton);
    setTabOrder(cancelButton, m_acceptButton);
}

FlatFeeSheet::~FlatFeeSheet() = default;

void FlatFeeSheet::openForNew(Project *project)
{
    m_mode = Mode::New;
    m_project = project;
    m_entry = nullptr;
    SheetSupport::setDay(m_dayDatePicker, Clock::currentDate());
    m_descriptionTextBox->clear();
    SheetSupport::setAmountValue(m_amountTextField, 0.0f);
    m_tokenField->setTags(QString());
    m_acceptButton->setText(tr("Create"));
    setWindowTitle(tr("new entry"));
    // Focusing and selecting the preset 0 lets the first typed digit replace it.
    m_amountTextField->setFocus();
    m_amountTextField->selectAll();
    open();
}

void FlatFeeSheet::openForEdit(FlatFeeEntry *entry)
{
    m_mode = Mode::Edit;
    m_entry = entry;
    // Taking the project from the entry keeps project() usable in both modes.
    m_project = entry->parent();
    SheetSupport::setDay(m_dayDatePicker, HelpFunctions::dateFromDayString(entry->date()));
    SheetSupport::setAmountValue(m_amountTextField, entry->amount());
    m_descriptionTextBox->setPlainText(entry->comment());
    m_tokenField->setTags(entry->tags());
    m_acceptButton->setText(tr("Accept"));
    setWindowTitle(tr("edit entry"));
    m_amountTextField->setFocus();
    open();
}

// QDialog::accept() emits finished(), and a directly connected handler reads values() during that
// call. Whatever the tag field still has to finish, and whatever a field does on losing focus,
// therefore has to happen before it.
void FlatFeeSheet::accept()
{
    m_tokenField->finishEditing();
    m_descriptionTextBox->setFocus();
    QDialog::accept();
}

// The caller owns the result. In edit mode it only carries values and is not the edited entry. The
// amount leaves as a float: near 123456.78 floats are 1/128 apart, so that amount becomes
// 123456.78125.
std::unique_ptr<FlatFeeEntry> FlatFeeSheet::values() const
{
    auto values = std::make_unique<FlatFeeEntry>();
    values->setDate(HelpFunctions::makeDayString(m_dayDatePicker->date()));
    values->setAmount(float(SheetSupport::amountValue(m_amountTextField)));
    values->setComment(m_descriptionTextBox->toPlainText());
    values->setTags(m_tokenField->tags());
    return values;
}
