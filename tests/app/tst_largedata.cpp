// Years of data in the real window: a 100,000-entry file is opened, edited, timed and refreshed,
// and the time each step holds the event loop is logged. The figures are measurements, not limits.

#include "AppHarness.h"
#include "DataGenerator.h"
#include "QvTest.h"
#include "TimerCommands.h"
#include "collection/DataFile.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

// The longest time the event loop went without running a 1 ms timer while the body ran.
class StallMeter : public QObject
{
public:
    // restart() returns the milliseconds since the previous restart and begins a new interval, so
    // each tick measures the gap to the tick before it. A loop held for 80 ms delivers one late
    // tick with a gap of about 80, and qMax keeps it.
    StallMeter()
    {
        connect(&tick_, &QTimer::timeout, this, [this] { longest_ = qMax(longest_, clock_.restart()); });
        tick_.start(1);
        // The clock has to run before the first tick calls restart() on it. The tick needs the
        // event loop, so it can't come before this line.
        clock_.start();
    }
    // The longest stall since the last call.
    qint64 take()
    {
        // Gives a tick that fell due while the body blocked the loop its chance to run. Without
        // this the stall just caused would be counted in the next reading instead.
        QCoreApplication::processEvents();
        return std::exchange(longest_, 0);
    }

private:
    QTimer tick_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

// Times only the direct call. Work the body leaves queued for the event loop is not in this
// figure, which is why the test reads a StallMeter as well.
template<typename Body> qint64 milliseconds(Body &&body)
{
    QElapsedTimer timer;
    timer.start();
    body();
    return timer.elapsed();
}

} // namespace

class TestLargeData : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Set once in initTestCase() and read by the test. The file lies in dir, which deletes its
    // contents when the test object is destroyed.
    QString path;

private slots:
    void initTestCase()
    {
        DataGeneratorOptions options;
        options.entries = 100000;
        options.projects = 40;
        path = dir.filePath(QStringLiteral("years.projects"));
        QString error;
        QVERIFY2(DataFile::writeAtomically(path, DataGenerator::generateDataFile(options), &error), qPrintable(error));
        qInfo("data file: %.1f MB", QFileInfo(path).size() / 1e6);
    }

    void staysResponsive()
    {
        std::unique_ptr<AppHarness> app;
        // The harness is created inside the timed body but owned outside it, so it lives on after
        // the measurement.
        const qint64 startUp = milliseconds([&] {
            app = std::make_unique<AppHarness>(
                QList<std::pair<QString, QVariant>> { { QStringLiteral("LastOpenFile"), path } });
        });
        QCOMPARE(app->collection()->projectCount(), 40);
        app->showWindow();
        qInfo("start-up with the file: %lld ms", startUp);

        Project *project = app->collection()->projectAt(3);
        StallMeter meter;

        // Throws away the gaps recorded so far, so that the next reading belongs to the edit
        // alone.
        meter.take();
        const qint64 edit = milliseconds([&] { app->addProject(QStringLiteral("New client")); });
        // An idle saver alone does not prove that the edit was stored, so the changed flag must
        // have cleared too.
        QTRY_VERIFY(!app->controller->saver()->isBusy() && !app->collection()->dataChanged());
        const qint64 editStall = meter.take();
        // Read before the burst and the undo cause further saves, so both figures belong to the
        // single edit.
        const qint64 snapshot = app->controller->saver()->lastSnapshotMilliseconds();
        const qint64 write = app->controller->saver()->lastWriteMilliseconds();

        app->list()->selectRow(app->rowOf(project));
        QTest::qWait(20);
        meter.take();
        // Each command, then what it leaves for the event loop (details, badge, status menu, save).
        const auto command = [&](auto &&body) {
            // The first figure is the call itself; the second is the longest stall during the call
            // and the waits after it. The result of qWaitFor is not tested, so a slow save shows
            // in the log and does not fail the run.
            const qint64 ms = milliseconds(body);
            QTest::qWait(30);
            QTest::qWaitFor([&] { return !app->controller->saver()->isBusy(); });
            return std::pair(ms, meter.take());
        };
        // Start comes first so that pause() has a timer to act on.
        const auto [start, startStall]
            = command([&] { app->controller->timerCommands()->actionButtonClicked(TimerCommands::SegmentStart); });
        const auto [pause, pauseStall] = command([&] { app->controller->timerCommands()->pause(); });
        const auto [refresh, refreshStall] = command([&] { app->controller->refreshTimerFired(); });
        const auto [check, checkStall] = command([&] { app->controller->timerCommands()->stateButtonClicked(); });
        qInfo("start timer: %lld ms (longest stall %lld ms); pause: %lld ms (%lld ms); refresh: %lld ms (%lld ms); "
              "check marks of a project with %zu entries: %lld ms (%lld ms)",
            start, startStall, pause, pauseStall, refresh, refreshStall, project->entries().size(), check, checkStall);
        // A burst of edits: one write, not fifty.
        const qint64 burst = milliseconds([&] {
            for (int i = 0; i < 50; ++i)
                app->addProject(QStringLiteral("Burst %1").arg(i));
        });
        QTRY_VERIFY(!app->controller->saver()->isBusy() && !app->collection()->dataChanged());
        const qint64 burstStall = meter.take();
        const qint64 undo = milliseconds([&] { app->collection()->undoManager()->undo(); });
        QTRY_VERIFY(!app->controller->saver()->isBusy() && !app->collection()->dataChanged());
        QTest::qWait(50);
        const qint64 undoStall = meter.take();

        qInfo("add project: %lld ms; snapshot on the main thread: %lld ms; write on the worker: %lld ms", edit,
            snapshot, write);
        qInfo("50 edits in one go: %lld ms; undo: %lld ms", burst, undo);
        qInfo("longest event-loop stall: edit and its save %lld ms, 50 edits and their saves %lld ms, undo %lld ms",
            editStall, burstStall, undoStall);

        // Reads the file back from disk: 40 generated projects, one "New client" and 50 from the
        // burst, less the one that undo took back, make 90. The count is right only if the undo
        // was saved as well and took back one project, not the whole burst.
        const DataFileResult saved = DataFile::load(path);
        QVERIFY(saved.ok);
        QCOMPARE(saved.projects.size(), std::size_t(40 + 1 + 49));

        const qint64 quit = milliseconds([&] { app->files()->quit(); });
        qInfo("quit: %lld ms", quit);
    }
};

QV_TEST_MAIN_GUI(TestLargeData)
#include "tst_largedata.moc"
