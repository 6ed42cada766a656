#pragma once

#include <QDialog>

#include <memory>

class FlatFeeEntry;
class Project;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class SheetTextEdit;
class TagField;

// The sheet that creates and edits flat-fee entries: a day, an amount (any amount, negative ones
// included: a credit is a flat fee too), a description and tags. It validates nothing.
class FlatFeeSheet : public QDialog
{
    Q_OBJECT

public:
    enum class Mode { New, Edit };

    explicit FlatFeeSheet(QWidget *parent = nullptr);
    ~FlatFeeSheet() override;

    void openForNew(Project *project);
    void openForEdit(FlatFeeEntry *entry);

    Mode mode() const { return m_mode; }
    Project *project() const { return m_project; }
    FlatFeeEntry *editedEntry() const { return m_entry; }
    std::unique_ptr<FlatFeeEntry> values() const;

    void accept() override;

    QDateEdit *flatFeeDayDatePicker() const { return m_dayDatePicker; }
    QLineEdit *flatFeeAmountTextField() const { return m_amountTextField; }
    QLabel *flatFeeAmountCurrency() const { return m_amountCurrency; }
    SheetTextEdit *flatFeeDescriptionTextBox() const { return m_descriptionTextBox; }
    TagField *flatFeeTokenField() const { return m_tokenField; }
    QPushButton *flatFeeEntryAcceptButton() const { return m_acceptButton; }

private:
    Mode m_mode = Mode::New;
    Project *m_project = nullptr;
    FlatFeeEntry *m_entry = nullptr;

    QDateEdit *m_dayDatePicker = nullptr;
    QLineEdit *m_amountTextField = nullptr;
    QLabel *m_amountCurrency = nullptr;
    SheetTextEdit *m_descriptionTextBox = nullptr;
    TagField *m_tokenField = nullptr;
    QPushButton *m_acceptButton = nullptr;
};
