#pragma once

#include "KeyValueCoding.h"

#include <QDateTime>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

// One finished pause of a timer entry. Both moments are kept without their seconds (a fraction of
// a second stays), so durations are whole minutes for moments the program makes itself.
class PauseEntry : public KeyValueCoding
{
public:
    PauseEntry() = default;
    PauseEntry(const QDateTime &from, const QDateTime &to);

    const QDateTime &from() const { return from_; }
    void setFrom(const QDateTime &from);
    const QDateTime &to() const { return to_; }
    void setTo(const QDateTime &to);

    // Minutes from start to end, truncated toward zero; negative for a reversed pause, 0 when a
    // moment is unknown.
    int duration() const;

    std::unique_ptr<PauseEntry> copy() const;
    // "from", "to".
    static const QStringList &copyKeys();
    QVariantMap dictionaryRepresentation() const;
    // A pause from a dictionaryRepresentation; a missing or unreadable moment stays null.
    static std::unique_ptr<PauseEntry> fromDictionary(const QVariantMap &values);
    // "from: <moment>; to: <moment>" with the moments as HelpFunctions::dateDescription.
    QString stringDescription() const;

    // "from", "to", "duration".
    QVariant valueForKey(const QString &key) const override;

private:
    QDateTime from_;
    QDateTime to_;
    // Each local moment costs a time-zone conversion to compare, and every total and filter pass
    // asks for the duration again; dropped when a moment changes.
    mutable std::optional<int> duration_;
};
