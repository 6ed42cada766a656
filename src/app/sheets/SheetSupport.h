#pragma once

#include <QDate>

class QDateEdit;
class QDialog;
class QFormLayout;
class QPushButton;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QWidget;

// Small pieces the sheets share.
namespace SheetSupport {

// The refusal sound of the sheets. Counted, so tests can tell a refusal from silence.
void beep();
int beepCount();

// A date field with a calendar pop-up in the user's short date style with a four-digit year.
QDateEdit *makeDateField(QWidget *parent);
// Sets the day without reporting it as the user's change.
void setDay(QDateEdit *field, const QDate &day);

// A money field: the locale's decimal form, negative amounts allowed; an unreadable text counts 0.
QLineEdit *makeAmountField(QWidget *parent);
double amountValue(const QLineEdit *field);
void setAmountValue(QLineEdit *field, float amount);

// A sheet stays modal for its window only, like a sheet attached to it.
void prepareSheet(QDialog *sheet);

// Lays the sheet out as its form above Cancel and the accepting button, wired to reject and accept.
QVBoxLayout *layOutSheet(QDialog *sheet, QFormLayout *form, QPushButton *cancelButton, QPushButton *acceptButton);

} // namespace SheetSupport
