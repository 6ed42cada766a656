#include "Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString supportFolderName = QStringLiteral("Quorvel3");
const QString earlierSupportFolderName = QStringLiteral("Quorvel");

QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

// A folder we may keep private files in: a real folder (not a link to one), ours, and closed to
// everyone else.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat info
    {
    };
    if (lstat(path.constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 0077) == 0;
}

QString scratchBase(const QString &name, QString *folderName)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(QFile::encodeName(runtime))) {
        *folderName = name;
        return runtime;
    }
    // The temporary folder is shared by all users; the user id keeps honest users apart.
    *folderName = name + QLatin1Char('-') + QString::number(geteuid());
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

// The folder at path when it is, or could be made, private to us; false when it is unusable.
bool claimFolder(const QByteArray &path)
{
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info
    {
    };
    if (lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        return false;
    // Our own folder with loose permissions (an old umask, a copy): close it.
    if ((info.st_mode & 0077) != 0 && chmod(path.constData(), 0700) != 0)
        return false;
    return isPrivateFolder(path);
}

QString freshFolder(const QString &base, const QString &folderName)
{
    QByteArray pattern = QFile::encodeName(base + QLatin1Char('/') + folderName + QStringLiteral("-XXXXXX"));
    if (!mkdtemp(pattern.data()))
        return {};
    return QFile::decodeName(pattern);
}

} // namespace

QString Paths::supportFolder()
{
    return dataHome() + QLatin1Char('/') + supportFolderName;
}

QString Paths::earlierSupportFolder()
{
    return dataHome() + QLatin1Char('/') + earlierSupportFolderName;
}

bool Paths::ensureSupportFolder()
{
    return QDir().mkpath(supportFolder());
}

QString Paths::resourcesFolder()
{
    const QString installed = QDir::cleanPath(executableFolder() + QStringLiteral("/../share/quorvel"));
    if (QFileInfo(installed).isDir())
        return installed;
    return QStringLiteral(QV_SOURCE_RESOURCES);
}

QString Paths::resourcePath(const QString &relativePath)
{
    return resourcesFolder() + QLatin1Char('/') + relativePath;
}

QString Paths::builtInStylesFolder()
{
    return resourcePath(QStringLiteral("Styles"));
}

QString Paths::userStylesFolder()
{
    return supportFolder() + QStringLiteral("/Styles");
}

QString Paths::privateScratchFolder(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") || name == QLatin1String("."))
        return {};

    // A folder that had to be replaced by a fresh name stays in use for the rest of the run, so
    // later calls find what earlier ones left.
    static QMutex mutex;
    static QHash<QString, QString> replacements;
    QMutexLocker lock(&mutex);

    if (const auto known = replacements.constFind(name); known != replacements.constEnd()) {
        if (isPrivateFolder(QFile::encodeName(known.value())))
            return known.value();
        replacements.erase(known);
    }

    QString folderName;
    const QString base = scratchBase(name, &folderName);
    if (base.isEmpty())
        return {};
    const QString wanted = base + QLatin1Char('/') + folderName;
    if (claimFolder(QFile::encodeName(wanted)))
        return wanted;

    const QString fresh = freshFolder(base, folderName);
    if (fresh.isEmpty() || !isPrivateFolder(QFile::encodeName(fresh)))
        return {};
    replacements.insert(name, fresh);
    return fresh;
}
