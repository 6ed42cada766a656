#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <memory>
#include <vector>

class Project;

// Realistic data for benchmarks: entries spread unevenly over the projects and over five years of
// working days. About 5% are flat fees; of the timer entries about 10% are plain (a typed
// duration), the rest periods of ten minutes to eight hours, about 30% of them with one or two
// pauses; some projects end with a running or a paused timer. Comments are 20 to 60 characters
// with umlauts, "&" and "<"; some entries carry tags or an attachment.
//
// The same options always give the same data.
struct DataGeneratorOptions
{
    int entries = 10000;
    int projects = 20;
    quint32 seed = 20090305;
    QDate firstDay = QDate(2020, 1, 6);
    int years = 5;
};

class DataGenerator
{
public:
    static std::vector<std::unique_ptr<Project>> generateProjects(const DataGeneratorOptions &options);
    // The projects as the data file holds them.
    static QByteArray generateDataFile(const DataGeneratorOptions &options);
};
