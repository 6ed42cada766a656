#pragma once

#include "Filter.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The saved-filters file ("filters.plist" in the support folder) and the built-in quick-filters
// file: a keyed archive whose root object is the array of "Filter" objects in list order.
using FilterList = QList<std::shared_ptr<Filter>>;

namespace FiltersFile {

// What reading a file found.
enum class ReadStatus { Loaded, Missing, Unreadable };

struct ReadResult
{
    ReadStatus status = ReadStatus::Missing;
    // The filters in file order; empty unless loaded. Items that are not filters are skipped.
    FilterList filters;
    // Items of the root array that were not "Filter" objects.
    int skippedItems = 0;
    // Why the file could not be read, for the log line.
    QString errorMessage;
};

ReadResult read(const QString &path);
// Writes atomically, creating the folder when needed; false when the file could not be written.
bool write(const QString &path, const FilterList &filters, QString *errorMessage = nullptr);

QByteArray archive(const FilterList &filters);
// The filters of an archive in memory; nullopt when the bytes are not a readable archive of a list.
std::optional<FilterList> unarchive(const QByteArray &data, int *skippedItems = nullptr);

// A deep copy, so edits of one list never reach the other.
FilterList copy(const FilterList &filters);

} // namespace FiltersFile
