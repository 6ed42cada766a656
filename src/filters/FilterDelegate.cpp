/*
 * Holds the tables of searchable properties for projects and entries and answers lookups by
 * scanning a table from the top. Each subclass supplies its rows through properties(), and the
 * lookups and newQuery() in the base class work on whatever rows come back. The table is built
 * anew on each call, so display names follow the translation in force at that moment.
 */
#include "FilterDelegate.h"

#include "MPSearchQuery.h"

QStringList FilterDelegate::searchableProperties() const
{
    QStringList names;
    for (const Property &property : properties())
        names.append(property.displayName);
    return names;
}

int FilterDelegate::dataTypeForProperty(const QString &displayName) const
{
    // The first row with this name wins, so display names have to stay distinct within one table,
    // in each translation too.
    for (const Property &property : properties()) {
        if (property.displayName == displayName)
            return property.dataType;
    }
    return -1;
}

QString FilterDelegate::identifierForProperty(const QString &displayName) const
{
    for (const Property &property : properties()) {
        if (property.displayName == displayName)
            return property.identifier;
    }
    return QString();
}

// For projects this gives a StringType criterion on "name" with the kind Contains, for entries a
// DurationType one with IsEqualTo. An empty table, or a type without a factory, leaves the query
// without criteria.
std::unique_ptr<MPSearchQuery> FilterDelegate::newQuery() const
{
    auto query = std::make_unique<MPSearchQuery>();
    const QList<Property> all = properties();
    if (all.isEmpty())
        return query;
    const Property &first = all.first();
    const QList<int> kinds = MPSearchCriterion::matchKindsForType(first.dataType);
    auto criterion = MPSearchCriterion::criterionForDataType(first.dataType, kinds.value(0, 0), first.identifier);
    if (!criterion)
        return query;
    // The factory has already put the record key into the empty name; this replaces "name" with
    // the localized "Name".
    criterion->setName(first.displayName);
    query->addCriterion(std::move(criterion));
    return query;
}

QList<FilterDelegate::Property> FilterDelegateProjects::properties() const
{
    return {
        { tr("Name"), QStringLiteral("name"), MPSearchCriterion::StringType },
        { tr("Description"), QStringLiteral("description"), MPSearchCriterion::StringType },
        { tr("Hourly wages"), QStringLiteral("hourlyWage"), MPSearchCriterion::FloatType },
        { tr("Total wages"), QStringLiteral("totalWages"), MPSearchCriterion::FloatType },
        { tr("Total duration"), QStringLiteral("totalDuration"), MPSearchCriterion::DurationType },
        { tr("Customer"), QStringLiteral("customer"), MPSearchCriterion::CustomerType },
        { tr("Tags"), QStringLiteral("tags"), MPSearchCriterion::TagType },
    };
}

// Titles are not keys: "Description" searches "comment" here but "description" in projects.
QList<FilterDelegate::Property> FilterDelegateEntries::properties() const
{
    return {
        { tr("Duration"), QStringLiteral("effectiveDuration"), MPSearchCriterion::DurationType },
        { tr("From"), QStringLiteral("fromDateAsDate"), MPSearchCriterion::DateType },
        { tr("To"), QStringLiteral("toDateAsDate"), MPSearchCriterion::DateType },
        { tr("Pause Duration"), QStringLiteral("pauseTime"), MPSearchCriterion::DurationType },
        { tr("Is Finished"), QStringLiteral("isFinished"), MPSearchCriterion::BooleanType },
        { tr("Is Paused"), QStringLiteral("isPaused"), MPSearchCriterion::BooleanType },
        { tr("Description"), QStringLiteral("comment"), MPSearchCriterion::StringType },
        { tr("Is Checked"), QStringLiteral("isChecked"), MPSearchCriterion::BooleanType },
        { tr("Tags"), QStringLiteral("tags"), MPSearchCriterion::TagType },
    };
}
