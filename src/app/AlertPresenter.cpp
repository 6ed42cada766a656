/*
 * Shows an alert as a modal message box or, in automatic mode, answers it from a queue without a
 * window. Either way the result is an index into the alert's own button list, or -1. The mode, the
 * queued answers and the recorded alerts live in one process-wide object, so they carry over from
 * alert to alert until changed or cleared.
 */
#include "AlertPresenter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QQueue>

namespace {

struct AlertHooks
{
    bool automatic = false;
    QQueue<int> answers;
    QList<AlertPresenter::Alert> shown;
};

AlertHooks &hooks()
{
    static AlertHooks instance;
    return instance;
}

} // namespace

int AlertPresenter::run(QWidget *parent, const Alert &alert)
{
    if (hooks().automatic) {
        hooks().shown.append(alert);
        // An answer is used up even when it does not fit: with two buttons, a queued 2 is dequeued
        // and becomes -1.
        const int answer = hooks().answers.isEmpty() ? -1 : hooks().answers.dequeue();
        return (answer >= 0 && answer < alert.buttons.size()) ? answer : -1;
    }

    QMessageBox box(parent);
    box.setIcon(alert.style == Style::Critical ? QMessageBox::Critical : QMessageBox::Information);
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    QList<QAbstractButton *> pushButtons;
    for (const Button &button : alert.buttons)
        pushButtons.append(box.addButton(button.text, button.role));
    if (!pushButtons.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton *>(pushButtons.first()));
    box.exec();
    // A clicked button that is not in the list, or none at all, gives -1.
    return pushButtons.indexOf(box.clickedButton());
}

void AlertPresenter::critical(QWidget *parent, const QString &message, const QString &informativeText)
{
    run(parent,
        { Style::Critical, message, informativeText,
            { { QCoreApplication::translate("AlertPresenter", "OK"), QMessageBox::AcceptRole } } });
}

void AlertPresenter::setAutomatic(bool automatic)
{
    hooks().automatic = automatic;
}

bool AlertPresenter::isAutomatic()
{
    return hooks().automatic;
}

void AlertPresenter::queueAnswer(int buttonIndex)
{
    hooks().answers.enqueue(buttonIndex);
}

QList<AlertPresenter::Alert> AlertPresenter::shownAlerts()
{
    return hooks().shown;
}

// Unused answers go too, so they cannot reach a later alert. The automatic mode stays as it is.
void AlertPresenter::clearShown()
{
    hooks().shown.clear();
    hooks().answers.clear();
}
