#pragma once

// The real window program for a test: the controller with its window on the offscreen platform,
// alerts and file dialogs answered by the test, and a clean settings store and customer list for
// every harness.

#include "AlertPresenter.h"
#include "BackgroundSaver.h"
#include "FileCommands.h"
#include "FileDialogPresenter.h"
#include "MainWindow.h"
#include "ProjectController.h"
#include "collection/ProjectCollection.h"
#include "collection/ProjectListModel.h"
#include "model/Entry.h"
#include "model/FlatFeeEntry.h"
#include "model/HelpFunctions.h"
#include "model/Project.h"
#include "people/CustomerStorage.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "widgets/ActionSegments.h"
#include "widgets/MyOutlineView.h"

#include <QFile>
#include <QSettings>
#include <QTest>

#include <memory>

class AppHarness
{
public:
    // settings: stored before start-up, e.g. {"crashProtection", false}.
    explicit AppHarness(const QList<std::pair<QString, QVariant>> &settings = {}, bool start = true)
    {
        clearSettings();
        // The customer list outlives a data file; one harness must not see another's customers.
        QFile::remove(CustomerStorage::defaultFilePath());
        Settings::setValue(QStringLiteral("showInfo"), false);
        for (const auto &[key, value] : settings)
            Settings::setValue(key, value);
        AlertPresenter::setAutomatic(true);
        AlertPresenter::clearShown();
        FileDialogPresenter::setAutomatic(true);
        FileDialogPresenter::reset();
        controller = std::make_unique<ProjectController>();
        if (start)
            controller->awakeFromNib();
    }

    ~AppHarness()
    {
        controller.reset();
        Clock::resetTime();
    }

    static void clearSettings()
    {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(Settings::organisationName),
            QString::fromLatin1(Settings::applicationName));
        store.clear();
        store.sync();
    }

    ProjectCollection *collection() const { return controller->projectCollection(); }
    MainWindow *window() const { return controller->mainWindow(); }
    MyOutlineView *list() const { return window()->projectList(); }
    ProjectListModel *model() const { return controller->listModel(); }
    FileCommands *files() const { return controller->fileCommands(); }

    Project *addProject(const QString &name, int roundWhat = 0, int roundTo = 0, int roundType = 0)
    {
        auto project = std::make_unique<Project>(name, QString(), 60.0f, roundWhat, roundTo, roundType, -1, QString());
        return collection()->addProject(std::move(project));
    }

    // A finished period entry on a day, from and to as "HH:mm".
    Entry *addFinishedEntry(Project *project, const QString &day, const QString &from, const QString &to,
        bool checked = false, const QString &comment = {})
    {
        auto entry = std::make_unique<Entry>();
        entry->setHasPeriod(true);
        entry->setFromDate(day);
        entry->setFromTime(from);
        entry->setToDate(day);
        entry->setToTime(to);
        entry->setTime(HelpFunctions::minutesBetween(
            HelpFunctions::makeDateFromDateString(day, from), HelpFunctions::makeDateFromDateString(day, to)));
        entry->setChecked(checked);
        entry->setComment(comment);
        return static_cast<Entry *>(collection()->addEntry(std::move(entry), project, QStringLiteral("Add Entry")));
    }

    FlatFeeEntry *addFlatFee(Project *project, const QString &day, float amount, bool checked = false)
    {
        auto entry = std::make_unique<FlatFeeEntry>();
        entry->setDate(day);
        entry->setAmount(amount);
        entry->setChecked(checked);
        return static_cast<FlatFeeEntry *>(
            collection()->addEntry(std::move(entry), project, QStringLiteral("Add Entry")));
    }

    QModelIndex rowOf(Project *project, int column = 0) const { return model()->indexForProject(project, column); }
    QModelIndex rowOf(EntryBase *entry, int column = 0) const { return model()->indexForEntry(entry, column); }

    // Shows the window so that the list has real cell geometry for mouse clicks.
    void showWindow()
    {
        window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    // A left click in the middle of a segment of the row's action cell.
    void clickSegment(const QModelIndex &row, int segment)
    {
        const QModelIndex cell = row.siblingAtColumn(ProjectListModel::ActionColumn);
        list()->scrollTo(cell);
        const QRect rect = ActionSegments::segmentRect(list()->visualRect(cell), segment);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    void clickState(const QModelIndex &row)
    {
        const QModelIndex cell = row.siblingAtColumn(ProjectListModel::StateColumn);
        list()->scrollTo(cell);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualRect(cell).center());
    }

    std::unique_ptr<ProjectController> controller;
};
