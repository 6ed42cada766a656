#include "FileCommands.h"

#include "AlertPresenter.h"
#include "BackgroundSaver.h"
#include "DataFileLock.h"
#include "FileDialogPresenter.h"
#include "MainWindow.h"
#include "collection/ProjectCollection.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProgressDialog>

#include <memory>
#include <optional>

namespace {

const QString lastOpenFileKey = QStringLiteral("LastOpenFile");

// Files above this size take long enough to read that the window says what it is doing.
constexpr qint64 progressThreshold = 2 * 1024 * 1024;

} // namespace

FileCommands::FileCommands(ProjectCollection *collection, BackgroundSaver *saver, DataFileLock *lock,
    MainWindow *window, Hooks hooks, QObject *parent)
    : QObject(parent)
    , collection_(collection)
    , saver_(saver)
    , lock_(lock)
    , window_(window)
    , hooks_(std::move(hooks))
{
    // A write leaves the data clean only when nothing changed after its snapshot.
    connect(saver_, &BackgroundSaver::saved, this, [this](const QString &, bool ok, bool clean, const QString &) {
        if (ok && clean && collection_->dataChanged())
            collection_->setDataChanged(false);
    });
}

void FileCommands::setCurrentFilename(const QString &filename)
{
    currentFilename_ = filename.isEmpty() ? untitled() : filename;
}

QString FileCommands::startingDirectory() const
{
    const QString stored = Settings::stringValue(QStringLiteral("StartingDirectory"));
    return stored.isEmpty() ? QDir::homePath() : stored;
}

void FileCommands::openLastFile()
{
    if (!Settings::boolValue(QStringLiteral("loadLastOpenFile"))) {
        Settings::setValue(lastOpenFileKey, QString());
        window_->showDataFile(QString());
        setCurrentFilename(untitled());
        return;
    }
    const QString path = Settings::stringValue(lastOpenFileKey);
    if (path.isEmpty())
        return;
    if (loadShowingProgress(path, nullptr)) {
        window_->showDataFile(path);
        setCurrentFilename(path);
        lock_->hold(path);
        if (hooks_.afterLoad)
            hooks_.afterLoad(path);
    } else {
        // A last file that went missing is not worth an alert at start: the user just sees new data.
        Settings::setValue(lastOpenFileKey, QString());
        window_->showDataFile(QString());
        setCurrentFilename(untitled());
    }
}

// ---- The question and the commands that replace the data ----

int FileCommands::askUserToSaveChanges()
{
    const int index = AlertPresenter::run(window_,
        { AlertPresenter::Style::Informational, tr("Do you want to save your changes?"),
            tr("If you don't save, your changes are lost."),
            { { tr("Save"), QMessageBox::AcceptRole }, { tr("Cancel"), QMessageBox::RejectRole },
                { tr("Don't save"), QMessageBox::DestructiveRole } } });
    // An alert closed without a choice keeps the data, as Cancel does.
    return index < 0 ? AnswerCancel : AnswerSave + index;
}

void FileCommands::flushSaves()
{
    // A change of the last moment has its crash-protection save still queued; it is delivered, and
    // every write still running ends, before anyone asks whether the data are changed.
    QCoreApplication::sendPostedEvents(collection_, QEvent::MetaCall);
    saver_->waitForIdle();
}

void FileCommands::askToSaveThen(const std::function<void()> &proceed)
{
    flushSaves();
    if (!collection_->dataChanged()) {
        proceed();
        return;
    }
    switch (askUserToSaveChanges()) {
    case AnswerSave:
        saveThen([proceed](bool saved) {
            if (saved)
                proceed();
        });
        break;
    case AnswerDontSave:
        proceed();
        break;
    default:
        break;
    }
}

void FileCommands::newDatabase()
{
    askToSaveThen([this] {
        collection_->newDatabase();
        lock_->release();
        window_->showDataFile(QString());
        setCurrentFilename(untitled());
        if (hooks_.afterNewDatabase)
            hooks_.afterNewDatabase();
    });
}

void FileCommands::load()
{
    FileDialogPresenter::open(
        window_, FileDialogPresenter::Kind::Open, startingDirectory(), [this](const QString &path) {
            if (path.isEmpty())
                return;
            Settings::setValue(QStringLiteral("StartingDirectory"), QFileInfo(path).absolutePath());
            openFile(path);
        });
}

bool FileCommands::openFile(const QString &path)
{
    // The file may open only later, once the save dialog has ended; the answer then is false.
    auto opened = std::make_shared<std::optional<bool>>();
    askToSaveThen([this, path, opened] { *opened = readFile(path); });
    return opened->value_or(false);
}

bool FileCommands::loadShowingProgress(const QString &path, QString *message)
{
    // Reading years of data takes a moment; the window says what it is doing meanwhile. Before the
    // main window is up (at start) the note stands on its own.
    std::unique_ptr<QProgressDialog> progress;
    if (QFileInfo(path).size() > progressThreshold) {
        QWidget *parent = window_->isVisible() ? window_ : nullptr;
        progress = std::make_unique<QProgressDialog>(
            tr("Opening “%1”…").arg(QFileInfo(path).fileName()), QString(), 0, 0, parent);
        progress->setWindowTitle(QGuiApplication::applicationDisplayName());
        progress->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        progress->setMinimumDuration(0);
        progress->setCancelButton(nullptr);
        progress->show();
        // Two turns: one to map the window, one to paint it.
        for (int i = 0; i < 2; ++i)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return collection_->loadCollection(path, message);
}

bool FileCommands::readFile(const QString &path)
{
    QString message;
    if (!loadShowingProgress(path, &message)) {
        qWarning().noquote() << QStringLiteral("Failed to load %1: %2").arg(path, message);
        AlertPresenter::critical(window_, tr("Load failed."), tr("The file could not be read."));
        return false;
    }
    Settings::setValue(lastOpenFileKey, path);
    window_->showDataFile(path);
    setCurrentFilename(path);
    lock_->hold(path);
    if (hooks_.afterLoad)
        hooks_.afterLoad(path);
    return true;
}

void FileCommands::revert()
{
    const QString path = Settings::stringValue(lastOpenFileKey);
    if (path.isEmpty() || isUntitled())
        return;
    flushSaves();
    readFile(path);
}

// ---- Saving ----

void FileCommands::save()
{
    saveThen(nullptr);
}

void FileCommands::saveAs()
{
    saveAsThen(nullptr);
}

void FileCommands::saveAfterChange()
{
    if (!isUntitled() && !Settings::stringValue(lastOpenFileKey).isEmpty())
        saveNamed(nullptr, !failureReported_, false);
    else
        saveAsThen(nullptr);
}

void FileCommands::saveForSessionEnd()
{
    flushSaves();
    if (collection_->dataChanged() && !isUntitled() && !Settings::stringValue(lastOpenFileKey).isEmpty()) {
        saveNamed(nullptr, false, true);
        saver_->waitForIdle();
    }
}

void FileCommands::saveThen(const std::function<void(bool)> &done)
{
    if (!isUntitled() && !Settings::stringValue(lastOpenFileKey).isEmpty())
        saveNamed(done, true, true);
    else
        saveAsThen(done);
}

void FileCommands::saveNamed(const std::function<void(bool)> &done, bool reportFailure, bool full)
{
    needsSaving_ = false;
    const QString path = Settings::stringValue(lastOpenFileKey);
    // The lock may have been held by another program when the file was opened.
    if (!lock_->isLocked())
        lock_->hold(path);
    saver_->requestSave(
        path,
        [this, done, reportFailure](bool ok, const QString &error) {
            if (ok) {
                failureReported_ = false;
            } else {
                qWarning().noquote() << QStringLiteral("Failed to save %1: %2").arg(currentFilename_, error);
                if (reportFailure) {
                    failureReported_ = true;
                    reportSaveFailure();
                }
            }
            if (done)
                done(ok);
        },
        full);
}

void FileCommands::saveAsThen(const std::function<void(bool)> &done)
{
    const bool dialogOpen = !afterSaveDialog_.empty();
    afterSaveDialog_.push_back(done ? done : [](bool) {});
    // Changes made while the dialog is open are written by its answer; one dialog is enough.
    if (dialogOpen)
        return;
    FileDialogPresenter::open(window_, FileDialogPresenter::Kind::Save, startingDirectory(),
        [this](const QString &path) { saveDialogEnded(path); });
}

void FileCommands::saveDialogEnded(const QString &path)
{
    std::vector<std::function<void(bool)>> waiting = std::exchange(afterSaveDialog_, {});
    const auto tell = [waiting](bool saved) {
        for (const auto &done : waiting)
            done(saved);
    };
    if (path.isEmpty()) {
        tell(false);
        if (isQuitting_)
            cancelDeferredQuit();
        return;
    }
    Settings::setValue(QStringLiteral("StartingDirectory"), QFileInfo(path).absolutePath());
    saver_->saveNow(path, [this, path, tell](bool ok, const QString &error) {
        if (ok) {
            Settings::setValue(lastOpenFileKey, path);
            window_->showDataFile(path);
            setCurrentFilename(path);
            lock_->hold(path);
            needsSaving_ = false;
            failureReported_ = false;
            tell(true);
            if (isQuitting_)
                confirmDeferredQuit();
        } else {
            qWarning().noquote() << QStringLiteral("Failed to save %1: %2").arg(path, error);
            reportSaveFailure();
            tell(false);
            if (isQuitting_)
                cancelDeferredQuit();
        }
    });
}

void FileCommands::reportSaveFailure()
{
    AlertPresenter::critical(window_, tr("Save failed."), tr("The file could not be written."));
}

// ---- Quit ----

bool FileCommands::canQuitApp()
{
    const auto noteQuitWrite = [this](bool saved) {
        if (!saved)
            quitWriteFailed_ = true;
    };
    if (Settings::boolValue(QStringLiteral("saveOnExit")) && collection_->dataChanged() && !isUntitled()) {
        needsSaving_ = false;
        saveNamed(noteQuitWrite, true, true);
        return true;
    }
    if (!collection_->dataChanged())
        return true;
    switch (askUserToSaveChanges()) {
    case AnswerSave:
        needsSaving_ = true;
        // A named file clears needsSaving at once; untitled data leave it set while the dialog is open.
        saveThen(noteQuitWrite);
        return true;
    case AnswerDontSave:
        needsSaving_ = false;
        collection_->setDataChanged(false);
        return true;
    default:
        needsSaving_ = false;
        return false;
    }
}

FileCommands::TerminateReply FileCommands::applicationShouldTerminate()
{
    if (!canQuitApp())
        return TerminateReply::Cancel;
    if (!needsSaving_)
        return TerminateReply::Now;
    isQuitting_ = true;
    return TerminateReply::Later;
}

void FileCommands::quit()
{
    // A second quit while one waits for the save dialog changes nothing.
    if (quitting_)
        return;
    quitting_ = true;
    quitWriteFailed_ = false;
    flushSaves();
    switch (applicationShouldTerminate()) {
    case TerminateReply::Cancel:
        quitting_ = false;
        emit quitCancelled();
        break;
    case TerminateReply::Now:
        finishQuit();
        break;
    case TerminateReply::Later:
        break;
    }
}

void FileCommands::finishQuit()
{
    // The program ends only after the last write; one that failed keeps it running with its data.
    saver_->waitForIdle();
    if (quitWriteFailed_) {
        quitting_ = false;
        isQuitting_ = false;
        emit quitCancelled();
        return;
    }
    quitting_ = false;
    isQuitting_ = false;
    if (hooks_.terminate)
        hooks_.terminate();
}

void FileCommands::confirmDeferredQuit()
{
    isQuitting_ = false;
    finishQuit();
}

void FileCommands::cancelDeferredQuit()
{
    isQuitting_ = false;
    needsSaving_ = false;
    quitting_ = false;
    emit quitCancelled();
}
