/*
 * Requests gather in the pending fields, become a job holding a finished snapshot, and pass
 * through jobs_ to the worker thread, whose outcome returns through results_ to be delivered on
 * the main thread. The mutex guards the two queues, writing_ and stopping_; the pending fields,
 * the generations and the waiting callbacks stay on the main thread and need no lock. The job id
 * ties an outcome to its callbacks and to the generation its snapshot was taken at.
 */
#include "BackgroundSaver.h"

#include "DataSnapshot.h"
#include "collection/DataFile.h"

#include <QElapsedTimer>
#include <QTimer>

// The worker starts during construction, so worker_ must stay the last member: everything run()
// uses is then already built.
BackgroundSaver::BackgroundSaver(Snapshot snapshot, QObject *parent)
    : QObject(parent)
    , snapshot_(std::move(snapshot))
    , worker_([this] { run(); })
{
}

// Jobs already queued are still written before join() returns, because run() leaves only on an
// empty queue.
BackgroundSaver::~BackgroundSaver()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void BackgroundSaver::requestSave(const QString &path, Done done, bool full)
{
    // The latest path wins, while full sticks: one full request among the merged ones makes the
    // shared snapshot full.
    pendingPath_ = path;
    pendingFull_ = pendingFull_ || full;
    if (done)
        pendingDone_.push_back(std::move(done));
    if (snapshotScheduled_)
        return;
    snapshotScheduled_ = true;
    // Later changes of the same command, and of the commands queued behind it, join this write.
    QTimer::singleShot(0, this, [this] {
        snapshotScheduled_ = false;
        // When a write is still under way, drainResults() starts this snapshot after delivering
        // its outcome.
        if (!isBusy())
            startSnapshot();
    });
}

// Callbacks already pending are attached to this write too. A timer still queued from
// requestSave() then finds no pending path and does nothing.
void BackgroundSaver::saveNow(const QString &path, Done done)
{
    pendingPath_ = path;
    pendingFull_ = true;
    if (done)
        pendingDone_.push_back(std::move(done));
    startSnapshot();
}

void BackgroundSaver::startSnapshot()
{
    if (pendingPath_.isEmpty())
        return;
    const QString path = std::exchange(pendingPath_, QString());
    const quint64 id = submit(path, std::exchange(pendingFull_, false));
    for (Done &done : pendingDone_)
        waiting_.push_back({ id, std::move(done) });
    pendingDone_.clear();
}

quint64 BackgroundSaver::submit(const QString &path, bool full)
{
    QElapsedTimer timer;
    timer.start();
    Job job { nextJobId_++, path, snapshot_(full) };
    lastSnapshotMs_ = timer.elapsed();
    // Pairs the job with the generation of its snapshot. If that is 7 and an edit raises
    // generation_ to 8 during the write, deliver() reports the write as not clean.
    jobGenerations_.emplace_back(job.id, generation_);
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return jobGenerations_.back().first;
}

bool BackgroundSaver::isBusy() const
{
    std::lock_guard lock(mutex_);
    return writing_ || !jobs_.empty() || !results_.empty();
}

// Drains the results itself, since the event loop does not turn while this blocks. It loops
// because a callback may request another save.
bool BackgroundSaver::waitForIdle()
{
    for (;;) {
        if (!pendingPath_.isEmpty() && !isBusy())
            startSnapshot();
        {
            std::unique_lock lock(mutex_);
            idle_.wait(lock, [this] { return !writing_ && jobs_.empty(); });
        }
        drainResults();
        if (pendingPath_.isEmpty() && !isBusy())
            return lastOk_;
    }
}

void BackgroundSaver::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Set under the same lock as the pop, so isBusy() cannot catch the job between the
            // queue and the write.
            writing_ = true;
        }
        Result result = write(job);
        {
            std::lock_guard lock(mutex_);
            results_.push_back(std::move(result));
            writing_ = false;
        }
        idle_.notify_all();
        QMetaObject::invokeMethod(
            this, [this] { drainResults(); }, Qt::QueuedConnection);
    }
}

BackgroundSaver::Result BackgroundSaver::write(const Job &job)
{
    QElapsedTimer timer;
    timer.start();
    Result result { job.id, job.path, false, QString(), 0 };
    result.ok = DataFile::writeAtomically(job.path, DataSnapshot::join(job.pieces), &result.error);
    result.milliseconds = timer.elapsed();
    return result;
}

void BackgroundSaver::drainResults()
{
    for (;;) {
        Result result;
        {
            std::lock_guard lock(mutex_);
            if (results_.empty())
                break;
            result = std::move(results_.front());
            results_.pop_front();
        }
        // Called without the lock, because callbacks may call isBusy() or request a save, and the
        // mutex is not recursive.
        deliver(result);
    }
    if (!pendingPath_.isEmpty() && !snapshotScheduled_ && !isBusy())
        startSnapshot();
}

void BackgroundSaver::deliver(const Result &result)
{
    lastOk_ = result.ok;
    lastWriteMs_ = result.milliseconds;
    quint64 generation = 0;
    for (auto it = jobGenerations_.begin(); it != jobGenerations_.end(); ++it) {
        if (it->first == result.id) {
            generation = it->second;
            jobGenerations_.erase(it);
            break;
        }
    }
    const bool clean = result.ok && generation == generation_;
    // The callbacks are moved out before any runs, since one may start a save that adds to
    // waiting_ and would invalidate the iterator.
    std::vector<Done> done;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->jobId == result.id) {
            done.push_back(std::move(it->done));
            it = waiting_.erase(it);
        } else {
            ++it;
        }
    }
    emit saved(result.path, result.ok, clean, result.error);
    for (Done &callback : done)
        callback(result.ok, result.error);
}
