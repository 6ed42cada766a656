#pragma once

#include "platform/Badge.h"

#include <QIcon>
#include <QObject>

// Shows the number of working timers on the application icon: as the window icon, as the tray
// icon and as the count that docks read from the launcher-entry signal.
class DockBadge : public QObject
{
    Q_OBJECT

public:
    explicit DockBadge(QObject *parent = nullptr);

    void drawCountIcon(int workingEntries);
    // The plain icon again, as at quit.
    void restoreOriginalIcon();

    const QIcon &currentIcon() const { return icon_; }
    const QImage &currentImage() const { return image_; }
    int shownCount() const { return shownCount_; }

signals:
    void iconChanged(const QIcon &icon);

private:
    void show(const QImage &image, int count);

    Badge badge_;
    QImage image_;
    QIcon icon_;
    int shownCount_ = 0;
};
