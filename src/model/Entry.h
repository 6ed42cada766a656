#pragma once

#include "EntryBase.h"
#include "PauseEntry.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// A timer entry: either a plain entry (a day and a typed duration) or a period entry (start and
// end as day and time texts) that may be working — running, or paused when pausedAt is set — and
// holds its finished pauses.
//
// States: plain (no period), running (period, working, no pause moment), paused (period, working,
// pause moment), finished (period, not working). A working entry has no end texts.
class Entry final : public EntryBase
{
public:
    using PauseList = std::vector<std::unique_ptr<PauseEntry>>;

    Entry();
    ~Entry() override;

    bool isFlatFee() const override { return false; }

    // Stored texts. The end texts are null while the entry is working.
    const QString &fromTime() const { return fromTime_; }
    void setFromTime(const QString &fromTime);
    const QString &fromDate() const { return fromDate_; }
    void setFromDate(const QString &fromDate);
    const QString &toTime() const { return toTime_; }
    void setToTime(const QString &toTime);
    const QString &toDate() const { return toDate_; }
    void setToDate(const QString &toDate);

    // The moment the current pause began; null when the entry is not paused.
    const QDateTime &pausedAt() const { return paused_at_; }
    void setPausedAt(const QDateTime &pausedAt) { paused_at_ = pausedAt; }

    // time() computes the gross minutes (running entries count up to now); setTime stores the
    // minutes that a plain or finished entry keeps, and minutes() reads them back.
    int time() const override;
    void setTime(int minutes) { minutes_ = minutes; }
    int minutes() const { return minutes_; }

    bool isWorking() const override { return working_; }
    void setIsWorking(bool working) { working_ = working; }
    bool isFinished() const override { return !working_; }
    bool hasPeriod() const override { return hasPeriod_; }
    void setHasPeriod(bool hasPeriod) { hasPeriod_ = hasPeriod; }
    bool isPaused() const override { return paused_at_.isValid(); }

    // The finished pauses in the order they were added; owned by the entry.
    const PauseList &pauseEntries() const { return pause_entries_; }
    void setPauseEntries(PauseList pauses);
    PauseList takePauseEntries();
    PauseEntry *addPauseEntry(std::unique_ptr<PauseEntry> pause);
    // Inserts at the position, or appends when the position is past the end.
    PauseEntry *insertPauseEntry(std::size_t index, std::unique_ptr<PauseEntry> pause);
    // Removes the pause from the list and hands it over; nullptr when it is not in the list.
    std::unique_ptr<PauseEntry> takePauseEntry(const PauseEntry *pause);
    void deleteAllPauseEntries() { pause_entries_.clear(); }

    int pauseTime() const override;
    int effectiveDuration() const override;
    // Pause minutes inside the entry's own period (up to now while it works); 0 for a plain entry.
    int netPauseTime() const;
    int pauseTimeWithPeriod(const QDateTime &from, const QDateTime &to) const;

    // Begins a pause of a working entry that is not paused yet; otherwise does nothing.
    void pause();
    // Ends the open pause; a finished period entry continues, the time since its end becoming a
    // pause. Does nothing for a plain entry or a running one.
    void resume();

    // Start and end moments (a plain entry: its day at 00:00); null when unknown.
    QDateTime fromAsDate() const;
    QDateTime toAsDate() const;
    QDateTime fromDateAsDate() const override;
    QDateTime toDateAsDate() const override;
    QDate startDay() const override;

    // Texts for lists, details and exports.
    QString formattedFromDate() const { return formattedFromDate(false); }
    QString formattedFromDate(bool medium) const;
    QString formattedToDate() const { return formattedToDate(false); }
    QString formattedToDate(bool medium) const;
    QString formattedFromTime() const;
    QString formattedToTime() const;
    QString formattedTime() const;
    QString formattedEffectiveTime() const;
    QString formattedPauseDuration() const;
    QString formattedPauseDate() const;
    QString formattedPauseTime() const;
    QString localizedPauseDate() const;
    // "time;date;fromTime;fromDate;toTime;toDate;comment;isWorking;hasPeriod;tags"; missing texts
    // are printed empty.
    QString stringDescription() const override;

    // An "HH:mm" text in the user's local time format; "" when it does not parse.
    static QString localisedTimeString(const QString &time);
    // The user's time format without seconds, computed once per run.
    static void determineLocalTimeFormat();
    static QString localTimeFormat();

    // A new entry with the texts, stored minutes, state flags, pause moment and copies of the
    // pauses; check mark, attachments and parent are those of a new entry.
    std::unique_ptr<Entry> copy() const;
    std::unique_ptr<EntryBase> copyEntry() const override;
    // "time", "date", "fromTime", "fromDate", "toTime", "tags", "toDate", "comment", "isWorking",
    // "hasPeriod", "pausedAt", "pauseEntries".
    static const QStringList &copyKeys();
    // "time" carries the stored minutes so that a copy keeps them exactly; "pausedAt" is a
    // QDateTime or invalid; "pauseEntries" a list of the pauses' dictionaries.
    QVariantMap dictionaryRepresentation() const override;
    // Sets every copy key present in the map; other keys are ignored.
    void setValuesForKeys(const QVariantMap &values) override;

    // The common keys plus "fromTime", "fromDate", "toTime", "toDate", "pausedAt", "fromAsDate",
    // "toAsDate", "netPauseTime" and "minutes" (the stored minutes).
    QVariant valueForKey(const QString &key) const override;
    bool typedValueForKey(int keyNumber, KeyValue &value) const override;

private:
    QString fromTime_;
    QString fromDate_;
    QString toTime_;
    QString toDate_;
    QDateTime paused_at_;
    int minutes_ = 0;
    bool working_ = false;
    bool hasPeriod_ = false;
    PauseList pause_entries_;

    // Parsed moments, dropped whenever a text they come from changes. Kept inside the entry: a filter
    // pass reads them for every entry, and a separate block would cost a cache miss each.
    struct MomentCache
    {
        std::optional<QDateTime> from; // fromDate_ fromTime_
        std::optional<QDateTime> fromDay; // fromDate_ at 00:00
        std::optional<QDateTime> to; // toDate_ toTime_
        std::optional<QDateTime> toDay; // toDate_ at 00:00
        std::optional<QDate> fromDayDate;
    };
    mutable MomentCache cache_;
    MomentCache &cache() const { return cache_; }
    // The moments of the from and to texts, whatever kind of entry this is.
    QDateTime fromAsDatePeriod() const;
    QDateTime toAsDatePeriod() const;
};
