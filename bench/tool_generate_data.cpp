// Writes a realistic data file for trying the program or the benchmarks on large data:
//   tool_generate_data ENTRIES PROJECTS OUTPUT [SEED]

#include "DataGenerator.h"

#include "collection/DataFile.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    bool entriesOk = false;
    bool projectsOk = false;
    // The seed is optional, so its flag starts true. The other two start false, so a wrong number
    // of arguments ends in the usage message as well.
    bool seedOk = true;
    DataGeneratorOptions options;
    if (arguments.size() == 4 || arguments.size() == 5) {
        options.entries = arguments.at(1).toInt(&entriesOk);
        options.projects = arguments.at(2).toInt(&projectsOk);
        if (arguments.size() == 5)
            options.seed = arguments.at(4).toUInt(&seedOk);
    }
    // Zero entries are accepted, but at least one project is required. Bad arguments exit with 2,
    // a failed write with 1.
    if (!entriesOk || !projectsOk || !seedOk || options.entries < 0 || options.projects < 1) {
        std::fprintf(stderr, "usage: tool_generate_data ENTRIES PROJECTS OUTPUT [SEED]\n");
        return 2;
    }
    const QByteArray bytes = DataGenerator::generateDataFile(options);
    QString error;
    if (!DataFile::writeAtomically(arguments.at(3), bytes, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The size is in millions of bytes, so 2,500,000 bytes print as 2.5 MB.
    std::printf("%d entries in %d projects, %.1f MB: %s\n", options.entries, options.projects,
        double(bytes.size()) / 1e6, qPrintable(arguments.at(3)));
    return 0;
}
