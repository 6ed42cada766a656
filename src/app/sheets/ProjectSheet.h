#pragma once

#include <QDialog>

#include <memory>

class CustomerStorage;
class Project;
class ProjectCollection;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class SheetTextEdit;
class TagField;

// The sheet that creates and edits projects: name, description, hourly wage, rounding rule,
// customer and tags. Project names are unique: a name another project has is refused with the
// name-taken label, an empty name for a new project with an alert.
class ProjectSheet : public QDialog
{
    Q_OBJECT

public:
    enum class Mode { New, Edit };

    // The customer list may be null (no customers shown or kept).
    ProjectSheet(ProjectCollection *collection, CustomerStorage *customers, QWidget *parent = nullptr);
    ~ProjectSheet() override;

    // customerID: the customer selected in the customer list, -1 for none.
    void openForNew(int customerID);
    void openForEdit(Project *project);

    Mode mode() const { return m_mode; }
    Project *editedProject() const { return m_project; }
    // The customer the project will get; -1 for none.
    int customerID() const { return m_customerID; }
    std::unique_ptr<Project> values() const;

    // The rounding steps offered, in minutes.
    static QList<int> roundingSteps();

    void roundWhatSelected();
    void removeCustomer();
    void accept() override;

    QLineEdit *projectNameTextBox() const { return m_nameTextBox; }
    QLabel *nameExistsTextBox() const { return m_nameExistsTextBox; }
    SheetTextEdit *descriptionTextBox() const { return m_descriptionTextBox; }
    QLineEdit *wageTextBox() const { return m_wageTextBox; }
    QLabel *projectHourlyRateCurrency() const { return m_currencyLabel; }
    QComboBox *roundWhatPopUp() const { return m_roundWhatPopUp; }
    QComboBox *roundingPopUp() const { return m_roundingPopUp; }
    QButtonGroup *roundingMatrix() const { return m_roundingMatrix; }
    QLabel *customerName() const { return m_customerName; }
    QPushButton *removeCustomerButton() const { return m_removeCustomerButton; }
    TagField *projectTokenField() const { return m_tokenField; }
    QPushButton *projectAcceptButton() const { return m_acceptButton; }

private:
    void selectRoundingStep(int minutes);
    void setRoundingEnabled(bool enabled);
    void showCustomer(int customerID);
    bool nameTakenByAnother(const QString &name) const;

    ProjectCollection *m_collection;
    CustomerStorage *m_customers;
    Mode m_mode = Mode::New;
    Project *m_project = nullptr;
    int m_customerID = -1;

    QLineEdit *m_nameTextBox = nullptr;
    QLabel *m_nameExistsTextBox = nullptr;
    SheetTextEdit *m_descriptionTextBox = nullptr;
    QLineEdit *m_wageTextBox = nullptr;
    QLabel *m_currencyLabel = nullptr;
    QComboBox *m_roundWhatPopUp = nullptr;
    QComboBox *m_roundingPopUp = nullptr;
    QButtonGroup *m_roundingMatrix = nullptr;
    QList<QRadioButton *> m_roundingCells;
    QLabel *m_customerName = nullptr;
    QPushButton *m_removeCustomerButton = nullptr;
    TagField *m_tokenField = nullptr;
    QPushButton *m_acceptButton = nullptr;
};
