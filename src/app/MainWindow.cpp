/*
 * Builds the window's actions, panes, menus and toolbar once, in the constructor, and offers them
 * through getters for other code to fill and connect. Menus and toolbar share the same QAction
 * objects, so a change of enabled or checked state shows in both places. The undo stack and the
 * customer menu come later from outside and are inserted next to anchors that createMenus() left
 * in place. showDataFile() changes only the title and the file path, and may be called again
 * whenever the open file changes.
 */
#include "MainWindow.h"

#include "widgets/Icons.h"
#include "widgets/MyOutlineView.h"

#include <QApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowIcon(Icons::application());
    setUnifiedTitleAndToolBarOnMac(true);
    // The actions must exist before createMenus() and createToolbar(), which add the pointers
    // stored in actions_ and would otherwise add null ones.
    createActions();
    createCentralArea();
    createDrawer();
    createMenus();
    createToolbar();
    showDataFile(QString());
}

QSize MainWindow::sizeHint() const
{
    return { 1040, 640 };
}

void MainWindow::createActions()
{
    // The window owns each action made here. An empty key sequence, the default, leaves the action
    // without a shortcut.
    const auto make = [this](const QString &text, const QKeySequence &shortcut = {}, const QIcon &icon = {}) {
        auto *action = new QAction(icon, text, this);
        action->setShortcut(shortcut);
        return action;
    };
    Actions &a = actions_;
    a.newDatabase = make(tr("New"), QKeySequence::New, Icons::themed(QStringLiteral("document-new")));
    a.open = make(tr("Open..."), QKeySequence::Open, Icons::themed(QStringLiteral("document-open")));
    a.save = make(tr("Save"), QKeySequence::Save, Icons::themed(QStringLiteral("document-save")));
    a.saveAs = make(tr("Save As..."), QKeySequence::SaveAs, Icons::themed(QStringLiteral("document-save-as")));
    a.revert = make(tr("Revert"), {}, Icons::themed(QStringLiteral("document-revert")));
    a.closeWindow = make(tr("Close Window"), QKeySequence::Close);
    a.quit = make(tr("Quit"), QKeySequence::Quit, Icons::themed(QStringLiteral("application-exit")));
    // On macOS this role moves the action from the File menu into the application menu.
    a.quit->setMenuRole(QAction::QuitRole);
    a.cut = make(tr("Cut"), QKeySequence::Cut, Icons::themed(QStringLiteral("edit-cut")));
    a.copy = make(tr("Copy"), QKeySequence::Copy, Icons::themed(QStringLiteral("edit-copy")));
    a.paste = make(tr("Paste"), QKeySequence::Paste, Icons::themed(QStringLiteral("edit-paste")));
    a.deleteItem = make(
        tr("Delete"), QKeySequence::Delete, Icons::themed(QStringLiteral("edit-delete"), QStringLiteral("Trash")));
    // The toolbar's shorter labels say what the buttons add to the list.
    a.newProject = make(tr("New Project..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
        Icons::themed(QStringLiteral("folder-new")));
    a.newProject->setIconText(tr("Add Project"));
    a.newEntry = make(tr("New Entry..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
        Icons::themed(QStringLiteral("appointment-new")));
    a.newEntry->setIconText(tr("Add Entry"));
    a.newFlatFee = make(tr("New Flat Fee..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
        Icons::themed(QStringLiteral("list-add")));
    a.newFlatFee->setIconText(tr("Add Flat Fee Entry"));
    // Themes without an edit icon often have the text editor's.
    a.edit = make(tr("Edit..."), QKeySequence(Qt::CTRL | Qt::Key_E),
        QIcon::fromTheme(QStringLiteral("document-edit"), Icons::themed(QStringLiteral("accessories-text-editor"))));
    a.edit->setIconText(tr("Edit"));
    a.pause = make(tr("Pause"), QKeySequence(Qt::CTRL | Qt::Key_P), Icons::named(QStringLiteral("btn_pause")));
    a.resume = make(tr("Resume"), QKeySequence(Qt::CTRL | Qt::Key_R), Icons::named(QStringLiteral("btn_play")));
    a.stop = make(tr("Stop"), QKeySequence(Qt::CTRL | Qt::Key_Period), Icons::named(QStringLiteral("btn_stop")));
    // Has the label and icon of stop but no shortcut: with the same key on two actions Qt would
    // find it ambiguous and trigger neither.
    a.stopTimer = make(tr("Stop"), {}, Icons::named(QStringLiteral("btn_stop")));
    a.toggleDetails = make(tr("Details"), QKeySequence(Qt::CTRL | Qt::Key_I),
        Icons::themed(QStringLiteral("document-properties"), QStringLiteral("details")));
    a.toggleDetails->setCheckable(true);
    a.showMainWindow = make(tr("Main Window"), QKeySequence(Qt::CTRL | Qt::Key_0));
    a.openWebsite = make(tr("Quorvel Website"));
    const auto column = [&make](const QString &text) {
        QAction *action = make(text);
        action->setCheckable(true);
        return action;
    };
    a.showDescriptionColumn = column(tr("Description"));
    a.showStateColumn = column(tr("State"));
    a.showActionColumn = column(tr("Action"));
    a.showDurationColumn = column(tr("Duration"));
    // The one action this class connects itself; the others are reached through actions().
    connect(a.closeWindow, &QAction::triggered, this, &QWidget::close);
}

void MainWindow::createMenus()
{
    const Actions &a = actions_;
    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->addActions({ a.newDatabase, a.open });
    file->addSeparator();
    file->addActions({ a.closeWindow, a.save, a.saveAs, a.revert });
    file->addSeparator();
    file->addAction(a.quit);

    editMenu_ = menuBar()->addMenu(tr("&Edit"));
    // This separator is the menu's first entry on purpose: setUndoStack() inserts Undo and Redo
    // before it, which sets them apart from the project commands.
    editMenu_->addSeparator();
    editMenu_->addActions({ a.newProject, a.newEntry, a.newFlatFee, a.edit });
    editMenu_->addSeparator();
    editMenu_->addActions({ a.cut, a.copy, a.paste, a.deleteItem });

    QMenu *timer = menuBar()->addMenu(tr("&Timer"));
    // The submenu starts empty and is filled through startTimerMenu().
    startTimerMenu_ = timer->addMenu(Icons::named(QStringLiteral("btn_clock")), tr("Start Timer"));
    timer->addSeparator();
    timer->addActions({ a.pause, a.resume, a.stop });

    QMenu *view = menuBar()->addMenu(tr("&View"));
    // The same menu also serves the list header through columnSelectionMenu(), so both places show
    // the same check marks.
    columnMenu_ = view->addMenu(tr("Columns"));
    columnMenu_->addActions({ a.showDescriptionColumn, a.showStateColumn, a.showActionColumn, a.showDurationColumn });
    view->addSeparator();
    view->addAction(a.toggleDetails);

    windowMenu_ = menuBar()->addMenu(tr("&Window"));
    windowMenu_->addAction(a.showMainWindow);

    QMenu *help = menuBar()->addMenu(tr("&Help"));
    help->addAction(a.openWebsite);
}

void MainWindow::setUndoStack(QUndoStack *stack)
{
    Actions &a = actions_;
    // Both pointers are null before the first call, and deleting null does nothing. On a later
    // call the deleted actions leave the Edit menu by themselves, so its first entry is the
    // separator again. Pointers to undo and redo taken earlier from actions() are invalid after
    // this.
    delete a.undo;
    delete a.redo;
    // The stack keeps this action up to date: it is enabled only while there is something to undo,
    // and its text is the prefix followed by the command's own text.
    a.undo = stack->createUndoAction(this, tr("Undo"));
    a.undo->setShortcut(QKeySequence::Undo);
    a.undo->setIcon(Icons::themed(QStringLiteral("edit-undo")));
    a.redo = stack->createRedoAction(this, tr("Redo"));
    a.redo->setShortcut(QKeySequence::Redo);
    a.redo->setIcon(Icons::themed(QStringLiteral("edit-redo")));
    QAction *first = editMenu_->actions().value(0);
    editMenu_->insertActions(first, { a.undo, a.redo });
}

void MainWindow::setCustomerMenu(QMenu *menu)
{
    // removeAction() takes the old menu off the bar without deleting it. The stored action belongs
    // to that menu, so the old menu must still exist when a new one replaces it.
    if (customerMenuAction_)
        menuBar()->removeAction(customerMenuAction_);
    menu->setTitle(tr("&Customers"));
    customerMenuAction_ = menu->menuAction();
    // The Window menu's action is the anchor, so createMenus() must have run; the new menu lands
    // directly before it.
    menuBar()->insertAction(windowMenu_->menuAction(), customerMenuAction_);
}

void MainWindow::createToolbar()
{
    toolbar_ = addToolBar(tr("Toolbar"));
    // QMainWindow's saveState() and restoreState() recognise toolbars and docks by object name, so
    // a changed name would lose a stored layout.
    toolbar_->setObjectName(QStringLiteral("mainToolbar"));
    toolbar_->setMovable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setIconSize({ 22, 22 });
    const Actions &a = actions_;
    toolbar_->addActions({ a.newProject, a.newEntry, a.newFlatFee, a.deleteItem });
    toolbar_->addSeparator();
    toolbar_->addAction(a.edit);
    toolbar_->addSeparator();
    toolbar_->addActions({ a.pause, a.resume, a.stopTimer });
    // The empty widget takes up the spare width and so pushes the Details button to the far end.
    auto *spacer = new QWidget(toolbar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(spacer);
    toolbar_->addAction(a.toggleDetails);
}

void MainWindow::createCentralArea()
{
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("sidebarSplitter"));
    // Dragging the handle stops at a pane's minimum width, 150 for the sidebar, instead of folding
    // the pane away.
    splitter_->setChildrenCollapsible(false);

    // The customer list's place; the list brings its own frame and footer, level with the
    // project list and the status line beside them.
    customerSidebar_ = new QWidget(splitter_);
    customerSidebar_->setObjectName(QStringLiteral("customerSidebar"));
    customerSidebar_->setMinimumWidth(150);
    auto *sidebarLayout = new QVBoxLayout(customerSidebar_);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);

    auto *listPane = new QWidget(splitter_);
    auto *listLayout = new QVBoxLayout(listPane);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    projectList_ = new MyOutlineView(listPane);
    projectList_->setObjectName(QStringLiteral("projectList"));
    // With stretch 1 the list takes the spare height, and the status line keeps its own.
    listLayout->addWidget(projectList_, 1);

    statusLine_ = new QLabel(listPane);
    statusLine_->setObjectName(QStringLiteral("statusLine"));
    statusLine_->setContentsMargins(8, 4, 8, 4);
    statusLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    listLayout->addWidget(statusLine_);

    // The order of these two calls fixes the indexes used below: 0 is the sidebar, 1 is the list
    // pane.
    splitter_->addWidget(customerSidebar_);
    splitter_->addWidget(listPane);
    splitter_->setStretchFactor(0, 0);
    // Extra width goes to the list: a window widened by 200 leaves the sidebar at 190 and grows
    // the list from 850 to 1050.
    splitter_->setStretchFactor(1, 1);
    // The two sizes add up to 1040, the width in sizeHint(); at another width QSplitter adjusts
    // them to fit.
    splitter_->setSizes({ 190, 850 });
    setCentralWidget(splitter_);
}

void MainWindow::createDrawer()
{
    detailsDrawer_ = new QDockWidget(tr("Details"), this);
    detailsDrawer_->setObjectName(QStringLiteral("detailsDrawer"));
    detailsDrawer_->setAllowedAreas(Qt::RightDockWidgetArea);
    // Closable is the only feature set, so the drawer can be neither dragged nor floated.
    detailsDrawer_->setFeatures(QDockWidget::DockWidgetClosable);
    auto *page = new QWidget(detailsDrawer_);
    page->setObjectName(QStringLiteral("detailsPage"));
    detailsDrawer_->setWidget(page);
    addDockWidget(Qt::RightDockWidgetArea, detailsDrawer_);
    // The drawer starts hidden with an empty page; showing it is left to users of detailsDrawer().
    detailsDrawer_->hide();
}

void MainWindow::showDataFile(const QString &path)
{
    if (path.isEmpty()) {
        setWindowFilePath(QString());
        // Qt replaces [*] with an asterisk while the window is marked as modified and shows
        // nothing there otherwise.
        setWindowTitle(tr("untitled") + QStringLiteral("[*]"));
    } else {
        // An explicit title takes precedence over the file path, so it is cleared first. Qt then
        // builds the title from the file name: /data/plan.projects shows as plan.projects.
        setWindowTitle(QString());
        setWindowFilePath(path);
    }
}
