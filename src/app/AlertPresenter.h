#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

// Every alert of the program goes through here, so the texts and buttons live in one place and
// tests can answer alerts without a person at the screen.
class AlertPresenter
{
public:
    enum class Style { Informational, Critical };

    struct Button
    {
        QString text;
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
    };

    struct Alert
    {
        Style style = Style::Informational;
        QString message;
        QString informativeText;
        QList<Button> buttons;
    };

    // Shows the alert modally and answers the index of the chosen button in alert.buttons, or -1
    // when the alert was closed without a choice (Escape picks the button with the reject role).
    static int run(QWidget *parent, const Alert &alert);

    // A critical alert with one "OK" button, the form of every load and save failure.
    static void critical(QWidget *parent, const QString &message, const QString &informativeText);

    // Test hooks. In automatic mode no window is shown: each alert takes the next queued answer,
    // or is closed without a choice (-1) when none is queued, and is recorded.
    static void setAutomatic(bool automatic);
    static bool isAutomatic();
    static void queueAnswer(int buttonIndex);
    static QList<Alert> shownAlerts();
    static void clearShown();
};
