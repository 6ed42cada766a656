#pragma once

#include <QString>

#include <functional>

class QWidget;

// The open and save dialogs of the data file. They are window-modal and report their end through
// a callback that runs after the dialog has closed; an empty path means the user cancelled.
// Tests switch to automatic mode and answer the dialogs themselves.
class FileDialogPresenter
{
public:
    enum class Kind { Open, Save };
    using Done = std::function<void(const QString &path)>;

    static void open(QWidget *parent, Kind kind, const QString &startDirectory, Done done);
    // Whether a dialog is waiting for its answer.
    static bool isOpen();

    // Test hooks. In automatic mode no window is shown: a queued answer ends the dialog on the
    // next turn of the event loop; without one the dialog waits for answerPending().
    static void setAutomatic(bool automatic);
    static void queueAnswer(const QString &path);
    static void answerPending(const QString &path);
    static int requestCount();
    static Kind lastKind();
    static void reset();
};
