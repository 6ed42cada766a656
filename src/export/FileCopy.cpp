/*
 * Copies one file, or a whole tree by recursing folder by folder; a failed item does not stop the
 * rest, but the result is then false and what was copied stays.
 */
#include "FileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace FileCopy {

namespace {

bool copyFolder(const QString &source, const QString &destination)
{
    if (!QDir().mkdir(destination))
        return false;
    const QDir folder(source);
    const QFileInfoList items
        = folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    bool complete = true;
    for (const QFileInfo &item : items) {
        const QString target = destination + QLatin1Char('/') + item.fileName();
        // isDir() follows links, so links to folders have to be caught before the recursion.
        if (item.isSymLink() && item.isDir())
            continue;
        if (item.isDir())
            complete = copyFolder(item.filePath(), target) && complete;
        else if (item.isFile())
            complete = QFile::copy(item.filePath(), target) && complete;
    }
    return complete;
}

} // namespace

bool copyItem(const QString &source, const QString &destination)
{
    const QFileInfo from(source);
    // exists() is false for a dangling link, hence the extra isSymLink() test.
    if (!from.exists() || QFileInfo(destination).exists() || QFileInfo(destination).isSymLink())
        return false;
    if (from.isDir())
        return copyFolder(source, destination);
    return QFile::copy(source, destination);
}

} // namespace FileCopy
