// Writes the built-in quick filters (today, this month, this year, this week) as the resource file
// "quickfilters.plist". Run it after changing QuickFilters::builtIn():
//   tool_make_quickfilters resources/quickfilters.plist
#include "filters/FiltersFile.h"
#include "filters/QuickFilters.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.plist\n", argv[0]);
        return 2;
    }
    QString error;
    if (!FiltersFile::write(args.at(1), QuickFilters::builtIn(), &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(args.at(1)), qPrintable(error));
        return 1;
    }
    return 0;
}
