#include "QuickFilters.h"

#include "platform/Paths.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <QtDebug>

namespace QuickFilters {

namespace {

std::shared_ptr<Filter> periodFilter(const QString &name, int matchKind)
{
    // The period kinds ignore the wanted date; a fixed one keeps the generated file reproducible.
    const QDateTime unused(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    auto criterion = MPSearchCriterion::criterionWithDate(unused, matchKind, QStringLiteral("fromDateAsDate"));
    criterion->setName(QCoreApplication::translate("FilterDelegateEntries", "From"));
    auto query = std::make_unique<MPSearchQuery>();
    query->addCriterion(std::move(criterion));

    auto filter = std::make_shared<Filter>();
    filter->setName(name);
    filter->setIsProjectsQueryActive(false);
    filter->setEntryQuery(std::move(query));
    return filter;
}

} // namespace

FilterList builtIn()
{
    // The names are data of the file, not shown: the buttons carry their own titles.
    return {
        periodFilter(QStringLiteral("Today"), MPSearchCriterion::IsToday),
        periodFilter(QStringLiteral("This month"), MPSearchCriterion::IsThisMonth),
        periodFilter(QStringLiteral("This year"), MPSearchCriterion::IsThisYear),
        periodFilter(QStringLiteral("This week"), MPSearchCriterion::IsThisWeek),
    };
}

QString resourcePath()
{
    return Paths::resourcePath(QStringLiteral("quickfilters.plist"));
}

FilterList load(const QString &path)
{
    FiltersFile::ReadResult result = FiltersFile::read(path);
    if (result.status == FiltersFile::ReadStatus::Unreadable)
        qWarning().noquote()
            << QStringLiteral("Failed to load quick filters from %1: %2").arg(path, result.errorMessage);
    return std::move(result.filters);
}

} // namespace QuickFilters
