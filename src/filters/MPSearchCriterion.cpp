/*
 * Tests one property of a record against a stored value, using a data type and a match kind, and
 * builds, archives and names such criteria. Factories and decode() meet in fromStoredFields(),
 * which sets the type before the value because the type decides which values are accepted. A test
 * asks the record for a typed value first and falls back to a QVariant, then both paths end in the
 * same comparison per type. Search helpers and day bounds are derived from the stored fields and
 * kept between records, so a change to the value, the case flag or the kind has to refresh or
 * invalidate them.
 */
#include "MPSearchCriterion.h"

#include "model/KeyValueCoding.h"
#include "platform/Clock.h"

#include <QStringTokenizer>

#include <algorithm>
#include <limits>
#include <optional>

using namespace SearchValues;

namespace {

// These stand for an open side of a date range. They serve both as milliseconds and as Julian days
// in dayBounds(), so one comparison handles open and closed ranges alike.
constexpr qint64 minMoment = std::numeric_limits<qint64>::min();
constexpr qint64 maxMoment = std::numeric_limits<qint64>::max();

// Asks Qt for the first valid moment of the local day, which need not be 00:00 where a clock
// change skips midnight.
qint64 startOfDay(const QDate &day)
{
    return day.startOfDay().toMSecsSinceEpoch();
}

// Shell-style wildcard match: '*' any run of characters, '?' one character. Iterative with a
// single back-track point, so a hostile pattern cannot blow up the time per record.
bool wildcardMatch(QStringView text, QStringView pattern)
{
    // With the text "aab" and the pattern "*ab", the star first takes nothing and "a" matches,
    // then "a" against "b" fails. The scan returns to just behind the star with the text moved on
    // by one, and "ab" then matches to the end.
    qsizetype t = 0;
    qsizetype p = 0;
    qsizetype starP = -1;
    qsizetype starT = 0;
    while (t < text.size()) {
        // A '*' in the pattern is kept out of the literal comparison, so it acts as a wildcard
        // even when the text has a '*' at that place.
        if (p < pattern.size() && (pattern[p] == u'?' || (pattern[p] != u'*' && pattern[p] == text[t]))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            // Remembers where to resume and tries the empty run first; a later star replaces this
            // point.
            starP = p++;
            starT = t;
        } else if (starP >= 0) {
            // Lets the latest star swallow one more character. Going back to earlier stars is
            // unnecessary, since the part before the latest one has already matched as early in
            // the text as it can.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // The text is used up, so what remains of the pattern may consist of stars alone. An empty
    // pattern therefore matches just an empty text.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool isSurrogate(char16_t unit)
{
    return unit >= 0xd800 && unit <= 0xdfff;
}

// Simple case folding of one UTF-16 unit outside the surrogate range, as Qt's case-insensitive
// search folds it; ASCII without a table lookup.
char16_t foldUnit(char16_t unit)
{
    // The distance between upper and lower case in ASCII is 0x20, so 'A' (0x41) becomes 'a'
    // (0x61).
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 0x20) : unit;
    return QChar(unit).toCaseFolded().unicode();
}

// Whether the text contains the folded needle, ignoring case, without folding a copy of the text.
// Empty when the text holds a surrogate where it is compared: a pair folds as one code point, and
// that is left to Qt.
std::optional<bool> containsFolded(QStringView text, QStringView folded)
{
    // Negative when the needle is longer than the text, in which case the loop does not run and
    // the answer is false. An empty needle would be found at once; containsWanted() keeps that
    // case away.
    const qsizetype last = text.size() - folded.size();
    for (qsizetype i = 0; i <= last; ++i) {
        qsizetype k = 0;
        for (; k < folded.size(); ++k) {
            const char16_t unit = text[i + k].unicode();
            // Tested before folding, because half a pair has no folding of its own. A match found
            // further left has already returned true by then, so a surrogate later in the text
            // does no harm.
            if (isSurrogate(unit))
                return std::nullopt;
            if (foldUnit(unit) != folded[k].unicode())
                break;
        }
        if (k == folded.size())
            return true;
    }
    return false;
}

// The type's own rule for kinds 0..5, the six comparisons every ordered type offers.
template<typename T> bool compareOrdered(int kind, T value, T wanted)
{
    // Any kind outside the first five cases is treated as "not equal", so a kind that belongs to
    // another type does not fail here but compares unequal.
    switch (kind) {
    case MPSearchCriterion::IsEqualTo:
        return value == wanted;
    case MPSearchCriterion::IsGreaterThan:
        return value > wanted;
    case MPSearchCriterion::IsLessThan:
        return value < wanted;
    case MPSearchCriterion::IsEqualToOrGreaterThan:
        return value >= wanted;
    case MPSearchCriterion::IsEqualToOrLessThan:
        return value <= wanted;
    default:
        return value != wanted;
    }
}

} // namespace

MPSearchCriterion::MPSearchCriterion(int matchKind)
    : m_matchKind(matchKind)
    , m_objectValue(0)
{
}

// The derived search helpers are rebuilt rather than copied: they refer to their own pattern text.
MPSearchCriterion::MPSearchCriterion(const MPSearchCriterion &other)
    : m_name(other.m_name)
    , m_identifier(other.m_identifier)
    , m_keyNumber(other.m_keyNumber)
    , m_matchKind(other.m_matchKind)
    , m_ignoresCase(other.m_ignoresCase)
    , m_dataType(other.m_dataType)
    , m_objectValue(other.m_objectValue)
{
    // Has to come after all members are copied, since it reads the type, the case flag and the
    // value.
    valueChanged();
}

MPSearchCriterion &MPSearchCriterion::operator=(const MPSearchCriterion &other)
{
    if (this != &other) {
        m_name = other.m_name;
        m_identifier = other.m_identifier;
        m_keyNumber = other.m_keyNumber;
        m_matchKind = other.m_matchKind;
        m_ignoresCase = other.m_ignoresCase;
        m_dataType = other.m_dataType;
        m_objectValue = other.m_objectValue;
        valueChanged();
    }
    return *this;
}

// Gives a criterion with the type's neutral starting value, or null for an unknown data type, so
// callers have to check the result. An editor can show such a criterion before the user has
// entered anything.
std::unique_ptr<MPSearchCriterion> MPSearchCriterion::criterionForDataType(
    int dataType, int matchKind, const QString &identifier)
{
    switch (dataType) {
    case BooleanType:
        return criterionWithBoolean(true, matchKind, identifier);
    case IntegerType:
        return criterionWithInteger(0, matchKind, identifier);
    case FloatType:
        return criterionWithFloat(0, matchKind, identifier);
    case StringType:
        return criterionWithString(QString(""), matchKind, identifier);
    case RangeType:
        return criterionWithRange({ 0, 0 }, matchKind, identifier);
    case SetType:
        return criterionWithIndexSet(ArchiveIndexSet(1), matchKind, identifier);
    // Both types go through criterionWithObject(), so the criterion returned carries ObjectType.
    case ObjectType:
    case CustomType:
        return criterionWithObject(QVariant(), matchKind, identifier);
    // The current moment is stored with its time of day, but the date comparison later uses just
    // its local day.
    case DateType:
        return criterionWithDate(Clock::currentDateTime(), matchKind, identifier);
    case DurationType:
        return criterionWithDuration(0, matchKind, identifier);
    case CustomerType:
        return criterionWithCustomer(0, matchKind, identifier);
    case TagType:
        return criterionWithTag(QString(""), matchKind, identifier);
    default:
        return nullptr;
    }
}

namespace {

// Common path of the typed factories, which differ in the data type and in how they wrap the
// value. Case is ignored by default, and because the name is still empty when the identifier is
// set, a criterion on "hourlyWage" is also named "hourlyWage" until someone calls setName().
std::unique_ptr<MPSearchCriterion> makeCriterion(
    int dataType, int matchKind, const QVariant &value, const QString &identifier)
{
    auto criterion = MPSearchCriterion::fromStoredFields(QString(), QString(), matchKind, true, dataType, value);
    criterion->setIdentifier(identifier);
    return criterion;
}

} // namespace

std::unique_ptr<MPSearchCriterion> MPSearchCriterion::criterionWithBoolean(
    bool value, int matchKind, const QString &identifier)
{
    return makeCriterion(BooleanType, matchKind, QVariant(value), identifier);
}

std::unique_ptr<MPSearchCriterion> MPSearchCriterion::criterionWithInteger(
    int value, int matchKind, const QString &identifier)
{
    return makeCriterion(IntegerType, matchKind, QVariant(value), identifier);
}

std::unique_ptr<MPSearchCriterion> MPSearchCriterion::criterionWithFloat(
    double value, int matchKind, const QString &identifier)
{
    return makeCriterion(FloatType, matchKind, QVariant(value), identifier);
}

std::unique_ptr<MPSearchCriterion> MPSearchCriterion::criterionWithString(
    const QString &value, int matchKind, const QString &identifier)
{
    return makeCriterion(StringType, matchKind, QVariant(value), identifier);
}

std::unique_ptr<MPSearchCriterion> MPSearchCriterion::criterionWithRange(
    ArchiveRange value, int matchKind, const QString &identifier)
{
    return makeCriterion(RangeType, matchKind, QVariant::fromValue(value), identifier);
}

std::unique_ptr<MPSearchCriterion> MPSearchCriterion::criterionWithIndexSet(
    const ArchiveIndexSet &value, int matchKind, const QString &identifier)
{
    return makeCriterion(SetType, matchKind, QVariant::fromValue(value), identifier);
}

std::unique_ptr<MPSearchCriterion> MPSearchCriterion::criterionWithObject(
    const QVariant &value, int matchKind, const QString &identifier)
{
    return makeCriterion(ObjectType, matchKind, value, identifier);
}

std::unique_ptr<MPSearchCriterion> MPSearchCriterion::criterionWithDate(
    const QDateTime &value, int matchKind, const QString &identifier)
{
    return makeCriterion(DateType, matchKind, QVariant(value), identifier);
}

std::unique_ptr<MPSearchCriterion> MPSearchCriterion::criterionWithDuration(
    int minutes, int matchKind, const QString &identifier)
{
    return makeCriterion(DurationType, matchKind, QVariant(minutes), identifier);
}

std::unique_ptr<MPSearchCriterion> MPSearchCriterion::criterionWithCustomer(
    int customerId, int matchKind, const QString &identifier)
{
    return makeCriterion(CustomerType, matchKind, QVariant(customerId), identifier);
}

std::unique_ptr<MPSearchCriterion> MPSearchCriterion::criterionWithTag(
    const QString &tags, int matchKind, const QString &identifier)
{
    return makeCriterion(TagType, matchKind, QVariant(tags), identifier);
}

// Builds a criterion from raw fields without rejecting it as a whole: a value that does not suit
// the data type is dropped and the rest is kept, so a partly damaged filter can still be shown and
// edited.
std::unique_ptr<MPSearchCriterion> MPSearchCriterion::fromStoredFields(const QString &name, const QString &identifier,
    int matchKind, bool ignoresCase, int dataType, const QVariant &objectValue)
{
    auto criterion = std::make_unique<MPSearchCriterion>(matchKind);
    // Removes the 0 set by the constructor. Without this, a value refused below would leave a
    // real-looking 0 behind, and a number criterion would compare records against it instead of
    // matching nothing.
    criterion->m_objectValue = QVariant();
    criterion->setName(name);
    criterion->setIdentifier(identifier);
    criterion->setIgnoresCase(ignoresCase);
    // The type has to be in place before setObjectValue(), which checks the value against it.
    criterion->setDataType(dataType);
    criterion->setObjectValue(objectValue);
    return criterion;
}

namespace {
// These strings are part of the saved file. Changing one makes the field in existing files read as
// absent, so both encode() and decode() have to keep using the same constants.
const QString nameKey = QStringLiteral("mp_sq_crit_name");
const QString identifierKey = QStringLiteral("mp_sq_crit_identifier");
const QString matchKindKey = QStringLiteral("mp_sq_crit_matchkind");
const QString ignoresCaseKey = QStringLiteral("mp_sq_crit_ignorescase");
const QString dataTypeKey = QStringLiteral("mp_sq_crit_datatype");
const QString objectValueKey = QStringLiteral("mp_sq_crit_objectvalue");
} // namespace

// Stores the six defining fields. The key number, the tag list and the text matchers are left out
// because decoding derives them again.
ArchivedObject MPSearchCriterion::encode() const
{
    ArchivedObject archived { QString::fromLatin1(archiveClassName) };
    archived.encodeObject(nameKey, m_name);
    archived.encodeObject(identifierKey, m_identifier);
    archived.encodeInt32(matchKindKey, m_matchKind);
    archived.encodeBool(ignoresCaseKey, m_ignoresCase);
    archived.encodeInt32(dataTypeKey, m_dataType);
    archived.encodeObject(objectValueKey, m_objectValue);
    return archived;
}

std::unique_ptr<MPSearchCriterion> MPSearchCriterion::decode(const ArchivedObject &archived)
{
    // Absent strings become empty, and an empty name is then filled from the identifier, so a file
    // without the name field still yields a labelled criterion.
    return fromStoredFields(archived.decodeString(nameKey).value_or(QString()),
        archived.decodeString(identifierKey).value_or(QString()), archived.decodeInt32(matchKindKey),
        archived.decodeBool(ignoresCaseKey), archived.decodeInt32(dataTypeKey), archived.decodeObject(objectValueKey));
}

// Returns an empty string for a number that is not a known type. Texts are translated on each
// call, so they are for display and should not be stored or compared as identifiers.
QString MPSearchCriterion::displayNameForType(int dataType)
{
    switch (dataType) {
    case BooleanType:
        return tr("Boolean");
    case IntegerType:
        return tr("Integer");
    case FloatType:
        return tr("Float");
    case StringType:
        return tr("String");
    case RangeType:
        return tr("Range");
    case SetType:
        return tr("Set");
    case ObjectType:
    case CustomType:
        return tr("Object");
    case DateType:
        return tr("Date");
    case DurationType:
        return tr("Duration");
    case CustomerType:
        return tr("Customer");
    case TagType:
        return tr("Tag");
    default:
        return QString();
    }
}

// Covers kinds of all data types in one table; which of them make sense for a type is decided by
// matchKindsForType(). An unknown kind gives an empty string.
QString MPSearchCriterion::displayNameForMatchType(int matchKind)
{
    switch (matchKind) {
    case IsEqualTo:
        return tr("is equal to");
    case IsGreaterThan:
        return tr("is greater than");
    case IsLessThan:
        return tr("is less than");
    case IsEqualToOrGreaterThan:
        return tr("is equal to or greater than");
    case IsEqualToOrLessThan:
        return tr("is equal to or less than");
    case IsNotEqualTo:
        return tr("is not equal to");
    case IsWithinRange:
        return tr("is within the range");
    case IsNotWithinRange:
        return tr("is not within the range");
    case Contains:
        return tr("contains");
    case DoesNotContain:
        return tr("does not contain");
    case StartsWith:
        return tr("starts with");
    case EndsWith:
        return tr("ends with");
    case IsTrue:
        return tr("is true");
    case IsFalse:
        return tr("is false");
    case IsInSet:
        return tr("is in the set");
    case IsNotInSet:
        return tr("is not in the set");
    case IsLike:
        return tr("is like");
    case IsNotLike:
        return tr("is not like");
    case IsAfter:
        return tr("is after");
    case IsBefore:
        return tr("is before");
    case IsOn:
        return tr("is on");
    case IsNotOn:
        return tr("is not on");
    case IsOnOrBefore:
        return tr("is on or before");
    case IsOnOrAfter:
        return tr("is on or after");
    case IsToday:
        return tr("is today");
    case IsThisMonth:
        return tr("is this month");
    case IsThisYear:
        return tr("is this year");
    case IsThisWeek:
        return tr("is this week");
    default:
        return QString();
    }
}

// Lists the kinds offered for a type. The order matters: FilterDelegate::newQuery() takes the
// first one as the starting kind, so a new text criterion begins with Contains and a new date
// criterion with IsOn. An unknown type gives an empty list.
QList<int> MPSearchCriterion::matchKindsForType(int dataType)
{
    static const QList<int> ordered { IsEqualTo, IsNotEqualTo, IsGreaterThan, IsLessThan, IsEqualToOrGreaterThan,
        IsEqualToOrLessThan };
    switch (dataType) {
    case BooleanType:
        return { IsTrue, IsFalse };
    case IntegerType:
    case FloatType:
    case DurationType:
    case CustomerType:
        return ordered;
    case StringType:
        return { Contains, DoesNotContain, StartsWith, EndsWith, IsEqualTo, IsNotEqualTo };
    case RangeType:
        return { IsWithinRange, IsNotWithinRange };
    case SetType:
        return { IsInSet, IsNotInSet };
    case ObjectType:
    case CustomType:
        return ordered + QList<int> { IsLike, IsNotLike };
    // Dates have their own wording here, yet dayBounds() also understands the general comparison
    // kinds, so a stored IsGreaterThan on a date works like IsAfter.
    case DateType:
        return { IsOn, IsNotOn, IsAfter, IsBefore, IsOnOrAfter, IsOnOrBefore, IsToday, IsThisMonth, IsThisYear,
            IsThisWeek };
    case TagType:
        return { Contains, DoesNotContain };
    default:
        return {};
    }
}

// Looks up the key number once, so that a test does not have to resolve the key text for each
// record. The name is filled from the key just when it is empty; a later change of identifier
// keeps the name already there.
void MPSearchCriterion::setIdentifier(const QString &identifier)
{
    m_identifier = identifier;
    m_keyNumber = KeyValueCoding::keyNumber(identifier);
    if (m_name.isEmpty())
        m_name = identifier;
}

void MPSearchCriterion::setIgnoresCase(bool ignoresCase)
{
    m_ignoresCase = ignoresCase;
    // The text matcher and the folded text are built for one case setting, so they must be
    // rebuilt.
    valueChanged();
}

// The tag list and the text helpers do not depend on the kind, so dropping the day bounds is
// enough. Skipping that would leave IsBefore answering with the bounds of IsAfter until the day
// changed.
void MPSearchCriterion::setMatchKind(int matchKind)
{
    m_matchKind = matchKind;
    m_dayBounds.valid = false;
}

// Checks a value coming from a record. For Range and Set types that is a single number to look up
// in the pair or the set, which is why acceptsAsObjectValue() treats the criterion's own value
// differently. An unknown type accepts nothing.
bool MPSearchCriterion::isCompatibleDataType(const QVariant &value) const
{
    switch (m_dataType) {
    case BooleanType:
    case IntegerType:
    case FloatType:
    case RangeType:
    case SetType:
    case DurationType:
    case CustomerType:
        return isNumber(value);
    case StringType:
    case TagType:
        return isText(value);
    case DateType:
        return isDate(value);
    case ObjectType:
    case CustomType:
        return true;
    default:
        return false;
    }
}

bool MPSearchCriterion::acceptsAsObjectValue(const QVariant &value) const
{
    // A Range or Set criterion compares record numbers against a pair or a set, so that is the
    // value it keeps; taking a bare number there would leave a criterion that can never be tested,
    // and refusing the pair would lose it every time a filter is read back from its file.
    if (m_dataType == RangeType)
        return isRange(value);
    if (m_dataType == SetType)
        return isIndexSet(value);
    return isCompatibleDataType(value);
}

void MPSearchCriterion::setObjectValue(const QVariant &value)
{
    // A refused value is ignored without notice and the previous one stays. Setting text on an
    // IntegerType criterion that holds 5 leaves it at 5.
    if (!acceptsAsObjectValue(value))
        return;
    m_objectValue = value;
    valueChanged();
}

// Rebuilds everything derived from the value. Each helper is cleared first, so after a change of
// value no pattern or tag from the old one can take part in a match, even if the new value needs
// no helper.
void MPSearchCriterion::valueChanged()
{
    m_dayBounds.valid = false;
    m_wantedTags.clear();
    m_wantedText = QStringMatcher();
    // Splits at commas and keeps spaces: "home, work" gives "home" and " work", so a record tagged
    // "home,work" matches through "home", while one tagged "work" does not.
    if (m_dataType == TagType && isText(m_objectValue))
        m_wantedTags = m_objectValue.toString().split(u',');
    m_foldedWanted.clear();
    if (m_dataType == StringType && isText(m_objectValue)) {
        const QString wanted = m_objectValue.toString();
        m_wantedText = QStringMatcher(wanted, m_ignoresCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
        // The folded copy is made just for a case-insensitive text without surrogates. Otherwise
        // it stays empty, which tells containsWanted() to use the matcher built above.
        if (m_ignoresCase && std::none_of(wanted.cbegin(), wanted.cend(), [](QChar c) { return isSurrogate(c.unicode()); })) {
            m_foldedWanted.reserve(wanted.size());
            for (const QChar c : wanted)
                m_foldedWanted.append(QChar(foldUnit(c.unicode())));
        }
    }
}

// This setter and the similar ones below go through the type check, so a number given to a
// StringType or RangeType criterion has no effect.
void MPSearchCriterion::setIntValue(int value)
{
    setObjectValue(QVariant(value));
}

void MPSearchCriterion::setFloatValue(double value)
{
    setObjectValue(QVariant(value));
}

void MPSearchCriterion::setBoolValue(bool value)
{
    setObjectValue(QVariant(value));
}

void MPSearchCriterion::setDurationValue(int minutes)
{
    setObjectValue(QVariant(minutes));
}

void MPSearchCriterion::setCustomerValue(int customerId)
{
    setObjectValue(QVariant(customerId));
}

void MPSearchCriterion::setRangeValue(ArchiveRange range)
{
    // The check is stricter than the one in setObjectValue(): an ObjectType criterion would take
    // any value there, but is left alone here.
    if (m_dataType != RangeType)
        return;
    m_objectValue = QVariant::fromValue(range);
    valueChanged();
}

// Goes by the sort of value held now, not by the data type. A number of any sort becomes the
// integer 0, and a value that is neither number, text nor date, such as a missing one, stays as it
// is.
void MPSearchCriterion::setDefaultValue()
{
    if (isNumber(m_objectValue))
        m_objectValue = QVariant(0);
    else if (isText(m_objectValue))
        m_objectValue = QVariant(QString(""));
    else if (isDate(m_objectValue))
        m_objectValue = QVariant(Clock::currentDateTime());
    else
        return;
    valueChanged();
}

// Reads the clock and the settings on each call. A pass over many records should take one context
// and use the other overload, so that all records are judged by the same day.
bool MPSearchCriterion::testForMatchWithObject(const KeyValueCoding *record) const
{
    return testForMatchWithObject(record, MPMatchContext::current());
}

bool MPSearchCriterion::testForMatchWithObject(const KeyValueCoding *record, const MPMatchContext &context) const
{
    // Without a record there is no match, not even for negative kinds such as DoesNotContain.
    if (!record)
        return false;
    KeyValue typed;
    // False means the record has no typed answer for this key, so the value is fetched by its text
    // key as a QVariant.
    if (record->typedValueForKey(m_keyNumber, typed))
        return matchTyped(typed, context);
    return matchVariant(record->valueForKey(m_identifier), context);
}

bool MPSearchCriterion::matchVariant(const QVariant &value, const MPMatchContext &context) const
{
    // Must come before the switch, because the text and date cases read the variant's storage
    // directly as QString or QDateTime without converting it. A value of the wrong type matches
    // nothing, negative kinds included.
    if (!isCompatibleDataType(value))
        return false;
    switch (m_dataType) {
    case BooleanType:
        return matchBoolean(toBool(value));
    case IntegerType:
    case DurationType:
    case CustomerType:
        return matchInteger(toInt32(value));
    case FloatType:
        return matchFloat(toFloat(value));
    case StringType:
        return matchString(*static_cast<const QString *>(value.constData()));
    case RangeType:
        return matchRange(toUInt64(value));
    case SetType:
        return matchSet(toUInt64(value));
    case ObjectType:
        return matchObject(value);
    case DateType:
        return matchDate(*static_cast<const QDateTime *>(value.constData()), context);
    case TagType:
        return matchTag(*static_cast<const QString *>(value.constData()));
    default:
        // Custom criteria are placeholders of the editor; nothing matches them.
        return false;
    }
}

// matchVariant() on the value a record answers without a QVariant; the number conversions are
// those of SearchValues for a bool and an int.
bool MPSearchCriterion::matchTyped(const KeyValue &value, const MPMatchContext &context) const
{
    // A bool counts as the number 0 or 1, so an IntegerType criterion "is equal to 1" matches
    // true, and a BooleanType criterion treats any nonzero integer as true.
    const bool number = value.kind == KeyValue::Bool || value.kind == KeyValue::Int;
    const qint64 integer = value.kind == KeyValue::Bool ? qint64(value.boolean) : qint64(value.integer);
    switch (m_dataType) {
    case BooleanType:
        return number && matchBoolean(integer != 0);
    case IntegerType:
    case DurationType:
    case CustomerType:
        return number && matchInteger(qint32(integer));
    case FloatType:
        // Large integers lose digits in a float: 16777217 becomes 16777216 and then equals a
        // wanted 16777216.
        return number && matchFloat(float(double(integer)));
    case RangeType:
        // A negative integer wraps around to a huge unsigned number: -1 becomes
        // 18446744073709551615, the top of the 64-bit range.
        return number && matchRange(quint64(integer));
    case SetType:
        return number && matchSet(quint64(integer));
    case StringType:
        return value.kind == KeyValue::Text && matchString(*value.text);
    case TagType:
        return value.kind == KeyValue::Text && matchTag(*value.text);
    case DateType:
        return value.kind == KeyValue::Moment && matchDate(value.moment, context);
    default:
        // Object criteria need the general QVariant comparison, so the typed value is wrapped and
        // takes the other path.
        return matchVariant(value.toVariant(), context);
    }
}

// The comparisons below run only after the record's value has passed isCompatibleDataType().
// A criterion left without a comparison value (a damaged file, a value that did not fit its type)
// matches nothing, negative kinds included, rather than comparing against an invented value.

bool MPSearchCriterion::matchBoolean(bool b) const
{
    // IsTrue and IsFalse need no stored value and work without one. Kinds not listed behave like
    // IsTrue.
    switch (m_matchKind) {
    case IsFalse:
        return !b;
    case IsEqualTo:
    case IsNotEqualTo:
        if (!isNumber(m_objectValue))
            return false;
        // Equality and its opposite in one expression: for IsNotEqualTo with the record false and
        // the wanted value true, both sides are false, so the result is a match.
        return (m_matchKind == IsEqualTo) == (b == toBool(m_objectValue));
    default:
        return b;
    }
}

// Also serves durations in minutes and customer numbers. With IsEqualToOrGreaterThan and a wanted
// 90, a record with 90 matches and one with 89 does not.
bool MPSearchCriterion::matchInteger(qint32 value) const
{
    if (!isNumber(m_objectValue))
        return false;
    return compareOrdered(m_matchKind, value, toInt32(m_objectValue));
}

bool MPSearchCriterion::matchFloat(float value) const
{
    // Record and wanted value are both brought to single precision, so equality is decided after
    // rounding.
    if (!isNumber(m_objectValue))
        return false;
    // IEEE comparison already makes "not equal" true when either side is NaN.
    return compareOrdered(m_matchKind, value, toFloat(m_objectValue));
}

bool MPSearchCriterion::containsWanted(const QString &text) const
{
    // The direct scan may cost text length times needle length, so it is limited to 65536 steps:
    // 1000 units with a needle of 20 (20000) are scanned, 10000 with a needle of 10 (100000) go to
    // the matcher, as does a case-sensitive search.
    if (!m_foldedWanted.isEmpty() && text.size() * m_foldedWanted.size() <= 1 << 16) {
        if (const std::optional<bool> found = containsFolded(text, m_foldedWanted))
            return *found;
    }
    return m_wantedText.indexIn(text) >= 0;
}

bool MPSearchCriterion::matchString(const QString &text) const
{
    if (!isText(m_objectValue))
        return false;
    // Read in place to avoid a copy per record; the isText() check above is what makes the cast
    // valid.
    const QString &wanted = *static_cast<const QString *>(m_objectValue.constData());
    const Qt::CaseSensitivity cs = m_ignoresCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // An empty wanted text is never found, so every positive kind fails and every negative one holds.
    const bool found = !wanted.isEmpty() && containsWanted(text);
    // Each positive kind implies that the text contains the wanted one, so the search result
    // serves as a gate before the narrower test. With "web" and case ignored, "Website" passes
    // StartsWith but fails IsEqualTo, because the whole texts differ.
    switch (m_matchKind) {
    case DoesNotContain:
        return !found;
    case StartsWith:
        return found && text.startsWith(wanted, cs);
    case EndsWith:
        return found && text.endsWith(wanted, cs);
    case IsEqualTo:
        return found && text.compare(wanted, cs) == 0;
    case IsNotEqualTo:
        // Negates the whole equality test, not just its second half, so a text that does not
        // contain the wanted one counts as unequal.
        return !(found && text.compare(wanted, cs) == 0);
    default:
        return found;
    }
}

bool MPSearchCriterion::matchRange(quint64 value) const
{
    if (!isRange(m_objectValue))
        return false;
    // Kinds other than IsNotWithinRange test for being inside, and matchSet() treats IsNotInSet
    // the same way.
    const bool inside = rangeContains(m_objectValue.value<ArchiveRange>(), value);
    return m_matchKind == IsNotWithinRange ? !inside : inside;
}

bool MPSearchCriterion::matchSet(quint64 value) const
{
    if (!isIndexSet(m_objectValue))
        return false;
    const bool member = static_cast<const ArchiveIndexSet *>(m_objectValue.constData())->contains(value);
    return m_matchKind == IsNotInSet ? !member : member;
}

bool MPSearchCriterion::matchObject(const QVariant &value) const
{
    // Values that cannot be ordered against each other compare as Unordered, which fails all four
    // greater and less kinds. Equality does not use this result but the operators of QVariant.
    const QPartialOrdering order = QVariant::compare(value, m_objectValue);
    switch (m_matchKind) {
    case IsNotEqualTo:
        return value != m_objectValue;
    case IsGreaterThan:
        return order == QPartialOrdering::Greater;
    case IsLessThan:
        return order == QPartialOrdering::Less;
    case IsEqualToOrGreaterThan:
        return order == QPartialOrdering::Greater || order == QPartialOrdering::Equivalent;
    case IsEqualToOrLessThan:
        return order == QPartialOrdering::Less || order == QPartialOrdering::Equivalent;
    case IsLike:
    case IsNotLike: {
        // Both sides are compared in their text form, so "proj*" matches a value that reads
        // "project", and "pro?" does not.
        const bool like = wildcardMatch(value.toString(), m_objectValue.toString());
        return m_matchKind == IsLike ? like : !like;
    }
    default:
        return value == m_objectValue;
    }
}

// Works out the day range for the current kind and keeps it, so that records of one pass share the
// work. The cache is written from a const method, so one criterion should be matched by one thread
// at a time. setMatchKind() and valueChanged() reset it; a new day or first weekday is noticed
// here.
const MPSearchCriterion::DayBounds &MPSearchCriterion::dayBounds(const MPMatchContext &context) const
{
    DayBounds &b = m_dayBounds;
    if (b.valid && b.today == context.today && b.firstDayOfWeek == context.firstDayOfWeek)
        return b;
    // Clears the usable and inverted marks of the previous range. Setting valid before the work
    // means that a criterion without a date is remembered as unusable too, and is not examined
    // again for each record.
    b = DayBounds {};
    b.valid = true;
    b.today = context.today;
    b.firstDayOfWeek = context.firstDayOfWeek;

    // Every kind is "the record's day lies in a run of whole local days" [first, last), open at
    // either end, so the bounds are fixed once per day and a record costs one comparison.
    std::optional<QDate> first;
    std::optional<QDate> last;
    const QDate today = context.today;
    switch (m_matchKind) {
    case IsToday:
        first = today;
        last = today.addDays(1);
        break;
    case IsThisMonth:
        // Starting from the first of the month keeps addMonths() from being shortened: a day in
        // December gives 1 December up to, but not including, 1 January of the next year.
        first = QDate(today.year(), today.month(), 1);
        last = first->addMonths(1);
        break;
    case IsThisYear:
        first = QDate(today.year(), 1, 1);
        last = first->addYears(1);
        break;
    case IsThisWeek: {
        // Qt counts Monday as 1 and Sunday as 7, and the remainder turns Sunday into 0 to fit the
        // setting. With Monday (1) first, a Wednesday gives 3 - 1 = 2 days back; a Sunday gives 0
        // - 1 = -1, which becomes 6 and lands on the Monday before.
        int back = today.dayOfWeek() % 7 - context.firstDayOfWeek;
        if (back < 0)
            back += 7;
        first = today.addDays(-back);
        last = first->addDays(7);
        break;
    }
    default: {
        // The kinds above depend on today alone and work without a stored date; the ones below
        // need it.
        if (!isDate(m_objectValue))
            return b;
        const QDate wanted = m_objectValue.toDateTime().toLocalTime().date();
        const QDate next = wanted.addDays(1);
        // For a wanted 10 March, after means from 11 March on, on or after from 10 March on,
        // before means up to but excluding 10 March, and on or before up to but excluding 11
        // March.
        switch (m_matchKind) {
        case IsGreaterThan:
        case IsAfter:
            first = next;
            break;
        case IsLessThan:
        case IsBefore:
            last = wanted;
            break;
        case IsEqualToOrGreaterThan:
        case IsOnOrAfter:
            first = wanted;
            break;
        case IsEqualToOrLessThan:
        case IsOnOrBefore:
            last = next;
            break;
        case IsNotEqualTo:
        case IsNotOn:
            // Two stretches of days cannot be held in one range, so the single day is stored and
            // the answer is turned round in matchDate().
            b.inverted = true;
            first = wanted;
            last = next;
            break;
        // IsOn, IsEqualTo and any kind not listed mean the wanted day itself.
        default:
            first = wanted;
            last = next;
            break;
        }
    }
    }
    b.usable = true;
    // The same range is kept in milliseconds and in day numbers, since matchDate() compares in
    // either unit. The upper end is the start of the following day rather than a fixed 24 hours,
    // so days with a clock change are covered in full.
    b.low = first ? startOfDay(*first) : minMoment;
    b.high = last ? startOfDay(*last) : maxMoment;
    b.lowDay = first ? first->toJulianDay() : minMoment;
    b.highDay = last ? last->toJulianDay() : maxMoment;
    return b;
}

bool MPSearchCriterion::matchDate(const QDateTime &moment, const MPMatchContext &context) const
{
    const DayBounds &b = dayBounds(context);
    // Tested before the inversion below, so that IsNotOn without a wanted date matches nothing
    // instead of everything.
    if (!b.usable)
        return false;
    bool inside = false;
    if (moment.timeSpec() == Qt::LocalTime) {
        // A local moment knows its own day; converting it to UTC would cost a time-zone lookup per record.
        const qint64 day = moment.date().toJulianDay();
        inside = day >= b.lowDay && day < b.highDay;
    } else {
        // Moments in UTC or another zone are compared as absolute time. In a local zone one hour
        // ahead of UTC, 23:30 UTC on 9 March falls on 10 March, and the millisecond bounds place
        // it there.
        const qint64 msecs = moment.toMSecsSinceEpoch();
        inside = msecs >= b.low && msecs < b.high;
    }
    return b.inverted ? !inside : inside;
}

bool MPSearchCriterion::matchTag(const QString &tags) const
{
    // The list is empty when the criterion holds no text value; this keeps DoesNotContain from
    // matching every record in that case.
    if (m_wantedTags.isEmpty())
        return false;
    // Exact, case-sensitive comparison without trimming: stored tag texts are matched as written.
    bool any = false;
    // One shared tag is enough, and whole tags are compared: a wanted "work" finds "home,work" but
    // not "homework". The tokens are views into the record's text, so it is not split into new
    // strings.
    for (const QStringView tag : QStringTokenizer(tags, u',')) {
        if (m_wantedTags.contains(tag)) {
            any = true;
            break;
        }
    }
    return m_matchKind == DoesNotContain ? !any : any;
}

// Compares the stored fields and leaves out the helpers derived from them. The name counts as
// well, so two criteria with the same test but different labels are unequal.
bool operator==(const MPSearchCriterion &a, const MPSearchCriterion &b)
{
    return a.m_name == b.m_name && a.m_identifier == b.m_identifier && a.m_matchKind == b.m_matchKind
        && a.m_ignoresCase == b.m_ignoresCase && a.m_dataType == b.m_dataType && a.m_objectValue == b.m_objectValue;
}
