/*
 * Exercises the project collection as a whole: changes with their undo and redo, sorting, search
 * and filters, timers, saving and loading, and the link to the customer list. Most tests fill a
 * collection with three known projects, change it through its public calls, and compare either the
 * serialized bytes or the comments and names in order. Comments and names therefore serve as the
 * identity of entries and projects. Clock and settings are shared by all tests and are put back
 * before each one, because a collection takes its sort order from the settings when it is created.
 */
#include "CollectionFixtures.h"
#include "QvTest.h"

#include "collection/DataFile.h"
#include "collection/EntryClipboard.h"
#include "collection/EntryOrdering.h"
#include "collection/ProjectCollection.h"
#include "filters/Filter.h"
#include "people/CustomerStorage.h"
#include "platform/Clock.h"
#include "platform/Settings.h"

#include <QSignalSpy>

#include <functional>
#include <random>

namespace {

// "F dd.MM.yyyy HH:mm-HH:mm" finished, "R dd.MM.yyyy HH:mm" running, "P dd.MM.yyyy minutes" plain,
// "$ dd.MM.yyyy amount" flat fee; an optional "|comment" follows.
std::unique_ptr<EntryBase> entryFrom(const QString &shape)
{
    // The comment is everything after the first bar, so it may contain more bars; without a bar it
    // is empty.
    const QString comment = shape.section(u'|', 1);
    const QStringList parts = shape.section(u'|', 0, 0).split(u' ', Qt::SkipEmptyParts);
    const QString kind = parts.at(0);
    const QString day = parts.at(1);
    // In 09:00-10:00 the first five characters are the start, and mid(6) skips the dash at index
    // 5. Both times therefore have to be written with two-digit hours.
    if (kind == u"F")
        return fx::finished(day, parts.at(2).left(5), parts.at(2).mid(6), comment);
    if (kind == u"R")
        return fx::running(day, parts.at(2), comment);
    if (kind == u"P")
        return fx::plain(day, parts.at(2).toInt(), comment);
    // Any other letter ends up here, not only the dollar sign.
    return fx::flatFee(day, parts.at(2).toFloat(), comment);
}

// Projects go out in the order of the whole collection, including those a filter hides. Equal
// bytes thus mean equal stored data and equal order. The pointers are copied first because a list
// of Project pointers cannot be viewed as a span of pointers to const.
QByteArray serialized(const ProjectCollection &collection)
{
    const QList<Project *> projects = collection.projectArray();
    std::vector<const Project *> list(projects.cbegin(), projects.cend());
    return DataFile::serialize(std::span<const Project *const>(list));
}

QStringList namesOf(const QList<Project *> &projects)
{
    QStringList names;
    for (const Project *project : projects)
        names.append(project->name());
    return names;
}

// Tests give their entries distinct comments, so this list shows the order of the entries at a
// glance.
QStringList commentsOf(const Project &project)
{
    QStringList comments;
    for (const auto &entry : project.entries())
        comments.append(entry->comment());
    return comments;
}

// Only the project query is set. A test that also wants to narrow entries adds an entry query to
// the returned filter.
std::unique_ptr<Filter> projectNameFilter(int matchKind, const QString &text)
{
    auto query = std::make_unique<MPSearchQuery>();
    query->addCriterion(MPSearchCriterion::criterionWithString(text, matchKind, QStringLiteral("name")));
    auto filter = std::make_unique<Filter>();
    filter->setProjectQuery(std::move(query));
    return filter;
}

// The values travel through the test table as int, since that needs no meta type, and are cast
// back in the switch of the test.
enum Operation {
    AddProject,
    DeleteProject,
    AddEntry,
    DeleteEntry,
    EditProject,
    StopPausedEntry,
    EditFlatFee,
    MoveProject,
    AssignCustomer,
    StartTimer,
    MoveEntry,
};

} // namespace

class TestProjectCollection : public QObject
{
    Q_OBJECT

private:
    // Alpha: a checked finished entry with an attachment, a paused entry with one pause, a flat fee;
    // Beta: one finished entry; Gamma: empty.
    void fill(ProjectCollection &collection)
    {
        // Customer 3 and the tag a are there so that an undo has something other than defaults to
        // bring back.
        auto alpha = std::make_unique<Project>(
            QStringLiteral("Alpha"), QStringLiteral("first"), 60.0f, 0, 0, 0, 3, QStringLiteral("a"));
        auto one = fx::finished(
            QStringLiteral("04.03.2024"), QStringLiteral("09:00"), QStringLiteral("10:00"), QStringLiteral("one"));
        one->setChecked(true);
        one->addAttachments({ QStringLiteral("/tmp/one.pdf") });
        alpha->appendEntry(std::move(one));
        auto paused = fx::running(QStringLiteral("05.03.2024"), QStringLiteral("08:00"), QStringLiteral("paused"));
        paused->addPauseEntry(std::make_unique<PauseEntry>(
            QDateTime(QDate(2024, 3, 5), QTime(9, 0)), QDateTime(QDate(2024, 3, 5), QTime(9, 30))));
        // Paused since 11:00 and still working: this pause is open and is not yet among the pause
        // entries, where only 09:00 to 09:30 is listed.
        paused->setPausedAt(QDateTime(QDate(2024, 3, 5), QTime(11, 0)));
        alpha->appendEntry(std::move(paused));
        alpha->appendEntry(fx::flatFee(QStringLiteral("05.03.2024"), 100.0f, QStringLiteral("fee")));
        auto beta = fx::project(QStringLiteral("Beta"));
        beta->appendEntry(fx::finished(
            QStringLiteral("01.03.2024"), QStringLiteral("08:00"), QStringLiteral("09:30"), QStringLiteral("b1")));
        collection.addProject(std::move(alpha));
        // Beta enters the collection empty and then receives the entry from the temporary project,
        // which gives up ownership through takeEntries. Index 1 is right only because Alpha was
        // added before it.
        collection.addProject(fx::project(QStringLiteral("Beta")));
        collection.projectAt(1)->appendEntry(std::move(beta->takeEntries().front()));
        collection.addProject(fx::project(QStringLiteral("Gamma")));
        // Entries were appended straight to the projects, past the collection's own sorting, so
        // the order is settled here before a test relies on front or back.
        collection.sortAllProjects();
        // Adding the projects left undo steps behind. Without them a test can expect a count of
        // exactly 1 after its own change.
        collection.undoManager()->clear();
    }

    // Looks only into the first project, so it has to be called while Alpha is still there. It
    // returns null once the entry has been stopped. The cast holds because flat fees do not report
    // themselves as paused.
    Entry *pausedEntry(ProjectCollection &collection)
    {
        for (const auto &entry : collection.projectAt(0)->entries()) {
            if (entry->isPaused())
                return static_cast<Entry *>(entry.get());
        }
        return nullptr;
    }

private slots:
    void initTestCase() { Clock::setTime(fx::noon()); }

    // Qt Test calls this before every test function and again for every data row. Removed settings
    // let each collection start with its defaults, ascending by day, whatever the test before it
    // stored.
    void init()
    {
        Clock::setTime(fx::noon());
        Settings::remove(QStringLiteral("sortingColumn"));
        Settings::remove(QStringLiteral("sortAscending"));
        Settings::remove(QStringLiteral("hideFadedProjects"));
        Settings::remove(QStringLiteral("crashProtection"));
    }

    // Every undoable operation: its action name, an undo that gives back exactly the data of before,
    // and a redo (later, with the clock moved on) that gives back exactly the data of after.
    void undoRedoExact_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("actionName");
        // The expected texts are the names shown for the undo step, compared letter by letter,
        // including the lower-case c in Assign customer.
        QTest::newRow("add project") << int(AddProject) << "Add Project";
        QTest::newRow("delete project in the middle") << int(DeleteProject) << "Delete Project";
        QTest::newRow("add entry") << int(AddEntry) << "Add Entry";
        QTest::newRow("delete entry") << int(DeleteEntry) << "Delete Entry";
        QTest::newRow("edit project") << int(EditProject) << "Edit Project";
        QTest::newRow("stop a paused entry") << int(StopPausedEntry) << "Edit Entry";
        QTest::newRow("edit flat fee") << int(EditFlatFee) << "Edit Entry";
        QTest::newRow("move project") << int(MoveProject) << "Move Project";
        QTest::newRow("assign customer") << int(AssignCustomer) << "Assign customer";
        QTest::newRow("start timer") << int(StartTimer) << "Start";
        QTest::newRow("move entry") << int(MoveEntry) << "Move Entry";
    }

    // Each case makes one change through the collection; the common part below then walks undo,
    // redo and undo again. A new operation needs an enum value, a table row and a case, and has to
    // make up exactly one undo step.
    void undoRedoExact()
    {
        QFETCH(int, operation);
        QFETCH(QString, actionName);
        ProjectCollection collection;
        fill(collection);
        Project *alpha = collection.projectAt(0);
        Project *beta = collection.projectAt(1);
        Project *gamma = collection.projectAt(2);
        const QByteArray before = serialized(collection);

        switch (Operation(operation)) {
        case AddProject:
            collection.addProject(fx::project(QStringLiteral("Delta")));
            break;
        case DeleteProject:
            collection.deleteProject(beta);
            break;
        case AddEntry:
            collection.addEntry(fx::plain(QStringLiteral("02.03.2024"), 45), alpha);
            break;
        case DeleteEntry:
            // The front entry is the one of 4 March, the checked one with the attachment.
            collection.deleteEntry(alpha->entries().front().get(), alpha);
            break;
        case EditProject: {
            const Project values(
                QStringLiteral("Alpha 2"), QStringLiteral("other"), 80.0f, 2, 15, 1, 7, QStringLiteral("x,y"));
            collection.editProject(alpha, values);
            break;
        }
        case StopPausedEntry: {
            Entry *entry = pausedEntry(collection);
            // The edit works on a copy that only carries the new values. The entry inside the
            // collection has to stay untouched until editEntry, or the undo step would have no old
            // state to return to.
            std::unique_ptr<Entry> values = entry->copy();
            values->setIsWorking(false);
            values->setToDate(QStringLiteral("05.03.2024"));
            values->setToTime(QStringLiteral("12:00"));
            // 08:00 to 12:00 is 240 minutes; the half hour already paused is not taken off this
            // value.
            values->setTime(240);
            collection.editEntry(entry, *values, true);
            QVERIFY(!entry->isPaused());
            // Stopping turns the pause open since 11:00 into a second pause entry next to the one
            // from 09:00 to 09:30.
            QCOMPARE(entry->pauseEntries().size(), std::size_t(2));
            break;
        }
        case EditFlatFee: {
            // The fee has the same day as the paused entry and ties with it in the day order. As
            // ties keep their order, the fee stays last, where it was appended.
            auto *fee = static_cast<FlatFeeEntry *>(alpha->entries().back().get());
            QVERIFY(fee->isFlatFee());
            std::unique_ptr<FlatFeeEntry> values = fee->copy();
            values->setAmount(150.5f);
            values->setDate(QStringLiteral("01.03.2024"));
            collection.editFlatFeeEntry(fee, *values);
            break;
        }
        case MoveProject:
            // Gamma goes from the last place to the first, so undo has to find its old index
            // again.
            collection.moveProject(gamma, 0);
            break;
        case AssignCustomer:
            collection.assignCustomerWithID(9, gamma);
            break;
        case StartTimer:
            collection.startTimerInProject(gamma);
            break;
        case MoveEntry: {
            EntryBase *moved = beta->entries().front().get();
            // The target receives a new entry decoded from the archive, and the call takes
            // ownership of it; the first argument only names the entry in Beta. The flag is false
            // because Beta's entry is a timer.
            collection.moveEntry(moved, EntryClipboard::decode(EntryClipboard::encode(*moved), false), alpha);
            break;
        }
        }

        // Taking an entry out of one project and putting it into another must still be a single
        // step, or one undo would leave it half done.
        QCOMPARE(collection.undoManager()->count(), 1);
        QCOMPARE(collection.undoManager()->undoText(), actionName);
        QVERIFY(collection.dataChanged());
        const QByteArray after = serialized(collection);
        // Without this check an operation that did nothing would pass all the comparisons below.
        QVERIFY(after != before);

        collection.undoManager()->undo();
        QCOMPARE(serialized(collection), before);
        // The clock moves on between the first run and the redo. A redo that asked for the time
        // again would write another start for the new timer and miss the bytes of the first run.
        Clock::advance(600);
        collection.undoManager()->redo();
        QCOMPARE(serialized(collection), after);
        // The second undo shows that the redo left its step in a state from which it can be taken
        // back again.
        collection.undoManager()->undo();
        QCOMPARE(serialized(collection), before);
    }

    // Checks the restored values one by one. The new values differ from the old ones in every
    // field looked at below, so a field forgotten by the undo shows up under its own name.
    void editProjectUndoRestoresItsValues()
    {
        ProjectCollection collection;
        fill(collection);
        Project *alpha = collection.projectAt(0);
        const Project values(QStringLiteral("Renamed"), QString(), 10.0f, 1, 30, 2, 12, QStringLiteral("t"));
        collection.editProject(alpha, values);
        QCOMPARE(alpha->customer(), 12);
        collection.undoManager()->undo();
        QCOMPARE(alpha->name(), QStringLiteral("Alpha"));
        QCOMPARE(alpha->customer(), 3);
        QCOMPARE(alpha->hourlyWage(), 60.0f);
        QCOMPARE(alpha->roundWhat(), 0);
        QCOMPARE(alpha->roundTo(), 0);
        QCOMPARE(alpha->roundType(), 0);
        QCOMPARE(alpha->tags(), QStringLiteral("a"));
        // Editing passes a whole Project as a carrier of values, and that one has no entries. The
        // three entries of Alpha must not be replaced by its empty list.
        QCOMPARE(alpha->entries().size(), std::size_t(3));
    }

    void undoOfDeleteEntryPutsItBackSorted()
    {
        ProjectCollection collection;
        auto project = fx::project(QStringLiteral("P"));
        Project *p = collection.addProject(std::move(project));
        collection.addEntry(entryFrom(QStringLiteral("F 03.03.2024 09:00-10:00|c")), p);
        collection.addEntry(entryFrom(QStringLiteral("F 01.03.2024 09:00-10:00|a")), p);
        collection.addEntry(entryFrom(QStringLiteral("F 02.03.2024 09:00-10:00|b")), p);
        // They were added as c, a, b, so the collection sorts on each add and not just when a
        // column is clicked.
        QCOMPARE(commentsOf(*p), QStringList({ "a", "b", "c" }));
        // Index 1 is b. The pointer is taken at this moment because the list changes with every
        // add and delete.
        collection.deleteEntry(p->entries()[1].get(), p);
        // Sorted the other way while the entry is away: undo puts it where the order wants it.
        collection.sortByColumn(QStringLiteral("Day_Col"));
        // Choosing the column already in use flips the direction, so the two remaining entries now
        // run from the later day to the earlier.
        QCOMPARE(commentsOf(*p), QStringList({ "c", "a" }));
        collection.undoManager()->undo();
        QCOMPARE(commentsOf(*p), QStringList({ "c", "b", "a" }));
    }

    // Each row holds a column, two entries in the short notation of entryFrom and the result
    // expected for a against b: -1 when a comes first in ascending order, 1 when it comes last, 0
    // for a tie. The result is compared as a number, so other negative or positive values would
    // fail.
    void compare_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        // A running entry has no end yet and counts as ending later than any finished one with the
        // same start.
        QTest::newRow("running after finished at the same start") << "Day_Col"
                                                                  << "F 05.03.2024 09:00-10:00"
                                                                  << "R 05.03.2024 09:00" << -1;
        QTest::newRow("two running at the same start") << "Day_Col"
                                                       << "R 05.03.2024 09:00"
                                                       << "R 05.03.2024 09:00" << 0;
        QTest::newRow("same start, earlier end first") << "Day_Col"
                                                       << "F 05.03.2024 09:00-11:00"
                                                       << "F 05.03.2024 09:00-10:00" << 1;
        // The start decides before anything else on the same day, so the state of the entries does
        // not matter here.
        QTest::newRow("earlier start first") << "Day_Col"
                                             << "R 05.03.2024 08:00"
                                             << "F 05.03.2024 09:00-09:30" << -1;
        QTest::newRow("day before time") << "Day_Col"
                                         << "F 04.03.2024 23:00-23:30"
                                         << "F 05.03.2024 01:00-02:00" << -1;
        // Compared as texts, 31.12.2023 would come after 01.01.2024 because 3 is greater than 0.
        // The days have to be compared by year, month and day.
        QTest::newRow("days across years") << "Day_Col"
                                           << "F 31.12.2023 10:00-11:00"
                                           << "F 01.01.2024 09:00-10:00" << -1;
        QTest::newRow("plain by duration") << "Day_Col"
                                           << "P 05.03.2024 30"
                                           << "P 05.03.2024 45" << -1;
        // The plain entry has no start to compare, so the durations decide: 90 minutes against the
        // 60 from 09:00 to 10:00.
        QTest::newRow("plain against period by duration") << "Day_Col"
                                                          << "P 05.03.2024 90"
                                                          << "F 05.03.2024 09:00-10:00" << 1;
        // Against a flat fee only the day counts. A fee therefore ties with any timer of its day,
        // even where two such timers are ordered among themselves.
        QTest::newRow("flat fee on the same day is equal") << "Day_Col"
                                                           << "$ 05.03.2024 10"
                                                           << "P 05.03.2024 30" << 0;
        QTest::newRow("flat fee on an earlier day") << "Day_Col"
                                                    << "$ 04.03.2024 10"
                                                    << "R 05.03.2024 09:00" << -1;
        // Digits are read as whole numbers, so 9 comes before 10. Character by character, call 10
        // would come first because 1 is less than 9.
        QTest::newRow("numbers by value") << "Description_Col"
                                          << "P 05.03.2024 1|call 9"
                                          << "P 05.03.2024 1|call 10" << -1;
        // The capital C comes before the small c, so the two texts are neither equal nor ordered
        // the other way round.
        QTest::newRow("case-sensitive") << "Description_Col"
                                        << "P 05.03.2024 1|Call"
                                        << "P 05.03.2024 1|call" << -1;
        QTest::newRow("prefix first") << "Description_Col"
                                      << "P 05.03.2024 1|call"
                                      << "P 05.03.2024 1|call me" << -1;
        // Kind and day play no part in this column: a timer and a flat fee with the same comment
        // tie.
        QTest::newRow("equal comments") << "Description_Col"
                                        << "P 05.03.2024 1|x 1"
                                        << "$ 01.01.2024 1|x 1" << 0;
        // Only the state counts here, not the day: the running entry comes last although its
        // partner is from an earlier date.
        QTest::newRow("working after finished") << "Action_Col"
                                                << "R 05.03.2024 09:00"
                                                << "F 01.03.2024 09:00-10:00" << 1;
        QTest::newRow("flat fee counts as not working") << "Action_Col"
                                                        << "$ 05.03.2024 1"
                                                        << "R 05.03.2024 09:00" << -1;
        QTest::newRow("durations") << "Duration_Col"
                                   << "P 05.03.2024 30"
                                   << "P 01.03.2024 45" << -1;
        QTest::newRow("amounts") << "Duration_Col"
                                 << "$ 05.03.2024 100"
                                 << "$ 05.03.2024 50" << 1;
        // Minutes and money are not measured against each other. The kind decides, so 600 minutes
        // still come before an amount of 1.
        QTest::newRow("timer before flat fee") << "Duration_Col"
                                               << "P 05.03.2024 600"
                                               << "$ 05.03.2024 1" << -1;
        // An unknown column makes all entries equal, which leaves a list in the order it had.
        QTest::newRow("unknown column") << "Other_Col"
                                        << "P 05.03.2024 600"
                                        << "P 01.03.2024 1" << 0;
    }

    void compare()
    {
        QFETCH(QString, column);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        const auto first = entryFrom(a);
        const auto second = entryFrom(b);
        QCOMPARE(EntryOrdering::compare(column, *first, *second), expected);
        // Swapping the arguments must turn the sign around, and a tie must stay a tie. A sort
        // relies on this, whichever way round it asks.
        QCOMPARE(EntryOrdering::compare(column, *second, *first), -expected);
    }

    // The day sort on precomputed keys gives exactly the order of the comparison, ties included.
    void daySortMatchesTheComparison_data()
    {
        QTest::addColumn<bool>("ascending");
        QTest::newRow("ascending") << true;
        QTest::newRow("descending") << false;
    }

    void daySortMatchesTheComparison()
    {
        QFETCH(bool, ascending);
        // With a constant seed the generator gives the same numbers on every run and platform, so
        // a failure can be repeated. Plain remainders are used because the standard distributions
        // may differ between libraries.
        std::mt19937 random(11);
        // Few days and times make many ties on purpose. The last day does not exist in the
        // calendar, so both ways of sorting also have to agree on a day text that yields no valid
        // date.
        const QStringList days { "01.03.2024", "02.03.2024", "31.02.2024" };
        const QStringList times { "08:00", "09:00", "09:30" };
        Project byKeys;
        Project byComparison;
        for (int i = 0; i < 400; ++i) {
            const QString day = days.at(int(random() % 3));
            const QString from = times.at(int(random() % 3));
            // Every 0 becomes a 5, so 08:00 turns into 58:55, 09:00 into 59:55 and 09:30 into
            // 59:35. These ends are greater than every start as texts but are no clock times, so
            // the order cannot lean on parsing them.
            const QString to = QString(times.at(int(random() % 3))).replace(u'0', u'5');
            QString shape;
            switch (random() % 4) {
            case 0:
                shape = QStringLiteral("F %1 %2-%3").arg(day, from, to);
                break;
            case 1:
                shape = QStringLiteral("R %1 %2").arg(day, from);
                break;
            case 2:
                // Minutes run from 0 to 4 only, which gives many plain entries of equal duration.
                shape = QStringLiteral("P %1 %2").arg(day).arg(random() % 5);
                break;
            default:
                shape = QStringLiteral("$ %1 1").arg(day);
            }
            // The running number as comment tells equal entries apart, so the comparison below
            // also shows a swapped tie.
            shape += QStringLiteral("|%1").arg(i);
            // The shape is built twice because each project owns its entries; both projects start
            // in the same order, which decides how ties come out.
            byKeys.appendEntry(entryFrom(shape));
            byComparison.appendEntry(entryFrom(shape));
        }
        EntryOrdering::sortProject(byKeys, QStringLiteral("Day_Col"), ascending);
        byComparison.sortEntries(EntryOrdering::orderFor(QStringLiteral("Day_Col"), ascending));
        QCOMPARE(commentsOf(byKeys), commentsOf(byComparison));
    }

    // Stored time texts need not be "HH:mm": short, long, empty or odd ones sort as texts.
    void daySortOfUnusualTimeTexts()
    {
        std::mt19937 random(5);
        // The texts are chosen for their near misses: one being the beginning of another, a
        // trailing blank, a character beyond ASCII, and a zero character at the front or the end.
        // A key that cut, padded or mixed up such texts would order them differently from the
        // comparison.
        const QStringList times { "", "9:00", "09:00", "09:00 ", "09:001", "10:0", "1", QString(QChar(0)) + "9",
            QStringLiteral("\u00e49:00"), "09:0", "09:00" + QString(QChar(0)) };
        Project byKeys;
        Project byComparison;
        for (int i = 0; i < 300; ++i) {
            const QString from = times.at(int(random() % times.size()));
            const QString to = times.at(int(random() % times.size()));
            // Both times are drawn before this loop so that the two projects get the same values.
            // Drawing inside it would give them different data.
            for (Project *project : { &byKeys, &byComparison }) {
                auto entry = std::make_unique<Entry>();
                entry->setHasPeriod(true);
                entry->setFromDate(QStringLiteral("05.03.2024"));
                entry->setFromTime(from);
                entry->setToDate(QStringLiteral("05.03.2024"));
                entry->setToTime(to);
                entry->setComment(QString::number(i));
                project->appendEntry(std::move(entry));
            }
        }
        EntryOrdering::sortProject(byKeys, QStringLiteral("Day_Col"), true);
        byComparison.sortEntries(EntryOrdering::orderFor(QStringLiteral("Day_Col"), true));
        QCOMPARE(commentsOf(byKeys), commentsOf(byComparison));
    }

    void clickingAColumnTwiceReturnsToTheFirstDirection()
    {
        ProjectCollection collection;
        Project *p = collection.addProject(fx::project(QStringLiteral("P")));
        collection.addEntry(entryFrom(QStringLiteral("R 05.03.2024 09:00|running")), p);
        collection.addEntry(entryFrom(QStringLiteral("F 05.03.2024 09:00-10:00|finished")), p);
        // With the stored settings removed in init, a collection starts ascending.
        QVERIFY(collection.ascending());
        QCOMPARE(commentsOf(*p), QStringList({ "finished", "running" }));

        collection.sortByColumn(QStringLiteral("Day_Col"));
        QVERIFY(!collection.ascending());
        // Both entries start at 09:00, so the finished one comes first in ascending order and the
        // flipped direction puts the running one on top.
        QCOMPARE(commentsOf(*p), QStringList({ "running", "finished" }));
        QCOMPARE(Settings::boolValue(QStringLiteral("sortAscending")), false);

        collection.sortByColumn(QStringLiteral("Day_Col"));
        QVERIFY(collection.ascending());
        QCOMPARE(commentsOf(*p), QStringList({ "finished", "running" }));

        // Another column also flips the direction.
        collection.sortByColumn(QStringLiteral("Description_Col"));
        QVERIFY(!collection.ascending());
        QCOMPARE(Settings::stringValue(QStringLiteral("sortingColumn")), QStringLiteral("Description_Col"));
        // Descending by comment: running comes after finished in the alphabet and is therefore
        // shown first.
        QCOMPARE(commentsOf(*p), QStringList({ "running", "finished" }));
        // A second collection stands for the next start of the program: it reads column and
        // direction from the settings written by the first.
        ProjectCollection restarted;
        QCOMPARE(restarted.sortingColumn(), QStringLiteral("Description_Col"));
        QVERIFY(!restarted.ascending());
    }

    // All three fees have the same day and so compare equal. Descending order must be a sort with
    // the comparison turned round and not a reversed list, which would show third, second, first.
    void equalEntriesKeepTheirOrderBothWays()
    {
        ProjectCollection collection;
        Project *p = collection.addProject(fx::project(QStringLiteral("P")));
        for (const char *comment : { "first", "second", "third" })
            collection.addEntry(fx::flatFee(QStringLiteral("05.03.2024"), 1.0f, QString::fromLatin1(comment)), p);
        QCOMPARE(commentsOf(*p), QStringList({ "first", "second", "third" }));
        collection.sortByColumn(QStringLiteral("Day_Col"));
        QCOMPARE(commentsOf(*p), QStringList({ "first", "second", "third" }));
    }

    // The search looks for the text anywhere in comment or tags and ignores case. The expected
    // lists follow the day order of the entries, not the quality of the match.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("comment") << "call" << QStringList { "Call client" };
        QTest::newRow("comment ignoring case") << "CLIENT" << QStringList { "Call client" };
        QTest::newRow("inside a word") << "epor" << QStringList { "write report" };
        QTest::newRow("a tag") << "docs" << QStringList { "write report" };
        QTest::newRow("a tag ignoring case") << "urgent" << QStringList { "write report" };
        QTest::newRow("part of a tag") << "Urg" << QStringList { "write report" };
        // Finds one entry by its tag and another, a flat fee, by its comment, which shows that
        // both places are searched for both kinds of entry.
        QTest::newRow("comment or tag") << "phone" << QStringList { "Call client", "lunch phone" };
        QTest::newRow("nothing") << "zzz" << QStringList {};
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        ProjectCollection collection;
        Project *p = collection.addProject(fx::project(QStringLiteral("P")));
        auto call = fx::plain(QStringLiteral("01.03.2024"), 10, QStringLiteral("Call client"));
        call->setTags(QStringLiteral("phone"));
        auto report = fx::plain(QStringLiteral("02.03.2024"), 10, QStringLiteral("write report"));
        report->setTags(QStringLiteral("Urgent,docs"));
        collection.addEntry(std::move(call), p);
        collection.addEntry(std::move(report), p);
        collection.addEntry(fx::flatFee(QStringLiteral("03.03.2024"), 5.0f, QStringLiteral("lunch phone")), p);

        // While nothing narrows the view there is no filtered list at all, as opposed to a full
        // one. Callers have to test the result before they dereference it.
        for (const auto &entry : p->entries())
            QVERIFY(!collection.isEntryFiltered(entry.get()));
        QVERIFY(!collection.filteredEntriesForProject(p));

        collection.setSearchText(text);
        QVERIFY(collection.isFiltering());
        QStringList found;
        for (const EntryBase *entry : *collection.filteredEntriesForProject(p))
            found.append(entry->comment());
        QCOMPARE(found, shown);
        // The question about a single entry must agree with the list above. For the row without
        // hits all three entries count as filtered.
        for (const auto &entry : p->entries())
            QCOMPARE(collection.isEntryFiltered(entry.get()), !shown.contains(entry->comment()));
        // Search text hides entries but not their project, even when none of its entries matches.
        QVERIFY(!collection.isProjectFiltered(p));

        // An empty text ends the search and brings all entries back.
        collection.setSearchText(QString());
        QVERIFY(!collection.isFiltering());
        for (const auto &entry : p->entries())
            QVERIFY(!collection.isEntryFiltered(entry.get()));
    }

    void currentFilterNarrowsProjectsAndEntries()
    {
        ProjectCollection collection;
        fill(collection);
        auto filter = projectNameFilter(MPSearchCriterion::DoesNotContain, QStringLiteral("Beta"));
        auto entries = std::make_unique<MPSearchQuery>();
        // All criteria have to hold. Of Alpha's entries only one is finished and checked and has
        // an e in its comment; the paused one is not finished, and the fee is not checked.
        entries->setMatchMode(MPSearchQuery::allMode);
        entries->addCriterion(
            MPSearchCriterion::criterionWithBoolean(true, MPSearchCriterion::IsTrue, QStringLiteral("isFinished")));
        // The capital E has to find the small e in one, so this kind of criterion ignores case.
        entries->addCriterion(MPSearchCriterion::criterionWithString(
            QStringLiteral("E"), MPSearchCriterion::Contains, QStringLiteral("comment")));
        entries->addCriterion(
            MPSearchCriterion::criterionWithBoolean(true, MPSearchCriterion::IsTrue, QStringLiteral("isChecked")));
        filter->setEntryQuery(std::move(entries));

        QSignalSpy visibility(&collection, &ProjectCollection::visibilityChanged);
        collection.setCurrentFilter(filter.get());
        filter.reset(); // the collection keeps its own copy
        // One call gives one signal, although both projects and entries change their visibility.
        QCOMPARE(visibility.count(), 1);
        // Gamma has no entries and stays visible: the entry query narrows what a project shows,
        // and only the project query hides the project.
        QCOMPARE(namesOf(collection.visibleProjects()), QStringList({ "Alpha", "Gamma" }));
        Project *alpha = collection.projectAt(0);
        Project *beta = collection.projectAt(1);
        QVERIFY(collection.isProjectFiltered(beta));
        // Entries of a hidden project count as filtered whatever the entry query would say about
        // them.
        QVERIFY(collection.isEntryFiltered(beta->entries().front().get()));
        QCOMPARE(collection.filteredEntriesForProject(QStringLiteral("Alpha"))->size(), 1);
        QCOMPARE(collection.filteredEntriesForProject(alpha)->front()->comment(), QStringLiteral("one"));
        // A hidden project has no filtered list, the same answer as without any filter. Only
        // isProjectFiltered tells the two cases apart.
        QVERIFY(!collection.filteredEntriesForProject(beta));
        QCOMPARE(collection.filteredTotalDurationOfProject(alpha), 60);
        // Only the matching entry is billed: 60 minutes at 60, the flat fee is filtered out.
        QCOMPARE(alpha->totalWagesWithFilter(true), 60.0f);

        collection.setCurrentFilter(nullptr);
        QCOMPARE(collection.visibleProjects().size(), 3);
        // Without the filter the fee counts again: 60 for the hour plus 100. The paused entry adds
        // nothing.
        QCOMPARE(alpha->totalWagesWithFilter(true), 160.0f);
    }

    // After a change to one project only that project's entries are filtered again; what the
    // others show must still be exactly what a full pass finds.
    void changesKeepTheFilteredListsOfAFullPass()
    {
        ProjectCollection collection;
        fill(collection);
        // The project query leaves out names containing Gamma, so a step further down can hide
        // Beta by renaming it.
        auto filter = projectNameFilter(MPSearchCriterion::DoesNotContain, QStringLiteral("Gamma"));
        filter->setEntryQuery(std::make_unique<MPSearchQuery>());
        filter->entryQuery()->addCriterion(
            MPSearchCriterion::criterionWithBoolean(true, MPSearchCriterion::IsTrue, QStringLiteral("isFinished")));
        collection.setCurrentFilter(filter.get());
        collection.setSearchText(QStringLiteral("o"));
        Project *alpha = collection.projectAt(0);
        Project *beta = collection.projectAt(1);
        // Records two views of the state: the lists of the visible projects, and a plus or minus
        // for every entry of every project, hidden ones included. An out-of-date answer in either
        // view makes the texts differ.
        const auto snapshot = [&] {
            QStringList state;
            for (const Project *project : collection.visibleProjects()) {
                QStringList comments;
                for (const EntryBase *entry : *collection.filteredEntriesForProject(project))
                    comments.append(entry->comment());
                state.append(project->name() + u':' + comments.join(u','));
            }
            for (Project *project : collection.projectArray()) {
                for (const auto &entry : project->entries())
                    state.append(entry->comment() + (collection.isEntryFiltered(entry.get()) ? u'-' : u'+'));
            }
            return state;
        };
        // The steps build on one another, and their order matters: the paused entry has to be
        // stopped before Beta moves to the top, since the helper that finds it looks only at the
        // first project. The undo steps take back the change directly before them.
        const std::function<void()> steps[] = {
            [&] { collection.addEntry(fx::plain(QStringLiteral("02.03.2024"), 5, QStringLiteral("two")), beta); },
            [&] { collection.deleteEntry(alpha->entries().front().get(), alpha); },
            [&] { collection.stopEntry(pausedEntry(collection)); },
            [&] { collection.moveProject(beta, 0); },
            [&] {
                EntryBase *moved = beta->entries().front().get();
                collection.moveEntry(moved, EntryClipboard::decode(EntryClipboard::encode(*moved), false), alpha);
            },
            [&] {
                // The new name contains Gamma, so this change makes the filter hide Beta together
                // with its entries; the undo that follows has to bring it back.
                const Project values(QStringLiteral("Gamma Beta"), QString(), 1.0f, 0, 0, 0, -1, QString());
                collection.editProject(beta, values);
            },
            [&] { collection.undoManager()->undo(); },
            [&] { collection.addProject(fx::project(QStringLiteral("Omega"))); },
            [&] { collection.deleteProject(alpha); },
            [&] { collection.undoManager()->undo(); },
        };
        for (const auto &step : steps) {
            step();
            const QStringList incremental = snapshot();
            // The state left by the step itself is kept first, then everything is filtered anew.
            // The other way round, the full pass would cover up a list that the step forgot to
            // refresh.
            collection.updateVisibleProjects();
            QCOMPARE(incremental, snapshot());
        }
    }

    // The target index counts places in the list the user sees: all projects in the plain list,
    // only the visible ones when faded projects are hidden. It is the place the project has after
    // the move, so Bx moved to 3 ends up last of four.
    void moveProject_data()
    {
        QTest::addColumn<bool>("hideFaded");
        QTest::addColumn<QString>("project");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("expected");
        // Projects A, Bx, C, D; the filter leaves out Bx.
        QTest::newRow("plain list, down") << false << "Bx" << 3 << "A,C,D,Bx";
        QTest::newRow("plain list, up") << false << "D" << 1 << "A,D,Bx,C";
        QTest::newRow("hidden faded, to the top") << true << "D" << 0 << "D,A,Bx,C";
        // The visible list is A, C, D. D at place 1 comes directly behind A, and the hidden Bx is
        // pushed down behind it.
        QTest::newRow("hidden faded, up behind the first") << true << "D" << 1 << "A,D,Bx,C";
        QTest::newRow("hidden faded, down to the end") << true << "A" << 2 << "Bx,C,D,A";
        // Seen without Bx, the list goes from A, C, D to C, A, D. In the full list A therefore
        // lands behind C, and Bx becomes the first.
        QTest::newRow("hidden faded, down one") << true << "A" << 1 << "Bx,C,A,D";
    }

    void moveProject()
    {
        QFETCH(bool, hideFaded);
        QFETCH(QString, project);
        QFETCH(int, to);
        QFETCH(QString, expected);
        ProjectCollection collection;
        for (const char *name : { "A", "Bx", "C", "D" })
            collection.addProject(fx::project(QString::fromLatin1(name)));
        // The filter is set in the rows with the plain list too. There Bx is merely faded and
        // still takes up a place in the count.
        const auto filter = projectNameFilter(MPSearchCriterion::DoesNotContain, QStringLiteral("x"));
        collection.setCurrentFilter(filter.get());
        collection.setHideFadedProjects(hideFaded);
        // Adding the projects set the mark, so it is cleared to show that the move sets it again.
        collection.setDataChanged(false);

        collection.moveProject(collection.projectWithName(project), to);
        QCOMPARE(namesOf(collection.projectArray()).join(u','), expected);
        QVERIFY(collection.dataChanged());
        QCOMPARE(collection.undoManager()->undoText(), QStringLiteral("Move Project"));
        collection.undoManager()->undo();
        QCOMPARE(namesOf(collection.projectArray()).join(u','), QStringLiteral("A,Bx,C,D"));
    }

    // Duration and wages cover the visible projects. Amounts have two decimals, and the two parts
    // are separated by a tab.
    void statusBarInfo_data()
    {
        QTest::addColumn<bool>("withProjects");
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no projects") << false << false << "Total duration: 00:00\tTotal wages: $0.00";
        // 60 finished minutes at 60 an hour and a flat fee of 100; Beta's 90 minutes; the paused
        // entry counts neither time nor money.
        QTest::newRow("all") << true << false << "Total duration: 02:30\tTotal wages: $250.00";
        // What remains is Alpha: one finished hour at 60 and the fee of 100.
        QTest::newRow("Beta filtered out") << true << true << "Total duration: 01:00\tTotal wages: $160.00";
    }

    void statusBarInfo()
    {
        QFETCH(bool, withProjects);
        QFETCH(bool, filtered);
        QFETCH(QString, expected);
        ProjectCollection collection;
        if (withProjects) {
            fill(collection);
            collection.projectAt(1)->setHourlyWage(60.0f);
        }
        const auto filter = projectNameFilter(MPSearchCriterion::DoesNotContain, QStringLiteral("Beta"));
        if (filtered)
            collection.setCurrentFilter(filter.get());
        QCOMPARE(collection.statusBarInfo(), expected);
    }

    void workingEntriesIncludeFilteredProjects()
    {
        ProjectCollection collection;
        fill(collection);
        QSignalSpy working(&collection, &ProjectCollection::workingEntriesChanged);
        Entry *started = collection.startTimerInProject(collection.projectAt(2));
        QCOMPARE(working.count(), 1);
        // The signal carries the number of working entries. It is 2 because the paused entry in
        // Alpha counts as working next to the new one in Gamma.
        QCOMPARE(working.takeFirst().at(0).toInt(), 2);
        // The filter shows Beta alone, so both working entries now sit in hidden projects.
        const auto filter = projectNameFilter(MPSearchCriterion::IsEqualTo, QStringLiteral("Beta"));
        collection.setCurrentFilter(filter.get());
        QCOMPARE(namesOf(collection.visibleProjects()), QStringList({ "Beta" }));
        const QList<Entry *> entries = collection.workingEntries();
        QCOMPARE(entries.size(), 2);
        // The order follows the projects, Alpha before Gamma, and not the time of starting.
        QCOMPARE(entries.at(0), pausedEntry(collection));
        QCOMPARE(entries.at(1), started);
        QCOMPARE(collection.numWorkingEntries(), 2);
        // The line below the list does follow the filter: Beta's 90 minutes at 60 an hour are
        // 90.00, while the running entries add nothing.
        QCOMPARE(collection.statusBarInfo(), QStringLiteral("Total duration: 01:30\tTotal wages: $90.00"));
    }

    void startTimer_data()
    {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<int>("roundWhat");
        QTest::addColumn<int>("roundType");
        QTest::addColumn<int>("roundTo");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("time");
        // The seconds are dropped, not rounded: 10:07:42 gives 10:07. With roundWhat at 0 the
        // other two rounding values have no effect.
        QTest::newRow("no rounding") << QTime(10, 7, 42) << 0 << 1 << 15 << "05.03.2024"
                                     << "10:07";
        QTest::newRow("start rounded up") << QTime(10, 7) << 1 << 1 << 15 << "05.03.2024"
                                          << "10:15";
        // 10:07 is 7 minutes past 10:00 and 8 before 10:15, so the nearest quarter is the earlier
        // one.
        QTest::newRow("start rounded to nearest") << QTime(10, 7) << 1 << 0 << 15 << "05.03.2024"
                                                  << "10:00";
        QTest::newRow("duration rounding leaves the start") << QTime(10, 7) << 2 << 1 << 15 << "05.03.2024"
                                                            << "10:07";
        // Rounding up by five minutes takes 23:58 to midnight, so the day has to move along with
        // the time.
        QTest::newRow("rounded past midnight") << QTime(23, 58) << 1 << 1 << 5 << "06.03.2024"
                                               << "00:00";
    }

    void startTimer()
    {
        QFETCH(QTime, now);
        QFETCH(int, roundWhat);
        QFETCH(int, roundType);
        QFETCH(int, roundTo);
        QFETCH(QString, day);
        QFETCH(QString, time);
        Clock::setTime(QDateTime(QDate(2024, 3, 5), now));
        ProjectCollection collection;
        // The constructor expects roundTo before roundType, unlike the columns of the table. Both
        // are int, so the compiler would not notice a swap.
        Project *p = collection.addProject(std::make_unique<Project>(
            QStringLiteral("P"), QString(), 0.0f, roundWhat, roundTo, roundType, -1, QString()));
        Entry *entry = collection.startTimerInProject(p);
        QVERIFY(entry);
        QCOMPARE(entry->fromDate(), day);
        QCOMPARE(entry->fromTime(), time);
        QVERIFY(entry->isWorking() && entry->hasPeriod() && !entry->isPaused());
        // A start rounded up lies ahead of the clock, 10:15 at 10:07, and must not give a negative
        // duration.
        QCOMPARE(entry->minutes(), 0);
        QCOMPARE(entry->parent(), p);
        QCOMPARE(collection.undoManager()->undoText(), QStringLiteral("Start"));
    }

    void stopEntryRoundsTheEnd()
    {
        // Paused at 09:30, stopped at 10:07 with rounding up to 15: the pause closes at 10:07 and the
        // entry ends at 10:15.
        ProjectCollection collection;
        Project *p = collection.addProject(
            std::make_unique<Project>(QStringLiteral("P"), QString(), 0.0f, 1, 15, 1, -1, QString()));
        auto entry = fx::running(QStringLiteral("05.03.2024"), QStringLiteral("09:00"));
        entry->setPausedAt(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
        auto *e = static_cast<Entry *>(collection.addEntry(std::move(entry), p));
        // The clock moves after the entry has been added, so the stop happens at a different time
        // from everything before it.
        Clock::setTime(QDateTime(QDate(2024, 3, 5), QTime(10, 7)));
        collection.stopEntry(e);
        QVERIFY(!e->isWorking());
        QVERIFY(!e->isPaused());
        QCOMPARE(e->toTime(), QStringLiteral("10:15"));
        QCOMPARE(e->toDate(), QStringLiteral("05.03.2024"));
        // 09:00 to 10:15 makes 75 minutes. The pause of 37 minutes is kept in its own list and not
        // taken off here.
        QCOMPARE(e->minutes(), 75);
        QCOMPARE(e->pauseEntries().size(), std::size_t(1));
        // Only the end of the entry is rounded; the pause keeps the actual time of stopping.
        QCOMPARE(e->pauseEntries().front()->to(), QDateTime(QDate(2024, 3, 5), QTime(10, 7)));
    }

    void changedMarkAndCrashProtection_data()
    {
        QTest::addColumn<bool>("crashProtection");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("saves");
        // Before anything has been loaded there is no file to write to, so a change raises the
        // mark but asks for no save.
        QTest::newRow("nothing loaded yet") << true << false << false;
        QTest::newRow("loaded") << true << true << true;
        QTest::newRow("loaded, protection off") << false << true << false;
    }

    void changedMarkAndCrashProtection()
    {
        QFETCH(bool, crashProtection);
        QFETCH(bool, loaded);
        QFETCH(bool, saves);
        Settings::setValue(QStringLiteral("crashProtection"), crashProtection);
        ProjectCollection collection;
        QSignalSpy save(&collection, &ProjectCollection::saveRequested);
        if (loaded) {
            fill(collection);
            const QString path = qvtest::homePath() + QStringLiteral("/protected.projects");
            // Loading is what turns the protection on, so the filled collection is written out and
            // read back in.
            QVERIFY(collection.saveCollection(path));
            QVERIFY(collection.loadCollection(path));
            QVERIFY(!collection.dataChanged());
        }
        // Requests left over from filling and loading would spoil the counts below.
        save.clear();
        collection.addProject(fx::project(QStringLiteral("New")));
        QVERIFY(collection.dataChanged());
        // Asked for once the command is done, once for all changes of the command.
        QCOMPARE(save.count(), 0);
        Project *target = collection.projectWithName(QStringLiteral("New"));
        Project *source = collection.projectWithName(QStringLiteral("Beta"));
        // Without a loaded file the collection holds only New, so there is no Beta to take an
        // entry from, and the move is left out.
        if (source) {
            EntryBase *moved = source->entries().front().get();
            collection.moveEntry(moved, EntryClipboard::decode(EntryClipboard::encode(*moved), false), target);
        }
        // The request is queued until control returns to the event loop. Two commands in a row,
        // adding a project and moving an entry, therefore end in a single request.
        QCoreApplication::processEvents();
        QCOMPARE(save.count(), saves ? 1 : 0);
        // A save before the event loop comes round leaves nothing to ask for.
        collection.addProject(fx::project(QStringLiteral("Saved at once")));
        // Clearing the mark is what a save does as well. The queued request has to check the mark
        // when its turn comes, so the count stays where it was.
        collection.setDataChanged(false);
        QCoreApplication::processEvents();
        QCOMPARE(save.count(), saves ? 1 : 0);
        // New keeps the protection: a change to untitled data asks for the save dialog.
        collection.newDatabase();
        QVERIFY(!collection.dataChanged());
        save.clear();
        collection.addProject(fx::project(QStringLiteral("Untitled")));
        QCoreApplication::processEvents();
        // In the row where nothing was loaded the count is still 0: New carries the earlier state
        // on and does not turn the protection on by itself.
        QCOMPARE(save.count(), saves ? 1 : 0);
    }

    void loadReplacesSortsAndClearsHistory()
    {
        Settings::setValue(QStringLiteral("crashProtection"), false);
        ProjectCollection collection;
        fill(collection);
        const QString path = qvtest::homePath() + QStringLiteral("/load.projects");
        // Written in the order the user left them: the load sorts by the stored column.
        collection.projectAt(1)->appendEntry(entryFrom(QStringLiteral("F 01.01.2024 08:00-09:00|older")));
        // The entry of 1 January was appended behind b1, and saving writes it in that place; the
        // load below has to bring it to the front.
        QVERIFY(collection.saveCollection(path));
        QVERIFY(!collection.dataChanged());

        ProjectCollection other;
        // This project and its undo step have to be gone after the load. A step that outlived it
        // would refer to a project the collection no longer has.
        other.addProject(fx::project(QStringLiteral("Gone")));
        QSignalSpy reset(&other, &ProjectCollection::projectsReset);
        QSignalSpy loaded(&other, &ProjectCollection::collectionLoaded);
        QVERIFY(other.loadCollection(path));
        // A view gets one reset for the whole exchange and not a signal for each of the three
        // projects.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(namesOf(other.projectArray()), QStringList({ "Alpha", "Beta", "Gamma" }));
        QCOMPARE(commentsOf(*other.projectAt(1)), QStringList({ "older", "b1" }));
        QCOMPARE(other.undoManager()->count(), 0);
        QVERIFY(!other.dataChanged());
        QVERIFY(other.finishedLoading());
        QCOMPARE(Settings::stringValue(QStringLiteral("LastOpenFile")), path);
        QCOMPARE(other.visibleProjects().size(), 3);
        // Loaded projects have to be connected to the collection as their entry filter, just like
        // added ones; wages with filter depend on it.
        QCOMPARE(other.projectAt(0)->entryFilter(), &other);
    }

    void failedLoadKeepsTheOpenProjects()
    {
        ProjectCollection collection;
        fill(collection);
        const QString good = qvtest::homePath() + QStringLiteral("/good.projects");
        QVERIFY(collection.saveCollection(good));
        QVERIFY(collection.loadCollection(good));
        // The load cleared the history, so this is the one undo step that has to survive the
        // failed load.
        collection.addProject(fx::project(QStringLiteral("Unsaved")));
        const QByteArray before = serialized(collection);
        QString message;
        QVERIFY(
            !collection.loadCollection(QFINDTESTDATA(QV_TEST_DATA "/collection/not-a-data-file.projects"), &message));
        // The reason for the failure comes back through the optional pointer, while the open data,
        // the history and the remembered file path stay as they were.
        QVERIFY(!message.isEmpty());
        QCOMPARE(serialized(collection), before);
        QCOMPARE(collection.undoManager()->count(), 1);
        QCOMPARE(Settings::stringValue(QStringLiteral("LastOpenFile")), good);
        // The projects still open are still protected.
        QVERIFY(collection.finishedLoading());
        QSignalSpy save(&collection, &ProjectCollection::saveRequested);
        collection.addProject(fx::project(QStringLiteral("Later")));
        // No test value was stored for the protection, and init removed the setting, so this
        // request also shows that it is on by default.
        QVERIFY(save.wait(1000));
    }

    void removingACustomerClearsItFromItsProjects()
    {
        Settings::setValue(QStringLiteral("crashProtection"), false);
        ProjectCollection collection;
        for (int i = 0; i < 3; ++i)
            collection.addProject(fx::project(QStringLiteral("Used %1").arg(i), 5));
        collection.addProject(fx::project(QStringLiteral("Other"), 6));
        const QString path = qvtest::homePath() + QStringLiteral("/customers.projects");
        QVERIFY(collection.saveCollection(path));

        // The call returns the projects it changed. The caller has to keep this list, because
        // afterwards nothing in the data tells these projects from those that never had a
        // customer.
        const QList<Project *> changed = collection.removeCustomerFromProjects(5);
        QCOMPARE(changed.size(), 3);
        QVERIFY(collection.dataChanged());
        QCOMPARE(collection.projectAt(3)->customer(), 6);
        // The four steps are the four added projects, so the removal itself pushed none.
        QCOMPARE(collection.undoManager()->count(), 4); // the customer list registers the undo step
        QVERIFY(collection.saveCollection(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // Other keeps its customer 6, so -1 appears three times and not four.
        QCOMPARE(text.count("<customerID>-1</customerID>"), 3);
        QCOMPARE(text.count("<customerID>5</customerID>"), 0);

        // Nothing refers to the id any more, so a later customer with the same id is not attached.
        QVERIFY(collection.removeCustomerFromProjects(5).isEmpty());
        for (Project *project : changed)
            QCOMPARE(project->customer(), -1);
        // Undoing the deletion in the customer list gives exactly those projects the id back.
        collection.assignCustomer(5, changed);
        QCOMPARE(collection.projectAt(0)->customer(), 5);
        QCOMPARE(collection.projectAt(2)->customer(), 5);
    }

    void hiddenCustomerVersusWorkingEntries()
    {
        // Declared before the collection, so that it is destroyed after it and the pointer handed
        // over below stays valid for as long as the collection lives.
        CustomerStorage customers(qvtest::homePath() + QStringLiteral("/hidden-customers.plist"));
        ProjectCollection collection;
        collection.setCustomerStorage(&customers);
        // Both work on one undo stack, so changes to customers and projects are taken back in the
        // order in which they were made.
        QCOMPARE(customers.undoStack(), collection.undoManager());
        auto customer = std::make_unique<Customer>();
        customer->setName(QStringLiteral("Acme"));
        const int acme = customers.addCustomer(std::move(customer));
        QCOMPARE(collection.undoManager()->undoText(), QStringLiteral("Create customer"));

        Project *billed = collection.addProject(fx::project(QStringLiteral("Billed"), acme));
        Project *own = collection.addProject(fx::project(QStringLiteral("Own")));
        // A customer id that is not in the list hides nothing.
        Project *stray = collection.addProject(fx::project(QStringLiteral("Stray"), acme + 100));
        collection.addEntry(
            fx::finished(QStringLiteral("04.03.2024"), QStringLiteral("09:00"), QStringLiteral("10:00")), billed);
        Entry *running = collection.startTimerInProject(billed);
        collection.addEntry(fx::plain(QStringLiteral("04.03.2024"), 30), own);

        customers.setCustomerVisible(customers.customerWithID(acme), false);
        // Hiding a customer hides the projects that carry its id, without any filter being set.
        // Projects without a customer stay, and so does the one whose id is unknown.
        QCOMPARE(namesOf(collection.visibleProjects()), QStringList({ "Own", "Stray" }));
        QVERIFY(collection.isProjectFiltered(billed));
        QVERIFY(!collection.isProjectFiltered(stray));
        QVERIFY(collection.isEntryFiltered(running));
        // A running timer stays in this list although its project is hidden, so it can still be
        // found and stopped.
        QCOMPARE(collection.workingEntries(), QList<Entry *>({ running }));
        // What is left is the 30 minutes of Own at 60 an hour; Stray has no entries.
        QCOMPARE(collection.statusBarInfo(), QStringLiteral("Total duration: 00:30\tTotal wages: $30.00"));

        customers.setCustomerVisible(customers.customerWithID(acme), true);
        QCOMPARE(collection.visibleProjects().size(), 3);
        // The finished hour of Billed is back: 60 and 30 minutes make 01:30. The running entry is
        // still not counted.
        QCOMPARE(collection.statusBarInfo(), QStringLiteral("Total duration: 01:30\tTotal wages: $90.00"));
    }

    // Deleting a customer in the customer list takes it off its projects, so the next save writes
    // -1; undo brings back exactly those assignments, redo clears them again.
    void deletingAUsedCustomer()
    {
        Settings::setValue(QStringLiteral("crashProtection"), false);
        CustomerStorage customers(qvtest::homePath() + QStringLiteral("/used-customers.plist"));
        ProjectCollection collection;
        collection.setCustomerStorage(&customers);
        auto customer = std::make_unique<Customer>();
        customer->setName(QStringLiteral("Used"));
        const int id = customers.addCustomer(std::move(customer));
        for (int i = 0; i < 3; ++i)
            collection.addProject(fx::project(QStringLiteral("P%1").arg(i), id));
        collection.addProject(fx::project(QStringLiteral("Free")));
        // The mark seen further down has to come from deleting the customer and not from adding
        // the projects.
        collection.setDataChanged(false);

        customers.deleteCustomerWithID(id);
        // The deletion goes through the customer list alone. Clearing the projects belongs to the
        // same step, so one undo brings back both.
        QCOMPARE(collection.undoManager()->undoText(), QStringLiteral("Delete customer"));
        QVERIFY(collection.dataChanged());
        const QString path = qvtest::homePath() + QStringLiteral("/used.projects");
        QVERIFY(collection.saveCollection(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Three cleared projects and Free, which had no customer from the start.
        QCOMPARE(file.readAll().count("<customerID>-1</customerID>"), 4);

        collection.undoManager()->undo();
        // The customer has to return under its old id, because the projects refer to it by that
        // number.
        QVERIFY(customers.customerWithID(id));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(collection.projectAt(i)->customer(), id);
        // Free must not receive the customer: the step remembers which projects had the id instead
        // of giving it to all those without one.
        QCOMPARE(collection.projectAt(3)->customer(), -1);
        collection.undoManager()->redo();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(collection.projectAt(i)->customer(), -1);
    }
};

QV_TEST_MAIN(TestProjectCollection)
#include "tst_projectcollection.moc"
