/*
 * Computes an entry's durations, pause sums, moments and display texts from its stored day and
 * time texts, its stored minutes and its list of pauses. Texts are parsed on first use and the
 * results kept in a per-entry cache, which the text setters clear. Gross time comes from time(),
 * pauses from pauseTime(), and effectiveDuration() combines the two. pause() and resume() move an
 * entry between its states, turning open pauses and gaps into finished pauses. Generic access by
 * key goes through two getter tables first and then the base class, while copies carry the raw
 * stored values.
 */
#include "Entry.h"

#include "HelpFunctions.h"
#include "Project.h"
#include "platform/Clock.h"
#include "platform/Locale.h"
#include "platform/Settings.h"

#include <QHash>

#include <cmath>
#include <optional>

namespace {

using Getter = QVariant (*)(const Entry &);

// An unknown moment becomes an invalid variant instead of a variant holding an invalid date, so
// callers can test for absence with isValid().
QVariant dateValue(const QDateTime &moment)
{
    return moment.isValid() ? QVariant(moment) : QVariant();
}

// Turns a null text into an empty one, so key readers get a text even for the end of a working
// entry.
QVariant textValue(const QString &text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// The counterpart for reading dictionaries: an absent value gives a null text, not an empty one.
QString optionalText(const QVariant &value)
{
    return value.isValid() ? value.toString() : QString();
}

// The result is in local time; a day text that does not parse gives a null moment.
QDateTime dayAtMidnight(const QString &day)
{
    const QDate date = HelpFunctions::dateFromDayString(day);
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

// Adds the seconds between two moments to a minute count the way every running sum does here: in
// floating point, truncated toward zero afterwards.
int addElapsed(int sum, const QDateTime &from, const QDateTime &to)
{
    // An unknown end leaves the sum as it was.
    if (!from.isValid() || !to.isValid())
        return sum;
    // The fraction is lost at each step, not once at the end: two stretches of 90 seconds added to
    // 0 give 1, then 2.5 cut to 2, although together they last 3 minutes. Changing this would
    // change existing totals.
    return int(std::trunc(sum + double(from.msecsTo(to)) / 1000.0 / 60.0));
}

QString cachedLocalTimeFormat;

const QHash<QString, Getter> &entryGetters()
{
    // Built once on first use. The same keys and answers appear in typedEntryGetters(), so a key
    // added or changed here needs the same change there.
    static const QHash<QString, Getter> getters = {
        { QStringLiteral("fromTime"), [](const Entry &e) { return textValue(e.fromTime()); } },
        { QStringLiteral("fromDate"), [](const Entry &e) { return textValue(e.fromDate()); } },
        { QStringLiteral("toTime"), [](const Entry &e) { return textValue(e.toTime()); } },
        { QStringLiteral("toDate"), [](const Entry &e) { return textValue(e.toDate()); } },
        { QStringLiteral("pausedAt"), [](const Entry &e) { return dateValue(e.pausedAt()); } },
        { QStringLiteral("fromAsDate"), [](const Entry &e) { return dateValue(e.fromAsDate()); } },
        { QStringLiteral("toAsDate"), [](const Entry &e) { return dateValue(e.toAsDate()); } },
        { QStringLiteral("netPauseTime"), [](const Entry &e) { return QVariant(e.netPauseTime()); } },
        { QStringLiteral("minutes"), [](const Entry &e) { return QVariant(e.minutes()); } },
        // A working entry has no last day: it answers an empty text, which no date criterion matches.
        { QStringLiteral("toDateAsDate"),
            [](const Entry &e) {
                return e.isWorking() && e.hasPeriod() ? QVariant(QStringLiteral("")) : dateValue(e.toDateAsDate());
            } },
    };
    return getters;
}

const TypedGetterTable<Entry> &typedEntryGetters()
{
    // Static, so the text outlives the values made from it and the lambda below can use it without
    // a capture.
    static const QString noDay = QStringLiteral("");
    static const TypedGetterTable<Entry> getters = {
        { "fromTime", [](const Entry &e) { return KeyValue::ofText(e.fromTime()); } },
        { "fromDate", [](const Entry &e) { return KeyValue::ofText(e.fromDate()); } },
        { "toTime", [](const Entry &e) { return KeyValue::ofText(e.toTime()); } },
        { "toDate", [](const Entry &e) { return KeyValue::ofText(e.toDate()); } },
        { "pausedAt", [](const Entry &e) { return KeyValue::ofMoment(e.pausedAt()); } },
        { "fromAsDate", [](const Entry &e) { return KeyValue::ofMoment(e.fromAsDate()); } },
        { "toAsDate", [](const Entry &e) { return KeyValue::ofMoment(e.toAsDate()); } },
        { "netPauseTime", [](const Entry &e) { return KeyValue::ofInt(e.netPauseTime()); } },
        { "minutes", [](const Entry &e) { return KeyValue::ofInt(e.minutes()); } },
        { "toDateAsDate",
            [](const Entry &e) {
                // Same rule as in entryGetters(): a working period entry answers an empty text,
                // while a plain entry still answers its day.
                return e.isWorking() && e.hasPeriod() ? KeyValue::ofText(noDay) : KeyValue::ofMoment(e.toDateAsDate());
            } },
    };
    return getters;
}

} // namespace

Entry::Entry() = default;

Entry::~Entry() = default;

void Entry::setFromTime(const QString &fromTime)
{
    fromTime_ = fromTime;
    // Only the full start moment depends on the time; the cached days come from the date text
    // alone and stay valid.
    cache().from.reset();
}

void Entry::setFromDate(const QString &fromDate)
{
    fromDate_ = fromDate;
    // Three cached values derive from this text. Leaving one behind would make the start moment,
    // the start day and filters disagree.
    cache().from.reset();
    cache().fromDay.reset();
    cache().fromDayDate.reset();
}

void Entry::setToTime(const QString &toTime)
{
    toTime_ = toTime;
    cache().to.reset();
}

void Entry::setToDate(const QString &toDate)
{
    toDate_ = toDate;
    // Both the end moment and the end day are parsed from this text.
    cache().to.reset();
    cache().toDay.reset();
}

// ---- pauses -------------------------------------------------------------------------------------

void Entry::setPauseEntries(PauseList pauses)
{
    // The previous pauses are destroyed here, so pointers obtained from addPauseEntry() or
    // pauseEntries() must not be used afterwards.
    pause_entries_ = std::move(pauses);
}

Entry::PauseList Entry::takePauseEntries()
{
    // The caller becomes the owner and the entry is left with an empty list.
    return std::exchange(pause_entries_, PauseList());
}

PauseEntry *Entry::addPauseEntry(std::unique_ptr<PauseEntry> pause)
{
    return insertPauseEntry(pause_entries_.size(), std::move(pause));
}

PauseEntry *Entry::insertPauseEntry(std::size_t index, std::unique_ptr<PauseEntry> pause)
{
    if (!pause)
        return nullptr;
    // Taken before the move below empties the smart pointer. The address stays valid when the
    // vector grows, since only the smart pointers move, and ends with the pause's removal.
    PauseEntry *added = pause.get();
    // Clamped because inserting past the end is undefined: index 5 in a list of 2 becomes position
    // 2.
    const auto position = pause_entries_.begin() + qsizetype(std::min(index, pause_entries_.size()));
    pause_entries_.insert(position, std::move(pause));
    return added;
}

std::unique_ptr<PauseEntry> Entry::takePauseEntry(const PauseEntry *pause)
{
    // Matches by address, so another pause with the same times is not taken by mistake.
    const auto found = std::find_if(pause_entries_.begin(), pause_entries_.end(),
        [pause](const auto &candidate) { return candidate.get() == pause; });
    if (found == pause_entries_.end())
        return nullptr;
    // Ownership must leave the slot before erase(), which would otherwise destroy the pause.
    std::unique_ptr<PauseEntry> taken = std::move(*found);
    pause_entries_.erase(found);
    return taken;
}

// ---- durations ----------------------------------------------------------------------------------

int Entry::time() const
{
    // Plain and finished entries report the stored minutes; editing the start or end texts alone
    // does not change them.
    int minutes = minutes_;
    if (working_) {
        // An open pause is part of the running time; pauseTime() takes it off again.
        minutes = HelpFunctions::minutesBetween(fromAsDatePeriod(), Clock::currentDateTime());
    }
    // Rounding is a setting of the parent, so an entry without one keeps its exact minutes.
    if (parent_ && parent_->roundWhat() == HelpFunctions::RoundDuration)
        minutes = HelpFunctions::roundDuration(minutes, parent_->roundType(), parent_->roundTo());
    return minutes;
}

int Entry::pauseTime() const
{
    // Counts the whole pause list, wherever the pauses lie; pauseTimeWithPeriod() is the variant
    // limited to a period.
    int sum = 0;
    for (const auto &pause : pause_entries_)
        sum += pause->duration();
    // The open pause is not in the list yet. Counting it here balances the gross time, which runs
    // on: started at 09:00, paused at 10:00 and read at 10:30, an unrounded entry has 90 gross
    // minutes, 30 of pause and 60 effective.
    if (isPaused())
        sum = addElapsed(sum, paused_at_, Clock::currentDateTime());
    return sum;
}

int Entry::effectiveDuration() const
{
    // time() may already be rounded, but taking off the pauses can leave an unrounded value again:
    // 60 minus 7 is 53. That is why rounding follows a second time.
    int duration = time() - pauseTime();
    if (parent_ && parent_->roundWhat() == HelpFunctions::RoundDuration)
        duration = HelpFunctions::roundDuration(duration, parent_->roundType(), parent_->roundTo());
    return duration;
}

int Entry::netPauseTime() const
{
    if (!hasPeriod_)
        return 0;
    const QDateTime start = fromAsDatePeriod();
    // An empty end date means the entry has no end yet, so the period reaches up to now.
    const QDateTime end = toDate_.isEmpty() ? Clock::currentDateTime() : toAsDatePeriod();
    return pauseTimeWithPeriod(start, end);
}

int Entry::pauseTimeWithPeriod(const QDateTime &from, const QDateTime &to) const
{
    int sum = 0;
    // A period whose ends are unknown holds no pause time of its own.
    if (from.isValid() && to.isValid()) {
        for (const auto &pause : pause_entries_) {
            const QDateTime &f = pause->from();
            const QDateTime &t = pause->to();
            // A pause with an unknown end cannot be placed in the period and is left out, though
            // pauseTime() still adds its duration.
            if (!f.isValid() || !t.isValid())
                continue;
            // Pauses wholly outside are skipped; one that merely touches an edge gets past this
            // test but adds nothing below.
            if (t < from || f > to)
                continue;
            if (f < from && t > to) {
                // A pause enclosing the whole period is not counted: pausing an entry can only make
                // pauses inside its period, and totals of existing data must not change.
                continue;
            }
            // Pauses inside count in full, others only by their overlap. For a period from 09:00
            // to 17:00, a pause from 08:30 to 09:30 adds 30 minutes and one from 16:45 to 17:15
            // adds 15.
            if (f >= from && t <= to) {
                sum += pause->duration();
            } else if (f < from && t > from) {
                sum = addElapsed(sum, from, t);
            } else if (f < to && t > to) {
                sum = addElapsed(sum, f, to);
            }
        }
    }
    if (isPaused())
        sum = addElapsed(sum, paused_at_, Clock::currentDateTime());
    return sum;
}

// ---- state changes ------------------------------------------------------------------------------

void Entry::pause()
{
    // The guard keeps the first pause moment when called twice; overwriting it would lose the
    // pause time already passed. The entry stays marked as working while paused.
    if (working_ && !isPaused())
        paused_at_ = Clock::currentDateTime();
}

void Entry::resume()
{
    if (!hasPeriod_)
        return;
    // Read once, so the moment used does not depend on which branch runs.
    const QDateTime now = Clock::currentDateTime();
    if (isPaused()) {
        // The pause must be stored before the moment is cleared, since it is built from it.
        addPauseEntry(std::make_unique<PauseEntry>(paused_at_, now));
        paused_at_ = QDateTime();
    } else if (!working_) {
        // Continuing: the time since the old end becomes a pause. An end that cannot be read gives
        // no pause rather than one with an unknown start.
        const QDateTime end = HelpFunctions::makeDateFromDateString(toDate_, toTime_);
        // An entry that ended at 12:00 and continues at 13:00 gets a pause from 12:00 to 13:00, so
        // the hour between does not count as work.
        if (end.isValid())
            addPauseEntry(std::make_unique<PauseEntry>(end, now));
        working_ = true;
        // Cleared only after the old end was read above. The setters also drop the cached end, and
        // from here time() counts from the start text instead of using the stored minutes.
        setToTime(QString());
        setToDate(QString());
    }
}

// ---- moments ------------------------------------------------------------------------------------

QDateTime Entry::fromAsDatePeriod() const
{
    // An unreadable text is cached too, as a null moment in a filled optional, so it is not parsed
    // again on each call. This const method writes to the entry, so two threads must not call it
    // on one entry at once.
    if (!cache().from)
        cache().from = HelpFunctions::makeDateFromDateString(fromDate_, fromTime_);
    return *cache().from;
}

QDateTime Entry::toAsDatePeriod() const
{
    if (!cache().to)
        cache().to = HelpFunctions::makeDateFromDateString(toDate_, toTime_);
    return *cache().to;
}

QDateTime Entry::fromAsDate() const
{
    return hasPeriod_ ? fromAsDatePeriod() : dayMoment();
}

QDateTime Entry::toAsDate() const
{
    if (!hasPeriod_)
        return dayMoment();
    // Tested before the cache, so a working entry has no end even if end texts were set.
    if (working_)
        return {};
    return toAsDatePeriod();
}

QDateTime Entry::fromDateAsDate() const
{
    if (!hasPeriod_)
        return dayMoment();
    // Kept apart from the full start moment, so the day is still known when the time text cannot
    // be read.
    if (!cache().fromDay)
        cache().fromDay = dayAtMidnight(fromDate_);
    return *cache().fromDay;
}

QDateTime Entry::toDateAsDate() const
{
    if (!hasPeriod_)
        return dayMoment();
    if (working_)
        return {};
    if (!cache().toDay)
        cache().toDay = dayAtMidnight(toDate_);
    return *cache().toDay;
}

QDate Entry::startDay() const
{
    if (!hasPeriod_)
        return dayOfDate();
    // A plain date is cached separately, which spares callers that need just the day a conversion
    // from a moment.
    if (!cache().fromDayDate)
        cache().fromDayDate = HelpFunctions::dateFromDayString(fromDate_);
    return *cache().fromDayDate;
}

// ---- texts --------------------------------------------------------------------------------------

namespace {

QString formattedDayText(const QString &day, bool medium)
{
    const QDate date = HelpFunctions::dateFromDayString(day);
    if (!date.isValid())
        return {};
    // The medium form uses a fixed style, while the other follows the user's list setting, read at
    // each call.
    return Locale::formatDate(date, medium ? 2 : Settings::intValue(QStringLiteral("listDateFormat")));
}

} // namespace

QString Entry::formattedFromDate(bool medium) const
{
    return formattedDayText(fromDate_, medium);
}

QString Entry::formattedToDate(bool medium) const
{
    return formattedDayText(toDate_, medium);
}

QString Entry::formattedFromTime() const
{
    // The empty test spares parsing a text that has no time to show.
    return fromTime_.isEmpty() ? QString() : localisedTimeString(fromTime_);
}

QString Entry::formattedToTime() const
{
    return toTime_.isEmpty() ? QString() : localisedTimeString(toTime_);
}

QString Entry::formattedTime() const
{
    return HelpFunctions::makeStringFromMinutes(time());
}

QString Entry::formattedEffectiveTime() const
{
    return HelpFunctions::makeStringFromMinutes(effectiveDuration());
}

QString Entry::formattedPauseDuration() const
{
    return HelpFunctions::makeStringFromMinutes(pauseTime());
}

QString Entry::formattedPauseDate() const
{
    if (!isPaused())
        return QStringLiteral("--.--.----");
    // The placeholder keeps the width of a day text; localizedPauseDate() returns an empty text
    // instead.
    return HelpFunctions::makeDayString(paused_at_.toLocalTime().date());
}

QString Entry::formattedPauseTime() const
{
    if (!isPaused())
        return QStringLiteral("--:--");
    // The moment is converted to local time first, as it may be held in another time zone.
    return HelpFunctions::makeTimeString(paused_at_.toLocalTime().time());
}

QString Entry::localizedPauseDate() const
{
    if (!isPaused())
        return {};
    const QString day
        = Locale::formatDate(paused_at_.toLocalTime().date(), Settings::intValue(QStringLiteral("listDateFormat")));
    // The pause time goes through its stored text form and is parsed back, which drops the
    // seconds. The early return above matters here, because the placeholder for "not paused" is no
    // clock time.
    return day + QLatin1Char(' ') + localisedTimeString(formattedPauseTime());
}

QString Entry::stringDescription() const
{
    // The first field is the computed time(), so the text of a running entry changes from minute
    // to minute and includes rounding, unlike the stored minutes in dictionaryRepresentation().
    return QStringList { QString::number(time()), date_, fromTime_, fromDate_, toTime_, toDate_, comment_,
        QString::number(working_ ? 1 : 0), QString::number(hasPeriod_ ? 1 : 0), tags_ }
        .join(QLatin1Char(';'));
}

QString Entry::localisedTimeString(const QString &time)
{
    const QTime clock = HelpFunctions::timeFromTimeString(time);
    if (!clock.isValid())
        return {};
    determineLocalTimeFormat();
    return Locale::formatTime(clock);
}

void Entry::determineLocalTimeFormat()
{
    // Shared by all entries and kept once it is not empty, so a later change of the user's format
    // is not picked up here.
    if (cachedLocalTimeFormat.isEmpty())
        cachedLocalTimeFormat = Locale::localTimeFormat();
}

QString Entry::localTimeFormat()
{
    determineLocalTimeFormat();
    return cachedLocalTimeFormat;
}

// ---- copies -------------------------------------------------------------------------------------

std::unique_ptr<Entry> Entry::copy() const
{
    auto entry = std::make_unique<Entry>();
    entry->setDate(date_);
    entry->setFromTime(fromTime_);
    entry->setFromDate(fromDate_);
    entry->setToTime(toTime_);
    entry->setToDate(toDate_);
    entry->setComment(comment_);
    entry->setTags(tags_);
    // Copied from the field, not from time(), which would freeze a running or rounded value into
    // the copy. The cache is not copied; the new entry parses its texts when asked.
    entry->minutes_ = minutes_;
    entry->working_ = working_;
    entry->hasPeriod_ = hasPeriod_;
    entry->paused_at_ = paused_at_;
    // Pauses are copied, not shared: a snapshot must not change when the entry's pauses do.
    for (const auto &pause : pause_entries_)
        entry->pause_entries_.push_back(pause->copy());
    return entry;
}

std::unique_ptr<EntryBase> Entry::copyEntry() const
{
    // A separate method because a unique_ptr to Entry cannot override a return type of unique_ptr
    // to EntryBase.
    return copy();
}

const QStringList &Entry::copyKeys()
{
    // These keys must match those written by dictionaryRepresentation() and read by
    // setValuesForKeys().
    static const QStringList keys = {
        QStringLiteral("time"),
        QStringLiteral("date"),
        QStringLiteral("fromTime"),
        QStringLiteral("fromDate"),
        QStringLiteral("toTime"),
        QStringLiteral("tags"),
        QStringLiteral("toDate"),
        QStringLiteral("comment"),
        QStringLiteral("isWorking"),
        QStringLiteral("hasPeriod"),
        QStringLiteral("pausedAt"),
        QStringLiteral("pauseEntries"),
    };
    return keys;
}

QVariantMap Entry::dictionaryRepresentation() const
{
    // Pauses are written as dictionaries, so the map holds no pointers into this entry.
    QVariantList pauses;
    for (const auto &pause : pause_entries_)
        pauses.append(pause->dictionaryRepresentation());

    QVariantMap values;
    values.insert(QStringLiteral("time"), minutes_);
    values.insert(QStringLiteral("date"), date_);
    values.insert(QStringLiteral("fromTime"), fromTime_);
    values.insert(QStringLiteral("fromDate"), fromDate_);
    values.insert(QStringLiteral("toTime"), toTime_);
    values.insert(QStringLiteral("tags"), tags_);
    values.insert(QStringLiteral("toDate"), toDate_);
    values.insert(QStringLiteral("comment"), comment_);
    values.insert(QStringLiteral("isWorking"), working_);
    values.insert(QStringLiteral("hasPeriod"), hasPeriod_);
    values.insert(QStringLiteral("pausedAt"), dateValue(paused_at_));
    values.insert(QStringLiteral("pauseEntries"), pauses);
    return values;
}

void Entry::setValuesForKeys(const QVariantMap &values)
{
    // The map iterates in key order, not in the order of insertion. That does no harm, since each
    // key sets its own field and no setter here depends on another.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString &key = it.key();
        const QVariant &value = it.value();
        if (key == QLatin1String("time"))
            setTime(value.toInt());
        else if (key == QLatin1String("date"))
            setDate(optionalText(value));
        else if (key == QLatin1String("fromTime"))
            setFromTime(optionalText(value));
        else if (key == QLatin1String("fromDate"))
            setFromDate(optionalText(value));
        else if (key == QLatin1String("toTime"))
            setToTime(optionalText(value));
        else if (key == QLatin1String("toDate"))
            setToDate(optionalText(value));
        else if (key == QLatin1String("tags"))
            setTags(optionalText(value));
        else if (key == QLatin1String("comment"))
            setComment(optionalText(value));
        else if (key == QLatin1String("isWorking"))
            setIsWorking(value.toBool());
        else if (key == QLatin1String("hasPeriod"))
            setHasPeriod(value.toBool());
        else if (key == QLatin1String("pausedAt"))
            setPausedAt(value.metaType().id() == QMetaType::QDateTime ? value.toDateTime() : QDateTime());
        else if (key == QLatin1String("pauseEntries")) {
            // The list replaces the present pauses instead of adding to them; a value that is no
            // list leaves the entry without pauses.
            PauseList pauses;
            for (const QVariant &pause : value.toList())
                pauses.push_back(PauseEntry::fromDictionary(pause.toMap()));
            setPauseEntries(std::move(pauses));
        }
    }
}

QVariant Entry::valueForKey(const QString &key) const
{
    // The entry's own keys win over those of the base class, which answers whatever is not found
    // here.
    const auto getter = entryGetters().constFind(key);
    if (getter != entryGetters().cend())
        return (*getter)(*this);
    return EntryBase::valueForKey(key);
}

bool Entry::typedValueForKey(int keyNumber, KeyValue &value) const
{
    // The base class is asked only when the entry's table has no answer, the same order as in
    // valueForKey().
    return typedEntryGetters().read(*this, keyNumber, value) || EntryBase::typedValueForKey(keyNumber, value);
}
