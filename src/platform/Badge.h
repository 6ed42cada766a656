#pragma once

#include <QDBusMessage>
#include <QImage>
#include <QString>

// The number of working timers shown on the application icon: drawn onto the icon as a red disc
// with the count (for the window and tray icons), and published to docks that follow the launcher
// entry protocol. Drawing reuses one buffer image, because the badge is redrawn after every timer
// command.
class Badge
{
public:
    static constexpr const char *desktopEntryUri = "application://quorvel.desktop";

    explicit Badge(const QImage &applicationIcon);

    const QImage &originalIcon() const { return m_originalIcon; }

    // The icon to show for the given number of working entries: the plain icon when there are none
    // or when "showDockBadge" is off, else the icon with the count in a disc at its top right.
    const QImage &drawCountIcon(int workingEntries);

    // Tells the dock the count (hidden when 0 or "showDockBadge" is off). Without a session bus
    // nothing happens.
    static void publish(int workingEntries);
    // The launcher-entry "Update" signal that publish() sends.
    static QDBusMessage launcherEntryUpdate(int count, bool visible);

    // The application icon rendered at the given size (the SVG of the resources), for start-up.
    static QImage loadApplicationIcon(int size = 128);

private:
    QImage m_originalIcon;
    QImage m_buffer;
};
