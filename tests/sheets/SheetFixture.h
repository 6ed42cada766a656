/*
 * Builds the surroundings a sheet test needs and takes them down in a workable order. The
 * constructor clears settings and alerts and fixes the clock before it creates the storages, and
 * the controller comes last because it receives pointers to the rest. Tests call select to choose
 * what the controller's hooks report, and setNow to move the time.
 */
#pragma once

// A collection, a customer list and a tag set in the test's own folder, with a sheet controller
// whose "selected row" the test chooses. Alerts are answered automatically and recorded.

#include "AlertPresenter.h"
#include "sheets/EntrySheet.h"
#include "sheets/FlatFeeSheet.h"
#include "sheets/ProjectSheet.h"
#include "sheets/SheetController.h"
#include "sheets/SheetSupport.h"

#include "collection/ProjectCollection.h"
#include "model/Entry.h"
#include "model/FlatFeeEntry.h"
#include "model/HelpFunctions.h"
#include "model/Project.h"
#include "people/CustomerStorage.h"
#include "people/TagStorage.h"
#include "platform/Clock.h"
#include "platform/Settings.h"

#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

struct SheetFixture
{
    SheetFixture()
    {
        // Runs before the other objects exist, so that values stored by an earlier test cannot
        // reach them.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, Settings::organisationName, Settings::applicationName)
            .clear();
        AlertPresenter::setAutomatic(true);
        AlertPresenter::clearShown();
        Clock::setTime(QDateTime(QDate(2026, 3, 10), QTime(10, 7)));
        window.resize(900, 600);
        window.show();
        customers = std::make_unique<CustomerStorage>(dir.filePath(QStringLiteral("customers.plist")));
        tags = std::make_unique<TagStorage>(dir.filePath(QStringLiteral("tags.plist")));
        collection.setCustomerStorage(customers.get());
        SheetController::Hooks hooks;
        // The hooks read the members when they are called, so a select made after construction
        // still counts. They hold this, so the fixture must stay at its address.
        hooks.selectedItem = [this] { return selected; };
        hooks.selectedCustomerID = [this] { return selectedCustomer; };
        hooks.expandProject = [this](Project *project) { expanded.append(project); };
        controller = std::make_unique<SheetController>(&collection, customers.get(), tags.get(), &window, hooks);
    }

    ~SheetFixture()
    {
        // Destroyed first, while the collection, the storages, the window and the members read by
        // the hooks are all still alive.
        controller.reset();
        Clock::resetTime();
    }

    Project *addProject(const QString &name, int roundWhat = 0, int roundTo = 0, int roundType = 0)
    {
        // The -1 is the customer id and means that the project has no customer.
        return collection.addProject(
            std::make_unique<Project>(name, QString(), 60.0f, roundWhat, roundTo, roundType, -1, QString()));
    }

    void select(Project *project) { selected = { project, nullptr }; }
    void select(EntryBase *entry) { selected = { entry->parent(), entry }; }

    Entry *timerEntry(Project *project, int index = 0) const
    {
        // Gives null when the entry is of another kind, such as a flat fee; at throws when the
        // index is out of range.
        return dynamic_cast<Entry *>(project->entries().at(std::size_t(index)).get());
    }

    EntrySheet *entrySheet() const { return controller->entrySheet(); }

    static void setNow(int hour, int minute, QDate day = QDate(2026, 3, 10))
    {
        Clock::setTime(QDateTime(day, QTime(hour, minute)));
    }

    // Declared first and so destroyed last: the folder outlives the storages whose files lie in
    // it.
    QTemporaryDir dir;
    QMainWindow window;
    ProjectCollection collection;
    std::unique_ptr<CustomerStorage> customers;
    std::unique_ptr<TagStorage> tags;
    std::unique_ptr<SheetController> controller;
    SelectedItem selected;
    int selectedCustomer = -1;
    QList<Project *> expanded;
};
