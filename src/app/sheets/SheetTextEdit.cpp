/*
 * Sizes a plain text box to about four lines and turns the keypad's Enter key into a press of the
 * enclosing dialog's default button.
 */
#include "SheetTextEdit.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

SheetTextEdit::SheetTextEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
}

QSize SheetTextEdit::sizeHint() const
{
    const int lines = 4;
    return { QPlainTextEdit::sizeHint().width(), fontMetrics().lineSpacing() * lines + 2 * frameWidth() + 8 };
}

void SheetTextEdit::keyPressEvent(QKeyEvent *event)
{
    const bool keypadEnter = event->key() == Qt::Key_Enter && (event->modifiers() & Qt::KeypadModifier);
    if (!keypadEnter) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Comes before the click, so listeners hear of the end of editing before the dialog acts.
    emit editingEnded();
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(w)) {
            for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                if (button->isDefault() && button->isVisible() && button->isEnabled()) {
                    button->click();
                    return;
                }
            }
            // Only the nearest dialog is searched; without a usable default button the key does
            // nothing more.
            return;
        }
    }
}
