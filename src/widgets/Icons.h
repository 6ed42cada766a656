#pragma once

#include <QIcon>
#include <QString>

// The program's own images (the SVG files of the resources folder, by their design names such as
// "btn_play" or "btn_pause_dis") and the desktop theme's icons for the standard commands.
class Icons
{
public:
    // The image with that name from the resources' icons folder; a null icon when there is none.
    static QIcon named(const QString &name);
    // The theme icon, else the program's own image, else a null icon.
    static QIcon themed(const QString &themeName, const QString &fallbackName = QString());
    // The application icon ("quorvel").
    static QIcon application();
};
