#pragma once

#include "AttachmentHolder.h"
#include "KeyValueCoding.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CurrencyFormatter;
class Entry;
class EntryBase;
class EntryFilterQuestion;
class FlatFeeEntry;

// The unit the user bills: a name, a description, an hourly wage, a rounding rule, an optional
// customer, tags, attachments and the entries (timer and flat-fee, one mixed list, owned).
// Totals leave working timers out; wages add flat fees and are kept in single precision.
class Project final : public KeyValueCoding, public AttachmentHolder
{
public:
    using EntryList = std::vector<std::unique_ptr<EntryBase>>;
    using EntryOrder = std::function<bool(const EntryBase &, const EntryBase &)>;

    // No name, no description, wage 0, no rounding, customer -1, tags "".
    Project();
    Project(const QString &name, const QString &description, float hourlyWage, int roundWhat, int roundTo,
        int roundType, int customer, const QString &tags);
    ~Project() override;
    Project(const Project &) = delete;
    Project &operator=(const Project &) = delete;

    const QString &name() const { return name_; }
    void setName(const QString &name) { name_ = name; }
    const QString &description() const { return description_; }
    void setDescription(const QString &description) { description_ = description; }
    float hourlyWage() const { return hourlyWage_; }
    void setHourlyWage(float hourlyWage) { hourlyWage_ = hourlyWage; }
    // HelpFunctions::RoundWhat / RoundType values; roundTo is the step in minutes.
    int roundWhat() const { return roundWhat_; }
    void setRoundWhat(int roundWhat) { roundWhat_ = roundWhat; }
    int roundTo() const { return roundTo_; }
    void setRoundTo(int roundTo) { roundTo_ = roundTo; }
    int roundType() const { return roundType_; }
    void setRoundType(int roundType) { roundType_ = roundType; }
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded) { expanded_ = expanded; }
    // The customer's id, -1 for none.
    int customer() const { return customer_; }
    void setCustomer(int customer) { customer_ = customer; }
    const QString &tags() const { return tags_; }
    void setTags(const QString &tags) { tags_ = tags; }

    // Not owned. Without one, money is formatted in the user's locale.
    const CurrencyFormatter *currencyFormatter() const { return currencyFormatter_; }
    void setCurrencyFormatter(const CurrencyFormatter *formatter) { currencyFormatter_ = formatter; }
    // Not owned. Answers "is this entry filtered out" for the filtered wages when no question is
    // passed to them; without one nothing is filtered out.
    const EntryFilterQuestion *entryFilter() const { return entryFilter_; }
    void setEntryFilter(const EntryFilterQuestion *filter) { entryFilter_ = filter; }

    // The entries in list order. Adding makes this project the entry's parent.
    const EntryList &entries() const { return entries_; }
    void setEntries(EntryList entries);
    EntryList takeEntries();
    Entry *addEntry(std::unique_ptr<Entry> entry);
    FlatFeeEntry *addFlatFeeEntry(std::unique_ptr<FlatFeeEntry> entry);
    EntryBase *appendEntry(std::unique_ptr<EntryBase> entry);
    // Inserts at the position, or appends when the position is past the end.
    EntryBase *insertEntry(std::size_t index, std::unique_ptr<EntryBase> entry);
    // Removes the entry from the list and hands it over (its parent stays set, so an undo step can
    // put it back); nullptr when the entry is not in this project.
    std::unique_ptr<EntryBase> deleteEntry(const EntryBase *entry);
    std::unique_ptr<EntryBase> deleteFlatFeeEntry(const FlatFeeEntry *entry);
    // The position in entries(), -1 when absent.
    int indexOfEntry(const EntryBase *entry) const;
    // Reorders the entries; entries that compare equal keep their order.
    void sortEntries(const EntryOrder &isBefore);

    // Minutes of the entries that are not working: effective durations, or gross times.
    int totalTime(bool effective) const;
    int totalDuration() const { return totalTime(true); }
    // Pause minutes inside the periods of the timer entries that are not working.
    int totalPauseTime() const;
    float totalWages() const;
    // With apply, entries that the filter question reports as filtered out do not count; the
    // question defaults to entryFilter().
    float totalWagesWithFilter(bool apply, const EntryFilterQuestion *filter = nullptr) const;

    QString formattedHourlyWage() const;
    QString formattedTotalWages() const;
    QString formattedTotalWagesWithFilter(bool apply, const EntryFilterQuestion *filter = nullptr) const;
    QString formattedTotalTime(bool effective) const;
    QString formattedTotalPauseTime() const;
    QString htmlDescription() const;
    // Text in the project's currency formatter (or the locale's).
    QString formattedMoney(double amount) const;

    // A new project with the name, description, tags, wage, rounding rule and customer; no
    // entries, no attachments, not expanded, no formatter. Serves as the undo snapshot of an edit.
    std::unique_ptr<Project> copy() const;

    // "name", "description", "hourlyWage", "totalWages", "totalDuration", "customer" (also as
    // "customerID"), "tags", "roundWhat", "roundTo", "roundType", "expanded", "totalPauseTime",
    // "attachments".
    QVariant valueForKey(const QString &key) const override;

private:
    QString name_;
    QString description_;
    float hourlyWage_ = 0.0f;
    EntryList entries_;
    int roundWhat_ = 0;
    int roundTo_ = 0;
    int roundType_ = 0;
    bool expanded_ = false;
    int customer_ = -1;
    QString tags_;
    const CurrencyFormatter *currencyFormatter_ = nullptr;
    const EntryFilterQuestion *entryFilter_ = nullptr;
};
