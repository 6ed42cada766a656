#pragma once

#include "MPMatchContext.h"
#include "MPSearchQuery.h"

#include <QCoreApplication>
#include <QString>

#include <memory>

class ArchivedObject;
class KeyValueCoding;

// A named pair of queries: one selects projects, one selects entries. A part without a query does
// not restrict anything. The two flags are what the filter sheet shows; when a part is switched off
// its query is dropped, so readers of a filter look only at the queries.
class Filter
{
    Q_DECLARE_TR_FUNCTIONS(Filter)

public:
    // Named "New Filter", both parts active, no queries.
    Filter();
    Filter(const Filter &other);
    Filter &operator=(const Filter &other);
    ~Filter();

    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    const MPSearchQuery *projectQuery() const { return m_projectQuery.get(); }
    MPSearchQuery *projectQuery() { return m_projectQuery.get(); }
    void setProjectQuery(std::unique_ptr<MPSearchQuery> query) { m_projectQuery = std::move(query); }
    const MPSearchQuery *entryQuery() const { return m_entryQuery.get(); }
    MPSearchQuery *entryQuery() { return m_entryQuery.get(); }
    void setEntryQuery(std::unique_ptr<MPSearchQuery> query) { m_entryQuery = std::move(query); }
    bool isProjectsQueryActive() const { return m_projectsQueryActive; }
    void setIsProjectsQueryActive(bool active) { m_projectsQueryActive = active; }
    bool isEntriesQueryActive() const { return m_entriesQueryActive; }
    void setIsEntriesQueryActive(bool active) { m_entriesQueryActive = active; }

    // Whether the filter lets the record through, as a list pass with findAllMatchingObjectsIn()
    // would decide: a missing query lets everything through, a query without criteria nothing.
    bool admitsProject(const KeyValueCoding *project, const MPMatchContext &context) const;
    bool admitsEntry(const KeyValueCoding *entry, const MPMatchContext &context) const;

    // Keyed archiving as a "Filter" object. A field of the wrong kind reads as absent: a name that is
    // not a text gives an unnamed filter, a query of another class gives no query.
    static constexpr const char *archiveClassName = "Filter";
    ArchivedObject encode() const;
    static std::unique_ptr<Filter> decode(const ArchivedObject &archived);

    friend bool operator==(const Filter &a, const Filter &b);

private:
    QString m_name;
    std::unique_ptr<MPSearchQuery> m_projectQuery;
    std::unique_ptr<MPSearchQuery> m_entryQuery;
    bool m_projectsQueryActive = true;
    bool m_entriesQueryActive = true;
};
