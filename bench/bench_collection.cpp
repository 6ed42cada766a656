// The project collection and the project list over a large data file: recomputing what the filter
// and the search leave, sorting, one undoable edit with everything it sets off, and the model calls
// of one screenful of the list.
#include "DataGenerator.h"

#include "collection/ProjectCollection.h"
#include "collection/ProjectListModel.h"
#include "filters/Filter.h"
#include "model/Entry.h"
#include "model/Project.h"
#include "platform/Clock.h"
#include "platform/Settings.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>

namespace {

constexpr int entryCount = 100000;
const QString searchText = QStringLiteral("an");

std::unique_ptr<ProjectCollection> makeCollection()
{
    DataGeneratorOptions options;
    options.entries = entryCount;
    options.projects = 40;
    auto collection = std::make_unique<ProjectCollection>();
    for (auto &project : DataGenerator::generateProjects(options))
        collection->addProject(std::move(project));
    collection->undoManager()->clear();
    collection->sortAllProjects();
    return collection;
}

// Finished entries of 2023 that run longer than a quarter of an hour.
std::unique_ptr<Filter> threeCriteriaFilter()
{
    auto query = std::make_unique<MPSearchQuery>();
    query->setMatchMode(MPSearchQuery::allMode);
    query->addCriterion(
        MPSearchCriterion::criterionWithBoolean(true, MPSearchCriterion::IsTrue, QStringLiteral("isFinished")));
    query->addCriterion(MPSearchCriterion::criterionWithDate(
        QDateTime(QDate(2023, 1, 1), QTime(0, 0)), MPSearchCriterion::IsOnOrAfter, QStringLiteral("fromDateAsDate")));
    query->addCriterion(MPSearchCriterion::criterionWithDuration(
        15, MPSearchCriterion::IsGreaterThan, QStringLiteral("effectiveDuration")));
    auto filter = std::make_unique<Filter>();
    filter->setEntryQuery(std::move(query));
    return filter;
}

struct Fixture
{
    std::unique_ptr<ProjectCollection> collection = makeCollection();
    std::unique_ptr<Filter> filter = threeCriteriaFilter();

    Fixture()
    {
        collection->setCurrentFilter(filter.get());
        collection->setSearchText(searchText);
    }
};

Fixture &fixture()
{
    static Fixture shared;
    return shared;
}

// What the filter pass is measured against: the same entries, walked once with a year test and a
// text test and nothing else. The year is the entry's cached start day; no QDateTime is made. Most of
// the time goes to QString::contains ignoring case (a Unicode case fold per character) and to waiting
// for the scattered entries' memory, which the pass itself hides by fetching ahead.
int plainLoop(const ProjectCollection &collection)
{
    int kept = 0;
    for (int p = 0; p < collection.projectCount(); ++p) {
        for (const auto &entry : collection.projectAt(p)->entries()) {
            if (entry->startDay().year() >= 2023 && entry->comment().contains(searchText, Qt::CaseInsensitive))
                ++kept;
        }
    }
    return kept;
}

void BM_UpdateVisibleProjects(benchmark::State &state)
{
    ProjectCollection &collection = *fixture().collection;
    for (auto _ : state)
        collection.updateVisibleProjects();
    state.counters["entries"] = entryCount;
}
BENCHMARK(BM_UpdateVisibleProjects)->Unit(benchmark::kMillisecond);

void BM_PlainLoopYearAndText(benchmark::State &state)
{
    const ProjectCollection &collection = *fixture().collection;
    for (auto _ : state)
        benchmark::DoNotOptimize(plainLoop(collection));
}
BENCHMARK(BM_PlainLoopYearAndText)->Unit(benchmark::kMillisecond);

void shuffleEntries(ProjectCollection &collection, std::mt19937 &random)
{
    for (int p = 0; p < collection.projectCount(); ++p) {
        Project *project = collection.projectAt(p);
        Project::EntryList entries = project->takeEntries();
        std::shuffle(entries.begin(), entries.end(), random);
        project->setEntries(std::move(entries));
    }
}

// Sorting every project by day, as a load and a click on the day column do. With the filter and the
// search on, the visibility pass that follows (the filtered lists keep the list order) is included.
void BM_SortAllProjectsByDay(benchmark::State &state)
{
    const bool shuffled = state.range(0) != 0;
    const bool filtering = state.range(1) != 0;
    Fixture &shared = fixture();
    ProjectCollection &collection = *shared.collection;
    if (!filtering) {
        collection.setCurrentFilter(nullptr);
        collection.setSearchText(QString());
    }
    std::mt19937 random(7);
    for (auto _ : state) {
        if (shuffled) {
            state.PauseTiming();
            shuffleEntries(collection, random);
            state.ResumeTiming();
        }
        collection.sortAllProjects();
    }
    collection.setCurrentFilter(shared.filter.get());
    collection.setSearchText(searchText);
    state.SetLabel(QStringLiteral("%1%2")
                       .arg(shuffled ? "shuffled entries" : "already sorted (as after a load)",
                           filtering ? ", filter and search on" : "")
                       .toStdString());
}
BENCHMARK(BM_SortAllProjectsByDay)->Args({ 1, 0 })->Args({ 0, 0 })->Args({ 1, 1 })->Unit(benchmark::kMillisecond);

// An entry edit as the entry sheet makes it, with the list model attached as in the window: the
// edit, the sort of the project, the visibility pass and the model's updates.
void BM_UndoableEditEntry(benchmark::State &state)
{
    ProjectCollection &collection = *fixture().collection;
    ProjectListModel model(&collection);
    // The largest project, so the sort after the edit has the most to do.
    Project *project = collection.projectAt(0);
    for (int p = 1; p < collection.projectCount(); ++p) {
        if (collection.projectAt(p)->entries().size() > project->entries().size())
            project = collection.projectAt(p);
    }
    Entry *entry = nullptr;
    for (const auto &candidate : project->entries()) {
        if (!candidate->isFlatFee() && !candidate->isWorking()) {
            entry = static_cast<Entry *>(candidate.get());
            break;
        }
    }
    int round = 0;
    for (auto _ : state) {
        std::unique_ptr<Entry> values = entry->copy();
        values->setComment(QStringLiteral("edited %1").arg(++round));
        collection.editEntry(entry, *values, false);
    }
    collection.undoManager()->clear();
}
BENCHMARK(BM_UndoableEditEntry)->Unit(benchmark::kMillisecond);

// One screenful of the list: 40 rows of entries under a large project plus the project rows above,
// every column, with the roles a view and its delegate ask for each cell.
void BM_ModelScreenful(benchmark::State &state)
{
    ProjectCollection &collection = *fixture().collection;
    ProjectListModel model(&collection);
    const int roles[] = { Qt::DisplayRole, Qt::DecorationRole, Qt::FontRole, Qt::TextAlignmentRole, Qt::ForegroundRole,
        Qt::BackgroundRole, Qt::CheckStateRole, ProjectListModel::FilteredOutRole, ProjectListModel::RowColorRole,
        ProjectListModel::WorkingRole, ProjectListModel::PausedRole, ProjectListModel::HasAttachmentsRole };
    const QModelIndex big = model.index(0, 0);
    for (auto _ : state) {
        int rows = model.rowCount();
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < ProjectListModel::ColumnCount; ++column) {
                const QModelIndex cell = model.index(row, column);
                for (int role : roles)
                    benchmark::DoNotOptimize(model.data(cell, role));
            }
        }
        rows += model.rowCount(big);
        for (int row = 1000; row < 1035; ++row) {
            for (int column = 0; column < ProjectListModel::ColumnCount; ++column) {
                const QModelIndex cell = model.index(row, column, big);
                benchmark::DoNotOptimize(model.parent(cell));
                for (int role : roles)
                    benchmark::DoNotOptimize(model.data(cell, role));
            }
        }
        benchmark::DoNotOptimize(rows);
    }
    state.SetLabel("5 project rows + 35 entry rows, 5 columns, 12 roles, filter and search on");
}
BENCHMARK(BM_ModelScreenful)->Unit(benchmark::kMillisecond);

double bestOfMilliseconds(int runs, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // Without TZ every local-time conversion asks the file system for /etc/localtime again.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "Europe/Berlin");
    tzset();
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Settings::setValue(QStringLiteral("crashProtection"), false);
    Clock::setTime(QDateTime(QDate(2025, 1, 10), QTime(12, 0)));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    ProjectCollection &collection = *fixture().collection;
    const double pass = bestOfMilliseconds(20, [&] { collection.updateVisibleProjects(); });
    const double loop = bestOfMilliseconds(20, [&] { benchmark::DoNotOptimize(plainLoop(collection)); });
    std::printf("\nvisibility pass (3-criterion entry filter + search) over %d entries: %.2f ms (goal < 30 ms)\n",
        entryCount, pass);
    std::printf("plain loop with a year and a text test over the same entries:  %.2f ms\n", loop);
    std::printf("ratio pass / plain loop: %.1f\n", loop > 0 ? pass / loop : 0.0);
    benchmark::Shutdown();
    return 0;
}
