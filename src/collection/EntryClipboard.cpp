/*
 * Turns an entry into bytes for the clipboard or a drag and back again. On the way out the entry's
 * dictionary is taken, its pauses are wrapped as archived objects and the whole is archived under
 * a type that tells timer entries from flat fees. On the way in the bytes are unarchived and each
 * value is checked into a fresh map, and an entry is built from that map alone. Bytes that fail a
 * check give nullptr, so callers get a complete entry or none.
 */
#include "EntryClipboard.h"

#include "model/Entry.h"
#include "model/FlatFeeEntry.h"
#include "model/HelpFunctions.h"
#include "platform/KeyedArchive.h"

#include <QMimeData>

#include <cmath>
#include <limits>
#include <optional>

namespace EntryClipboard {

namespace {

const QString pauseClassName = QStringLiteral("PauseEntry");

// Wraps one pause dictionary as an archived object of the class name that timerValues() asks for
// when reading; the two must agree on the name and on the keys "from" and "to". An end that the
// dictionary lacks is encoded as an invalid value.
QVariant archivedPause(const QVariant &dictionary)
{
    const QVariantMap pause = dictionary.toMap();
    ArchivedObject object(pauseClassName);
    object.encodeObject(QStringLiteral("from"), pause.value(QStringLiteral("from")));
    object.encodeObject(QStringLiteral("to"), pause.value(QStringLiteral("to")));
    return QVariant::fromValue(object);
}

bool isText(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QString;
}

// An absent value has no text type, so this check also serves as the test that a required day is
// present. The same holds for isTimeOfDay().
bool isDay(const QVariant &value)
{
    return isText(value) && HelpFunctions::dateFromDayString(value.toString()).isValid();
}

bool isTimeOfDay(const QVariant &value)
{
    return isText(value) && HelpFunctions::timeFromTimeString(value.toString()).isValid();
}

bool isMoment(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QDateTime && value.toDateTime().isValid();
}

// Only the keys of the kind, each of the type it must have; absent texts stay absent.
std::optional<QVariantMap> checkedTexts(const QVariantMap &archived, const QStringList &keys)
{
    QVariantMap values;
    for (const QString &key : keys) {
        const QVariant value = archived.value(key);
        if (!value.isValid())
            continue;
        if (!isText(value))
            return std::nullopt;
        values.insert(key, value);
    }
    return values;
}

// Builds the value map of a timer entry from scratch, so keys not named here do not reach the
// entry. The first value that breaks a rule ends the reading with nullopt.
std::optional<QVariantMap> timerValues(const QVariantMap &archived)
{
    std::optional<QVariantMap> values = checkedTexts(archived,
        { QStringLiteral("date"), QStringLiteral("fromTime"), QStringLiteral("fromDate"), QStringLiteral("toTime"),
            QStringLiteral("toDate"), QStringLiteral("comment"), QStringLiteral("tags") });
    if (!values)
        return std::nullopt;
    const QVariant time = archived.value(QStringLiteral("time"));
    // A boolean is refused by its type, so a stored true cannot come in as one minute.
    if (!KeyedArchive::isNumber(time) || time.metaType().id() == QMetaType::Bool)
        return std::nullopt;
    bool ok = false;
    const qlonglong minutes = time.toLongLong(&ok);
    // The range is checked on the wide number, before it is narrowed: 3000000000 fits a qlonglong
    // but not an int and is refused instead of wrapping round.
    if (!ok || minutes < std::numeric_limits<int>::min() || minutes > std::numeric_limits<int>::max())
        return std::nullopt;
    values->insert(QStringLiteral("time"), int(minutes));
    // Missing flags read as false, so an archive without both of them is judged as a plain entry
    // and needs a valid "date".
    const bool working = archived.value(QStringLiteral("isWorking")).toBool();
    const bool period = archived.value(QStringLiteral("hasPeriod")).toBool();
    values->insert(QStringLiteral("isWorking"), working);
    values->insert(QStringLiteral("hasPeriod"), period);

    // The states an entry can be in: plain (a day), finished (start and end), working (a start and
    // perhaps a pause moment). Anything else did not come from an entry.
    if (working && !period)
        return std::nullopt;
    if (!period && !isDay(values->value(QStringLiteral("date"))))
        return std::nullopt;
    if (period
        && (!isDay(values->value(QStringLiteral("fromDate")))
            || !isTimeOfDay(values->value(QStringLiteral("fromTime")))))
        return std::nullopt;
    if (period && !working
        && (!isDay(values->value(QStringLiteral("toDate"))) || !isTimeOfDay(values->value(QStringLiteral("toTime")))))
        return std::nullopt;
    // A running entry has no end yet. Texts for one may have passed the type check above, so they
    // are dropped here rather than handed to the entry.
    if (working) {
        values->remove(QStringLiteral("toDate"));
        values->remove(QStringLiteral("toTime"));
    }
    // The moment of a pause in progress makes sense for a running entry alone; with any other
    // state the archive is refused.
    const QVariant pausedAt = archived.value(QStringLiteral("pausedAt"));
    if (pausedAt.isValid()) {
        if (!isMoment(pausedAt) || !working)
            return std::nullopt;
        values->insert(QStringLiteral("pausedAt"), pausedAt);
    }

    QVariantList pauses;
    const QVariant archivedPauses = archived.value(QStringLiteral("pauseEntries"));
    // No pause list at all is accepted and ends as an empty list, while a value of another type
    // refuses the whole archive.
    if (archivedPauses.isValid() && archivedPauses.metaType().id() != QMetaType::QVariantList)
        return std::nullopt;
    for (const QVariant &item : archivedPauses.toList()) {
        const std::optional<ArchivedObject> pause = ArchivedObject::fromVariant(item, pauseClassName);
        if (!pause)
            return std::nullopt;
        const QVariant from = pause->decodeObject(QStringLiteral("from"));
        const QVariant to = pause->decodeObject(QStringLiteral("to"));
        // Either end of a pause may be absent, but one that is present must be a valid date and
        // time.
        if ((from.isValid() && !isMoment(from)) || (to.isValid() && !isMoment(to)))
            return std::nullopt;
        pauses.append(QVariantMap { { QStringLiteral("from"), from }, { QStringLiteral("to"), to } });
    }
    values->insert(QStringLiteral("pauseEntries"), pauses);
    return values;
}

std::optional<QVariantMap> flatFeeValues(const QVariantMap &archived)
{
    std::optional<QVariantMap> values
        = checkedTexts(archived, { QStringLiteral("date"), QStringLiteral("comment"), QStringLiteral("tags") });
    if (!values || !isDay(values->value(QStringLiteral("date"))))
        return std::nullopt;
    const QVariant amount = archived.value(QStringLiteral("amount"));
    if (!KeyedArchive::isNumber(amount) || amount.metaType().id() == QMetaType::Bool)
        return std::nullopt;
    // The amount is checked as a double before it becomes a float: 1e39 is finite as a double but
    // above the largest float, about 3.4e38, and is refused.
    const double value = amount.toDouble();
    if (!std::isfinite(value) || std::abs(value) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    values->insert(QStringLiteral("amount"), float(value));
    return values;
}

} // namespace

QByteArray encode(const EntryBase &entry)
{
    QVariantMap dictionary = entry.dictionaryRepresentation();
    const auto pauses = dictionary.find(QStringLiteral("pauseEntries"));
    // The pauses are replaced inside this local copy of the dictionary; one without the key is
    // archived as it stands.
    if (pauses != dictionary.end()) {
        QVariantList archived;
        for (const QVariant &pause : pauses->toList())
            archived.append(archivedPause(pause));
        *pauses = archived;
    }
    return KeyedArchive::archive(dictionary);
}

// The bytes do not say which kind they hold: flatFee picks the rules to check them by, and
// entryFromClipboard() derives it from the format's name.
std::unique_ptr<EntryBase> decode(const QByteArray &bytes, bool flatFee)
{
    if (bytes.isEmpty())
        return nullptr;
    const std::optional<QVariant> root = KeyedArchive::unarchive(bytes);
    if (!root || root->metaType().id() != QMetaType::QVariantMap)
        return nullptr;
    const QVariantMap archived = root->toMap();
    if (flatFee) {
        const std::optional<QVariantMap> values = flatFeeValues(archived);
        if (!values)
            return nullptr;
        // The entry is created after the checks have passed, so no half-filled one can be
        // returned.
        auto entry = std::make_unique<FlatFeeEntry>();
        entry->setValuesForKeys(*values);
        return entry;
    }
    const std::optional<QVariantMap> values = timerValues(archived);
    if (!values)
        return nullptr;
    auto entry = std::make_unique<Entry>();
    entry->setValuesForKeys(*values);
    return entry;
}

std::unique_ptr<QMimeData> clipboardData(const EntryBase &entry)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QLatin1String(entry.isFlatFee() ? flatFeeEntriesMimeType : entriesMimeType), encode(entry));
    // The description lets programs that do not know the private type paste plain text; a drag, in
    // dragData(), carries the archive alone.
    data->setText(entry.stringDescription());
    return data;
}

std::unique_ptr<QMimeData> dragData(const EntryBase &entry)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QLatin1String(entry.isFlatFee() ? dragFlatFeeEntriesMimeType : dragEntriesMimeType), encode(entry));
    return data;
}

bool hasClipboardEntry(const QMimeData *data)
{
    return data
        && (data->hasFormat(QLatin1String(entriesMimeType)) || data->hasFormat(QLatin1String(flatFeeEntriesMimeType)));
}

std::unique_ptr<EntryBase> entryFromClipboard(const QMimeData *data)
{
    if (!data)
        return nullptr;
    // The timer format is asked for first and settles the matter: if its bytes do not decode, the
    // result is nullptr even when a flat fee is present too.
    if (data->hasFormat(QLatin1String(entriesMimeType)))
        return decode(data->data(QLatin1String(entriesMimeType)), false);
    if (data->hasFormat(QLatin1String(flatFeeEntriesMimeType)))
        return decode(data->data(QLatin1String(flatFeeEntriesMimeType)), true);
    return nullptr;
}

bool parseDecimal(const QByteArray &text, int *value)
{
    const QByteArray trimmed = text.trimmed();
    // Eleven characters are enough for the longest int, "-2147483648". Longer texts are refused
    // unread, and an eleven-digit number too large for an int fails in toInt() below.
    if (trimmed.isEmpty() || trimmed.size() > 11)
        return false;
    bool ok = false;
    const int parsed = trimmed.toInt(&ok, 10);
    // The target is written on success alone, so it keeps its old content otherwise; it may be
    // null when just the check is wanted.
    if (ok && value)
        *value = parsed;
    return ok;
}

} // namespace EntryClipboard
