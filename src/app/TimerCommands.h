#pragma once

#include "SelectedItem.h"

#include <QObject>

#include <functional>

class Entry;
class ProjectCollection;
class QAction;

// The timer commands of the project list, the menus and the status menu: start, pause, resume or
// continue, stop, the check marks and deleting. The records change through the collection; what
// the window shows afterwards is left to the hooks.
class TimerCommands : public QObject
{
    Q_OBJECT

public:
    // The action column's three segments.
    enum Segment { SegmentStart = 0, SegmentResume = 1, SegmentPauseOrStop = 2 };

    struct Hooks
    {
        std::function<SelectedItem()> selectedItem;
        // The combined check state the list shows for a project (Qt::CheckState).
        std::function<int(const Project &)> projectCheckState;
        std::function<void(Project *)> expandProject;
        std::function<void()> reloadList;
        std::function<void()> updateDetails;
        std::function<void()> refreshStatusMenu;
        std::function<void()> drawCountIcon;
        // Stopping from the list opens the entry sheet with the end set to now. While no sheet is
        // wired here, the list stops at once, like the status menu does.
        std::function<void(Entry *)> stopThroughEntrySheet;
    };

    TimerCommands(ProjectCollection *collection, Hooks hooks, QObject *parent = nullptr);

    // A click on a segment of the selected row's action column; menus and the toolbar's Stop pass
    // SegmentPauseOrStop.
    void actionButtonClicked(int segment);
    void stateButtonClicked();
    void pause();
    void resume();
    void deleteSelected();

    void statusMenuStartTimer(Project *project);
    void statusMenuPauseResume(Entry *entry, QAction *clicked);
    void statusMenuStop(Entry *entry);

    // Whether the commands apply to the selected row (menu and toolbar enabling).
    bool canPause() const;
    bool canResume() const;
    bool canStopFromMenu() const;
    bool canStopFromToolbar() const;

signals:
    // The status menu should show the pause state of an entry it reported (see statusMenuPauseResume).
    void pauseStateShown(QAction *clicked, bool paused);

private:
    void pauseItem(const SelectedItem &item);
    void resumeItem(const SelectedItem &item);
    void stopFromList(Entry *entry);
    void afterPauseOrResume(bool continued);
    // The status menu's items keep their entry only as long as the menu lives; an entry that was
    // deleted since (undo, delete) must not be touched.
    bool isWorkingEntry(const Entry *entry) const;

    ProjectCollection *collection_;
    Hooks hooks_;
};
