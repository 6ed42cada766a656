#pragma once

#include <QPlainTextEdit>

// The description box of the sheets: Return inserts a line break, as in any text box, while the
// keypad's Enter key ends editing and presses the sheet's default button. Tab moves on to the
// next field instead of inserting a tab.
class SheetTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit SheetTextEdit(QWidget *parent = nullptr);

    QSize sizeHint() const override;

signals:
    void editingEnded();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
