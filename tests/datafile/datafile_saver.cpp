// Saves two versions of a data file in turn, as fast as it can, until it is killed. Prints
// "ready" once the first version is on disk. Used by tst_datafile_damage.

#include "DataFileTestSupport.h"

#include "collection/DataFile.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: datafile_saver PATH\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const datafiletest::ProjectList versions[] = {
        datafiletest::makeVersion(QStringLiteral("Version A"), 20),
        datafiletest::makeVersion(QStringLiteral("Version B"), 4000),
    };
    for (long round = 0;; ++round) {
        QString error;
        if (!DataFile::save(path, versions[round % 2], &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        if (round == 0) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}
