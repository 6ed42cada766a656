/*
 * Copies, compares and tests filters, and converts them to and from an archive. Each filter is the
 * sole owner of its two queries, so copying clones them instead of sharing. The project and entry
 * sides go through the same helpers, for which a null query is a valid state. encode() and
 * decode() meet through the same keys, so a new field belongs in both of them, in both copy
 * operations and in operator==.
 */
#include "Filter.h"

#include "platform/KeyedArchive.h"

namespace {

// These strings are written into archives; changing one makes decode() miss that field in filters
// saved before.
const QString nameKey = QStringLiteral("name");
const QString projectQueryKey = QStringLiteral("projectQuery");
const QString entryQueryKey = QStringLiteral("entryQuery");
const QString projectsActiveKey = QStringLiteral("isProjectsQueryActive");
const QString entriesActiveKey = QStringLiteral("isEntriesQueryActive");

std::unique_ptr<MPSearchQuery> copyOf(const std::unique_ptr<MPSearchQuery> &query)
{
    return query ? query->clone() : nullptr;
}

bool admits(const MPSearchQuery *query, const KeyValueCoding *record, const MPMatchContext &context)
{
    // Without a query a record passes as long as there is one; a null record does not.
    if (!query)
        return record != nullptr;
    return query->criteriaCount() > 0 && query->queryMatchesObject(record, context);
}

QVariant encodedQuery(const std::unique_ptr<MPSearchQuery> &query)
{
    return query ? QVariant::fromValue(query->encode()) : QVariant();
}

std::unique_ptr<MPSearchQuery> decodedQuery(const ArchivedObject &archived, const QString &key)
{
    const std::optional<ArchivedObject> query
        = archived.decodeObjectOfClass(key, QString::fromLatin1(MPSearchQuery::archiveClassName));
    return query ? MPSearchQuery::decode(*query) : nullptr;
}

} // namespace

Filter::Filter()
    : m_name(tr("New Filter"))
{
}

Filter::Filter(const Filter &other)
    : m_name(other.m_name)
    , m_projectQuery(copyOf(other.m_projectQuery))
    , m_entryQuery(copyOf(other.m_entryQuery))
    , m_projectsQueryActive(other.m_projectsQueryActive)
    , m_entriesQueryActive(other.m_entriesQueryActive)
{
}

Filter &Filter::operator=(const Filter &other)
{
    // Assigning replaces the queries, so pointers got earlier from projectQuery() or entryQuery()
    // dangle afterwards; self-assignment leaves them valid.
    if (this != &other) {
        m_name = other.m_name;
        m_projectQuery = copyOf(other.m_projectQuery);
        m_entryQuery = copyOf(other.m_entryQuery);
        m_projectsQueryActive = other.m_projectsQueryActive;
        m_entriesQueryActive = other.m_entriesQueryActive;
    }
    return *this;
}

Filter::~Filter() = default;

bool Filter::admitsProject(const KeyValueCoding *project, const MPMatchContext &context) const
{
    return admits(m_projectQuery.get(), project, context);
}

bool Filter::admitsEntry(const KeyValueCoding *entry, const MPMatchContext &context) const
{
    return admits(m_entryQuery.get(), entry, context);
}

ArchivedObject Filter::encode() const
{
    ArchivedObject archived { QString::fromLatin1(archiveClassName) };
    archived.encodeObject(nameKey, m_name);
    archived.encodeObject(projectQueryKey, encodedQuery(m_projectQuery));
    archived.encodeObject(entryQueryKey, encodedQuery(m_entryQuery));
    // Number objects, not inline flags: readers of the file decode them as objects.
    archived.encodeObject(projectsActiveKey, QVariant(m_projectsQueryActive));
    archived.encodeObject(entriesActiveKey, QVariant(m_entriesQueryActive));
    return archived;
}

std::unique_ptr<Filter> Filter::decode(const ArchivedObject &archived)
{
    auto filter = std::make_unique<Filter>();
    // Overwrites the "New Filter" set by the constructor, so an archive without a name gives an
    // empty name, not the default.
    filter->m_name = archived.decodeString(nameKey).value_or(QString());
    filter->m_projectQuery = decodedQuery(archived, projectQueryKey);
    filter->m_entryQuery = decodedQuery(archived, entryQueryKey);
    filter->m_projectsQueryActive = archived.decodeBool(projectsActiveKey);
    filter->m_entriesQueryActive = archived.decodeBool(entriesActiveKey);
    return filter;
}

bool operator==(const Filter &a, const Filter &b)
{
    const auto sameQuery = [](const std::unique_ptr<MPSearchQuery> &x, const std::unique_ptr<MPSearchQuery> &y) {
        // The pointer test settles two missing queries and a filter compared with itself; a
        // missing query and a present one are unequal.
        return x == y || (x && y && *x == *y);
    };
    return a.m_name == b.m_name && sameQuery(a.m_projectQuery, b.m_projectQuery)
        && sameQuery(a.m_entryQuery, b.m_entryQuery) && a.m_projectsQueryActive == b.m_projectsQueryActive
        && a.m_entriesQueryActive == b.m_entriesQueryActive;
}
