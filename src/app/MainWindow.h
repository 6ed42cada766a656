#pragma once

#include <QMainWindow>

class MyOutlineView;
class QDockWidget;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class QUndoStack;

// The main window: the customer sidebar and the project list side by side in a splitter, the
// status line under the list, the details drawer docked on the right, the toolbar and the menus.
// It only lays out and offers its parts; the controller decides what the commands do.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    struct Actions
    {
        QAction *newDatabase = nullptr;
        QAction *open = nullptr;
        QAction *save = nullptr;
        QAction *saveAs = nullptr;
        QAction *revert = nullptr;
        QAction *closeWindow = nullptr;
        QAction *quit = nullptr;
        QAction *undo = nullptr;
        QAction *redo = nullptr;
        QAction *cut = nullptr;
        QAction *copy = nullptr;
        QAction *paste = nullptr;
        QAction *deleteItem = nullptr;
        QAction *newProject = nullptr;
        QAction *newEntry = nullptr;
        QAction *newFlatFee = nullptr;
        QAction *edit = nullptr;
        QAction *pause = nullptr;
        QAction *resume = nullptr;
        QAction *stop = nullptr;
        // The toolbar's Stop stops a timer only; the menu's also pauses a selected project.
        QAction *stopTimer = nullptr;
        QAction *toggleDetails = nullptr;
        QAction *showMainWindow = nullptr;
        QAction *openWebsite = nullptr;
        QAction *showDescriptionColumn = nullptr;
        QAction *showStateColumn = nullptr;
        QAction *showActionColumn = nullptr;
        QAction *showDurationColumn = nullptr;
    };

    explicit MainWindow(QWidget *parent = nullptr);

    MyOutlineView *projectList() const { return projectList_; }
    QLabel *statusLine() const { return statusLine_; }
    QDockWidget *detailsDrawer() const { return detailsDrawer_; }
    QSplitter *sidebarSplitter() const { return splitter_; }
    QWidget *customerSidebar() const { return customerSidebar_; }
    QToolBar *mainToolbar() const { return toolbar_; }
    // The submenu of the Timer menu that starts a timer in a chosen project.
    QMenu *startTimerMenu() const { return startTimerMenu_; }
    // The header's context menu that switches the optional columns.
    QMenu *columnSelectionMenu() const { return columnMenu_; }
    const Actions &actions() const { return actions_; }

    void setUndoStack(QUndoStack *stack);
    // The customer list's commands, shown as the Customers menu before the Window menu.
    void setCustomerMenu(QMenu *menu);
    // The title of the open data: the file's name, or "untitled".
    void showDataFile(const QString &path);

    QSize sizeHint() const override;

private:
    void createActions();
    void createMenus();
    void createToolbar();
    void createCentralArea();
    void createDrawer();

    Actions actions_;
    MyOutlineView *projectList_ = nullptr;
    QLabel *statusLine_ = nullptr;
    QDockWidget *detailsDrawer_ = nullptr;
    QSplitter *splitter_ = nullptr;
    QWidget *customerSidebar_ = nullptr;
    QToolBar *toolbar_ = nullptr;
    QMenu *editMenu_ = nullptr;
    QMenu *windowMenu_ = nullptr;
    QAction *customerMenuAction_ = nullptr;
    QMenu *startTimerMenu_ = nullptr;
    QMenu *columnMenu_ = nullptr;
};
