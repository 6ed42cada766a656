/*
 * Turns lists of filters into the root array of a keyed archive and back, as bytes in memory or as
 * a file on disk. Writing goes through rootOf() and reading through filtersOf(), so both forms
 * share one layout and one rule for foreign items. Deep copies are made directly, without an
 * archive.
 */
#include "FiltersFile.h"

#include "platform/KeyedArchive.h"

#include <QDir>
#include <QFileInfo>

namespace FiltersFile {

namespace {

QVariant rootOf(const FilterList &filters)
{
    QVariantList items;
    items.reserve(filters.size());
    for (const auto &filter : filters) {
        // Null entries are left out, so the filters after one move up a place when the archive is
        // read back.
        if (filter)
            items.append(QVariant::fromValue(filter->encode()));
    }
    return items;
}

std::optional<FilterList> filtersOf(const QVariant &root, int *skippedItems)
{
    // A root of another type gives nullopt and leaves skippedItems untouched; an empty array is a
    // valid, empty list.
    if (root.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QString filterClass = QString::fromLatin1(Filter::archiveClassName);
    FilterList filters;
    int skipped = 0;
    for (const QVariant &item : root.toList()) {
        if (const std::optional<ArchivedObject> archived = ArchivedObject::fromVariant(item, filterClass))
            filters.append(Filter::decode(*archived));
        else
            ++skipped;
    }
    if (skippedItems)
        *skippedItems = skipped;
    return filters;
}

} // namespace

QByteArray archive(const FilterList &filters)
{
    return KeyedArchive::archive(rootOf(filters));
}

std::optional<FilterList> unarchive(const QByteArray &data, int *skippedItems)
{
    const std::optional<QVariant> root = KeyedArchive::unarchive(data);
    if (!root)
        return std::nullopt;
    return filtersOf(*root, skippedItems);
}

ReadResult read(const QString &path)
{
    ReadResult result;
    if (!QFileInfo::exists(path))
        return result;
    // Set ahead of the work so that both early returns below report Unreadable; it turns to Loaded
    // once the list is decoded.
    result.status = ReadStatus::Unreadable;
    const std::optional<QVariant> root = KeyedArchive::readFile(path, &result.errorMessage);
    if (!root)
        return result;
    std::optional<FilterList> filters = filtersOf(*root, &result.skippedItems);
    if (!filters) {
        result.errorMessage = QStringLiteral("the root object is not a list");
        return result;
    }
    result.status = ReadStatus::Loaded;
    result.filters = std::move(*filters);
    return result;
}

bool write(const QString &path, const FilterList &filters, QString *errorMessage)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return KeyedArchive::writeFile(path, rootOf(filters), errorMessage);
}

FilterList copy(const FilterList &filters)
{
    FilterList copies;
    copies.reserve(filters.size());
    // Null entries stay null, so an index means the same filter in both lists.
    for (const auto &filter : filters)
        copies.append(filter ? std::make_shared<Filter>(*filter) : nullptr);
    return copies;
}

} // namespace FiltersFile
