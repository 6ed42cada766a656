#pragma once

#include <QString>

#include <memory>

class QLockFile;

// Marks the open data file as in use, so another program (or this one, run by the same user on
// another machine sharing the folder) can tell. A lock left by a process that died is taken over.
class DataFileLock
{
public:
    DataFileLock();
    ~DataFileLock();

    // The lock file that belongs to a data file.
    static QString lockPathFor(const QString &dataFile);

    // Releases the held lock and locks the given file; an empty path only releases. Returns false
    // when another live process holds the lock (the file is opened all the same).
    bool hold(const QString &dataFile);
    void release();
    QString heldFile() const { return heldFile_; }
    bool isLocked() const;

private:
    std::unique_ptr<QLockFile> lock_;
    QString heldFile_;
};
