/*
 * Owns a query's criteria, combines their verdicts on one record, and converts the whole query to
 * and from its archived form. Matching hands the record to the criteria in list order and stops as
 * soon as the outcome is settled. Besides the criteria, a flag records whether a list exists at
 * all, and archiving and comparison both respect it. The search position stays out of copies,
 * archives and equality.
 */
#include "MPSearchQuery.h"

#include "model/KeyValueCoding.h"

#include <algorithm>

// Each criterion is duplicated, so editing the copy leaves the source untouched. The position
// isn't in the initializer list and therefore starts at 0.
MPSearchQuery::MPSearchQuery(const MPSearchQuery &other)
    : m_matchMode(other.m_matchMode)
    , m_searchMode(other.m_searchMode)
    , m_wraps(other.m_wraps)
    , m_hasCriteriaList(other.m_hasCriteriaList)
    , m_auxiliaryData(other.m_auxiliaryData)
{
    m_criteria.reserve(other.m_criteria.size());
    for (const auto &criterion : other.m_criteria)
        m_criteria.push_back(std::make_unique<MPSearchCriterion>(*criterion));
}

MPSearchQuery &MPSearchQuery::operator=(const MPSearchQuery &other)
{
    if (this != &other) {
        // The deep copy is complete before this query changes, so an exception while copying
        // leaves it as it was. Moving from the copy picks the defaulted move assignment; assigning
        // it as an lvalue would call this operator again without end.
        MPSearchQuery copy(other);
        *this = std::move(copy);
    }
    return *this;
}

MPSearchQuery::~MPSearchQuery() = default;

std::unique_ptr<MPSearchQuery> MPSearchQuery::clone() const
{
    auto copy = std::make_unique<MPSearchQuery>(*this);
    copy->reset();
    return copy;
}

int MPSearchQuery::addCriterion(std::unique_ptr<MPSearchCriterion> criterion)
{
    // Set before the null test, so even a null criterion, answered with -1, makes the list exist.
    // Removing criteria doesn't clear the flag.
    m_hasCriteriaList = true;
    if (!criterion)
        return -1;
    m_criteria.push_back(std::move(criterion));
    return int(m_criteria.size()) - 1;
}

std::unique_ptr<MPSearchCriterion> MPSearchQuery::takeCriterion(const MPSearchCriterion *criterion)
{
    // Looks for the same object by address, not for an equal criterion.
    const auto it = std::find_if(
        m_criteria.begin(), m_criteria.end(), [criterion](const auto &owned) { return owned.get() == criterion; });
    if (it == m_criteria.end())
        return nullptr;
    std::unique_ptr<MPSearchCriterion> taken = std::move(*it);
    // Closes the gap left by the move: after taking index 1 of three, the former index 2 becomes
    // 1.
    m_criteria.erase(it);
    return taken;
}

void MPSearchQuery::removeCriterion(const MPSearchCriterion *criterion)
{
    // The returned owner is discarded, which deletes the criterion; the caller's pointer dangles
    // afterwards if it was found.
    takeCriterion(criterion);
}

void MPSearchQuery::removeCriterionAtIndex(int index)
{
    if (index >= 0 && index < criteriaCount())
        m_criteria.erase(m_criteria.begin() + index);
}

MPSearchCriterion *MPSearchQuery::criterionAtIndex(int index) const
{
    if (index < 0 || index >= criteriaCount())
        return nullptr;
    return m_criteria[size_t(index)].get();
}

bool MPSearchQuery::queryMatchesObject(const KeyValueCoding *record) const
{
    return queryMatchesObject(record, MPMatchContext::current());
}

bool MPSearchQuery::queryMatchesObject(const KeyValueCoding *record, const MPMatchContext &context) const
{
    if (!record)
        return false;
    // Without criteria, any mode gives false and all mode true. Any mode value other than 1 is
    // treated as all mode.
    if (m_matchMode == anyMode) {
        return std::any_of(m_criteria.begin(), m_criteria.end(),
            [&](const auto &c) { return c->testForMatchWithObject(record, context); });
    }
    return std::all_of(m_criteria.begin(), m_criteria.end(),
        [&](const auto &c) { return c->testForMatchWithObject(record, context); });
}

namespace {
const QString matchModeKey = QStringLiteral("mp_sq_matchmode");
const QString searchModeKey = QStringLiteral("mp_sq_searchmode");
const QString wrapsKey = QStringLiteral("mp_sq_wraps");
const QString criteriaKey = QStringLiteral("mp_sq_criteria");
const QString auxiliaryDataKey = QStringLiteral("mp_sq_auxiliarydata");
} // namespace

ArchivedObject MPSearchQuery::encode() const
{
    ArchivedObject archived { QString::fromLatin1(archiveClassName) };
    archived.encodeInt32(matchModeKey, m_matchMode);
    archived.encodeInt32(searchModeKey, m_searchMode);
    archived.encodeBool(wrapsKey, m_wraps);
    // A list emptied by removals is written as an empty array, a list that never existed as a null
    // value.
    if (m_hasCriteriaList) {
        QVariantList criteria;
        criteria.reserve(qsizetype(m_criteria.size()));
        for (const auto &criterion : m_criteria)
            criteria.append(QVariant::fromValue(criterion->encode()));
        archived.encodeObject(criteriaKey, criteria);
    } else {
        archived.encodeObject(criteriaKey, QVariant());
    }
    archived.encodeObject(auxiliaryDataKey, m_auxiliaryData ? QVariant(*m_auxiliaryData) : QVariant());
    return archived;
}

std::unique_ptr<MPSearchQuery> MPSearchQuery::decode(const ArchivedObject &archived)
{
    auto query = std::make_unique<MPSearchQuery>();
    // Modes are taken over unchecked. A missing search mode becomes 0, firstMatchMode, whereas a
    // new query starts with allMatchesMode.
    query->m_matchMode = archived.decodeInt32(matchModeKey);
    query->m_searchMode = archived.decodeInt32(searchModeKey);
    query->m_wraps = archived.decodeBool(wrapsKey);
    if (const std::optional<QVariantList> criteria = archived.decodeArray(criteriaKey)) {
        query->m_hasCriteriaList = true;
        const QString criterionClass = QString::fromLatin1(MPSearchCriterion::archiveClassName);
        for (const QVariant &item : *criteria) {
            if (const std::optional<ArchivedObject> criterion = ArchivedObject::fromVariant(item, criterionClass))
                query->m_criteria.push_back(MPSearchCriterion::decode(*criterion));
        }
    }
    const QVariant auxiliary = archived.decodeObject(auxiliaryDataKey);
    // An empty map still counts as present; a value of another type leaves the auxiliary data
    // absent.
    if (auxiliary.typeId() == QMetaType::QVariantMap)
        query->m_auxiliaryData = auxiliary.toMap();
    return query;
}

bool operator==(const MPSearchQuery &a, const MPSearchQuery &b)
{
    // Criteria are compared by content and in order, and passing both end iterators makes lists of
    // different length unequal.
    return a.m_matchMode == b.m_matchMode && a.m_searchMode == b.m_searchMode && a.m_wraps == b.m_wraps
        && a.m_hasCriteriaList == b.m_hasCriteriaList && a.m_auxiliaryData == b.m_auxiliaryData
        && std::equal(a.m_criteria.begin(), a.m_criteria.end(), b.m_criteria.begin(), b.m_criteria.end(),
            [](const auto &x, const auto &y) { return *x == *y; });
}
