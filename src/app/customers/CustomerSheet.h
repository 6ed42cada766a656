#pragma once

#include <QColor>
#include <QDialog>
#include <QImage>

class Customer;
class CustomerStorage;
class QLabel;
class QLineEdit;
class QPushButton;

// The sheet that creates and edits a customer: name, colour and picture. A new customer needs a
// name, and one that no customer has exactly (another case is another name); editing checks
// nothing, as renaming to any name is the user's choice.
class CustomerSheet : public QDialog
{
    Q_OBJECT

public:
    enum class Mode { New, Edit };

    explicit CustomerSheet(CustomerStorage *storage, QWidget *parent = nullptr);

    void openForNew();
    void openForEdit(Customer *customer);

    Mode mode() const { return m_mode; }
    Customer *editedCustomer() const { return m_customer; }
    QString name() const;
    QColor color() const { return m_color; }
    QImage image() const { return m_image; }

    void setColor(const QColor &color);
    void setImage(const QImage &image);
    void removeImage();
    void chooseColor();
    void chooseImage();

    void accept() override;

    QLineEdit *customerNameTextField() const { return m_nameField; }
    QPushButton *customerColor() const { return m_colorButton; }
    QLabel *nameExistsTextBox() const { return m_nameExistsTextBox; }
    QLabel *imageView() const { return m_imageView; }
    QPushButton *removeImageButton() const { return m_removeImageButton; }
    QPushButton *openInAddressBookButton() const { return m_openInAddressBookButton; }
    QPushButton *customerAcceptButton() const { return m_acceptButton; }

signals:
    void openInAddressBookRequested(Customer *customer);

private:
    CustomerStorage *m_storage;
    Mode m_mode = Mode::New;
    Customer *m_customer = nullptr;
    QColor m_color = Qt::red;
    QImage m_image;

    QLineEdit *m_nameField = nullptr;
    QPushButton *m_colorButton = nullptr;
    QLabel *m_nameExistsTextBox = nullptr;
    QLabel *m_imageView = nullptr;
    QPushButton *m_chooseImageButton = nullptr;
    QPushButton *m_removeImageButton = nullptr;
    QPushButton *m_openInAddressBookButton = nullptr;
    QPushButton *m_acceptButton = nullptr;
};
