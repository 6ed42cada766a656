/*
 * Builds the application's parts, hands them callbacks and connects their signals, so that a
 * change in one part reaches the list, the menus, the badge and the saver. The constructor does
 * the wiring; awakeFromNib then opens the last file, restores the stored layout and shows the
 * window. Commands run from window actions, context menus and the status menu to the file, timer
 * and sheet parts, and the collection's signals bring the results back. Display updates can be
 * gathered as bits in scheduledUpdates_ and run together later. Quitting stores the layout before
 * the event loop is told to end.
 */
#include "ProjectController.h"

#include "AlertPresenter.h"
#include "BackgroundSaver.h"
#include "DataFileLock.h"
#include "DataSnapshot.h"
#include "DockBadge.h"
#include "FileCommands.h"
#include "MainWindow.h"
#include "StatusLine.h"
#include "StatusMenu.h"
#include "TimerCommands.h"
#include "WebsiteOpener.h"
#include "collection/ProjectCollection.h"
#include "collection/ProjectListModel.h"
#include "customers/CustomerList.h"
#include "model/Entry.h"
#include "model/HelpFunctions.h"
#include "model/Project.h"
#include "people/CustomerStorage.h"
#include "people/TagStorage.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/SingleInstance.h"
#include "sheets/SheetController.h"
#include "widgets/MyOutlineView.h"

#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QSessionManager>
#include <QShortcut>
#include <QStyle>
#include <QUrl>

namespace {

// A plain pointer that owns nothing: the constructor sets it and the destructor clears it.
ProjectController *sharedInstance = nullptr;

// Running durations move on in steps of five seconds, while the texts themselves are made from
// whole minutes.
constexpr int refreshIntervalMs = 5000;
// The last part of two settings keys. centreOnce and applicationWillTerminate must build the frame
// key from the same name, or the stored window position is not found again.
const QString frameSaveName = QStringLiteral("MainWindow");

// The optional columns with the settings that show them, in the order they are handled.
const std::pair<const char *, const char *> optionalColumns[] = {
    { "Description_Col", "showDescriptionColumn" },
    { "State_Col", "showStateColumn" },
    { "Action_Col", "showActionColumn" },
    { "Duration_Col", "showDurationColumn" },
};

// The running net time of a working timer: from its start to now, less the pauses inside.
QString runningDurationText(const Entry &entry)
{
    // Both the span and the pauses are measured up to the same now, so the two cannot drift apart
    // between calls.
    const QDateTime start = entry.fromAsDate();
    const QDateTime now = Clock::currentDateTime();
    // Without a valid start there is no span to measure, so the text is that of zero minutes.
    if (!start.isValid())
        return HelpFunctions::makeStringFromMinutes(0);
    // Seconds are divided as a floating point number and the fraction is dropped only at the end.
    // A start 5400 seconds ago gives 90.0 minutes; with 15.5 minutes of pauses 74.5 remain, and
    // the text is made from 74.
    const double minutes = start.secsTo(now) / 60.0 - entry.pauseTimeWithPeriod(start, now);
    return HelpFunctions::makeStringFromMinutes(int(minutes));
}

} // namespace

// The order of creation matters: a part that takes another by pointer comes after it, such as the
// list model after the collection and the file commands after the saver, the lock and the window.
// The callbacks capture this and read the members when they are called, so they may name parts
// that are created further down.
ProjectController::ProjectController(QObject *parent)
    : QObject(parent)
{
    // One controller at a time. The check is gone in builds without assertions, where a second
    // controller would simply replace the first as the shared one.
    Q_ASSERT(!sharedInstance);
    sharedInstance = this;
    // Closing the window leaves the program running, reachable through the status menu. It ends
    // through applicationWillTerminate, which calls quit itself.
    QApplication::setQuitOnLastWindowClosed(false);
    // Outside a desktop that names its icon theme, the standard commands still get their icons.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));

    collection_ = new ProjectCollection(this);
    collection_->setCurrencyFormatter(&currencyFormatter_);
    // The customer list is shared by all data files and is there before any file opens.
    customers_ = new CustomerStorage(CustomerStorage::defaultFilePath(), this);
    collection_->setCustomerStorage(customers_);
    window_ = std::make_unique<MainWindow>();
    listModel_ = new ProjectListModel(collection_, this);
    badge_ = new DockBadge(this);
    lock_ = std::make_unique<DataFileLock>();
    snapshot_ = new DataSnapshot(collection_, this);
    statusLine_ = new StatusLine(collection_, this);
    connect(statusLine_, &StatusLine::changed, this, &ProjectController::showStatusLine);
    // The saver does not read the collection itself here; it asks for a snapshot through this
    // callback and passes on whether a full one is wanted.
    saver_ = std::make_unique<BackgroundSaver>([this](bool full) { return snapshot_->take(full); });

    StatusMenu::Sources sources;
    // The lists are fetched anew on each call, so the menu works from the projects and running
    // entries of that moment and not from those at start-up.
    sources.projects = [this] {
        const QList<Project *> projects = collection_->projectArray();
        return std::vector<Project *>(projects.begin(), projects.end());
    };
    sources.workingEntries = [this] {
        const QList<Entry *> entries = collection_->workingEntries();
        return std::vector<Entry *>(entries.begin(), entries.end());
    };
    sources.customerColor = [this](const Project &project) { return customerColor(project); };
    sources.durationText = runningDurationText;
    statusMenu_ = new StatusMenu(std::move(sources), this);

    TimerCommands::Hooks timerHooks;
    timerHooks.selectedItem = [this] { return selectedItem(); };
    // The check state is read from the list model and not worked out again, so the timer commands
    // see the same state as the check box in the row. The number is a Qt::CheckState value.
    timerHooks.projectCheckState = [this](const Project &project) {
        return listModel_->indexForProject(&project, ProjectListModel::StateColumn).data(Qt::CheckStateRole).toInt();
    };
    timerHooks.expandProject
        = [this](Project *project) { window_->projectList()->expand(listModel_->indexForProject(project)); };
    // A repaint is enough here; the model is not reset, so selection and expanded rows stay as
    // they are.
    timerHooks.reloadList = [this] { window_->projectList()->viewport()->update(); };
    // This hook and the next two only note what is due. A command that calls all three causes one
    // later run of runScheduledUpdates.
    timerHooks.updateDetails = [this] { scheduleUpdate(DetailsUpdate); };
    timerHooks.refreshStatusMenu = [this] { scheduleUpdate(StatusMenuUpdate); };
    timerHooks.drawCountIcon = [this] { scheduleUpdate(BadgeUpdate); };
    // Stopping from the list, the toolbar or the menu goes through the entry sheet; the status
    // menu stops at once.
    timerHooks.stopThroughEntrySheet = [this](Entry *entry) { sheets_->stopThroughEntrySheet(entry); };
    // The hooks are moved into the timer commands, so timerHooks must not be used after this line.
    timerCommands_ = new TimerCommands(collection_, std::move(timerHooks), this);

    FileCommands::Hooks fileHooks;
    fileHooks.afterNewDatabase = [this] {
        showMainWindow();
        scheduleUpdate(DetailsUpdate | BadgeUpdate | StatusMenuUpdate);
    };
    fileHooks.afterLoad = [this](const QString &) { afterLoad(); };
    fileHooks.terminate = [this] { applicationWillTerminate(); };
    fileCommands_ = new FileCommands(collection_, saver_.get(), lock_.get(), window_.get(), std::move(fileHooks), this);

    // The model has to be set before connectCommands runs: setting it gives the view a new
    // selection model, and a connection made to an earlier one would miss the selection changes of
    // this list.
    window_->projectList()->setModel(listModel_);
    window_->setUndoStack(collection_->undoManager());
    setUpCustomers();
    // The sheets must exist before connectCommands, which uses sheets_ as the receiver of several
    // actions.
    setUpSheets();
    connectCollection();
    connectCommands();
    buildContextMenus();
}

ProjectController::~ProjectController()
{
    // The timer stops first, so that no refresh reaches for the model or the menu while they are
    // being taken down.
    refreshTimer_.stop();
    // A save that is still running is allowed to finish while the snapshot and the collection
    // behind it are still there.
    saver_->waitForIdle();
    // An open sheet points into the projects and the window; it goes first.
    delete sheets_;
    sheets_ = nullptr;
    // The window's parts send nothing while they go: their receivers reach for the window.
    window_->disconnect();
    for (QObject *part : window_->findChildren<QObject *>())
        part->disconnect();
    // The view before its model, the model before the collection it reads.
    window_.reset();
    delete listModel_;
    listModel_ = nullptr;
    // Cleared only by the controller it points to, so that the end of another one does not take
    // the shared pointer away.
    if (sharedInstance == this)
        sharedInstance = nullptr;
}

ProjectController *ProjectController::sharedProjectController()
{
    return sharedInstance;
}

// ---- Start-up ----

void ProjectController::awakeFromNib()
{
    // Stays true through the whole sequence, including the time the welcome question is open, so
    // isStartingUp can tell start-up from later work.
    isStartingUp_ = true;
    centreOnce();
    // The untitled state comes first, so there is a defined current file name whether or not a
    // last file can be opened afterwards.
    fileCommands_->setCurrentFilename(FileCommands::untitled());
    window_->showDataFile(QString());
    fileCommands_->openLastFile();
    setUpDrawer();
    setUpProjectList();
    applyListAppearance();
    // What was done up to here, opening the file and setting up the list, must not leave the data
    // marked as changed.
    collection_->setDataChanged(false);
    refreshTimer_.setInterval(refreshIntervalMs);
    // The unique connection keeps a repeated call from adding a second one, which would run the
    // refresh twice per tick.
    connect(&refreshTimer_, &QTimer::timeout, this, &ProjectController::refreshTimerFired, Qt::UniqueConnection);
    refreshTimer_.start();
    // The question stands in front of the window it welcomes to.
    window_->show();
    askWelcomeQuestion();
    updateDetails();
    Paths::ensureSupportFolder();
    // Drawn before the status menu takes over currentIcon a few lines down, so the menu starts
    // with the icon for the present count.
    drawCountIcon();
    showMiniWindow_ = false;
    statusMenu_->activateStatusMenu();
    statusMenu_->setIcon(badge_->currentIcon());
    isStartingUp_ = false;
}

// Restores the window frame of the last run, or sizes and centres the window when there is none.
// The stored frame is used only if the centred flag is set and restoreGeometry accepts the data;
// otherwise the flag is set and the window is placed anew.
void ProjectController::centreOnce()
{
    const QString centredKey = QStringLiteral("NSWindow Centered ") + frameSaveName;
    const QString frameKey = QStringLiteral("NSWindow Frame ") + frameSaveName;
    if (Settings::boolValue(centredKey) && window_->restoreGeometry(Settings::value(frameKey).toByteArray()))
        return;
    Settings::setValue(centredKey, true);
    window_->resize(window_->sizeHint());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // The window takes at most nine tenths of the free area in either direction. On an area of
        // 1000 by 800 the limit is 900 by 720, and a smaller window keeps its size.
        window_->resize(window_->size().boundedTo(available.size() * 0.9));
        // The window's own rect starts at 0,0, so its centre is the offset from the top left
        // corner. In an area of 1000 by 800 at 0,0 the centre is 499,399; a window of 600 by 400
        // has its centre at 299,199 and moves to 200,200.
        window_->move(available.center() - window_->rect().center());
    }
}

void ProjectController::setUpProjectList()
{
    MyOutlineView *list = window_->projectList();
    QHeaderView *header = list->header();
    const QByteArray state = Settings::value(QStringLiteral("projectListColumns")).toByteArray();
    // The default layout is used when nothing is stored and also when the header refuses the
    // stored state.
    if (state.isEmpty() || !header->restoreState(state)) {
        // Day, duration, the timer buttons and the check box, then the description, which takes the rest.
        const int order[] = { ProjectListModel::DayColumn, ProjectListModel::DurationColumn,
            ProjectListModel::ActionColumn, ProjectListModel::StateColumn, ProjectListModel::DescriptionColumn };
        // Columns are placed from left to right. The one being moved still stands at or to the
        // right of its target, so the places already filled are not disturbed. The numbers in
        // order are logical columns, and visualIndex finds where each stands at the moment.
        for (int visual = 0; visual < int(std::size(order)); ++visual)
            header->moveSection(header->visualIndex(order[visual]), visual);
        header->resizeSection(ProjectListModel::DayColumn, 210);
        header->resizeSection(ProjectListModel::DurationColumn, 90);
    }
    header->setSortIndicatorShown(true);
    // The order itself belongs to the collection; the header merely shows it. Later changes arrive
    // through sortingChanged.
    const int sorted = ProjectListModel::columnForIdentifier(collection_->sortingColumn());
    header->setSortIndicator(sorted, collection_->ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this,
        [this, header](const QPoint &pos) { window_->columnSelectionMenu()->popup(header->mapToGlobal(pos)); });
    // Runs after the header state is restored, so the settings decide which optional columns are
    // shown, even where the restored state says otherwise.
    updateVisibleColumns();
}

void ProjectController::applyListAppearance()
{
    MyOutlineView *list = window_->projectList();
    list->setProjectColor(Settings::colorValue(QStringLiteral("projectColor")));
    list->setUnfinishedEntryColor(Settings::colorValue(QStringLiteral("unfinishedEntryColor")));
    list->setGridLines(Settings::boolValue(QStringLiteral("useGridLines")));
    list->setAlternatingRowColors(Settings::boolValue(QStringLiteral("useAlternateBackground")));
    list->viewport()->update();
}

void ProjectController::setUpDrawer()
{
    QDockWidget *drawer = window_->detailsDrawer();
    const int width = qRound(Settings::doubleValue(QStringLiteral("drawerWidth")));
    // The page gets its stored size even if the drawer stays closed, because
    // applicationWillTerminate reads width and height back from this same page.
    drawer->widget()->resize(width, qRound(Settings::doubleValue(QStringLiteral("drawerHeight"))));
    const int state = Settings::intValue(QStringLiteral("DrawerState"));
    // Both 1 and 2 count as open. toggleDrawer writes back 2 or 0, so a stored 1 becomes 2 here.
    toggleDrawer(state == 1 || state == 2);
}

// The one place that shows or hides the drawer, sets the action's check mark and stores the state,
// so the three stay in step.
void ProjectController::toggleDrawer(bool open)
{
    QDockWidget *drawer = window_->detailsDrawer();
    drawer->setVisible(open);
    if (open) {
        const int width = qRound(Settings::doubleValue(QStringLiteral("drawerWidth")));
        // A stored width below 120 is raised to it, so an opened drawer does not come up as a
        // sliver: 80 gives 120, while 300 stays 300.
        window_->resizeDocks({ drawer }, { qMax(width, 120) }, Qt::Horizontal);
    }
    // The action's toggled signal is connected to this method. Without the blocker, a changed
    // check mark would run it a second time.
    const QSignalBlocker blocker(window_->actions().toggleDetails);
    window_->actions().toggleDetails->setChecked(open);
    Settings::setValue(QStringLiteral("DrawerState"), open ? 2 : 0);
}

void ProjectController::askWelcomeQuestion()
{
    if (!Settings::boolValue(QStringLiteral("showInfo")))
        return;
    // The answer is the position of the button in the list: 0 for Yes, 1 for No. Any other answer
    // leaves showInfo set, so the question comes again at the next start.
    const int answer = AlertPresenter::run(window_.get(),
        { AlertPresenter::Style::Informational, tr("Welcome to Quorvel!"),
            tr("Do you want to visit the Ostrevel website for newest information and special offers?"),
            { { tr("Yes"), QMessageBox::YesRole }, { tr("No"), QMessageBox::NoRole },
                { tr("Remind me later"), QMessageBox::RejectRole } } });
    if (answer == 0) {
        WebsiteOpener::open(QUrl(Settings::stringValue(QStringLiteral("makerWebsite"))));
        Settings::setValue(QStringLiteral("showInfo"), false);
    } else if (answer == 1) {
        Settings::setValue(QStringLiteral("showInfo"), false);
    }
}

// Brings the header and the check marks of the menu in line with the settings. It can be called
// again at any time: a wanted column that is already visible is not touched and keeps its place.
void ProjectController::updateVisibleColumns()
{
    QHeaderView *header = window_->projectList()->header();
    const MainWindow::Actions &a = window_->actions();
    // Must list the actions in the order of optionalColumns, since i walks through both side by
    // side. A swapped pair would show the check mark of one column on another.
    QAction *const toggles[] = { a.showDescriptionColumn, a.showStateColumn, a.showActionColumn, a.showDurationColumn };
    int i = 0;
    for (const auto &[identifier, key] : optionalColumns) {
        const int column = ProjectListModel::columnForIdentifier(QString::fromLatin1(identifier));
        const bool wanted = Settings::boolValue(QString::fromLatin1(key));
        if (wanted && header->isSectionHidden(column)) {
            // A column that comes back is added at the end.
            header->moveSection(header->visualIndex(column), header->count() - 1);
            header->showSection(column);
        } else if (!wanted) {
            header->hideSection(column);
        }
        // A toggled signal from here would store the setting again and call this method from
        // within its own loop.
        const QSignalBlocker blocker(toggles[i]);
        toggles[i++]->setChecked(wanted);
    }
}

// ---- Wiring ----

void ProjectController::setUpCustomers()
{
    QWidget *sidebar = window_->customerSidebar();
    // The sidebar is passed as the parent, so the customer list goes with the window and not with
    // the controller.
    customerList_ = new CustomerList(customers_, collection_, sidebar);
    sidebar->layout()->addWidget(customerList_);
    // The footer and the status line beside it form one strip, so the table and the project list
    // end level.
    QWidget *footer = customerList_->footer();
    QLabel *statusLine = window_->statusLine();
    const int strip = qMax(footer->sizeHint().height(), statusLine->sizeHint().height());
    footer->setFixedHeight(strip);
    statusLine->setFixedHeight(strip);
    window_->setCustomerMenu(customerList_->customerMenu());
    // A card dropped on the project list becomes a customer as if dropped on the customer table.
    listModel_->setCardImporter(
        [this](const QByteArray &card, const QString &id) { return customerList_->addCustomerFromCard(card, id); });
    // Project rows carry their customer's colour.
    connect(customers_, &CustomerStorage::customersChanged, window_->projectList()->viewport(),
        qOverload<>(&QWidget::update));
    connect(customers_, &CustomerStorage::visibilityChanged, this, [this] { scheduleUpdate(DetailsUpdate); });
    // An edited customer can change names and colours on display, so both updates run at once here
    // instead of being scheduled.
    connect(customerList_, &CustomerList::customerEdited, this, [this] {
        updateDetails();
        refreshStatusMenu();
    });
    connect(customerList_, &CustomerList::customerDetailsRequested, this, &ProjectController::showCustomerDetails);
}

void ProjectController::setUpSheets()
{
    MyOutlineView *list = window_->projectList();
    SheetController::Hooks hooks;
    hooks.selectedItem = [this] { return selectedItem(); };
    hooks.selectedCustomerID = [this] { return customerList_->selectedCustomerID(); };
    hooks.isProjectExpanded
        = [this](Project *project) { return window_->projectList()->isExpanded(listModel_->indexForProject(project)); };
    hooks.expandProject
        = [this](Project *project) { window_->projectList()->expand(listModel_->indexForProject(project)); };
    // The entry is tested first because the item of an entry row also carries its project, as
    // selectedItem builds it. The other way round, an entry could not be selected. An empty item
    // changes nothing.
    hooks.selectItem = [this](const SelectedItem &item) {
        if (item.entry)
            collection_->selectEntry(item.entry);
        else if (item.project)
            collection_->selectProject(item.project);
    };
    // These hooks update directly, unlike those of the timer commands, so the display is current
    // as soon as the call returns.
    hooks.updateDetails = [this] { updateDetails(); };
    hooks.drawCountIcon = [this] { drawCountIcon(); };
    hooks.refreshStatusMenu = [this] { refreshStatusMenu(); };
    sheets_ = new SheetController(
        collection_, customers_, TagStorage::sharedTagStorage(), window_.get(), std::move(hooks), this);
    connect(list, &QAbstractItemView::doubleClicked, sheets_, &SheetController::doubleClick);
    // Return on the list edits the selected row, like a double click.
    for (const int key : { Qt::Key_Return, Qt::Key_Enter }) {
        // Return and Enter are two different keys, so each needs its own shortcut. WidgetShortcut
        // limits them to the list having the focus; Return typed elsewhere in the window is left
        // alone.
        auto *editKey = new QShortcut(QKeySequence(key), list, nullptr, nullptr, Qt::WidgetShortcut);
        connect(editKey, &QShortcut::activated, sheets_, &SheetController::edit);
    }
}

// An invalid colour stands for no colour. It is returned for a project without a customer, marked
// by -1, and also for an ID the customer storage does not find.
QColor ProjectController::customerColor(const Project &project) const
{
    if (project.customer() == -1)
        return {};
    const Customer *customer = customers_->customerWithID(project.customer());
    return customer ? customer->color() : QColor();
}

void ProjectController::showCustomerDetails(Customer *) { }

void ProjectController::connectCollection()
{
    // Only a change is reported to the saver, but the window mark and the commands follow both
    // ways, since Save and Revert are disabled again once the data is unchanged.
    connect(collection_, &ProjectCollection::dataChangedMarkSet, this, [this](bool changed) {
        if (changed)
            saver_->noteChange();
        window_->setWindowModified(changed);
        validateCommands();
    });
    connect(collection_, &ProjectCollection::saveRequested, fileCommands_, &FileCommands::saveAfterChange);
    connect(collection_, &ProjectCollection::detailsUpdateRequested, this, [this] { scheduleUpdate(DetailsUpdate); });
    connect(collection_, &ProjectCollection::workingEntriesChanged, this,
        [this] { scheduleUpdate(BadgeUpdate | StatusMenuUpdate); });
    // The pointer is cleared at once and not with the scheduled update, because in the time
    // between it would still name a project from before the reset.
    connect(collection_, &ProjectCollection::projectsReset, this, [this] {
        selectedProject_ = nullptr;
        scheduleUpdate(DetailsUpdate | BadgeUpdate | StatusMenuUpdate);
    });
    // A project that joins the list (a new one, or one brought back by undo) is scrolled into view.
    connect(collection_, &ProjectCollection::projectAdded, this,
        [this](Project *project) { window_->projectList()->scrollTo(listModel_->indexForProject(project)); });
    connect(collection_, &ProjectCollection::projectSelectionRequested, this,
        [this](Project *project) { window_->projectList()->selectRow(listModel_->indexForProject(project)); });
    // The parent is expanded first, since the row of an entry inside a collapsed project is not
    // visible.
    connect(collection_, &ProjectCollection::entrySelectionRequested, this, [this](EntryBase *entry) {
        MyOutlineView *list = window_->projectList();
        if (entry && entry->parent())
            list->expand(listModel_->indexForProject(entry->parent()));
        list->selectRow(listModel_->indexForEntry(entry));
    });
    connect(collection_, &ProjectCollection::sortingChanged, this, [this](const QString &identifier, bool ascending) {
        window_->projectList()->header()->setSortIndicator(
            ProjectListModel::columnForIdentifier(identifier), ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
    // The window and the status menu take the icon from the badge, so drawing the badge is enough
    // to update all three.
    connect(badge_, &DockBadge::iconChanged, this, [this](const QIcon &icon) {
        window_->setWindowIcon(icon);
        statusMenu_->setIcon(icon);
    });
    // The event loop is about to end, and a save that has begun must be complete before the
    // process goes.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { saver_->waitForIdle(); });
    connect(qApp, &QGuiApplication::commitDataRequest, fileCommands_,
        [this](QSessionManager &) { fileCommands_->saveForSessionEnd(); });
}

void ProjectController::connectCommands()
{
    const MainWindow::Actions &a = window_->actions();
    MyOutlineView *list = window_->projectList();
    FileCommands *files = fileCommands_;
    TimerCommands *timers = timerCommands_;

    connect(a.newDatabase, &QAction::triggered, files, &FileCommands::newDatabase);
    connect(a.open, &QAction::triggered, files, &FileCommands::load);
    connect(a.save, &QAction::triggered, files, &FileCommands::save);
    connect(a.saveAs, &QAction::triggered, files, &FileCommands::saveAs);
    connect(a.revert, &QAction::triggered, files, &FileCommands::revert);
    connect(a.quit, &QAction::triggered, files, &FileCommands::quit);
    connect(a.newProject, &QAction::triggered, sheets_, &SheetController::newProject);
    connect(a.newEntry, &QAction::triggered, sheets_, &SheetController::newEntry);
    connect(a.newFlatFee, &QAction::triggered, sheets_, &SheetController::newFlatFeeEntry);
    connect(a.edit, &QAction::triggered, sheets_, &SheetController::edit);
    connect(a.cut, &QAction::triggered, list, &MyOutlineView::cut);
    connect(a.copy, &QAction::triggered, list, &MyOutlineView::copy);
    connect(a.paste, &QAction::triggered, list, &MyOutlineView::paste);
    connect(a.deleteItem, &QAction::triggered, timers, &TimerCommands::deleteSelected);
    connect(a.pause, &QAction::triggered, timers, &TimerCommands::pause);
    connect(a.resume, &QAction::triggered, timers, &TimerCommands::resume);
    // The menu and the toolbar have separate stop actions because validateCommands enables them by
    // different rules; what they do is the same.
    for (QAction *stop : { a.stop, a.stopTimer }) {
        connect(stop, &QAction::triggered, timers,
            [timers] { timers->actionButtonClicked(TimerCommands::SegmentPauseOrStop); });
    }
    connect(a.toggleDetails, &QAction::toggled, this, &ProjectController::toggleDrawer);
    // The signal also comes with false when the whole window is hidden. Only a drawer that is
    // closed while the window is shown counts as closed by the user; without the test, hiding the
    // window would store the drawer as closed.
    connect(window_->detailsDrawer(), &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (!visible && !window_->isHidden() && !window_->detailsDrawer()->isVisible())
            toggleDrawer(false);
    });
    connect(a.showMainWindow, &QAction::triggered, this, &ProjectController::showMainWindow);
    connect(a.openWebsite, &QAction::triggered, this,
        [] { WebsiteOpener::open(QUrl(Settings::stringValue(QStringLiteral("makerWebsite")))); });
    QAction *const toggles[] = { a.showDescriptionColumn, a.showStateColumn, a.showActionColumn, a.showDurationColumn };
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value, so each action keeps its own. It picks the settings key
        // from optionalColumns, which is why toggles has to follow that order.
        connect(toggles[i], &QAction::toggled, this, [this, i](bool on) {
            Settings::setValue(QString::fromLatin1(optionalColumns[i].second), on);
            updateVisibleColumns();
        });
    }
    // The menu is filled just before it opens, so added, removed and renamed projects need no
    // update of their own.
    connect(window_->startTimerMenu(), &QMenu::aboutToShow, this, &ProjectController::rebuildStartTimerMenu);

    connect(list, &MyOutlineView::actionSegmentClicked, timers,
        [timers](const QModelIndex &, int segment) { timers->actionButtonClicked(segment); });
    connect(list, &MyOutlineView::stateClicked, timers, &TimerCommands::stateButtonClicked);
    // A change of selection affects commands at once, while the costlier details wait for the
    // event loop. Selecting several rows in quick succession then costs one pass.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        validateCommands();
        scheduleUpdate(DetailsUpdate);
    });
    // The expanded flag is kept in the data file; the collection does not announce its change.
    connect(list, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        snapshot_->projectTouched(listModel_->projectAt(index));
        listModel_->projectExpanded(index);
    });
    connect(list, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        snapshot_->projectTouched(listModel_->projectAt(index));
        listModel_->projectCollapsed(index);
    });
    // A click only asks the collection to sort. The arrow in the header follows from the
    // sortingChanged signal, so it shows the order that was really applied.
    connect(list->header(), &QHeaderView::sectionClicked, this,
        [this](int column) { collection_->sortByColumn(ProjectListModel::columnIdentifier(column)); });
    // Whether Paste is available depends on the clipboard, which other programs can change too.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &ProjectController::validateCommands);

    connect(statusMenu_, &StatusMenu::showMainWindowRequested, this, &ProjectController::applicationShouldHandleReopen);
    connect(statusMenu_, &StatusMenu::quitRequested, files, &FileCommands::quit);
    connect(statusMenu_, &StatusMenu::startTimerRequested, timers, &TimerCommands::statusMenuStartTimer);
    connect(statusMenu_, &StatusMenu::pauseResumeRequested, timers, &TimerCommands::statusMenuPauseResume);
    connect(statusMenu_, &StatusMenu::stopRequested, timers, &TimerCommands::statusMenuStop);
    connect(timers, &TimerCommands::pauseStateShown, statusMenu_, &StatusMenu::showPauseState);
}

// The menus reuse the window's actions, so validateCommands enables a command in one place for all
// menus that hold it. Start Timer is the exception with an action of its own, because in the
// window it is a menu of projects.
void ProjectController::buildContextMenus()
{
    const MainWindow::Actions &a = window_->actions();
    auto *projectMenu = new QMenu(window_.get());
    QAction *start = projectMenu->addAction(window_->startTimerMenu()->icon(), tr("Start Timer"));
    connect(start, &QAction::triggered, timerCommands_,
        [this] { timerCommands_->actionButtonClicked(TimerCommands::SegmentStart); });
    projectMenu->addActions({ a.pause, a.resume });
    projectMenu->addSeparator();
    projectMenu->addActions({ a.newEntry, a.newFlatFee, a.edit });
    projectMenu->addSeparator();
    projectMenu->addAction(a.paste);
    projectMenu->addSeparator();
    projectMenu->addAction(a.deleteItem);

    auto *entryMenu = new QMenu(window_.get());
    entryMenu->addActions({ a.pause, a.resume, a.stop });
    entryMenu->addSeparator();
    entryMenu->addAction(a.edit);
    entryMenu->addSeparator();
    entryMenu->addActions({ a.cut, a.copy, a.paste });
    entryMenu->addSeparator();
    entryMenu->addAction(a.deleteItem);

    auto *defaultMenu = new QMenu(window_.get());
    defaultMenu->addAction(a.newProject);
    defaultMenu->addSeparator();
    defaultMenu->addActions({ a.newDatabase, a.open });

    // The commands are checked again right before a menu opens, as some of them depend on the
    // state of the timers and not just on the selection.
    for (QMenu *menu : { projectMenu, entryMenu, defaultMenu })
        connect(menu, &QMenu::aboutToShow, this, &ProjectController::validateCommands);
    window_->projectList()->setContextMenus(projectMenu, entryMenu, defaultMenu);
}

void ProjectController::rebuildStartTimerMenu()
{
    QMenu *menu = window_->startTimerMenu();
    // Clearing deletes the old items, and their connections with them, so no item is left holding
    // a project pointer from an earlier list.
    menu->clear();
    for (Project *project : collection_->projectArray()) {
        // A menu takes a single ampersand as the mark of a shortcut letter. Doubled, it is shown
        // as a character: the name R&D is passed as R&&D and reads R&D. The replacement works on a
        // copy, so the project's name stays as it is.
        QAction *item
            = menu->addAction(QPixmap::fromImage(HelpFunctions::makeFilledRectImageWithColor(customerColor(*project))),
                QString(project->name()).replace(QLatin1Char('&'), QStringLiteral("&&")));
        connect(item, &QAction::triggered, timerCommands_,
            [this, project] { timerCommands_->statusMenuStartTimer(project); });
    }
    if (menu->isEmpty())
        menu->addAction(tr("No projects"))->setEnabled(false);
}

// ---- Commands ----

SelectedItem ProjectController::selectedItem() const
{
    // An entry row yields the entry with its project, a project row the project with a null entry,
    // and no selection an empty item. Callers that care about entries must therefore look at the
    // entry first.
    const QModelIndex row = window_->projectList()->selectedRow();
    if (!row.isValid())
        return {};
    if (EntryBase *entry = listModel_->entryAt(row))
        return { entry->parent(), entry };
    return { listModel_->projectAt(row), nullptr };
}

void ProjectController::validateCommands()
{
    const MainWindow::Actions &a = window_->actions();
    const SelectedItem item = selectedItem();
    const bool changed = collection_->dataChanged();
    // Revert needs a file to go back to, so changed data alone is not enough while the document is
    // untitled.
    a.revert->setEnabled(changed && !fileCommands_->isUntitled());
    a.save->setEnabled(changed);
    for (QAction *rowCommand : { a.deleteItem, a.edit, a.newEntry, a.newFlatFee })
        rowCommand->setEnabled(!item.isEmpty());
    a.pause->setEnabled(timerCommands_->canPause());
    a.resume->setEnabled(timerCommands_->canResume());
    a.stop->setEnabled(timerCommands_->canStopFromMenu());
    a.stopTimer->setEnabled(timerCommands_->canStopFromToolbar());
    const QModelIndex row = window_->projectList()->selectedRow();
    // The clipboard owns this data and may replace it later, so it is used within this call and
    // not kept.
    const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
    a.copy->setEnabled(listModel_->isEditCommandEnabled(ProjectListModel::CopyCommand, row, clipboard));
    a.cut->setEnabled(listModel_->isEditCommandEnabled(ProjectListModel::CutCommand, row, clipboard));
    a.paste->setEnabled(listModel_->isEditCommandEnabled(ProjectListModel::PasteCommand, row, clipboard));
}

void ProjectController::updateDetails()
{
    const SelectedItem item = selectedItem();
    // For an entry row this is the project that holds the entry.
    selectedProject_ = item.project;
    showStatusLine();
    validateCommands();
}

void ProjectController::showStatusLine()
{
    QString info = statusLine_->text();
    // Six spaces stand in for each tab, which keeps the gaps in the label independent of tab
    // stops.
    info.replace(QLatin1Char('\t'), QStringLiteral("      "));
    window_->statusLine()->setText(info);
}

void ProjectController::scheduleUpdate(int updates)
{
    // Read before the new bits are added: only the request that finds nothing pending starts the
    // timer. DetailsUpdate, then BadgeUpdate, gives 1 and then 3, with a single run for both.
    const bool scheduled = scheduledUpdates_ != 0;
    scheduledUpdates_ |= updates;
    if (!scheduled)
        QTimer::singleShot(0, this, &ProjectController::runScheduledUpdates);
}

void ProjectController::runScheduledUpdates()
{
    // The bits are taken and cleared before any work is done. A request made during the updates
    // then finds nothing pending and starts a run of its own; clearing at the end would lose it.
    const int updates = std::exchange(scheduledUpdates_, 0);
    if (updates & DetailsUpdate)
        updateDetails();
    if (updates & BadgeUpdate)
        drawCountIcon();
    if (updates & StatusMenuUpdate)
        refreshStatusMenu();
}

void ProjectController::refreshTimerFired()
{
    // Refreshes what moves with the clock. The badge is left out, because it shows the number of
    // running entries and not their time.
    listModel_->refreshRunningDurations();
    window_->projectList()->viewport()->update();
    refreshStatusMenu();
}

void ProjectController::refreshStatusMenu()
{
    statusMenu_->refreshStatusMenu();
}

void ProjectController::drawCountIcon()
{
    badge_->drawCountIcon(collection_->numWorkingEntries());
}

void ProjectController::afterLoad()
{
    // The blocker lasts to the end of the method and silences the expanded signal, whose handler
    // would otherwise report each project to the snapshot as touched and pass the row back to the
    // model.
    MyOutlineView *list = window_->projectList();
    // Expanding the rows the file marks as expanded must not count as a change of the data.
    const QSignalBlocker blocker(list);
    for (const QModelIndex &index : listModel_->expandedProjectIndexes())
        list->expand(index);
    // The first save after opening then writes out only what changed.
    saver_->prepareSnapshot();
    updateDetails();
    drawCountIcon();
    refreshStatusMenu();
}

// ---- Windows ----

void ProjectController::showMainWindow()
{
    window_->show();
    // Only the minimized bit is removed, so a window that was maximized before comes back
    // maximized.
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->raise();
    window_->activateWindow();
}

void ProjectController::applicationShouldHandleReopen()
{
    // The mini window joins here once it exists: with showMiniWindow it is shown instead.
    showMainWindow();
}

// A second start either brings this process forward or hands it a file. In both cases the window
// is shown, and the path then goes to the file commands.
void ProjectController::listenTo(SingleInstance *instance)
{
    connect(instance, &SingleInstance::activateRequested, this, &ProjectController::applicationShouldHandleReopen);
    connect(instance, &SingleInstance::openFileRequested, this, [this](const QString &path) {
        showMainWindow();
        fileCommands_->openFile(path);
    });
}

// Runs as the terminate callback of the file commands. The settings are taken while the window and
// its parts still exist, written out, and only then is the event loop told to end.
void ProjectController::applicationWillTerminate()
{
    badge_->restoreOriginalIcon();
    const QWidget *page = window_->detailsDrawer()->widget();
    // Stored as floating point numbers, the form in which setUpDrawer and toggleDrawer read them.
    Settings::setValue(QStringLiteral("drawerWidth"), double(page->width()));
    Settings::setValue(QStringLiteral("drawerHeight"), double(page->height()));
    Settings::setValue(QStringLiteral("lastVersion"), QStringLiteral(QV_VERSION));
    // The counterpart of centreOnce, under the same key; the line after it does the same for the
    // column layout that setUpProjectList restores.
    Settings::setValue(QStringLiteral("NSWindow Frame ") + frameSaveName, window_->saveGeometry());
    Settings::setValue(QStringLiteral("projectListColumns"), window_->projectList()->header()->saveState());
    Settings::sync();
    lock_->release();
    statusMenu_->deactivateStatusMenu();
    // Sent before quit, so receivers still find the controller and its parts in place.
    emit terminating();
    QCoreApplication::quit();
}
