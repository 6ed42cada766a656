/*
 * Holds one pause as a start and an end moment and derives its length in minutes. The constructor
 * and both setters pass moments through withoutSeconds, and the setters also drop the cached
 * duration, which the next duration() call works out again.
 */
#include "PauseEntry.h"

#include "HelpFunctions.h"

#include <cmath>

namespace {

// Seconds are dropped and a fraction of a second is kept, so two moments taken within the same
// minute give a pause of whole minutes.
QDateTime withoutSeconds(const QDateTime &moment)
{
    // An invalid moment has no seconds to subtract and stays as it is, which duration() later
    // reads as unknown.
    if (!moment.isValid())
        return moment;
    return moment.addSecs(-moment.time().second());
}

} // namespace

PauseEntry::PauseEntry(const QDateTime &from, const QDateTime &to)
    : from_(withoutSeconds(from))
    , to_(withoutSeconds(to))
{
}

void PauseEntry::setFrom(const QDateTime &from)
{
    from_ = withoutSeconds(from);
    duration_.reset();
}

void PauseEntry::setTo(const QDateTime &to)
{
    to_ = withoutSeconds(to);
    duration_.reset();
}

int PauseEntry::duration() const
{
    // From 09:00:00.900 to 09:01:00.100 is 59200 ms, so the result is 0, not 1; from 10:00 to
    // 09:30 gives -30.
    if (!duration_) {
        duration_ = from_.isValid() && to_.isValid()
            ? int(std::trunc(double(from_.msecsTo(to_)) / 1000.0 / 60.0))
            : 0;
    }
    return *duration_;
}

std::unique_ptr<PauseEntry> PauseEntry::copy() const
{
    // Members are assigned directly, since the moments are already trimmed and the setters would
    // discard the cached duration.
    auto pause = std::make_unique<PauseEntry>();
    pause->from_ = from_;
    pause->to_ = to_;
    pause->duration_ = duration_;
    return pause;
}

const QStringList &PauseEntry::copyKeys()
{
    static const QStringList keys = { QStringLiteral("from"), QStringLiteral("to") };
    return keys;
}

QVariantMap PauseEntry::dictionaryRepresentation() const
{
    QVariantMap values;
    for (const QString &key : copyKeys())
        values.insert(key, valueForKey(key));
    return values;
}

std::unique_ptr<PauseEntry> PauseEntry::fromDictionary(const QVariantMap &values)
{
    auto pause = std::make_unique<PauseEntry>();
    const QVariant from = values.value(QStringLiteral("from"));
    const QVariant to = values.value(QStringLiteral("to"));
    // Only a real QDateTime is accepted; a date held as text is not converted and leaves the
    // moment null.
    if (from.metaType().id() == QMetaType::QDateTime)
        pause->setFrom(from.toDateTime());
    if (to.metaType().id() == QMetaType::QDateTime)
        pause->setTo(to.toDateTime());
    return pause;
}

QString PauseEntry::stringDescription() const
{
    return QStringLiteral("from: %1; to: %2")
        .arg(HelpFunctions::dateDescription(from_), HelpFunctions::dateDescription(to_));
}

QVariant PauseEntry::valueForKey(const QString &key) const
{
    if (key == QLatin1String("from"))
        return from_.isValid() ? QVariant(from_) : QVariant();
    if (key == QLatin1String("to"))
        return to_.isValid() ? QVariant(to_) : QVariant();
    if (key == QLatin1String("duration"))
        return duration();
    return {};
}
