#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Writes the data file without holding up the window. The snapshot (the finished file contents)
// is taken on the main thread, so it is consistent with what the user sees; a worker thread writes
// it atomically. Requests that arrive while a write is running, or within the same turn of the
// event loop, are merged into one later snapshot, so a burst of edits costs one write.
class BackgroundSaver : public QObject
{
    Q_OBJECT

public:
    // The file contents in pieces, joined on the worker; full asks for everything to be made anew.
    using Snapshot = std::function<std::vector<QByteArray>(bool full)>;
    // Runs on the main thread once the write of that request has ended.
    using Done = std::function<void(bool ok, const QString &error)>;

    explicit BackgroundSaver(Snapshot snapshot, QObject *parent = nullptr);
    ~BackgroundSaver() override;

    // Every change of the data counts; a write leaves the data clean only when no change came
    // after its snapshot.
    void noteChange() { ++generation_; }

    // Asks for the data to be written to the path. done (if any) runs once a write that includes
    // the data as of now has ended. full: the snapshot is made anew from every record (Save, quit).
    void requestSave(const QString &path, Done done = {}, bool full = false);
    // Takes a full snapshot at once and writes it, bypassing the merging (Save As).
    void saveNow(const QString &path, Done done = {});
    // Waits until every requested write has ended and its callbacks have run; true when the last
    // write succeeded (or when there was nothing to write).
    bool waitForIdle();
    // Takes a snapshot and drops it, so the pieces a later save reuses are ready.
    void prepareSnapshot() { snapshot_(false); }
    bool isBusy() const;

    // Figures of the last write, for the log and the tests.
    qint64 lastSnapshotMilliseconds() const { return lastSnapshotMs_; }
    qint64 lastWriteMilliseconds() const { return lastWriteMs_; }

signals:
    // A write ended. clean: no change came after its snapshot.
    void saved(const QString &path, bool ok, bool clean, const QString &error);

private:
    struct Job
    {
        quint64 id = 0;
        QString path;
        std::vector<QByteArray> pieces;
    };
    struct Result
    {
        quint64 id = 0;
        QString path;
        bool ok = false;
        QString error;
        qint64 milliseconds = 0;
    };
    struct Waiting
    {
        quint64 jobId = 0;
        Done done;
    };

    void startSnapshot();
    quint64 submit(const QString &path, bool full);
    void run();
    void drainResults();
    void deliver(const Result &result);
    static Result write(const Job &job);

    Snapshot snapshot_;
    quint64 generation_ = 0;
    quint64 nextJobId_ = 1;
    std::vector<std::pair<quint64, quint64>> jobGenerations_;
    bool lastOk_ = true;
    qint64 lastSnapshotMs_ = 0;
    qint64 lastWriteMs_ = 0;

    // Merged requests not yet snapshotted.
    QString pendingPath_;
    bool pendingFull_ = false;
    std::vector<Done> pendingDone_;
    bool snapshotScheduled_ = false;
    std::vector<Waiting> waiting_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    std::deque<Result> results_;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread worker_;
};
