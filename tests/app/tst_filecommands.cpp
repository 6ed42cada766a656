// File commands, the save question, the quit sequence and crash protection, through the real
// window with answered alerts and dialogs.

#include "AppHarness.h"
#include "DataFileLock.h"
#include "QvTest.h"
#include "WebsiteOpener.h"
#include "collection/DataFile.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Settings key that carries the path of the data file from one run to the next. Tests store it
// before start-up to have a file opened, and read it back to see whether the program kept,
// replaced or cleared it.
const QString lastOpenFile = QStringLiteral("LastOpenFile");

// Makes one project without entries per name and saves them straight through DataFile, so that no
// controller or collection is involved. A failed write ends the whole run with qFatal, because
// QVERIFY cannot leave a function that returns a value. Returning the path lets a caller create
// the file and keep its name in one statement.
QString writeDataFile(const QString &path, const QStringList &projectNames)
{
    std::vector<std::unique_ptr<Project>> projects;
    for (const QString &name : projectNames)
        projects.push_back(std::make_unique<Project>(name, QString(), 50.0f, 0, 0, 0, -1, QString()));
    QString error;
    if (!DataFile::save(path, projects, &error))
        qFatal("cannot write fixture %s: %s", qPrintable(path), qPrintable(error));
    return path;
}

// Reads the names from disk rather than from the collection, so a comparison shows what was really
// written. Saves may go through the background writer, so where a test does not otherwise know
// that the write is over, it calls waitForIdle() first.
QStringList namesIn(const QString &path)
{
    DataFileResult result = DataFile::load(path);
    QStringList names;
    for (const auto &project : result.projects)
        names.append(project->name());
    return names;
}

// Texts of the alerts in the order shown since the last clearShown(), which the harness
// constructor also calls. Comparing the whole list therefore also proves that no other alert
// appeared.
QStringList messages()
{
    QStringList texts;
    for (const AlertPresenter::Alert &alert : AlertPresenter::shownAlerts())
        texts.append(alert.message);
    return texts;
}

} // namespace

// The temporary folder belongs to the test object, so files written by one test are still there
// for the next. Tests reuse "work.projects" only through openedHarness(), which writes it afresh
// each time; the others pick names of their own.
class TestFileCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Only builds the path; nothing is created, so a name nobody has written stands for a missing
    // file.
    QString file(const QString &name) const { return dir.filePath(name); }

    // A harness with a named data file "work.projects" holding Alpha and Beta.
    std::unique_ptr<AppHarness> openedHarness(QList<std::pair<QString, QVariant>> settings = {})
    {
        // The file has to exist before the harness is made, because the constructor already runs
        // the start-up that opens it. The path is appended last and so wins over a LastOpenFile
        // value passed in by the caller.
        const QString path = writeDataFile(file(QStringLiteral("work.projects")), { "Alpha", "Beta" });
        settings.append({ lastOpenFile, path });
        return std::make_unique<AppHarness>(settings);
    }

private slots:
    // Qt Test runs this after each test function and each data row, also after a failed one. The
    // handler set in welcomeQuestion() refers to a local list, so it must not outlive that test.
    void cleanup() { WebsiteOpener::setHandler(nullptr); }

    void firstStartIsUntitled()
    {
        AppHarness app;
        QCOMPARE(app.files()->currentFilename(), QStringLiteral("untitled"));
        QVERIFY(app.window()->windowTitle().startsWith(QStringLiteral("untitled")));
        QVERIFY(!app.collection()->dataChanged());
        QVERIFY(AlertPresenter::shownAlerts().isEmpty());
        QVERIFY(QFileInfo(HelpFunctions::applicationSupportFolder()).isDir());
    }

    void startUpOpensLastFile()
    {
        auto app = openedHarness();
        QCOMPARE(app->collection()->projectNames(), QStringList({ "Alpha", "Beta" }));
        QCOMPARE(app->files()->currentFilename(), file(QStringLiteral("work.projects")));
        QCOMPARE(app->window()->windowFilePath(), file(QStringLiteral("work.projects")));
        // The lock file exists as long as the program has the data file open. Other tests check
        // the reverse: after New or Save As, the lock of the file left behind is gone.
        QVERIFY(QFile::exists(DataFileLock::lockPathFor(file(QStringLiteral("work.projects")))));
    }

    void startUpWithUnreadableLastFileIsSilentlyUntitled_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << file(QStringLiteral("gone.projects"));
        QTest::newRow("damaged") << QStringLiteral(QV_TEST_DATA "/app/missing_name.projects");
    }
    void startUpWithUnreadableLastFileIsSilentlyUntitled()
    {
        QFETCH(QString, path);
        AppHarness app({ { lastOpenFile, path } });
        QCOMPARE(app.files()->currentFilename(), QStringLiteral("untitled"));
        // The useless path is also removed from the settings, so the next start does not try it
        // again.
        QCOMPARE(Settings::stringValue(lastOpenFile), QString());
        QVERIFY(AlertPresenter::shownAlerts().isEmpty());
    }

    void startUpWithoutLoadLastOpenFileClearsIt()
    {
        const QString path = writeDataFile(file(QStringLiteral("kept.projects")), { "Kept" });
        // With loadLastOpenFile off, the stored path is not merely ignored but erased, even though
        // the file itself is readable.
        AppHarness app({ { lastOpenFile, path }, { QStringLiteral("loadLastOpenFile"), false } });
        QCOMPARE(app.collection()->projectCount(), 0);
        QCOMPARE(Settings::stringValue(lastOpenFile), QString());
        // A later Save therefore asks for a name.
        app.addProject(QStringLiteral("New"));
        app.window()->actions().save->trigger();
        QVERIFY(FileDialogPresenter::isOpen());
        QVERIFY(FileDialogPresenter::lastKind() == FileDialogPresenter::Kind::Save);
        // An empty path stands for a dismissed dialog. It settles the pending request before the
        // harness goes away.
        FileDialogPresenter::answerPending(QString());
    }

    void welcomeQuestion_data()
    {
        // The answer is the index of the button in the alert: 0 is Yes, 1 is No, 2 is Remind me
        // later. Only the last leaves showInfo on, so that the question comes again at the next
        // start.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("showInfoAfter");
        QTest::addColumn<bool>("websiteOpened");
        QTest::newRow("Yes") << 0 << false << true;
        QTest::newRow("No") << 1 << false << false;
        QTest::newRow("Remind me later") << 2 << true << false;
    }
    void welcomeQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, showInfoAfter);
        QFETCH(bool, websiteOpened);
        QList<QUrl> opened;
        WebsiteOpener::setHandler([&opened](const QUrl &url) { opened.append(url); });
        // Start-up is held back because the welcome question is asked inside awakeFromNib(). The
        // harness constructor turns showInfo off, so the setting and the queued answer have to be
        // put in place between construction and start-up.
        AppHarness app({}, false);
        Settings::setValue(QStringLiteral("showInfo"), true);
        AlertPresenter::queueAnswer(answer);
        app.controller->awakeFromNib();

        QCOMPARE(AlertPresenter::shownAlerts().size(), 1);
        const AlertPresenter::Alert alert = AlertPresenter::shownAlerts().first();
        QCOMPARE(alert.message, QStringLiteral("Welcome to Quorvel!"));
        QCOMPARE(alert.informativeText,
            QStringLiteral("Do you want to visit the Ostrevel website for newest information and special offers?"));
        QCOMPARE(alert.buttons.size(), 3);
        QCOMPARE(alert.buttons.at(2).text, QStringLiteral("Remind me later"));
        QCOMPARE(Settings::boolValue(QStringLiteral("showInfo")), showInfoAfter);
        QCOMPARE(opened.size(), websiteOpened ? 1 : 0);
        // The guard is needed because first() must not be called on an empty list, which is what
        // No and Remind me later leave.
        if (websiteOpened)
            QCOMPARE(opened.first().toString(), Settings::stringValue(QStringLiteral("makerWebsite")));
    }

    void saveQuestionTextsAndCodes()
    {
        AppHarness app;
        // Listed in button order, so that codes[i] belongs to button i: index 1 has to come back
        // as AnswerCancel and index 2 as AnswerDontSave. Swapping two buttons without their codes
        // would make the loop fail.
        const int codes[] = { FileCommands::AnswerSave, FileCommands::AnswerCancel, FileCommands::AnswerDontSave };
        for (int i = 0; i < 3; ++i) {
            // One queued answer serves one alert. After the loop the queue is empty, which is how
            // the last check of this test gets an alert closed without a choice.
            AlertPresenter::queueAnswer(i);
            QCOMPARE(app.files()->askUserToSaveChanges(), codes[i]);
        }
        const AlertPresenter::Alert alert = AlertPresenter::shownAlerts().last();
        QCOMPARE(alert.message, QStringLiteral("Do you want to save your changes?"));
        QCOMPARE(alert.informativeText, QStringLiteral("If you don't save, your changes are lost."));
        QStringList buttons;
        for (const auto &button : alert.buttons)
            buttons.append(button.text);
        QCOMPARE(buttons, QStringList({ "Save", "Cancel", "Don't save" }));
        QVERIFY(alert.style == AlertPresenter::Style::Informational);
        // Closing the alert without a choice keeps the data, as Cancel does.
        QCOMPARE(app.files()->askUserToSaveChanges(), int(FileCommands::AnswerCancel));
    }

    void newDatabase_data()
    {
        // An answer of -1 means that none is queued because no question is expected. "replaced"
        // says whether the old data gave way to an empty untitled collection, "written" whether
        // Gamma reached the old file.
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("written");
        QTest::newRow("unchanged asks nothing") << false << -1 << true << false;
        QTest::newRow("Save") << true << 0 << true << true;
        QTest::newRow("Cancel") << true << 1 << false << false;
        QTest::newRow("Don't save") << true << 2 << true << false;
    }
    void newDatabase()
    {
        QFETCH(bool, changed);
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        QFETCH(bool, written);
        // Crash protection is switched off because it would save the change by itself, and there
        // would be no unsaved data left to ask about.
        auto app = openedHarness({ { QStringLiteral("crashProtection"), false } });
        if (changed)
            app->addProject(QStringLiteral("Gamma"));
        if (answer >= 0)
            AlertPresenter::queueAnswer(answer);

        app->window()->actions().newDatabase->trigger();
        // The write runs in the background; without this wait the file could be read before Gamma
        // is in it.
        app->controller->saver()->waitForIdle();

        QCOMPARE(AlertPresenter::shownAlerts().size(), changed ? 1 : 0);
        // Both sides are booleans: an empty collection is the sign of a replacement. After Cancel
        // the count is 3 (Alpha, Beta and Gamma), so the left side is false, as the row expects.
        QCOMPARE(app->collection()->projectCount() == 0, replaced);
        QCOMPARE(app->files()->isUntitled(), replaced);
        QCOMPARE(namesIn(file(QStringLiteral("work.projects"))).contains(QStringLiteral("Gamma")), written);
        if (replaced)
            QVERIFY(!QFile::exists(DataFileLock::lockPathFor(file(QStringLiteral("work.projects")))));
    }

    // The replacement waits for the save dialog, so answering Save never loses the changes.
    void newWithUntitledChangesWaitsForTheSaveDialog()
    {
        AppHarness app;
        app.addProject(QStringLiteral("Draft"));
        AlertPresenter::queueAnswer(0);
        app.window()->actions().newDatabase->trigger();
        QVERIFY(FileDialogPresenter::isOpen());
        // Save was chosen, but the data have no file name yet, so the draft must still be there
        // while the dialog waits.
        QCOMPARE(app.collection()->projectCount(), 1);

        // Dismissing the dialog drops the whole New command, not just the save; otherwise the
        // draft would be lost.
        FileDialogPresenter::answerPending(QString());
        QCOMPARE(app.collection()->projectCount(), 1);

        // The first answer was used up by the first question, so the second attempt needs its own.
        AlertPresenter::queueAnswer(0);
        app.window()->actions().newDatabase->trigger();
        FileDialogPresenter::answerPending(file(QStringLiteral("draft.projects")));
        app.controller->saver()->waitForIdle();
        QCOMPARE(app.collection()->projectCount(), 0);
        QCOMPARE(namesIn(file(QStringLiteral("draft.projects"))), QStringList({ "Draft" }));
    }

    void openThroughTheDialog()
    {
        AppHarness app;
        const QString path = writeDataFile(file(QStringLiteral("other.projects")), { "Other" });
        FileDialogPresenter::queueAnswer(path);
        app.window()->actions().open->trigger();
        // Polled rather than compared once, so the test also holds if the queued dialog answer is
        // delivered from the event loop.
        QTRY_COMPARE(app.collection()->projectNames(), QStringList({ "Other" }));
        QVERIFY(FileDialogPresenter::lastKind() == FileDialogPresenter::Kind::Open);
        // The folder of the chosen file is remembered, without the file name.
        QCOMPARE(Settings::stringValue(QStringLiteral("StartingDirectory")), dir.path());
        QCOMPARE(Settings::stringValue(lastOpenFile), path);
        QCOMPARE(app.files()->currentFilename(), path);
    }

    void openDamagedFileKeepsTheData()
    {
        auto app = openedHarness();
        // The file has to be read successfully before the current data are given up. On failure
        // openFile() returns false, shows one critical alert and leaves both the projects and the
        // file name as they were.
        const bool opened = app->files()->openFile(QStringLiteral(QV_TEST_DATA "/app/missing_name.projects"));
        QVERIFY(!opened);
        QCOMPARE(messages(), QStringList({ "Load failed." }));
        QCOMPARE(AlertPresenter::shownAlerts().first().informativeText, QStringLiteral("The file could not be read."));
        QVERIFY(AlertPresenter::shownAlerts().first().style == AlertPresenter::Style::Critical);
        QCOMPARE(app->collection()->projectNames(), QStringList({ "Alpha", "Beta" }));
        QCOMPARE(app->files()->currentFilename(), file(QStringLiteral("work.projects")));
    }

    void openFromAnotherStart()
    {
        AppHarness app;
        const QString path = writeDataFile(file(QStringLiteral("handed.projects")), { "Handed" });
        SingleInstance instance;
        app.controller->listenTo(&instance);
        // Hidden first, so that the visibility check at the end proves that the request brought
        // the window back.
        app.window()->hide();
        // The test emits the signal itself, so no second process is needed. The result is compared
        // without waiting, which relies on the controller handling the request directly within the
        // emit.
        emit instance.openFileRequested(path);
        QCOMPARE(app.collection()->projectNames(), QStringList({ "Handed" }));
        QVERIFY(app.window()->isVisible());
    }

    void saveNamedAndSaveAs()
    {
        auto app = openedHarness({ { QStringLiteral("crashProtection"), false } });
        app->addProject(QStringLiteral("Gamma"));
        QVERIFY(app->window()->actions().save->isEnabled());
        app->window()->actions().save->trigger();
        // The change mark is cleared once the write has succeeded, so the disabled Save action can
        // be checked only after the saver is idle.
        app->controller->saver()->waitForIdle();
        QCOMPARE(namesIn(file(QStringLiteral("work.projects"))), QStringList({ "Alpha", "Beta", "Gamma" }));
        QVERIFY(!app->collection()->dataChanged());
        QVERIFY(!app->window()->actions().save->isEnabled());

        const QString copy = file(QStringLiteral("copy.projects"));
        FileDialogPresenter::queueAnswer(copy);
        app->window()->actions().saveAs->trigger();
        QTRY_COMPARE(app->files()->currentFilename(), copy);
        QCOMPARE(Settings::stringValue(lastOpenFile), copy);
        QCOMPARE(namesIn(copy).size(), 3);
        QVERIFY(QFile::exists(DataFileLock::lockPathFor(copy)));
        // Save As moves the lock along with the name: the copy is now locked and the former file
        // is free again.
        QVERIFY(!QFile::exists(DataFileLock::lockPathFor(file(QStringLiteral("work.projects")))));
    }

    void failedSavesAreReported()
    {
        auto app = openedHarness({ { QStringLiteral("crashProtection"), false } });
        app->addProject(QStringLiteral("Gamma"));
        // The folders of this path do not exist and saving does not create them, which makes the
        // write fail on every platform.
        FileDialogPresenter::queueAnswer(file(QStringLiteral("no/such/folder/x.projects")));
        app->window()->actions().saveAs->trigger();
        QTRY_COMPARE(messages(), QStringList({ "Save failed." }));
        QCOMPARE(
            AlertPresenter::shownAlerts().first().informativeText, QStringLiteral("The file could not be written."));
        // A failed Save As must not adopt the new name, or the next Save would go to a file that
        // was never written.
        QCOMPARE(app->files()->currentFilename(), file(QStringLiteral("work.projects")));
        QVERIFY(app->collection()->dataChanged());

        // The named file's folder goes away: Save says so in the same words.
        const QString moved = dir.filePath(QStringLiteral("moved"));
        QDir().mkpath(moved);
        const QString path = moved + QStringLiteral("/gone.projects");
        writeDataFile(path, { "X" });
        // Gamma is still unsaved after the failed Save As, so opening another file asks first.
        // Index 2, Don't save, lets the opening go on.
        AlertPresenter::queueAnswer(2);
        QVERIFY(app->files()->openFile(path));
        app->addProject(QStringLiteral("Y"));
        // Removed only after the file was opened and changed, so that it is the save that fails
        // and not the opening.
        QVERIFY(QDir(moved).removeRecursively());
        // Drops the earlier failure and the save question, so that the list below can hold only
        // the alert of this Save.
        AlertPresenter::clearShown();
        app->window()->actions().save->trigger();
        app->controller->saver()->waitForIdle();
        QCOMPARE(messages(), QStringList({ "Save failed." }));
        QVERIFY(app->collection()->dataChanged());
    }

    void revert()
    {
        auto app = openedHarness({ { QStringLiteral("crashProtection"), false } });
        app->addProject(QStringLiteral("Gamma"));
        QVERIFY(app->window()->actions().revert->isEnabled());
        app->window()->actions().revert->trigger();
        QCOMPARE(app->collection()->projectNames(), QStringList({ "Alpha", "Beta" }));
        QVERIFY(AlertPresenter::shownAlerts().isEmpty());

        // Untitled data have nothing to go back to.
        app->window()->actions().newDatabase->trigger();
        app->addProject(QStringLiteral("Draft"));
        QVERIFY(!app->window()->actions().revert->isEnabled());
        // Called directly because a disabled action ignores trigger(). The method itself has to
        // leave untitled data alone too.
        app->files()->revert();
        QCOMPARE(app->collection()->projectNames(), QStringList({ "Draft" }));
    }

    void quit_data()
    {
        // "terminated" says whether the quit went through, "written" whether Gamma is in the file.
        // The last row has saveOnExit take the place of the question: no answer is queued, yet the
        // change is saved.
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("saveOnExit");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("terminated");
        QTest::addColumn<bool>("written");
        QTest::newRow("unchanged") << false << false << -1 << true << false;
        QTest::newRow("Save") << true << false << 0 << true << true;
        QTest::newRow("Cancel") << true << false << 1 << false << false;
        QTest::newRow("Don't save") << true << false << 2 << true << false;
        QTest::newRow("saveOnExit asks nothing") << true << true << -1 << true << true;
    }
    void quit()
    {
        QFETCH(bool, changed);
        QFETCH(bool, saveOnExit);
        QFETCH(int, answer);
        QFETCH(bool, terminated);
        QFETCH(bool, written);
        auto app = openedHarness(
            { { QStringLiteral("crashProtection"), false }, { QStringLiteral("saveOnExit"), saveOnExit } });
        // The terminating signal stands for the end of the program; the test process itself runs
        // on, so the state left behind can be examined.
        QSignalSpy ended(app->controller.get(), &ProjectController::terminating);
        if (changed)
            app->addProject(QStringLiteral("Gamma"));
        if (answer >= 0)
            AlertPresenter::queueAnswer(answer);

        app->window()->actions().quit->trigger();

        QCOMPARE(AlertPresenter::shownAlerts().size(), (changed && !saveOnExit) ? 1 : 0);
        QCOMPARE(ended.size(), terminated ? 1 : 0);
        QCOMPARE(namesIn(file(QStringLiteral("work.projects"))).contains(QStringLiteral("Gamma")), written);
        // Don't save also clears the change mark, although nothing was written.
        if (answer == 2)
            QVERIFY(!app->collection()->dataChanged());
        if (terminated) {
            QCOMPARE(Settings::stringValue(QStringLiteral("lastVersion")), QStringLiteral(QV_VERSION));
            QVERIFY(Settings::isStored(QStringLiteral("drawerWidth")));
        } else {
            // A cancelled quit has to reset this flag, since a quit requested while it is set is
            // ignored.
            QVERIFY(!app->files()->isQuitting());
        }
    }

    void quitWithUntitledChangesWaitsForTheSaveDialog()
    {
        AppHarness app({ { QStringLiteral("saveOnExit"), true }, { QStringLiteral("crashProtection"), false } });
        QSignalSpy ended(app.controller.get(), &ProjectController::terminating);
        QSignalSpy cancelled(app.files(), &FileCommands::quitCancelled);
        app.addProject(QStringLiteral("Draft"));

        // saveOnExit does not apply to untitled data: the question comes.
        AlertPresenter::queueAnswer(0);
        app.files()->quit();
        QCOMPARE(AlertPresenter::shownAlerts().size(), 1);
        QVERIFY(app.files()->isQuitting());
        QVERIFY(FileDialogPresenter::isOpen());
        QCOMPARE(ended.size(), 0);
        // Another quit while waiting changes nothing.
        app.files()->quit();
        QCOMPARE(AlertPresenter::shownAlerts().size(), 1);

        // Dismissing the file dialog calls off the quit as a whole: quitCancelled comes once,
        // terminating not at all, and the draft stays in memory.
        FileDialogPresenter::answerPending(QString());
        QCOMPARE(cancelled.size(), 1);
        QCOMPARE(ended.size(), 0);
        QVERIFY(!app.files()->isQuitting());
        QCOMPARE(app.collection()->projectNames(), QStringList({ "Draft" }));

        // Quitting again after the cancelled attempt starts from the beginning, with a new
        // question and a new dialog.
        AlertPresenter::queueAnswer(0);
        app.files()->quit();
        FileDialogPresenter::answerPending(file(QStringLiteral("quit.projects")));
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(namesIn(file(QStringLiteral("quit.projects"))), QStringList({ "Draft" }));
    }

    void failedWriteAtQuitKeepsTheProgramRunning()
    {
        const QString folder = dir.filePath(QStringLiteral("vanishing"));
        QDir().mkpath(folder);
        const QString path = writeDataFile(folder + QStringLiteral("/data.projects"), { "Alpha" });
        AppHarness app({ { lastOpenFile, path }, { QStringLiteral("crashProtection"), false } });
        QSignalSpy ended(app.controller.get(), &ProjectController::terminating);
        app.addProject(QStringLiteral("Gamma"));
        // The folder disappears after start-up, so the program still holds a valid name whose file
        // can no longer be written.
        QVERIFY(QDir(folder).removeRecursively());

        AlertPresenter::queueAnswer(0);
        app.files()->quit();
        // The order matters: first the question, then the report of the failed write. The check
        // follows quit() directly, so quit() has to wait for the outcome of the write itself.
        QCOMPARE(messages(), QStringList({ "Do you want to save your changes?", "Save failed." }));
        QCOMPARE(ended.size(), 0);
        QVERIFY(app.collection()->dataChanged());
        QVERIFY(!app.files()->isQuitting());
    }

    void crashProtectionWritesAfterEveryChange()
    {
        // No crashProtection value is stored here. The harness has cleared the settings, so the
        // default applies, and that is on.
        auto app = openedHarness();
        Project *alpha = app->collection()->projectWithName(QStringLiteral("Alpha"));
        app->collection()->startTimerInProject(alpha);
        app->addProject(QStringLiteral("Gamma"));
        // The save runs from the event loop once the command is done.
        QTRY_VERIFY(!app->collection()->dataChanged());
        app->controller->saver()->waitForIdle();
        const DataFileResult saved = DataFile::load(file(QStringLiteral("work.projects")));
        QCOMPARE(saved.projects.size(), std::size_t(3));
        // Alpha was written first and so is the front project. Its one entry is the timer just
        // started, which has to come back from the file still running.
        QCOMPARE(saved.projects.front()->entries().size(), std::size_t(1));
        QVERIFY(saved.projects.front()->entries().front()->isWorking());
        QVERIFY(!app->collection()->dataChanged());
        QVERIFY(AlertPresenter::shownAlerts().isEmpty());
    }

    void quitRightAfterAChangeSavesWithoutAsking()
    {
        auto app = openedHarness();
        QSignalSpy ended(app->controller.get(), &ProjectController::terminating);
        app->addProject(QStringLiteral("Last minute"));
        // Quits before the event loop has had a chance to run the automatic save. The change has
        // to be written as part of quitting, without a question and before terminating is emitted.
        app->files()->quit();
        QCOMPARE(ended.size(), 1);
        QVERIFY(AlertPresenter::shownAlerts().isEmpty());
        QVERIFY(namesIn(file(QStringLiteral("work.projects"))).contains(QStringLiteral("Last minute")));
    }

    void sessionEndWritesNamedChanges()
    {
        auto app = openedHarness({ { QStringLiteral("crashProtection"), false } });
        app->addProject(QStringLiteral("Before logout"));
        // Has to finish the write before it returns, since the file is read right afterwards
        // without waiting for the saver. It saves without asking although both crash protection
        // and saveOnExit were left off.
        app->files()->saveForSessionEnd();
        QVERIFY(namesIn(file(QStringLiteral("work.projects"))).contains(QStringLiteral("Before logout")));
        QVERIFY(!app->collection()->dataChanged());
        QVERIFY(AlertPresenter::shownAlerts().isEmpty());
    }

    void crashProtectionOnNewDataOpensTheSaveDialog()
    {
        auto app = openedHarness();
        app->window()->actions().newDatabase->trigger();
        // New data without a change need no saving, so the dialog must wait for the first project.
        QVERIFY(!FileDialogPresenter::isOpen());
        app->addProject(QStringLiteral("Fresh"));
        QTRY_VERIFY(FileDialogPresenter::isOpen());
        // Further changes while the dialog is open do not open a second one.
        const int requests = FileDialogPresenter::requestCount();
        app->addProject(QStringLiteral("Fresher"));
        // Lets the event loop run, so that an automatic save triggered by the second project would
        // have had its chance to open another dialog.
        QTest::qWait(20);
        QCOMPARE(FileDialogPresenter::requestCount(), requests);
        FileDialogPresenter::answerPending(file(QStringLiteral("fresh.projects")));
        app->controller->saver()->waitForIdle();
        // Fresher was added while the dialog was open, so the contents must be collected when the
        // name is given, not when the dialog was opened.
        QCOMPARE(namesIn(file(QStringLiteral("fresh.projects"))), QStringList({ "Fresh", "Fresher" }));
    }

    void noAutomaticSaveBeforeAFileWasLoaded()
    {
        AppHarness app;
        app.addProject(QStringLiteral("Draft"));
        // Crash protection is on by default here as well. Unlike in the test above, no file was
        // loaded in this run, so even after the event loop has run no dialog may appear.
        QTest::qWait(20);
        QVERIFY(!FileDialogPresenter::isOpen());
        QCOMPARE(FileDialogPresenter::requestCount(), 0);
    }
};

QV_TEST_MAIN_GUI(TestFileCommands)
#include "tst_filecommands.moc"
