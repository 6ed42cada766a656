/*
 * Stores a billed amount beside the shared entry fields and moves them between records, key-value
 * maps and a line of text. Copies and maps carry the same four values, so a new field has to be
 * added to copy, copyKeys, dictionaryRepresentation and setValuesForKeys together.
 */
#include "FlatFeeEntry.h"

#include <QHash>

FlatFeeEntry::FlatFeeEntry() = default;
FlatFeeEntry::~FlatFeeEntry() = default;

QDateTime FlatFeeEntry::fromDateAsDate() const
{
    return dayMoment();
}

QDateTime FlatFeeEntry::toDateAsDate() const
{
    return dayMoment();
}

std::unique_ptr<FlatFeeEntry> FlatFeeEntry::copy() const
{
    auto entry = std::make_unique<FlatFeeEntry>();
    entry->setDate(date_);
    entry->setComment(comment_);
    entry->setTags(tags_);
    entry->amount_ = amount_;
    return entry;
}

// Same copy as copy(), for callers that hold only an EntryBase; ownership passes to the caller.
std::unique_ptr<EntryBase> FlatFeeEntry::copyEntry() const
{
    return copy();
}

const QStringList &FlatFeeEntry::copyKeys()
{
    static const QStringList keys
        = { QStringLiteral("date"), QStringLiteral("amount"), QStringLiteral("comment"), QStringLiteral("tags") };
    return keys;
}

QVariantMap FlatFeeEntry::dictionaryRepresentation() const
{
    QVariantMap values;
    values.insert(QStringLiteral("date"), date_);
    values.insert(QStringLiteral("amount"), amount_);
    values.insert(QStringLiteral("comment"), comment_);
    values.insert(QStringLiteral("tags"), tags_);
    return values;
}

// Only keys present in the map change the entry, and unknown keys are ignored. An amount that does
// not convert to a number becomes 0, and an invalid text value becomes a null text.
void FlatFeeEntry::setValuesForKeys(const QVariantMap &values)
{
    const auto text = [](const QVariant &value) { return value.isValid() ? value.toString() : QString(); };
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key() == QLatin1String("date"))
            setDate(text(it.value()));
        else if (it.key() == QLatin1String("amount"))
            setAmount(it.value().toFloat());
        else if (it.key() == QLatin1String("comment"))
            setComment(text(it.value()));
        else if (it.key() == QLatin1String("tags"))
            setTags(text(it.value()));
    }
}

QString FlatFeeEntry::stringDescription() const
{
    // Empty fields keep their separators, so a fee of 150.5 without comment and tags ends in
    // "150.500000;;".
    return QStringList { date_, QString::asprintf("%f", double(amount_)), comment_, tags_ }.join(QLatin1Char(';'));
}

QVariant FlatFeeEntry::valueForKey(const QString &key) const
{
    // KeyValue has no kind for a float, so the amount is answered only here and not by
    // typedValueForKey.
    if (key == QLatin1String("amount"))
        return amount_;
    return EntryBase::valueForKey(key);
}
