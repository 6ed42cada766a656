#include "DataFileLock.h"

#include "export/DataFileLock.h"

#include <QDebug>
#include <QLockFile>

DataFileLock::DataFileLock() = default;
DataFileLock::~DataFileLock() = default;

QString DataFileLock::lockPathFor(const QString &dataFile)
{
    // The name the command-line companion looks for too, so neither writes over the other.
    return dataFileLockPath(dataFile);
}

bool DataFileLock::hold(const QString &dataFile)
{
    if (!dataFile.isEmpty() && dataFile == heldFile_ && isLocked())
        return true;
    release();
    if (dataFile.isEmpty())
        return true;
    heldFile_ = dataFile;
    lock_ = std::make_unique<QLockFile>(lockPathFor(dataFile));
    // A lock whose owner died on this machine is taken over; one held from another machine is never
    // taken over by its age alone.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0))
        return true;
    qint64 pid = 0;
    QString host, application;
    lock_->getLockInfo(&pid, &host, &application);
    qWarning().noquote()
        << QStringLiteral("Data file %1 is in use by process %2 on %3").arg(dataFile).arg(pid).arg(host);
    return false;
}

void DataFileLock::release()
{
    if (lock_)
        lock_->unlock();
    lock_.reset();
    heldFile_.clear();
}

bool DataFileLock::isLocked() const
{
    return lock_ && lock_->isLocked();
}
