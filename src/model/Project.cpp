/*
 * Keeps a project's billing data together with the list of entries it owns, and works out minutes
 * and wages from that list on each call, with nothing cached. Entries added one at a time go
 * through insertEntry, which sets the parent, and removal goes through deleteEntry, which returns
 * ownership to the caller. The formatted texts are built on the totals, and valueForKey reaches
 * the same getters by name through a lookup table.
 */
#include "Project.h"

#include "CurrencyFormatter.h"
#include "Entry.h"
#include "EntryFilterQuestion.h"
#include "FlatFeeEntry.h"
#include "HelpFunctions.h"
#include "platform/Locale.h"

#include <QHash>

#include <algorithm>

namespace {

using Getter = QVariant (*)(const Project &);

// Turns a null string into an empty one, so a text key that is unset still yields a text value and
// can be told apart from an unknown key, which yields an invalid QVariant.
QVariant textValue(const QString &text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// Built once, on the first call, and shared by all projects. The lambdas capture nothing, which is
// what lets them be stored as plain function pointers; a new key needs one more row here.
const QHash<QString, Getter> &projectGetters()
{
    static const QHash<QString, Getter> getters = {
        { QStringLiteral("name"), [](const Project &p) { return textValue(p.name()); } },
        { QStringLiteral("description"), [](const Project &p) { return textValue(p.description()); } },
        { QStringLiteral("hourlyWage"), [](const Project &p) { return QVariant(p.hourlyWage()); } },
        { QStringLiteral("totalWages"), [](const Project &p) { return QVariant(p.totalWages()); } },
        { QStringLiteral("totalDuration"), [](const Project &p) { return QVariant(p.totalDuration()); } },
        { QStringLiteral("customer"), [](const Project &p) { return QVariant(p.customer()); } },
        { QStringLiteral("customerID"), [](const Project &p) { return QVariant(p.customer()); } },
        { QStringLiteral("tags"), [](const Project &p) { return textValue(p.tags()); } },
        { QStringLiteral("roundWhat"), [](const Project &p) { return QVariant(p.roundWhat()); } },
        { QStringLiteral("roundTo"), [](const Project &p) { return QVariant(p.roundTo()); } },
        { QStringLiteral("roundType"), [](const Project &p) { return QVariant(p.roundType()); } },
        { QStringLiteral("expanded"), [](const Project &p) { return QVariant(p.expanded()); } },
        { QStringLiteral("totalPauseTime"), [](const Project &p) { return QVariant(p.totalPauseTime()); } },
        { QStringLiteral("attachments"), [](const Project &p) { return QVariant(p.attachments()); } },
    };
    return getters;
}

} // namespace

// Empty texts are passed instead of null ones, and -1 stands for no customer.
Project::Project()
    : Project(QStringLiteral(""), QStringLiteral(""), 0.0f, 0, 0, 0, -1, QStringLiteral(""))
{
}

Project::Project(const QString &name, const QString &description, float hourlyWage, int roundWhat, int roundTo,
    int roundType, int customer, const QString &tags)
    : name_(name)
    , description_(description)
    , hourlyWage_(hourlyWage)
    , roundWhat_(roundWhat)
    , roundTo_(roundTo)
    , roundType_(roundType)
    , customer_(customer)
    , tags_(tags)
{
}

// Defined here because the header only forward-declares EntryBase, and destroying the owned
// entries needs the full type.
Project::~Project() = default;

// ---- entry list ---------------------------------------------------------------------------------

void Project::setEntries(EntryList entries)
{
    // The former entries are destroyed by this assignment unless takeEntries() was called first.
    // The new list must hold no null pointers, because each one is dereferenced below.
    entries_ = std::move(entries);
    for (const auto &entry : entries_)
        entry->setParent(this);
}

Project::EntryList Project::takeEntries()
{
    // The project is left with an empty list, while the entries handed out keep the parent they
    // had.
    return std::exchange(entries_, EntryList());
}

Entry *Project::addEntry(std::unique_ptr<Entry> entry)
{
    // The cast holds because insertEntry returns the very object it was given, or null when it was
    // given null.
    return static_cast<Entry *>(appendEntry(std::move(entry)));
}

FlatFeeEntry *Project::addFlatFeeEntry(std::unique_ptr<FlatFeeEntry> entry)
{
    return static_cast<FlatFeeEntry *>(appendEntry(std::move(entry)));
}

EntryBase *Project::appendEntry(std::unique_ptr<EntryBase> entry)
{
    return insertEntry(entries_.size(), std::move(entry));
}

EntryBase *Project::insertEntry(std::size_t index, std::unique_ptr<EntryBase> entry)
{
    if (!entry)
        return nullptr;
    // The parent is set and the raw pointer is read before the move, since the move leaves the
    // unique_ptr empty.
    entry->setParent(this);
    EntryBase *added = entry.get();
    // Clamping keeps the iterator in range: index 10 in a list of 3 inserts at 3, which is the
    // end.
    entries_.insert(entries_.begin() + qsizetype(std::min(index, entries_.size())), std::move(entry));
    return added;
}

std::unique_ptr<EntryBase> Project::deleteEntry(const EntryBase *entry)
{
    const int index = indexOfEntry(entry);
    if (index < 0)
        return nullptr;
    // Ownership has to be moved out before the erase, or the erase would destroy the entry.
    std::unique_ptr<EntryBase> taken = std::move(entries_[std::size_t(index)]);
    entries_.erase(entries_.begin() + index);
    return taken;
}

std::unique_ptr<EntryBase> Project::deleteFlatFeeEntry(const FlatFeeEntry *entry)
{
    return deleteEntry(entry);
}

// Looks for the same object by address, so an entry with equal contents does not match.
int Project::indexOfEntry(const EntryBase *entry) const
{
    const auto found = std::find_if(
        entries_.cbegin(), entries_.cend(), [entry](const auto &candidate) { return candidate.get() == entry; });
    return found == entries_.cend() ? -1 : int(found - entries_.cbegin());
}

// The order must be strict: isBefore has to return false for two equal entries, or the sort has
// undefined behaviour.
void Project::sortEntries(const EntryOrder &isBefore)
{
    std::stable_sort(
        entries_.begin(), entries_.end(), [&isBefore](const auto &a, const auto &b) { return isBefore(*a, *b); });
}

// ---- totals -------------------------------------------------------------------------------------

int Project::totalTime(bool effective) const
{
    int total = 0;
    for (const auto &entry : entries_) {
        if (!entry->isWorking())
            total += effective ? entry->effectiveDuration() : entry->time();
    }
    return total;
}

int Project::totalPauseTime() const
{
    int total = 0;
    for (const auto &entry : entries_) {
        // The flat-fee test guards the cast below, which is valid for timer entries only.
        if (!entry->isFlatFee() && !entry->isWorking())
            total += static_cast<const Entry &>(*entry).netPauseTime();
    }
    return total;
}

float Project::totalWages() const
{
    // The wage is applied once to the total minutes, in double precision, then narrowed; flat fees
    // are added in single precision.
    float wages = float(totalTime(true) / 60.0 * hourlyWage_);
    // With 90 effective minutes, a wage of 40 and one flat fee of 25, wages starts at 60 and ends
    // at 85.
    for (const auto &entry : entries_) {
        if (entry->isFlatFee())
            wages += static_cast<const FlatFeeEntry &>(*entry).amount();
    }
    return wages;
}

// Here the wage is applied entry by entry and narrowed to float after each step, because entries
// can drop out one at a time. Even with nothing filtered, the last digits can therefore differ
// from totalWages().
float Project::totalWagesWithFilter(bool apply, const EntryFilterQuestion *filter) const
{
    // A question passed in wins over the stored one; if both are null, every entry is kept, even
    // with apply set.
    const EntryFilterQuestion *question = filter ? filter : entryFilter_;
    float wages = 0.0f;
    for (const auto &entry : entries_) {
        if (apply && question && question->isEntryFiltered(entry.get()))
            continue;
        if (entry->isFlatFee())
            wages += static_cast<const FlatFeeEntry &>(*entry).amount();
        else if (!entry->isWorking())
            wages = float(wages + entry->effectiveDuration() / 60.0 * hourlyWage_);
    }
    return wages;
}

// ---- texts --------------------------------------------------------------------------------------

QString Project::formattedMoney(double amount) const
{
    // All money texts of the project come through here, so setting a formatter changes them
    // together.
    return currencyFormatter_ ? currencyFormatter_->stringFromNumber(amount) : Locale::formatCurrency(amount);
}

QString Project::formattedHourlyWage() const
{
    return formattedMoney(hourlyWage_);
}

QString Project::formattedTotalWages() const
{
    return formattedMoney(totalWages());
}

QString Project::formattedTotalWagesWithFilter(bool apply, const EntryFilterQuestion *filter) const
{
    return formattedMoney(totalWagesWithFilter(apply, filter));
}

QString Project::formattedTotalTime(bool effective) const
{
    return HelpFunctions::makeStringFromMinutes(totalTime(effective));
}

QString Project::formattedTotalPauseTime() const
{
    return HelpFunctions::makeStringFromMinutes(totalPauseTime());
}

QString Project::htmlDescription() const
{
    return HelpFunctions::htmlFromText(description_);
}

std::unique_ptr<Project> Project::copy() const
{
    // The entry filter is not carried over either, so filtered wages of the copy need a question
    // passed in.
    return std::make_unique<Project>(
        name_, description_, hourlyWage_, roundWhat_, roundTo_, roundType_, customer_, tags_);
}

QVariant Project::valueForKey(const QString &key) const
{
    const auto getter = projectGetters().constFind(key);
    return getter == projectGetters().cend() ? QVariant() : (*getter)(*this);
}
