// Loading and saving the data file at 10,000, 100,000 and 1,000,000 entries, each beside its floor
// measured in the same run on the same bytes:
//   load: reading the file and a pugixml parse that visits every node (no records built);
//   save: copying the file's bytes to a new file and syncing it to the disk (cp + sync).
// After the runs it prints the ratios and the memory of a fresh process that loads each file
// (VmRSS with the records alive, VmHWM for the peak).

#include "DataGenerator.h"

#include "collection/DataFile.h"
#include "model/Project.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace {

constexpr int ProjectCount = 40;

// One data set held in three forms: the file that load and the pugixml floor read, the bytes in
// that file, whose size feeds the throughput figures, and the records that serialize and save
// start from.
struct SampleData
{
    QString path;
    QByteArray bytes;
    std::vector<std::unique_ptr<Project>> projects;
};

// Created on the first call and deleted with its contents when the process exits normally. The
// samples and the ".saved" and ".copy" files written beside them end up here.
QTemporaryDir &scratch()
{
    static QTemporaryDir folder;
    return folder;
}

SampleData &sample(int entries)
{
    static std::map<int, SampleData> samples;
    // operator[] adds an empty SampleData for a new size. References into a std::map stay valid
    // when other sizes are added later, so callers may hold on to the one returned.
    SampleData &data = samples[entries];
    // An empty path marks a size that has not been generated yet, so each size is built once per
    // process. measure() calls this before its loop, which keeps generation out of the timings.
    if (data.path.isEmpty()) {
        DataGeneratorOptions options;
        options.entries = entries;
        options.projects = ProjectCount;
        data.projects = DataGenerator::generateProjects(options);
        data.bytes = DataFile::serialize(data.projects);
        data.path = scratch().filePath(QStringLiteral("sample-%1.projects").arg(entries));
        DataFile::writeAtomically(data.path, data.bytes);
    }
    return data;
}

// Mean seconds per iteration, by measurement and entry count, for the ratios at the end.
std::map<std::string, std::map<int, double>> &means()
{
    // Looking up a missing name or count inserts a mean of 0, and printSummary() tests for that
    // before it divides.
    static std::map<std::string, std::map<int, double>> table;
    return table;
}

using Clock = std::chrono::steady_clock;

// Times the work by hand and reports it through SetIterationTime, which counts only because
// sizes() registers the benchmarks with UseManualTime. The library may call a benchmark several
// times while it settles on an iteration count; each call overwrites the stored mean, so the table
// keeps the last one.
template<typename Work> void measure(benchmark::State &state, const char *name, Work work)
{
    const int entries = int(state.range(0));
    SampleData &data = sample(entries);
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // What the work hands back is freed after the clock stops: freeing is not loading.
        [[maybe_unused]] const auto leftover = work(data);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    means()[name][entries] = total / double(state.iterations());
    // Each measurement is credited with the size of the sample file, whatever it did with it, so
    // the throughputs of one size can be compared directly.
    state.SetBytesProcessed(qint64(state.iterations()) * data.bytes.size());
    state.counters["MB"] = double(data.bytes.size()) / 1e6;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    // Left uninitialized so that no time goes into zeroing memory that the read fills next.
    QByteArray bytes(file.size(), Qt::Uninitialized);
    file.read(bytes.data(), bytes.size());
    return bytes;
}

void load(benchmark::State &state)
{
    measure(state, "load", [](SampleData &data) {
        // The whole result is returned, not just ok, so that the loaded records live until
        // measure() has stopped the clock.
        DataFileResult result = DataFile::load(data.path);
        benchmark::DoNotOptimize(result.ok);
        return result;
    });
}

void pugixmlFloor(benchmark::State &state)
{
    measure(state, "pugixml floor", [](SampleData &data) {
        // The in-place parse keeps its strings inside this buffer, so it has to outlive the
        // document; being declared first, it is destroyed last.
        QByteArray bytes = readFile(data.path);
        pugi::xml_document document;
        document.load_buffer_inplace(bytes.data(), std::size_t(bytes.size()));
        std::size_t visited = 0;
        // Walks the tree depth first without recursion: down to the first child, else on to the
        // next sibling, else up until an ancestor has one. For a root a with children b and c it
        // visits a, b, c, then climbs through a and the document to a null node, which ends the
        // loop.
        pugi::xml_node node = document.first_child();
        while (node) {
            // strlen reads each name and value to its end, so the text is touched as well as the
            // nodes. pugixml returns an empty string, not null, where a node has no name or value.
            visited += std::strlen(node.name()) + std::strlen(node.value());
            if (node.first_child()) {
                node = node.first_child();
                continue;
            }
            while (node && !node.next_sibling())
                node = node.parent();
            if (node)
                node = node.next_sibling();
        }
        benchmark::DoNotOptimize(visited);
        // measure() stores what the work returns in a variable, so the lambda must return
        // something.
        return document.first_child() ? 1 : 0;
    });
}

void serialize(benchmark::State &state)
{
    measure(state, "serialize", [](SampleData &data) {
        QByteArray bytes = DataFile::serialize(data.projects);
        benchmark::DoNotOptimize(bytes.constData());
        return bytes;
    });
}

void save(benchmark::State &state)
{
    measure(state, "save", [](SampleData &data) {
        // Saves under a name of its own, so the sample that load and both floors read stays as it
        // was generated.
        const bool saved = DataFile::save(data.path + QStringLiteral(".saved"), data.projects);
        benchmark::DoNotOptimize(saved);
        return saved;
    });
}

void copyFloor(benchmark::State &state)
{
    measure(state, "copy floor", [](SampleData &data) {
        const QByteArray bytes = readFile(data.path);
        const QByteArray target = QFile::encodeName(data.path + QStringLiteral(".copy"));
        // O_TRUNC lets each iteration rewrite the same file. The fsync below belongs to the timed
        // work: without it the copy could end in the page cache and the floor would leave out the
        // disk.
        const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const ssize_t written = ::write(fd, bytes.constData(), std::size_t(bytes.size()));
        ::fsync(fd);
        ::close(fd);
        benchmark::DoNotOptimize(written);
        return written;
    });
}

void sizes(benchmark::internal::Benchmark *benchmark)
{
    // The argument is the entry count that measure() reads back with state.range(0).
    benchmark->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(load)->Apply(sizes);
BENCHMARK(pugixmlFloor)->Apply(sizes);
BENCHMARK(serialize)->Apply(sizes);
BENCHMARK(save)->Apply(sizes);
BENCHMARK(copyFloor)->Apply(sizes);

// Returns the number after a label in the process status, or -1 if no line starts with it. From
// "VmRSS:   51200 kB" the label is cut off, the padding trimmed and the first word taken, giving
// 51200. The label must include its colon.
long statusField(const char *field)
{
    // Files under /proc report a size of 0, so this reads to the end with readAll(); a buffer
    // sized like the one in readFile() would be empty.
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Runs in a fresh process: the memory of one load without anything else the benchmarks hold.
int measureLoadMemory(const QString &path)
{
    const long before = statusField("VmRSS:");
    const DataFileResult result = DataFile::load(path);
    // The result is still in scope here, so the second VmRSS includes the loaded records.
    // printSummary() splits this line at single spaces and picks the numbers by position, so order
    // and separators must match it.
    std::printf("%ld %ld %ld %d\n", before, statusField("VmRSS:"), statusField("VmHWM:"), int(result.ok));
    return result.ok ? 0 : 1;
}

void printSummary()
{
    std::printf("\n%10s %9s %10s %10s %7s %10s %10s %7s %12s %12s %12s\n", "entries", "MB", "load ms", "pugixml ms",
        "ratio", "save ms", "copy ms", "ratio", "RSS base MB", "RSS load MB", "peak MB");
    // The load results decide the rows: a size whose load was filtered out on the command line
    // gets none. The lookups below may insert other names into the outer map, which does not
    // disturb this loop over the inner one.
    for (const auto &[entries, loadSeconds] : means()["load"]) {
        const double floorLoad = means()["pugixml floor"][entries];
        const double saveSeconds = means()["save"][entries];
        const double floorSave = means()["copy floor"][entries];
        QProcess child;
        // Runs this same program again, because this process still holds the generated records and
        // its own memory would say little about one load.
        child.start(
            QCoreApplication::applicationFilePath(), { QStringLiteral("--measure-load"), sample(entries).path });
        child.waitForFinished(-1);
        const QList<QByteArray> memory = child.readAllStandardOutput().trimmed().split(' ');
        // Converts kB to units of 1024 kB, so 51200 prints as 50.0. value() gives an empty array
        // for a missing field, which shows up as 0.0.
        const auto megabytes = [&memory](int index) { return memory.value(index).toDouble() / 1024.0; };
        std::printf("%10d %9.1f %10.1f %10.1f %7.2f %10.1f %10.1f %7.2f %12.1f %12.1f %12.1f\n", entries,
            double(sample(entries).bytes.size()) / 1e6, loadSeconds * 1e3, floorLoad * 1e3,
            floorLoad > 0 ? loadSeconds / floorLoad : 0.0, saveSeconds * 1e3, floorSave * 1e3,
            floorSave > 0 ? saveSeconds / floorSave : 0.0, megabytes(0), megabytes(1), megabytes(2));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Handled before the benchmark library is initialized, so the child process loads one file,
    // prints its line and exits without generating samples or running benchmarks.
    if (argc == 3 && std::strcmp(argv[1], "--measure-load") == 0)
        return measureLoadMemory(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
