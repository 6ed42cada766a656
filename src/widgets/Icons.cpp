/*
 * Finds icons by name in the program's resource files or the desktop theme, and keeps what was
 * looked up in the files for later calls.
 */
#include "Icons.h"

#include "platform/Paths.h"

#include <QFileInfo>
#include <QHash>

QIcon Icons::named(const QString &name)
{
    // A name without a file is cached as a null icon too, so the disk is searched for it only
    // once.
    static QHash<QString, QIcon> cache;
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return *found;
    QIcon icon;
    for (const QString &suffix : { QStringLiteral(".svg"), QStringLiteral(".png") }) {
        const QString path = Paths::resourcePath(QStringLiteral("icons/") + name + suffix);
        if (QFileInfo::exists(path)) {
            icon = QIcon(path);
            break;
        }
    }
    cache.insert(name, icon);
    return icon;
}

QIcon Icons::themed(const QString &themeName, const QString &fallbackName)
{
    const QIcon own = fallbackName.isEmpty() ? QIcon() : named(fallbackName);
    return QIcon::fromTheme(themeName, own);
}

QIcon Icons::application()
{
    const QIcon own = named(QStringLiteral("quorvel"));
    return own.isNull() ? QIcon::fromTheme(QStringLiteral("quorvel")) : own;
}
