#pragma once

#include "AttachmentHolder.h"
#include "KeyValueCoding.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class Project;

// What timer entries and flat-fee entries have in common. Lists, filters, totals and exports walk
// a project's mixed entry list through this interface; flat-fee entries answer the time questions
// with fixed values (no period, never working, finished, 0 minutes).
//
// The day, description, tags and check mark are stored here for both kinds. Durations are whole
// minutes; moments are QDateTime in the user's time zone, null when a stored text does not parse.
class EntryBase : public KeyValueCoding, public AttachmentHolder
{
public:
    ~EntryBase() override;
    EntryBase(const EntryBase &) = delete;
    EntryBase &operator=(const EntryBase &) = delete;

    virtual bool isFlatFee() const = 0;

    // Gross minutes, pause minutes and their difference, with the parent's duration rounding.
    virtual int time() const = 0;
    virtual int pauseTime() const = 0;
    virtual int effectiveDuration() const = 0;
    virtual bool isWorking() const = 0;
    virtual bool isFinished() const = 0;
    virtual bool isPaused() const = 0;
    virtual bool hasPeriod() const = 0;
    // The first and the last day at 00:00; null when unknown (a working timer has no last day).
    virtual QDateTime fromDateAsDate() const = 0;
    virtual QDateTime toDateAsDate() const = 0;
    // The day the entry belongs to (its start day for a period entry), for sorting and grouping.
    // Cheap: parsed once per change of the text.
    virtual QDate startDay() const = 0;

    // A new record with the values that undo snapshots and copies keep (see each kind).
    virtual std::unique_ptr<EntryBase> copyEntry() const = 0;
    // The clipboard forms: the values of the kind's copyKeys, and one line of plain text.
    virtual QVariantMap dictionaryRepresentation() const = 0;
    virtual void setValuesForKeys(const QVariantMap &values) = 0;
    virtual QString stringDescription() const = 0;

    // The day text "dd.MM.yyyy" (of a plain timer entry or a flat-fee entry; "" for a period entry).
    const QString &date() const { return date_; }
    void setDate(const QString &date);
    const QString &comment() const { return comment_; }
    void setComment(const QString &comment) { comment_ = comment; }
    const QString &tags() const { return tags_; }
    void setTags(const QString &tags) { tags_ = tags; }
    bool isChecked() const { return checked_; }
    void setChecked(bool checked) { checked_ = checked; }
    // The project holding the entry; not owned.
    Project *parent() const { return parent_; }
    void setParent(Project *parent) { parent_ = parent; }

    // The day in the list date style ("listDateFormat"); "" when the day does not parse.
    QString formattedDay() const;
    QString htmlComment() const;

    // Answers the keys common to both kinds: "effectiveDuration", "time", "pauseTime",
    // "fromDateAsDate", "toDateAsDate", "isFinished", "isWorking", "isPaused", "hasPeriod",
    // "isChecked", "comment", "tags", "date", "attachments", "isFlatFee".
    QVariant valueForKey(const QString &key) const override;
    // The same keys but "attachments".
    bool typedValueForKey(int keyNumber, KeyValue &value) const override;

protected:
    EntryBase() = default;
    // The day text parsed, and its 00:00 moment; both cached until the text changes.
    QDate dayOfDate() const;
    QDateTime dayMoment() const;

    QString date_;
    QString comment_;
    QString tags_;
    bool checked_ = false;
    Project *parent_ = nullptr;

private:
    mutable std::optional<QDate> parsedDate_;
    mutable std::optional<QDateTime> dayMoment_;
};
