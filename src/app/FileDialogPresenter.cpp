/*
 * Runs one file dialog at a time and passes the chosen path to the callback given to open(). A
 * real dialog, a queued answer and answerPending() end in finish(), which clears the shared state
 * before it calls back. That state lives in one static object, so it carries over from one call to
 * the next.
 */
#include "FileDialogPresenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QQueue>
#include <QTimer>

namespace {

struct DialogHooks
{
    bool automatic = false;
    QQueue<QString> answers;
    FileDialogPresenter::Done pending;
    bool open = false;
    int requests = 0;
    FileDialogPresenter::Kind lastKind = FileDialogPresenter::Kind::Open;
};

DialogHooks &hooks()
{
    static DialogHooks instance;
    return instance;
}

// Hands the answer over after the dialog state is cleared, so the callback may open the next dialog.
void finish(const QString &path)
{
    FileDialogPresenter::Done done = std::move(hooks().pending);
    // A moved-from std::function has no specified content, so the slot is emptied explicitly.
    hooks().pending = nullptr;
    hooks().open = false;
    if (done)
        done(path);
}

QString tr(const char *text)
{
    return QCoreApplication::translate("FileDialogPresenter", text);
}

} // namespace

void FileDialogPresenter::open(QWidget *parent, Kind kind, const QString &startDirectory, Done done)
{
    DialogHooks &h = hooks();
    ++h.requests;
    h.lastKind = kind;
    h.pending = std::move(done);
    h.open = true;

    if (h.automatic) {
        if (!h.answers.isEmpty()) {
            const QString answer = h.answers.dequeue();
            // The zero timer lets open() return before the callback runs, as it does with a real
            // dialog.
            QTimer::singleShot(0, [answer] { finish(answer); });
        }
        return;
    }

    auto *dialog = new QFileDialog(parent, kind == Kind::Open ? tr("Open") : tr("Save"),
        startDirectory.isEmpty() ? QDir::homePath() : startDirectory);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setNameFilter(tr("Quorvel projects (*.projects)"));
    if (kind == Kind::Save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without a suffix gets this one: plan becomes plan.projects.
        dialog->setDefaultSuffix(QStringLiteral("projects"));
    } else {
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    // finished() comes once for OK and for Cancel, after the dialog has been hidden.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog](int result) {
        const QStringList files = dialog->selectedFiles();
        // selectedFiles() can name something even after Cancel, so the result code decides, and a
        // cancel gives an empty path.
        finish(result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString());
    });
    dialog->open();
}

bool FileDialogPresenter::isOpen()
{
    return hooks().open;
}

void FileDialogPresenter::setAutomatic(bool automatic)
{
    hooks().automatic = automatic;
}

void FileDialogPresenter::queueAnswer(const QString &path)
{
    hooks().answers.enqueue(path);
}

void FileDialogPresenter::answerPending(const QString &path)
{
    // Without a waiting request there is nobody to answer, so a late call does nothing.
    if (hooks().open)
        finish(path);
}

int FileDialogPresenter::requestCount()
{
    return hooks().requests;
}

FileDialogPresenter::Kind FileDialogPresenter::lastKind()
{
    return hooks().lastKind;
}

void FileDialogPresenter::reset()
{
    // Drops a waiting callback without calling it; automatic and lastKind keep their values.
    DialogHooks &h = hooks();
    h.answers.clear();
    h.pending = nullptr;
    h.open = false;
    h.requests = 0;
}
