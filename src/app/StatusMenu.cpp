/*
 * Builds the tray icon's menu and turns clicks in it into signals. The fixed items are made once
 * and live as long as the object, while the start submenu and the timer items are thrown away and
 * made anew on each refresh. Generated timer items are recognised by their tag, and their data
 * holds the entry's address as a number. The menu exists without a tray icon too, so activating
 * and deactivating only adds or removes the icon.
 */
#include "StatusMenu.h"

#include "model/Entry.h"
#include "model/HelpFunctions.h"
#include "model/Project.h"
#include "platform/Settings.h"
#include "widgets/Icons.h"

#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {

// A menu item shows a project's name as it is: an ampersand must not become a mnemonic.
QString itemText(QString name)
{
    return name.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The tag lives in a dynamic property because data() is already used for the project or entry
// address.
constexpr const char *tagProperty = "qvTag";

void setTag(QAction *action, int tag)
{
    action->setProperty(tagProperty, tag);
}

// The setting is read at each call, so a change shows at the next activation or refresh; an icon
// that is already there stays until deactivateStatusMenu().
bool statusMenuWanted()
{
    return Settings::boolValue(QStringLiteral("showStatusMenuItem"));
}

} // namespace

StatusMenu::StatusMenu(Sources sources, QObject *parent)
    : QObject(parent)
    , sources_(std::move(sources))
    , menu_(std::make_unique<QMenu>())
{
    menu_->setObjectName(QStringLiteral("statusMenu"));
    buildFixedItems();
}

// Defined here, where QMenu is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete the menu.
StatusMenu::~StatusMenu() = default;

// An action without the property gives 0, which matches neither tag.
int StatusMenu::tagOf(const QAction *action)
{
    return action->property(tagProperty).toInt();
}

// Positions 0 to 4 are fixed; the working timers follow from position 5, then the closing items.
void StatusMenu::buildFixedItems()
{
    QAction *show = menu_->addAction(Icons::application(), tr("Show Quorvel"));
    connect(show, &QAction::triggered, this, &StatusMenu::showMainWindowRequested);
    menu_->addSeparator();
    startTimerItem_ = menu_->addAction(Icons::named(QStringLiteral("btn_clock")), tr("Start Timer"));
    setTag(startTimerItem_, startTimerTag);
    menu_->addSeparator();
    timersHeader_ = menu_->addAction(tr("No working timers"));
    timersHeader_->setEnabled(false);

    menu_->addSeparator();
    QAction *quit = menu_->addAction(Icons::themed(QStringLiteral("application-exit")), tr("Quit Quorvel"));
    connect(quit, &QAction::triggered, this, &StatusMenu::quitRequested);
}

void StatusMenu::activateStatusMenu()
{
    // A second call while the icon exists does nothing, so there is never more than one icon.
    if (!statusMenuWanted() || tray_)
        return;
    tray_ = new QSystemTrayIcon(icon_.isNull() ? Icons::application() : icon_, this);
    tray_->setToolTip(tr("Quorvel"));
    // The tray icon does not take ownership of the menu, so deleting the icon leaves menu_ usable
    // for the next activation.
    tray_->setContextMenu(menu_.get());
    // A left click on the icon brings the window back, as most panels expect.
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit showMainWindowRequested();
    });
    tray_->show();
    // Refreshes are skipped while the setting is off, so the menu may be out of date when the icon
    // appears.
    refreshStatusMenu();
}

void StatusMenu::deactivateStatusMenu()
{
    delete tray_;
    tray_ = nullptr;
}

void StatusMenu::setIcon(const QIcon &icon)
{
    // Kept even without a tray icon, so that the next activation starts with it.
    icon_ = icon;
    if (tray_)
        tray_->setIcon(icon);
}

void StatusMenu::refreshStatusMenu()
{
    if (!statusMenuWanted())
        return;
    rebuildStartSubmenu();
    rebuildEntryItems();
}

void StatusMenu::rebuildStartSubmenu()
{
    // A click on an item of the old submenu can itself lead to this refresh, so the submenu is
    // detached now and deleted only when control is back in the event loop.
    if (QMenu *old = startTimerItem_->menu()) {
        startTimerItem_->setMenu(nullptr);
        old->deleteLater();
    }
    auto *submenu = new QMenu(menu_.get());
    for (Project *project : sources_.projects()) {
        // customerColor may be left unset; the other sources are called without a test and have to
        // be set.
        const QColor colour = sources_.customerColor ? sources_.customerColor(*project) : QColor();
        QAction *item = submenu->addAction(
            QPixmap::fromImage(HelpFunctions::makeFilledRectImageWithColor(colour)), itemText(project->name()));
        item->setData(QVariant::fromValue(reinterpret_cast<quintptr>(project)));
        connect(item, &QAction::triggered, this, [this, project] { emit startTimerRequested(project); });
    }
    submenu->setEnabled(!submenu->isEmpty());
    startTimerItem_->setMenu(submenu);
}

void StatusMenu::rebuildEntryItems()
{
    const QList<QAction *> items = menu_->actions();
    // Walks a copy of the list, since removing changes the menu's own. Removal takes effect at
    // once, so the positions further down count only the remaining items, while deletion waits
    // because the click being handled may come from one of these submenus.
    for (QAction *item : items) {
        if (tagOf(item) == workingEntryTag) {
            menu_->removeAction(item);
            if (QMenu *submenu = item->menu())
                submenu->deleteLater();
            item->deleteLater();
        }
    }
    const std::vector<Entry *> working = sources_.workingEntries();
    timersHeader_->setText(working.empty() ? tr("No working timers") : tr("Working timers"));
    for (std::size_t i = 0; i < working.size(); ++i) {
        QAction *item = makeEntryItem(working[i]);
        const QList<QAction *> now = menu_->actions();
        // With two timers the items land at 5 and 6, which pushes the separator to 7 and Quit to
        // 8. Past the end, a null action makes insertAction() append.
        const int position = firstEntryPosition + int(i);
        menu_->insertAction(position < now.size() ? now.at(position) : nullptr, item);
    }
}

QAction *StatusMenu::makeEntryItem(Entry *entry)
{
    const QString projectName = entry->parent() ? itemText(entry->parent()->name()) : QString();
    // Both texts go into one arg() call, so a "%2" inside a project name is not taken for a
    // placeholder.
    auto *item = new QAction(QStringLiteral("%1: %2").arg(projectName, sources_.durationText(*entry)), menu_.get());
    setTag(item, workingEntryTag);
    item->setData(QVariant::fromValue(reinterpret_cast<quintptr>(entry)));
    item->setIcon(Icons::named(entry->isPaused() ? QStringLiteral("btn_pause") : QStringLiteral("btn_play")));

    auto *submenu = new QMenu(menu_.get());
    QAction *pauseResume = submenu->addAction(entry->isPaused() ? tr("resume") : tr("pause"));
    // The command carries the same address as its parent item, which lets showPauseState() get
    // from the clicked command to the item whose icon must change.
    pauseResume->setData(item->data());
    connect(pauseResume, &QAction::triggered, this,
        [this, entry, pauseResume] { emit pauseResumeRequested(entry, pauseResume); });
    QAction *stop = submenu->addAction(tr("stop"));
    stop->setData(item->data());
    connect(stop, &QAction::triggered, this, [this, entry] { emit stopRequested(entry); });
    item->setMenu(submenu);
    return item;
}

// The clicked action must still exist and be one made by makeEntryItem(). The addresses are
// compared as numbers, so the entry itself is not touched.
void StatusMenu::showPauseState(QAction *clicked, bool paused)
{
    clicked->setText(paused ? tr("resume") : tr("pause"));
    const quintptr entry = clicked->data().value<quintptr>();
    for (QAction *item : menu_->actions()) {
        if (tagOf(item) == workingEntryTag && item->data().value<quintptr>() == entry)
            item->setIcon(Icons::named(paused ? QStringLiteral("btn_pause") : QStringLiteral("btn_play")));
    }
}
