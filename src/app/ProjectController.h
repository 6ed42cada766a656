#pragma once

#include "SelectedItem.h"
#include "model/CurrencyFormatter.h"

#include <QColor>
#include <QObject>
#include <QTimer>

#include <memory>

class BackgroundSaver;
class Customer;
class CustomerList;
class CustomerStorage;
class DataFileLock;
class DataSnapshot;
class DockBadge;
class FileCommands;
class MainWindow;
class ProjectCollection;
class ProjectListModel;
class SheetController;
class SingleInstance;
class StatusLine;
class StatusMenu;
class TimerCommands;

// The application controller. It builds the window and the parts of the program at start-up, in
// the order the start-up sequence asks for, and connects them; the work itself lives in the parts:
// timer commands, file commands, the editing sheets, the customer list, the status menu, the badge
// and the background saver.
class ProjectController : public QObject
{
    Q_OBJECT

public:
    explicit ProjectController(QObject *parent = nullptr);
    ~ProjectController() override;

    // The one controller of the run; nullptr before it is created.
    static ProjectController *sharedProjectController();

    // The start-up sequence; shows the window at its end.
    void awakeFromNib();
    bool isStartingUp() const { return isStartingUp_; }

    // Brings the running program forward: the mini window when it replaces the main window,
    // else the main window.
    void applicationShouldHandleReopen();
    void showMainWindow();
    // Hands a second start over to this process (single instance).
    void listenTo(SingleInstance *instance);

    // The details view and the status line; after every command that changes data.
    void updateDetails();
    void refreshTimerFired();
    void refreshStatusMenu();
    void drawCountIcon();

    // The same, once on the next turn of the event loop however often a command asks: with years
    // of data each costs a pass over all entries.
    enum Update { DetailsUpdate = 1, BadgeUpdate = 2, StatusMenuUpdate = 4 };
    void scheduleUpdate(int updates);
    Project *selectedProject() const { return selectedProject_; }
    SelectedItem selectedItem() const;

    MainWindow *mainWindow() const { return window_.get(); }
    ProjectCollection *projectCollection() const { return collection_; }
    ProjectListModel *listModel() const { return listModel_; }
    TimerCommands *timerCommands() const { return timerCommands_; }
    FileCommands *fileCommands() const { return fileCommands_; }
    SheetController *sheetController() const { return sheets_; }
    CustomerStorage *customerStorage() const { return customers_; }
    CustomerList *customerList() const { return customerList_; }
    StatusMenu *statusMenu() const { return statusMenu_; }
    DockBadge *badge() const { return badge_; }
    BackgroundSaver *saver() const { return saver_.get(); }
    DataSnapshot *snapshot() const { return snapshot_; }
    StatusLine *statusTotals() const { return statusLine_; }
    const CurrencyFormatter *currencyFormatter() const { return &currencyFormatter_; }
    QTimer *refreshTimer() { return &refreshTimer_; }

signals:
    // The program is about to end (after the quit sequence agreed).
    void terminating();

private:
    void centreOnce();
    void setUpProjectList();
    void applyListAppearance();
    void setUpDrawer();
    void setUpCustomers();
    void setUpSheets();
    void connectCommands();
    void connectCollection();
    void buildContextMenus();
    void askWelcomeQuestion();
    void updateVisibleColumns();
    void toggleDrawer(bool open);
    void validateCommands();
    void rebuildStartTimerMenu();
    void applicationWillTerminate();
    void afterLoad();
    void runScheduledUpdates();
    void showStatusLine();
    QColor customerColor(const Project &project) const;
    // The details view shows a customer once it has a page for one; until then a selected
    // customer leaves it as it is.
    void showCustomerDetails(Customer *customer);

    LocaleCurrencyFormatter currencyFormatter_;
    ProjectCollection *collection_ = nullptr;
    std::unique_ptr<MainWindow> window_;
    ProjectListModel *listModel_ = nullptr;
    DockBadge *badge_ = nullptr;
    StatusMenu *statusMenu_ = nullptr;
    TimerCommands *timerCommands_ = nullptr;
    CustomerStorage *customers_ = nullptr;
    CustomerList *customerList_ = nullptr;
    SheetController *sheets_ = nullptr;
    DataSnapshot *snapshot_ = nullptr;
    StatusLine *statusLine_ = nullptr;
    int scheduledUpdates_ = 0;
    std::unique_ptr<BackgroundSaver> saver_;
    std::unique_ptr<DataFileLock> lock_;
    FileCommands *fileCommands_ = nullptr;
    QTimer refreshTimer_;
    Project *selectedProject_ = nullptr;
    bool isStartingUp_ = false;
    bool showMiniWindow_ = false;
};
