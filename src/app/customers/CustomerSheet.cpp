/*
 * Lets the user enter a customer's name, colour and picture, and keeps them in the sheet without
 * changing any customer. openForNew() and openForEdit() fill every field and show the sheet
 * without blocking; the caller waits for finished() and then reads mode(), name(), color() and
 * image(). The colour and picture choosers open as dialogs of their own and report back through
 * setColor() and setImage(), which keep the stored value and its preview in step. In New mode
 * accept() asks the storage about the name before it lets the sheet close.
 */
#include "CustomerSheet.h"

#include "AlertPresenter.h"
#include "sheets/SheetSupport.h"

#include "people/CustomerStorage.h"
#include "platform/Settings.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int pictureSide = 96;
// The longest side a chosen picture keeps: 2048 × 1024 becomes 512 × 256, while 300 × 200 stays as
// it is.
constexpr int maximumPictureSide = 512;

QPixmap swatch(const QColor &color)
{
    QPixmap pixmap(36, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color.darker(160), 1.0));
    p.setBrush(color);
    // The half-pixel inset lets the one-pixel outline cover whole pixels: it reaches from 0 to 36
    // across and from 0 to 16 down, sharp and not cut off.
    p.drawRoundedRect(QRectF(0.5, 0.5, 35, 15), 3, 3);
    return pixmap;
}

} // namespace

CustomerSheet::CustomerSheet(CustomerStorage *storage, QWidget *parent)
    : QDialog(parent)
    , m_storage(storage)
{
    setObjectName(QStringLiteral("customerPanel"));
    SheetSupport::prepareSheet(this);

    m_nameField = new QLineEdit(this);
    m_nameExistsTextBox = new QLabel(tr("A customer with this name already exists."), this);
    m_nameExistsTextBox->setStyleSheet(QStringLiteral("color: #c01c28;"));
    m_nameExistsTextBox->hide();
    m_colorButton = new QPushButton(this);
    // Buttons in a dialog are auto-default unless told otherwise, and Return would then press
    // whichever has the focus. Turned off on the others, it leaves Return to the accept button.
    m_colorButton->setAutoDefault(false);
    m_colorButton->setToolTip(tr("Choose the customer's colour"));
    m_imageView = new QLabel(this);
    m_imageView->setFixedSize(pictureSide, pictureSide);
    m_imageView->setAlignment(Qt::AlignCenter);
    m_imageView->setFrameShape(QFrame::StyledPanel);
    m_chooseImageButton = new QPushButton(tr("Choose…"), this);
    m_chooseImageButton->setAutoDefault(false);
    m_removeImageButton = new QPushButton(tr("Remove"), this);
    m_removeImageButton->setAutoDefault(false);
    m_openInAddressBookButton
        = new QPushButton(QIcon::fromTheme(QStringLiteral("x-office-address-book")), tr("Open in Address Book"), this);
    m_openInAddressBookButton->setAutoDefault(false);
    m_openInAddressBookButton->setIconSize(QSize(32, 32));
    m_acceptButton = new QPushButton(tr("Create"), this);
    m_acceptButton->setDefault(true);
    auto *cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->addRow(tr("Name:"), m_nameField);
    form->addRow(QString(), m_nameExistsTextBox);
    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(m_colorButton);
    colorRow->addStretch(1);
    form->addRow(tr("Colour:"), colorRow);
    auto *pictureRow = new QHBoxLayout;
    pictureRow->addWidget(m_imageView);
    auto *pictureButtons = new QVBoxLayout;
    pictureButtons->addWidget(m_chooseImageButton);
    pictureButtons->addWidget(m_removeImageButton);
    pictureButtons->addStretch(1);
    pictureRow->addLayout(pictureButtons);
    pictureRow->addStretch(1);
    form->addRow(tr("Picture:"), pictureRow);
    form->addRow(QString(), m_openInAddressBookButton);

    SheetSupport::layOutSheet(this, form, cancelButton, m_acceptButton);
    setMinimumWidth(360);

    connect(m_colorButton, &QPushButton::clicked, this, &CustomerSheet::chooseColor);
    connect(m_chooseImageButton, &QPushButton::clicked, this, &CustomerSheet::chooseImage);
    connect(m_removeImageButton, &QPushButton::clicked, this, &CustomerSheet::removeImage);
    connect(m_openInAddressBookButton, &QPushButton::clicked, this, [this] {
        // Null while a new customer is entered; there is no card to open then.
        if (m_customer)
            emit openInAddressBookRequested(m_customer);
    });
    // textEdited comes from typing only, not from setText() or clear(), so both open methods hide
    // the warning themselves.
    connect(m_nameField, &QLineEdit::textEdited, m_nameExistsTextBox, &QWidget::hide);

    setTabOrder(m_nameField, m_colorButton);
    setTabOrder(m_colorButton, m_chooseImageButton);
    setTabOrder(m_chooseImageButton, m_removeImageButton);
    setTabOrder(m_removeImageButton, m_openInAddressBookButton);
    setTabOrder(m_openInAddressBookButton, cancelButton);
    setTabOrder(cancelButton, m_acceptButton);
}

QString CustomerSheet::name() const
{
    return m_nameField->text();
}

void CustomerSheet::openForNew()
{
    m_mode = Mode::New;
    // Drops any customer of an earlier edit, so that editedCustomer() and the address-book button
    // cannot refer to it.
    m_customer = nullptr;
    m_nameField->clear();
    m_acceptButton->setText(tr("Create"));
    m_nameExistsTextBox->hide();
    // Without a stored colour the well keeps the one it shows.
    const QColor stored = Settings::colorValue(QStringLiteral("projectColor"));
    setColor(stored.isValid() ? stored : m_color);
    removeImage();
    m_openInAddressBookButton->hide();
    setWindowTitle(tr("new customer"));
    m_nameField->setFocus();
    // Returns at once; the outcome arrives later through finished().
    open();
}

void CustomerSheet::openForEdit(Customer *customer)
{
    m_mode = Mode::Edit;
    // Only the pointer is kept, so the customer has to outlive its use here. The fields are
    // copies, and Cancel therefore has nothing to undo.
    m_customer = customer;
    m_nameField->setText(customer->name());
    setColor(customer->color());
    m_acceptButton->setText(tr("Accept"));
    m_nameExistsTextBox->hide();
    setWindowTitle(tr("edit customer"));
    setImage(customer->customerImage());
    m_openInAddressBookButton->setVisible(!customer->ABid().isEmpty());
    m_nameField->setFocus();
    open();
}

void CustomerSheet::setColor(const QColor &color)
{
    // An invalid colour becomes red, so color() gives callers a valid one whatever was passed in.
    m_color = color.isValid() ? color : QColor(Qt::red);
    m_colorButton->setIcon(swatch(m_color));
    // The size of the swatch; a smaller icon size would shrink it.
    m_colorButton->setIconSize(QSize(36, 16));
}

void CustomerSheet::setImage(const QImage &image)
{
    // The picture is kept as given, and only the preview is scaled. Callers wanting a limit on the
    // stored size, as chooseImage() does, scale it first.
    m_image = image;
    m_removeImageButton->setEnabled(!image.isNull());
    if (image.isNull()) {
        m_imageView->setPixmap(QPixmap());
        // A label shows either text or a pixmap, so setting one replaces the other; the
        // setPixmap() below removes this text again.
        m_imageView->setText(tr("No picture"));
        return;
    }
    // Two pixels are left free on each side, for the frame: 96 - 4 = 92. A 200 × 100 picture is
    // shown at 92 × 46, and a smaller one is enlarged to fit.
    const QSize side(pictureSide - 4, pictureSide - 4);
    m_imageView->setPixmap(QPixmap::fromImage(image.scaled(side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void CustomerSheet::removeImage()
{
    setImage(QImage());
}

void CustomerSheet::chooseColor()
{
    auto *dialog = new QColorDialog(m_color, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // colorSelected comes only when the dialog is accepted, so cancelling it keeps the present
    // colour.
    connect(dialog, &QColorDialog::colorSelected, this, &CustomerSheet::setColor);
    dialog->open();
}

void CustomerSheet::chooseImage()
{
    auto *dialog = new QFileDialog(this, tr("Choose a Picture"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    QStringList patterns;
    // Builds a filter such as "*.png *.jpg" from the formats the installed image plugins can read.
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    dialog->setNameFilter(tr("Pictures (%1)").arg(patterns.join(u' ')));
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        QImageReader reader(path);
        // Has to be set before read(): it applies the orientation stored in a photo, which would
        // otherwise appear turned on its side. A file that cannot be read gives a null image; that
        // beeps and keeps the picture already chosen.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        // The picture is kept in the customers file; a photo straight from a camera would make
        // that file many megabytes for a thumbnail's worth of use.
        if (!image.isNull())
            setImage(image.width() > maximumPictureSide || image.height() > maximumPictureSide ? image.scaled(
                         maximumPictureSide, maximumPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                                                                               : image);
        else
            SheetSupport::beep();
    });
    dialog->open();
}

// Each early return skips QDialog::accept(), so the sheet stays open with its entries and
// finished() is not emitted.
void CustomerSheet::accept()
{
    if (m_mode == Mode::New) {
        switch (m_storage->checkNewCustomerName(name())) {
        case CustomerStorage::NameCheck::Empty:
            SheetSupport::beep();
            AlertPresenter::critical(this, tr("No customer name entered."), tr("A customer must have a unique name."));
            return;
        case CustomerStorage::NameCheck::Exists:
            SheetSupport::beep();
            m_nameExistsTextBox->show();
            return;
        case CustomerStorage::NameCheck::Ok:
            break;
        }
    }
    QDialog::accept();
}
