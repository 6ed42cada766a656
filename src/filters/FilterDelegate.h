#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <memory>

class MPSearchQuery;

// Tells the filter editor which properties of a record can be searched: their display names in
// menu order, the data type and the record key of each. Lookups go by the localized display name,
// since that is what the editor's property menu holds.
class FilterDelegate
{
public:
    virtual ~FilterDelegate() = default;

    QStringList searchableProperties() const;
    // -1 for a name not in the list.
    int dataTypeForProperty(const QString &displayName) const;
    // Empty for a name not in the list.
    QString identifierForProperty(const QString &displayName) const;

    // A query (all mode) with one criterion on the first property: its type, the type's first match
    // kind, the type's default value, the property's key and display name. What the editor shows
    // for a fresh or missing query.
    std::unique_ptr<MPSearchQuery> newQuery() const;

protected:
    struct Property
    {
        QString displayName;
        QString identifier;
        int dataType;
    };
    virtual QList<Property> properties() const = 0;
};

// Projects: keys answered by the project record.
class FilterDelegateProjects : public FilterDelegate
{
    Q_DECLARE_TR_FUNCTIONS(FilterDelegateProjects)

protected:
    QList<Property> properties() const override;
};

// Entries: keys answered alike by timer and flat-fee entries, since an entry query runs over both.
class FilterDelegateEntries : public FilterDelegate
{
    Q_DECLARE_TR_FUNCTIONS(FilterDelegateEntries)

protected:
    QList<Property> properties() const override;
};
