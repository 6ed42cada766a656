#pragma once

#include "MPMatchContext.h"
#include "MPSearchCriterion.h"
#include "model/KeyValueCoding.h"

#include <QList>
#include <QVariantMap>

#include <iterator>
#include <memory>
#include <optional>
#include <ranges>
#include <type_traits>
#include <vector>

// A match mode and an ordered list of criteria. Runs over records through KeyValueCoding only.
class MPSearchQuery
{
public:
    static constexpr int allMode = 0;
    static constexpr int anyMode = 1;
    static constexpr int firstMatchMode = 0;
    static constexpr int allMatchesMode = 1;
    static constexpr int lastMatchMode = 2;

    MPSearchQuery() = default;
    MPSearchQuery(const MPSearchQuery &other);
    MPSearchQuery &operator=(const MPSearchQuery &other);
    MPSearchQuery(MPSearchQuery &&) = default;
    MPSearchQuery &operator=(MPSearchQuery &&) = default;
    ~MPSearchQuery();

    // An independent copy with the transient search position cleared.
    std::unique_ptr<MPSearchQuery> clone() const;

    // Appends the criterion (owned from now on); returns its index.
    int addCriterion(std::unique_ptr<MPSearchCriterion> criterion);
    // Removes and deletes the criterion; a criterion of another query is left alone.
    void removeCriterion(const MPSearchCriterion *criterion);
    void removeCriterionAtIndex(int index);
    // Hands the criterion back to the caller instead of deleting it (the editor moves criteria around).
    std::unique_ptr<MPSearchCriterion> takeCriterion(const MPSearchCriterion *criterion);
    MPSearchCriterion *criterionAtIndex(int index) const;
    int criteriaCount() const { return int(m_criteria.size()); }
    // Whether the list exists at all: a query that never had a criterion stores none.
    bool hasCriteriaList() const { return m_hasCriteriaList; }

    int matchMode() const { return m_matchMode; }
    void setMatchMode(int mode) { m_matchMode = mode; }
    int searchMode() const { return m_searchMode; }
    void setSearchMode(int mode) { m_searchMode = mode; }
    bool wraps() const { return m_wraps; }
    void setWraps(bool wraps) { m_wraps = wraps; }
    const std::optional<QVariantMap> &auxiliaryData() const { return m_auxiliaryData; }
    void setAuxiliaryData(const std::optional<QVariantMap> &data) { m_auxiliaryData = data; }

    // Position (index + 1) of the record at which the last first-match search stopped; 0 if none.
    int lastFoundPosition() const { return m_position; }
    void reset() { m_position = 0; }

    // All mode: every criterion matches (true without criteria); any mode: at least one does.
    bool queryMatchesObject(const KeyValueCoding *record) const;
    bool queryMatchesObject(const KeyValueCoding *record, const MPMatchContext &context) const;

    // The matching records of the list, in walking order; a query without criteria finds nothing.
    // Accepts any range of pointers or smart pointers to KeyValueCoding records and answers raw
    // pointers; the list itself is not changed.
    template<std::ranges::bidirectional_range Range> auto findAllMatchingObjectsIn(const Range &records) const;

    // Keyed archiving as an "MPSearchQuery" object; reading clears the transient position, skips
    // list items that are not criteria, and reads a missing integer as 0 and a missing flag as false.
    static constexpr const char *archiveClassName = "MPSearchQuery";
    ArchivedObject encode() const;
    static std::unique_ptr<MPSearchQuery> decode(const ArchivedObject &archived);

    friend bool operator==(const MPSearchQuery &a, const MPSearchQuery &b);

private:
    bool stopsAtFirstMatch() const { return m_searchMode == firstMatchMode || m_searchMode == lastMatchMode; }

    int m_matchMode = allMode;
    int m_searchMode = allMatchesMode;
    bool m_wraps = true;
    bool m_hasCriteriaList = false;
    std::vector<std::unique_ptr<MPSearchCriterion>> m_criteria;
    std::optional<QVariantMap> m_auxiliaryData;
    // Transient: the only state a search changes, so searching works on const queries.
    mutable int m_position = 0;
};

template<std::ranges::bidirectional_range Range>
auto MPSearchQuery::findAllMatchingObjectsIn(const Range &records) const
{
    using Record = std::remove_reference_t<decltype(*std::to_address(*std::ranges::begin(records)))>;
    static_assert(std::is_base_of_v<KeyValueCoding, std::remove_cv_t<Record>>, "records must be KeyValueCoding");
    QList<Record *> found;
    if (std::ranges::empty(records) || criteriaCount() == 0)
        return found;
    const MPMatchContext context = MPMatchContext::current();
    const auto visit = [&](auto first, auto last) {
        int position = 0;
        for (auto it = first; it != last; ++it) {
            ++position;
            Record *record = std::to_address(*it);
            if (!queryMatchesObject(record, context))
                continue;
            found.append(record);
            if (stopsAtFirstMatch()) {
                m_position
                    = m_searchMode == lastMatchMode ? int(std::ranges::distance(records)) - position + 1 : position;
                return;
            }
        }
    };
    if (m_searchMode == lastMatchMode)
        visit(std::ranges::rbegin(records), std::ranges::rend(records));
    else
        visit(std::ranges::begin(records), std::ranges::end(records));
    return found;
}
