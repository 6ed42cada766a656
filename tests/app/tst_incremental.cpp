// What the window keeps between changes so that years of data stay quick: the data file in pieces
// (byte for byte the writer's whole document), the status line's totals (the collection's own
// sums), and the background writer that merges bursts of saves.

#include "AppHarness.h"
#include "DataSnapshot.h"
#include "QvTest.h"
#include "StatusLine.h"
#include "collection/DataFile.h"
#include "filters/MPSearchQuery.h"

#include <QLabel>
#include <QTemporaryDir>

namespace {

QByteArray wholeDocument(ProjectCollection *collection)
{
    const QList<Project *> projects = collection->projectArray();
    return DataFile::serialize(std::span<const Project *const>(projects.constData(), projects.size()));
}

} // namespace

class TestIncremental : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Three projects with finished, running and paused timers, pauses and a flat fee.
    void fill(AppHarness &app)
    {
        Clock::setTime(QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
        Project *a = app.addProject(QStringLiteral("Alpha"), 2, 15, 1);
        Project *b = app.addProject(QStringLiteral("Beta"));
        app.addProject(QStringLiteral("Empty"));
        app.addFinishedEntry(a, QStringLiteral("03.03.2026"), QStringLiteral("08:00"), QStringLiteral("09:07"), true,
            QStringLiteral("design & <review>"));
        app.addFinishedEntry(b, QStringLiteral("04.03.2026"), QStringLiteral("10:00"), QStringLiteral("12:30"));
        app.addFlatFee(b, QStringLiteral("04.03.2026"), 99.5f);
        Entry *paused = app.collection()->startTimerInProject(b);
        Clock::advance(600);
        app.collection()->pauseEntry(paused);
        Clock::advance(300);
        app.collection()->resumeEntry(paused);
        app.collection()->pauseEntry(paused);
        app.collection()->startTimerInProject(a);
    }

private slots:
    void snapshotPiecesMakeTheWholeDocument()
    {
        AppHarness app({ { QStringLiteral("crashProtection"), false } });
        DataSnapshot *snapshot = app.controller->snapshot();
        QCOMPARE(DataSnapshot::join(snapshot->take(false)), wholeDocument(app.collection()));

        fill(app);
        QCOMPARE(DataSnapshot::join(snapshot->take(false)), wholeDocument(app.collection()));

        // After one edit only its project is written out again, and the pieces still add up.
        Project *beta = app.collection()->projectWithName(QStringLiteral("Beta"));
        app.addFinishedEntry(beta, QStringLiteral("05.03.2026"), QStringLiteral("07:00"), QStringLiteral("07:30"));
        QCOMPARE(DataSnapshot::join(snapshot->take(false)), wholeDocument(app.collection()));
        QCOMPARE(snapshot->lastSerializedCount(), 1);

        app.collection()->moveProject(beta, 0);
        app.collection()->deleteProject(app.collection()->projectWithName(QStringLiteral("Empty")));
        QCOMPARE(DataSnapshot::join(snapshot->take(false)), wholeDocument(app.collection()));
        QCOMPARE(snapshot->lastSerializedCount(), 0);

        // The expanded flag is changed through the list, which tells the snapshot.
        app.list()->expand(app.rowOf(beta));
        QVERIFY(beta->expanded());
        QCOMPARE(DataSnapshot::join(snapshot->take(false)), wholeDocument(app.collection()));

        // A change mark that names no project makes every piece anew.
        beta->setDescription(QStringLiteral("changed behind the collection's back"));
        app.collection()->setDataChanged(true);
        QCOMPARE(DataSnapshot::join(snapshot->take(false)), wholeDocument(app.collection()));

        app.collection()->newDatabase();
        QCOMPARE(DataSnapshot::join(snapshot->take(false)), wholeDocument(app.collection()));
    }

    void statusLineAddsUpAsTheCollectionDoes()
    {
        AppHarness app({ { QStringLiteral("crashProtection"), false } });
        StatusLine *line = app.controller->statusTotals();
        fill(app);
        line->complete();
        QCOMPARE(line->text(), app.collection()->statusBarInfo());

        Clock::advance(3600);
        Entry *running = app.collection()->workingEntries().last();
        app.collection()->stopEntry(running);
        line->complete();
        QCOMPARE(line->text(), app.collection()->statusBarInfo());

        app.collection()->setSearchText(QStringLiteral("design"));
        line->complete();
        QCOMPARE(line->text(), app.collection()->statusBarInfo());
        app.collection()->setSearchText(QString());
        line->complete();
        QCOMPARE(line->text(), app.collection()->statusBarInfo());

        // The window's line follows once the pending slices have run.
        app.addFinishedEntry(app.collection()->projectAt(1), QStringLiteral("05.03.2026"), QStringLiteral("13:00"),
            QStringLiteral("15:00"));
        QTRY_VERIFY(line->isComplete());
        QTRY_COMPARE(app.window()->statusLine()->text(),
            app.collection()->statusBarInfo().replace(QLatin1Char('\t'), QStringLiteral("      ")));
    }

    void burstOfSavesIsMergedIntoOneWrite()
    {
        AppHarness app({ { QStringLiteral("crashProtection"), false } });
        fill(app);
        BackgroundSaver *saver = app.controller->saver();
        QSignalSpy writes(saver, &BackgroundSaver::saved);
        const QString path = dir.filePath(QStringLiteral("burst.projects"));
        int done = 0;
        for (int i = 0; i < 20; ++i) {
            app.addProject(QStringLiteral("P%1").arg(i));
            saver->noteChange();
            saver->requestSave(path, [&done](bool ok, const QString &) { done += ok; });
        }
        QVERIFY(saver->waitForIdle());
        QCOMPARE(writes.size(), 1);
        QCOMPARE(done, 20);
        QVERIFY(writes.first().at(2).toBool()); // clean: nothing changed after the snapshot
        QCOMPARE(DataFile::load(path).projects.size(), std::size_t(23));
    }

    void changeDuringWriteIsNotCountedClean()
    {
        AppHarness app({ { QStringLiteral("crashProtection"), false } });
        fill(app);
        BackgroundSaver *saver = app.controller->saver();
        QSignalSpy writes(saver, &BackgroundSaver::saved);
        const QString path = dir.filePath(QStringLiteral("race.projects"));
        saver->saveNow(path);
        // A change after the snapshot: the write that follows does not make the data clean.
        saver->noteChange();
        QVERIFY(saver->waitForIdle());
        QCOMPARE(writes.size(), 1);
        QVERIFY(writes.first().at(1).toBool());
        QVERIFY(!writes.first().at(2).toBool());
    }

    void failedWriteIsReported()
    {
        AppHarness app({ { QStringLiteral("crashProtection"), false } });
        BackgroundSaver *saver = app.controller->saver();
        bool reported = false;
        QString why;
        saver->saveNow(dir.filePath(QStringLiteral("missing/folder/x.projects")), [&](bool ok, const QString &error) {
            reported = !ok;
            why = error;
        });
        QVERIFY(!saver->waitForIdle());
        QVERIFY(reported);
        QVERIFY(!why.isEmpty());
    }
};

QV_TEST_MAIN_GUI(TestIncremental)
#include "tst_incremental.moc"
