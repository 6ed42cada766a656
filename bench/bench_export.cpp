// Exporting 100,000 entries (40 projects) to CSV, plain text and an HTML report, each beside the
// time to load the same data file, measured in the same run. The goal is an export within twice the
// load time; the ratios are printed at the end.

#include "DataGenerator.h"

#include "collection/DataFile.h"
#include "export/CSVExporter.h"
#include "export/HTMLExporter.h"
#include "model/Project.h"
#include "platform/Clock.h"
#include "platform/Encodings.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>

namespace {

constexpr int EntryCount = 100000;
constexpr int ProjectCount = 40;

// The source refers to the projects by plain pointer while the vector owns them, so the two must
// stay together. Members are destroyed in reverse order, which lets the source go before the
// projects it points to.
struct Sample
{
    QTemporaryDir folder;
    QString path;
    std::vector<std::unique_ptr<Project>> projects;
    ExportSource source;
    QStringList names;
};

Sample &sample()
{
    static Sample data;
    // The empty path marks the first call; later calls return the same data, so the load and the
    // three exports work on identical projects.
    if (data.path.isEmpty()) {
        DataGeneratorOptions options;
        options.entries = EntryCount;
        options.projects = ProjectCount;
        data.projects = DataGenerator::generateProjects(options);
        data.path = data.folder.filePath(QStringLiteral("sample.projects"));
        DataFile::writeAtomically(data.path, DataFile::serialize(data.projects));
        for (const auto &project : data.projects) {
            data.source.projects.append(project.get());
            // Each project is listed by name, so an export given these names covers the whole
            // sample.
            data.names.append(project->name());
        }
    }
    return data;
}

std::map<std::string, double> &meanSeconds()
{
    static std::map<std::string, double> means;
    return means;
}

// Keeps its own clock beside the library's: the library reports its figures as usual, while the
// mean taken here goes into the table main() prints. If the library calls a benchmark more than
// once, the last mean replaces the earlier ones.
template<typename Work> void measure(benchmark::State &state, const std::string &name, Work work)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    meanSeconds()[name] = total / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * EntryCount);
}

void BM_Load(benchmark::State &state)
{
    Sample &data = sample();
    // The temporary result is destroyed at the end of this statement, so the baseline covers
    // building the records and freeing them again.
    measure(state, "load", [&] { benchmark::DoNotOptimize(DataFile::load(data.path).ok); });
}

void BM_ExportCsv(benchmark::State &state)
{
    Sample &data = sample();
    const QString target = data.folder.filePath(QStringLiteral("out.csv"));
    // The exporter is created inside the timed work, so its setup counts toward each export. The
    // target name stays the same, so repeated iterations do not pile up files.
    measure(state, "csv", [&] {
        CSVExporter csv;
        csv.setProjectCollection(data.source);
        benchmark::DoNotOptimize(csv.exportProjects(data.names, allFields, allFields, target, false, Encodings::utf8));
    });
}

void BM_ExportText(benchmark::State &state)
{
    Sample &data = sample();
    const QString target = data.folder.filePath(QStringLiteral("out.txt"));
    measure(state, "txt", [&] {
        Exporter text;
        text.setProjectCollection(data.source);
        benchmark::DoNotOptimize(text.exportProjects(data.names, allFields, allFields, target, false, Encodings::utf8));
    });
}

void BM_ExportHtml(benchmark::State &state)
{
    Sample &data = sample();
    const QString target = data.folder.filePath(QStringLiteral("html"));
    // The HTML report goes into a folder rather than a single file. The folder is made here,
    // before the timing starts.
    QDir().mkpath(target);
    const QString style = Paths::builtInStylesFolder() + QStringLiteral("/Simple.qvstyle");
    measure(state, "html", [&] {
        HTMLExporter html(style);
        html.setProjectCollection(data.source);
        benchmark::DoNotOptimize(html.exportProjects(data.names, {}, {}, target, false, 0));
    });
}

// At least two seconds of running per benchmark gives the means behind the printed ratios several
// iterations to rest on.
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ExportHtml)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    // As quorvel-cli does: name the system's time zone once, or the C library checks /etc/localtime
    // at every local-time conversion (both the load and the exports convert).
    if (qEnvironmentVariableIsEmpty("TZ")) {
        // A TZ that is already set is respected. tzset() has to follow the assignment, as it is
        // what makes the C library read the new value.
        qputenv("TZ", QTimeZone::systemTimeZoneId());
        tzset();
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto &means = meanSeconds();
    // Uses find() rather than operator[], so a benchmark left out by a command-line filter is seen
    // as missing instead of being inserted with a mean of 0.
    const auto load = means.find("load");
    // Without a load time there is nothing to divide by, so no table is printed.
    if (load == means.end() || load->second <= 0)
        return 0;
    std::printf("\nExport time / load time at %d entries (goal: at most 2.0)\n", EntryCount);
    for (const char *name : { "csv", "txt", "html" }) {
        // With a load of 200 ms, a CSV export of 300 ms prints a ratio of 1.50. Exports that did
        // not run are skipped.
        if (const auto it = means.find(name); it != means.end())
            std::printf("  %-5s %6.1f ms   %.2f\n", name, it->second * 1000, it->second / load->second);
    }
    return 0;
}
