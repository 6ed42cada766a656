/*
 * Names the per-user folder for export files and clears it by deleting its entries one by one.
 */
#include "ScratchFolder.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ScratchFolder {

QString path()
{
    return Paths::privateScratchFolder(QStringLiteral("qvexport"));
}

bool empty(const QString &folder)
{
    // An empty path would make QDir mean the current directory, whose contents would then be
    // deleted.
    if (folder.isEmpty())
        return false;
    QDir dir(folder);
    // One failure turns this false, yet the remaining items are still removed.
    bool removed = true;
    const QFileInfoList items
        = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &item : items) {
        // A link is removed as a link; its target is never entered.
        if (item.isDir() && !item.isSymLink())
            removed = QDir(item.filePath()).removeRecursively() && removed;
        else
            removed = QFile::remove(item.filePath()) && removed;
    }
    return removed;
}

} // namespace ScratchFolder
