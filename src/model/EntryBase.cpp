/*
 * Holds what both kinds of entry share: the day text with its lazily parsed forms, and the lookup
 * of properties by name or by key number. The two getter tables call the entry's virtual methods,
 * so a single table serves whichever kind is asked. A reader can try typedValueForKey first and
 * turn to valueForKey when it returns false, so a key present in both tables must give the same
 * answer in both. setDate empties the caches that dayOfDate and dayMoment fill on demand.
 */
#include "EntryBase.h"

#include "HelpFunctions.h"
#include "platform/Locale.h"
#include "platform/Settings.h"

#include <QHash>

namespace {

using Getter = QVariant (*)(const EntryBase &);

// An unknown moment becomes an invalid QVariant, the counterpart of the Absent kind that
// KeyValue::ofMoment gives.
QVariant dateValue(const QDateTime &moment)
{
    return moment.isValid() ? QVariant(moment) : QVariant();
}

// Text properties always answer a text, so a criterion such as "does not contain" sees an empty
// description rather than a missing one.
QVariant textValue(const QString &text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

const QHash<QString, Getter> &commonGetters()
{
    // Built on the first call and shared by all entries. The lambdas capture nothing, which is
    // what lets them convert to the plain function pointer Getter.
    static const QHash<QString, Getter> getters = {
        { QStringLiteral("effectiveDuration"), [](const EntryBase &e) { return QVariant(e.effectiveDuration()); } },
        { QStringLiteral("time"), [](const EntryBase &e) { return QVariant(e.time()); } },
        { QStringLiteral("pauseTime"), [](const EntryBase &e) { return QVariant(e.pauseTime()); } },
        { QStringLiteral("fromDateAsDate"), [](const EntryBase &e) { return dateValue(e.fromDateAsDate()); } },
        { QStringLiteral("toDateAsDate"), [](const EntryBase &e) { return dateValue(e.toDateAsDate()); } },
        { QStringLiteral("isFinished"), [](const EntryBase &e) { return QVariant(e.isFinished()); } },
        { QStringLiteral("isWorking"), [](const EntryBase &e) { return QVariant(e.isWorking()); } },
        { QStringLiteral("isPaused"), [](const EntryBase &e) { return QVariant(e.isPaused()); } },
        { QStringLiteral("hasPeriod"), [](const EntryBase &e) { return QVariant(e.hasPeriod()); } },
        { QStringLiteral("isChecked"), [](const EntryBase &e) { return QVariant(e.isChecked()); } },
        { QStringLiteral("comment"), [](const EntryBase &e) { return textValue(e.comment()); } },
        { QStringLiteral("tags"), [](const EntryBase &e) { return textValue(e.tags()); } },
        { QStringLiteral("date"), [](const EntryBase &e) { return textValue(e.date()); } },
        { QStringLiteral("attachments"), [](const EntryBase &e) { return QVariant(e.attachments()); } },
        { QStringLiteral("isFlatFee"), [](const EntryBase &e) { return QVariant(e.isFlatFee()); } },
    };
    return getters;
}

const TypedGetterTable<EntryBase> &typedCommonGetters()
{
    // Keep in step with commonGetters. "attachments" is left out because KeyValue has no kind for
    // it. The text getters rely on comment(), tags() and date() returning references to members:
    // ofText keeps only a pointer, which a temporary would leave dangling.
    static const TypedGetterTable<EntryBase> getters = {
        { "effectiveDuration", [](const EntryBase &e) { return KeyValue::ofInt(e.effectiveDuration()); } },
        { "time", [](const EntryBase &e) { return KeyValue::ofInt(e.time()); } },
        { "pauseTime", [](const EntryBase &e) { return KeyValue::ofInt(e.pauseTime()); } },
        { "fromDateAsDate", [](const EntryBase &e) { return KeyValue::ofMoment(e.fromDateAsDate()); } },
        { "toDateAsDate", [](const EntryBase &e) { return KeyValue::ofMoment(e.toDateAsDate()); } },
        { "isFinished", [](const EntryBase &e) { return KeyValue::ofBool(e.isFinished()); } },
        { "isWorking", [](const EntryBase &e) { return KeyValue::ofBool(e.isWorking()); } },
        { "isPaused", [](const EntryBase &e) { return KeyValue::ofBool(e.isPaused()); } },
        { "hasPeriod", [](const EntryBase &e) { return KeyValue::ofBool(e.hasPeriod()); } },
        { "isChecked", [](const EntryBase &e) { return KeyValue::ofBool(e.isChecked()); } },
        { "comment", [](const EntryBase &e) { return KeyValue::ofText(e.comment()); } },
        { "tags", [](const EntryBase &e) { return KeyValue::ofText(e.tags()); } },
        { "date", [](const EntryBase &e) { return KeyValue::ofText(e.date()); } },
        { "isFlatFee", [](const EntryBase &e) { return KeyValue::ofBool(e.isFlatFee()); } },
    };
    return getters;
}

} // namespace

EntryBase::~EntryBase() = default;

// Change the day through here rather than by writing date_, or the two caches would go on
// answering for the old text.
void EntryBase::setDate(const QString &date)
{
    date_ = date;
    parsedDate_.reset();
    dayMoment_.reset();
}

QDate EntryBase::dayOfDate() const
{
    // A failed parse is cached too: the optional then holds an invalid QDate, so a bad text is not
    // parsed again on each call.
    if (!parsedDate_)
        parsedDate_ = HelpFunctions::dateFromDayString(date_);
    return *parsedDate_;
}

QDateTime EntryBase::dayMoment() const
{
    if (!dayMoment_) {
        const QDate day = dayOfDate();
        dayMoment_ = day.isValid() ? QDateTime(day, QTime(0, 0)) : QDateTime();
    }
    return *dayMoment_;
}

QString EntryBase::formattedDay() const
{
    const QDate day = dayOfDate();
    if (!day.isValid())
        return {};
    return Locale::formatDate(day, Settings::intValue(QStringLiteral("listDateFormat")));
}

QString EntryBase::htmlComment() const
{
    return HelpFunctions::htmlFromText(comment_);
}

QVariant EntryBase::valueForKey(const QString &key) const
{
    // Subclasses handle their own keys first and pass the rest here; a key unknown here as well
    // ends as an invalid QVariant.
    const auto getter = commonGetters().constFind(key);
    return getter == commonGetters().cend() ? QVariant() : (*getter)(*this);
}

// On false, value is left untouched. This happens for "attachments" and for a subclass key such as
// "amount", which then have to be read through valueForKey.
bool EntryBase::typedValueForKey(int keyNumber, KeyValue &value) const
{
    return typedCommonGetters().read(*this, keyNumber, value);
}
