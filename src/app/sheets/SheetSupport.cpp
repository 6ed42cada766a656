/*
 * Builds and reads the small parts that sheets share: date and amount fields, the refusal sound,
 * and the button row under a form. Amounts are written and read through the same QLocale(), so
 * what setAmountValue shows, amountValue can read back. The beep count is one variable for the
 * whole process and is not reset here.
 */
#include "SheetSupport.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QLocale>

#include <charconv>

namespace {

int beeps = 0;

QString dateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // "dd.MM.yy" becomes "dd.MM.yyyy"; the test keeps a four-digit format from being doubled to
    // eight letters.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

} // namespace

namespace SheetSupport {

void beep()
{
    ++beeps;
    QApplication::beep();
}

int beepCount()
{
    return beeps;
}

QDateEdit *makeDateField(QWidget *parent)
{
    auto *field = new QDateEdit(parent);
    field->setCalendarPopup(true);
    field->setDisplayFormat(dateFormat());
    // Without tracking, dateChanged waits until typing ends instead of firing for half-typed
    // dates.
    field->setKeyboardTracking(false);
    field->setDate(QDate::currentDate());
    return field;
}

void setDay(QDateEdit *field, const QDate &day)
{
    // Blocks every signal of the field until the function returns, dateChanged included.
    const QSignalBlocker blocker(field);
    field->setDate(day);
}

QLineEdit *makeAmountField(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    auto *validator = new QDoubleValidator(field);
    validator->setNotation(QDoubleValidator::StandardNotation);
    field->setValidator(validator);
    field->setAlignment(Qt::AlignRight);
    return field;
}

double amountValue(const QLineEdit *field)
{
    bool ok = false;
    const double value = QLocale().toDouble(field->text().trimmed(), &ok);
    return ok ? value : 0.0;
}

void setAmountValue(QLineEdit *field, float amount)
{
    // The records keep single precision: print the shortest text that reads back as the same float,
    // so 0.1 shows as 0.1 and not as the double nearest to the float.
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, amount).ptr;
    // QByteArray reads with a point as decimal sign whatever the locale, which matches what
    // to_chars wrote; the locale enters only in the last step.
    const double exact = QByteArray(digits, int(end - digits)).toDouble();
    field->setText(QLocale().toString(exact, 'f', QLocale::FloatingPointShortest));
}

void prepareSheet(QDialog *sheet)
{
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setSizeGripEnabled(false);
}

QVBoxLayout *layOutSheet(QDialog *sheet, QFormLayout *form, QPushButton *cancelButton, QPushButton *acceptButton)
{
    auto *buttons = new QDialogButtonBox(sheet);
    buttons->addButton(cancelButton, QDialogButtonBox::RejectRole);
    buttons->addButton(acceptButton, QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, sheet, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);

    auto *layout = new QVBoxLayout(sheet);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addWidget(buttons);
    return layout;
}

} // namespace SheetSupport
