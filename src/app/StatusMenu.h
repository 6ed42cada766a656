#pragma once

#include <QColor>
#include <QIcon>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class Entry;
class Project;
class QAction;
class QMenu;
class QSystemTrayIcon;

// The status menu in the panel's tray: a few fixed items (showing the window, the start-timer
// submenu, quitting) and, from position 5 on, one item per working timer with its pause/resume
// and stop commands. It only shows and reports; the controller carries the commands out.
class StatusMenu : public QObject
{
    Q_OBJECT

public:
    // The tag of the fixed item that carries the start-timer submenu, and of the generated items.
    static constexpr int startTimerTag = 99;
    static constexpr int workingEntryTag = 1;
    static constexpr int firstEntryPosition = 5;

    struct Sources
    {
        std::function<std::vector<Project *>()> projects;
        std::function<std::vector<Entry *>()> workingEntries;
        // The colour of a project's customer; invalid for none.
        std::function<QColor(const Project &)> customerColor;
        std::function<QString(const Entry &)> durationText;
    };

    explicit StatusMenu(Sources sources, QObject *parent = nullptr);
    ~StatusMenu() override;

    // Shows the tray icon with the menu when "showStatusMenuItem" is on.
    void activateStatusMenu();
    void deactivateStatusMenu();
    bool isActive() const { return tray_ != nullptr; }
    // Rebuilds the start submenu and the working-timer items; nothing while the setting is off.
    void refreshStatusMenu();

    void setIcon(const QIcon &icon);
    QMenu *menu() const { return menu_.get(); }
    QSystemTrayIcon *trayIcon() const { return tray_; }
    static int tagOf(const QAction *action);

    // Reflects a pause or resume done through the clicked submenu item, without a rebuild.
    void showPauseState(QAction *clicked, bool paused);

signals:
    void showMainWindowRequested();
    void quitRequested();
    void startTimerRequested(Project *project);
    void pauseResumeRequested(Entry *entry, QAction *clicked);
    void stopRequested(Entry *entry);

private:
    void buildFixedItems();
    void rebuildStartSubmenu();
    void rebuildEntryItems();
    QAction *makeEntryItem(Entry *entry);

    Sources sources_;
    std::unique_ptr<QMenu> menu_;
    QAction *startTimerItem_ = nullptr;
    QAction *timersHeader_ = nullptr;
    QSystemTrayIcon *tray_ = nullptr;
    QIcon icon_;
};
