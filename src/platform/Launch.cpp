#include "Launch.h"

#include "Paths.h"
#include "Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

// Copies the folder tree at from to to (which must not exist), keeping links as links so that a
// link to a folder cannot pull a whole foreign tree into ours or loop.
void copyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return;
    QDirIterator it(
        from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QDir source(from);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        const QString target = to + QLatin1Char('/') + source.relativeFilePath(entry.filePath());
        if (entry.isSymLink())
            QFile::link(entry.symLinkTarget(), target);
        else if (entry.isDir())
            QDir().mkpath(target);
        else
            QFile::copy(entry.filePath(), target);
    }
}

} // namespace

void Launch::prepare()
{
    migrateEarlierVersion();
    registerDefaults();
}

bool Launch::migrateEarlierVersion()
{
    const QString earlierSettings = Settings::earlierSettingsFilePath();
    const QString settings = Settings::settingsFilePath();
    if (QFileInfo::exists(settings) || !QFileInfo(earlierSettings).isFile())
        return false;

    QDir().mkpath(QFileInfo(settings).absolutePath());
    const bool copied = QFile::copy(earlierSettings, settings);
    if (copied) {
        // The store may already have looked at the (then missing) file; make it read the copy.
        Settings::sync();
    }

    const QString support = Paths::supportFolder();
    const QString earlierSupport = Paths::earlierSupportFolder();
    if (!QFileInfo::exists(support) && QFileInfo(earlierSupport).isDir())
        copyFolder(earlierSupport, support);
    return copied;
}

void Launch::registerDefaults()
{
    Settings::registeredDefaults();
}
