/*
 * Joins the absolute folder and dotted name, so relative paths work too.
 */
#include "DataFileLock.h"

#include <QFileInfo>

QString dataFileLockPath(const QString &dataFilePath)
{
    const QFileInfo info(dataFilePath);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock");
}
