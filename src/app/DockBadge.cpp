/*
 * Draws the number of working timers on the application icon and keeps image, icon and count in
 * step by passing each change through show(). The count is then published separately.
 */
#include "DockBadge.h"

#include "platform/Settings.h"

#include <QGuiApplication>
#include <QPixmap>

DockBadge::DockBadge(QObject *parent)
    : QObject(parent)
    , badge_(Badge::loadApplicationIcon(128))
{
}

void DockBadge::drawCountIcon(int workingEntries)
{
    const bool visible = workingEntries > 0 && Settings::boolValue(QStringLiteral("showDockBadge"));
    show(badge_.drawCountIcon(workingEntries), visible ? workingEntries : 0);
    Badge::publish(workingEntries);
}

void DockBadge::restoreOriginalIcon()
{
    show(badge_.originalIcon(), 0);
    Badge::publish(0);
}

void DockBadge::show(const QImage &image, int count)
{
    image_ = image.copy();
    shownCount_ = count;
    // A null image gives a null icon: the window icon stays as it was, but iconChanged is still
    // emitted.
    icon_ = image_.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image_));
    if (!icon_.isNull())
        QGuiApplication::setWindowIcon(icon_);
    emit iconChanged(icon_);
}
