#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class BackgroundSaver;
class DataFileLock;
class MainWindow;
class ProjectCollection;

// New, Open, Save, Save As, Revert, the question about unsaved changes and the quit sequence.
//
// Writes go through the background saver, so the window never waits for the disk; the commands
// that replace the data (New, Open) and the quit wait for the write, or for the save dialog, before
// they go on, so the changes the user asked to keep are never lost.
class FileCommands : public QObject
{
    Q_OBJECT

public:
    // The answer codes of the save question.
    enum SaveAnswer { AnswerSave = 1000, AnswerCancel = 1001, AnswerDontSave = 1002 };
    enum class TerminateReply { Cancel = 0, Now = 1, Later = 2 };

    struct Hooks
    {
        // After New: reload the list, redraw the badge, bring the main window forward, details.
        std::function<void()> afterNewDatabase;
        // After a file was read (open or revert).
        std::function<void(const QString &path)> afterLoad;
        // The last steps before the program ends (icon, drawer size, version), then the end.
        std::function<void()> terminate;
    };

    FileCommands(ProjectCollection *collection, BackgroundSaver *saver, DataFileLock *lock, MainWindow *window,
        Hooks hooks, QObject *parent = nullptr);

    static QString untitled() { return QStringLiteral("untitled"); }
    QString currentFilename() const { return currentFilename_; }
    void setCurrentFilename(const QString &filename);
    bool isUntitled() const { return currentFilename_ == untitled(); }

    // Start-up: opens "LastOpenFile" when "loadLastOpenFile" is on; silently untitled otherwise.
    void openLastFile();

    void newDatabase();
    void load();
    // Opens a data file named by the desktop, the command line or the open dialog; asks about
    // unsaved changes first. Answers false when the user cancelled or the file could not be read;
    // when the answer must wait for the save dialog, the file opens once the dialog ends well.
    bool openFile(const QString &path);
    void save();
    void saveAs();
    void revert();

    int askUserToSaveChanges();
    bool canQuitApp();
    TerminateReply applicationShouldTerminate();
    // The whole quit: waits for running writes, asks, saves, and ends the program or stays.
    void quit();

    bool isQuitting() const { return isQuitting_; }
    bool needsSaving() const { return needsSaving_; }

    // Crash protection: the collection asks for a save after a change.
    void saveAfterChange();
    // The desktop session ends: changes of a named file are written before the program is ended
    // from outside; nothing is asked, since the session may not wait for an answer.
    void saveForSessionEnd();

signals:
    void quitCancelled();

private:
    // Runs proceed once the data are safe: unchanged, saved, or given up by "Don't save".
    void askToSaveThen(const std::function<void()> &proceed);
    void flushSaves();
    void saveThen(const std::function<void(bool saved)> &done);
    // full: every record is written out anew (the user's Save, quit), not only what changed.
    void saveNamed(const std::function<void(bool saved)> &done, bool reportFailure, bool full);
    void saveAsThen(const std::function<void(bool saved)> &done);
    void saveDialogEnded(const QString &path);
    bool readFile(const QString &path);
    bool loadShowingProgress(const QString &path, QString *message);
    void reportSaveFailure();
    void finishQuit();
    void cancelDeferredQuit();
    void confirmDeferredQuit();
    QString startingDirectory() const;

    ProjectCollection *collection_;
    BackgroundSaver *saver_;
    DataFileLock *lock_;
    MainWindow *window_;
    Hooks hooks_;
    QString currentFilename_ = untitled();
    bool isQuitting_ = false;
    bool needsSaving_ = false;
    bool quitting_ = false;
    bool quitWriteFailed_ = false;
    bool failureReported_ = false;
    std::vector<std::function<void(bool)>> afterSaveDialog_;
};
