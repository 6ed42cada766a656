/*
 * Turns dates, times, amounts of money and decimals into text for one process-wide locale, and
 * reads typed amounts back, using ICU. The locale name comes from the environment on first use or
 * from setName(). Each public formatting call fetches its thread's cache, which is emptied if the
 * generation has moved on, then takes or builds a formatter there and converts between QString and
 * ICU strings at the edges. Formatter pointers belong to that cache and must not be kept past a
 * later cache() call. Where ICU supplies no formatter, the calls fall back to plain output or an
 * empty string.
 */
#include "Locale.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTimeZone>

#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

// ICU formatters are expensive to build and not safe to share between threads, so every thread
// keeps its own cache. A change of locale bumps the generation, which makes each thread drop its
// cache the next time it formats.
namespace {

QMutex nameMutex;
QString currentName; // guarded by nameMutex; empty until first asked
// Starts at 0 and is only ever incremented, so it differs from the -1 of a fresh ThreadCache and a
// thread's first call builds its cache.
std::atomic<int> generation { 0 };

QString localeFromEnvironment()
{
    // The first variable that is not empty decides, even when it names the C locale: LC_ALL=C with
    // LANG=de_DE gives en_US, not German.
    for (const char *variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return Locale::icuIdFromPosix(value);
    }
    return QStringLiteral("en_US");
}

icu::UnicodeString toIcu(const QString &text)
{
    // Both sides hold UTF-16, so the cast needs no conversion. This constructor copies the
    // characters, so the result may outlive text.
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    // The length is passed because ICU's buffer need not end in a NUL.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// Recent CLDR data puts a narrow no-break space before "AM"/"PM". Exports, plain-text files and
// the time fields expect the ordinary blank the users have always seen there.
QString withPlainBlanks(QString text)
{
    text.replace(QChar(0x202F), QLatin1Char(' '));
    return text;
}

icu::DateFormat::EStyle icuStyle(int style)
{
    // Styles run from 1 (short) to 4 (full). Any other number means that part is left out;
    // formatDate passes 0 as its time style for this.
    switch (style) {
    case 1:
        return icu::DateFormat::kShort;
    case 2:
        return icu::DateFormat::kMedium;
    case 3:
        return icu::DateFormat::kLong;
    case 4:
        return icu::DateFormat::kFull;
    default:
        return icu::DateFormat::kNone;
    }
}

// Drops the seconds field and the one separator before it, keeping whatever follows; quoted
// literals are left alone.
QString removeSeconds(const QString &pattern)
{
    // A doubled quote, which stands for a literal apostrophe, flips this twice and so leaves the
    // state as it was.
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted || c != QLatin1Char('s'))
            continue;
        qsizetype end = i;
        while (end < pattern.size() && pattern.at(end) == QLatin1Char('s'))
            ++end;
        // With "h:mm:ss a" the run of s covers 5 to 6, so start is 4 and end is 7, which gives
        // "h:mm a". The test on i keeps a pattern that begins with the seconds from cutting at -1.
        const qsizetype start = i > 0 ? i - 1 : i;
        return pattern.left(start) + pattern.mid(end);
    }
    return pattern;
}

bool patternHas24HourField(const QString &pattern)
{
    // H (0-23) and k (1-24) are the 24-hour fields of ICU patterns; h and K count to twelve.
    // Letters inside quotes are literal text and do not count.
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('H') || c == QLatin1Char('k')))
            return true;
    }
    return false;
}

struct ThreadCache
{
    int generation = -1;
    icu::Locale locale;
    // Keyed by date style, time style and zone ID. The zone is part of the key because each
    // formatter owns its time zone.
    std::map<std::tuple<int, int, QString>, std::unique_ptr<icu::DateFormat>> dateFormats;
    std::unique_ptr<icu::SimpleDateFormat> timeFormat;
    std::unique_ptr<icu::NumberFormat> currencyFormat;
    std::map<int, std::unique_ptr<icu::NumberFormat>> decimalFormats;
    // The pattern behind timeFormat; empty until timeFormat() has run for this cache.
    QString localTimeFormat;
};

ThreadCache &cache()
{
    thread_local ThreadCache threadCache;
    // Read before the name, while setName() stores the name before it bumps the counter. A change
    // in between then costs one extra rebuild at the next call; the reverse order could file the
    // old locale under the new generation for good.
    const int current = generation.load();
    if (threadCache.generation != current) {
        // Destroys every formatter of this thread, so pointers obtained from an earlier cache()
        // call dangle from here on.
        threadCache = ThreadCache();
        threadCache.generation = current;
        threadCache.locale = icu::Locale(Locale::name().toLatin1().constData());
    }
    return threadCache;
}

std::unique_ptr<icu::TimeZone> zoneFor(const QString &id)
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toIcu(id)));
    // ICU answers an ID it does not know with its "unknown" zone rather than null; the system's
    // zone is used in its place.
    if (*zone == icu::TimeZone::getUnknown())
        zone.reset(icu::TimeZone::createDefault());
    return zone;
}

// ICU knows the zone names Qt uses, but writes fixed offsets its own way.
QString zoneIdOf(const QDateTime &moment)
{
    if (moment.timeSpec() == Qt::UTC || moment.timeSpec() == Qt::OffsetFromUTC) {
        // The sign is written separately and the parts use the absolute value: an offset of -12600
        // seconds is -210 minutes and gives "GMT-03:30".
        const int minutes = moment.offsetFromUtc() / 60;
        return QStringLiteral("GMT%1%2:%3")
            .arg(minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
            .arg(qAbs(minutes) / 60, 2, 10, QLatin1Char('0'))
            .arg(qAbs(minutes) % 60, 2, 10, QLatin1Char('0'));
    }
    return QString::fromLatin1(moment.timeZone().id());
}

icu::DateFormat *dateFormat(ThreadCache &c, int dateStyle, int timeStyle, const QString &zoneId)
{
    auto &slot = c.dateFormats[{ dateStyle, timeStyle, zoneId }];
    if (!slot) {
        slot.reset(icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), c.locale));
        // The formatter takes ownership of the zone, hence the release(). If creation failed, the
        // slot stays null and the next call tries again.
        if (slot)
            slot->adoptTimeZone(zoneFor(zoneId).release());
    }
    return slot.get();
}

QString timePattern(const icu::Locale &locale)
{
    // The medium style carries the seconds that the local time format removes.
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale));
    auto *simple = dynamic_cast<icu::SimpleDateFormat *>(format.get());
    // Also taken when ICU returned no formatter at all, since the cast of a null pointer is null.
    if (!simple)
        return QStringLiteral("HH:mm");
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return withPlainBlanks(removeSeconds(fromIcu(pattern)));
}

icu::SimpleDateFormat *timeFormat(ThreadCache &c)
{
    if (!c.timeFormat) {
        c.localTimeFormat = timePattern(c.locale);
        UErrorCode status = U_ZERO_ERROR;
        c.timeFormat = std::make_unique<icu::SimpleDateFormat>(toIcu(c.localTimeFormat), c.locale, status);
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            c.localTimeFormat = QStringLiteral("HH:mm");
            c.timeFormat = std::make_unique<icu::SimpleDateFormat>(toIcu(c.localTimeFormat), c.locale, status);
        }
        // formatTime() passes the milliseconds since midnight as if they were a moment on 1
        // January 1970, so any zone other than GMT would shift the hour.
        c.timeFormat->adoptTimeZone(icu::TimeZone::createTimeZone(UNICODE_STRING_SIMPLE("GMT")));
    }
    return c.timeFormat.get();
}

icu::NumberFormat *currencyFormat(ThreadCache &c)
{
    if (!c.currencyFormat) {
        UErrorCode status = U_ZERO_ERROR;
        c.currencyFormat.reset(icu::NumberFormat::createCurrencyInstance(c.locale, status));
        // A null formatter is a valid result here; callers check for it and the next call tries
        // again.
        if (U_FAILURE(status))
            c.currencyFormat.reset();
    }
    return c.currencyFormat.get();
}

icu::NumberFormat *decimalFormat(ThreadCache &c, int fractionDigits)
{
    auto &slot = c.decimalFormats[fractionDigits];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        slot.reset(icu::NumberFormat::createInstance(c.locale, status));
        if (U_FAILURE(status)) {
            slot.reset();
            return nullptr;
        }
        // Equal minimum and maximum give a fixed number of decimals: 2.5 with two digits ends in
        // "50".
        slot->setMinimumFractionDigits(fractionDigits);
        slot->setMaximumFractionDigits(fractionDigits);
    }
    return slot.get();
}

QString symbolOf(const icu::NumberFormat *currency)
{
    // A null currency gives a null cast, so it ends in the "$" fallback too.
    const auto *format = dynamic_cast<const icu::DecimalFormat *>(currency);
    if (!format)
        return QStringLiteral("$");
    return fromIcu(format->getDecimalFormatSymbols()->getConstSymbol(icu::DecimalFormatSymbols::kCurrencySymbol));
}

QString codeOf(const icu::NumberFormat *currency)
{
    if (!currency)
        return QStringLiteral("USD");
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(currency->getCurrency()));
}

// Parses the whole of text with format; a trailing remainder counts as failure.
bool parseWhole(const icu::NumberFormat &format, const icu::UnicodeString &text, double *result)
{
    icu::Formattable value;
    icu::ParsePosition position(0);
    format.parse(text, value, position);
    // The error index is -1 when nothing failed. For "12abc" parsing stops at index 2 of 5, so the
    // text is refused.
    if (position.getErrorIndex() >= 0 || position.getIndex() != text.length())
        return false;
    UErrorCode status = U_ZERO_ERROR;
    *result = value.getDouble(status);
    return U_SUCCESS(status);
}

} // namespace

QString Locale::name()
{
    QMutexLocker lock(&nameMutex);
    // The environment is consulted once; setName() never stores an empty name, so a name that was
    // set is not replaced here.
    if (currentName.isEmpty())
        currentName = localeFromEnvironment();
    return currentName;
}

QString Locale::icuIdFromPosix(const QString &posixLocale)
{
    QString id = posixLocale.trimmed();
    const qsizetype cut = id.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    if (cut >= 0)
        id.truncate(cut);
    // Tested after the cut so that "C.UTF-8", now "C", is caught as well. "de_DE.UTF-8" arrives
    // here as "de_DE".
    if (id.isEmpty() || id == QLatin1String("C") || id == QLatin1String("POSIX"))
        return QStringLiteral("en_US");
    return id;
}

void Locale::setName(const QString &icuLocaleId)
{
    {
        QMutexLocker lock(&nameMutex);
        currentName = icuLocaleId.isEmpty() ? QStringLiteral("en_US") : icuLocaleId;
    }
    // Must follow the assignment above, since cache() relies on a new generation implying the new
    // name.
    ++generation;
}

// Each operation takes the thread's cache once: a locale change from another thread then takes
// effect at the next call instead of freeing a formatter that is in use.

QString Locale::formatDate(const QDate &date, int dateStyle)
{
    if (!date.isValid() || icuStyle(dateStyle) == icu::DateFormat::kNone)
        return {};
    // Noon in GMT keeps the calendar day whatever the zone rules of that day are.
    const QDateTime noon(date, QTime(12, 0), QTimeZone::utc());
    icu::DateFormat *format = dateFormat(cache(), dateStyle, 0, QStringLiteral("GMT"));
    if (!format)
        return {};
    icu::UnicodeString text;
    format->format(UDate(noon.toMSecsSinceEpoch()), text);
    return withPlainBlanks(fromIcu(text));
}

QString Locale::formatDateTime(const QDateTime &moment, int dateStyle, int timeStyle)
{
    if (!moment.isValid()
        || (icuStyle(dateStyle) == icu::DateFormat::kNone && icuStyle(timeStyle) == icu::DateFormat::kNone))
        return {};
    // The text shows the clock time of the moment's own zone, which need not be the system's.
    icu::DateFormat *format = dateFormat(cache(), dateStyle, timeStyle, zoneIdOf(moment));
    if (!format)
        return {};
    icu::UnicodeString text;
    format->format(UDate(moment.toMSecsSinceEpoch()), text);
    return withPlainBlanks(fromIcu(text));
}

QString Locale::localTimeFormat()
{
    ThreadCache &c = cache();
    // Called for its side effect: it fills c.localTimeFormat when this cache has not built it yet.
    timeFormat(c);
    return c.localTimeFormat;
}

bool Locale::uses24HourClock()
{
    return patternHas24HourField(localTimeFormat());
}

QString Locale::formatTime(const QTime &time)
{
    if (!time.isValid())
        return {};
    icu::UnicodeString text;
    // 13:05 is 47,100,000 ms after midnight, which the GMT formatter reads as 13:05 again.
    timeFormat(cache())->format(UDate(time.msecsSinceStartOfDay()), text);
    return withPlainBlanks(fromIcu(text));
}

QString Locale::formatCurrency(double amount)
{
    icu::NumberFormat *format = currencyFormat(cache());
    if (!format)
        return QString::number(amount, 'f', 2);
    icu::UnicodeString text;
    format->format(amount, text);
    return fromIcu(text);
}

double Locale::parseCurrency(const QString &text, bool *ok)
{
    const QString trimmed = text.trimmed();
    double result = 0;
    bool parsed = false;
    if (!trimmed.isEmpty()) {
        ThreadCache &c = cache();
        const icu::NumberFormat *currency = currencyFormat(c);
        const icu::NumberFormat *decimal = decimalFormat(c, 2);
        // The strict attempt comes first, with the locale's own currency layout; the looser one
        // below runs if it fails.
        parsed = currency && parseWhole(*currency, toIcu(trimmed), &result);
        if (!parsed && decimal) {
            // People type an ordinary blank where the locale puts a no-break space, or none at all,
            // and put the symbol where they are used to: read the number without symbol and blanks.
            QString bare = trimmed;
            // In en_US, "12.50 USD" would lose its code here and its blank below, leaving "12.50".
            // Both helpers accept a null currency.
            for (const QString &name : { symbolOf(currency), codeOf(currency) }) {
                if (!name.isEmpty())
                    bare.remove(name);
            }
            // isSpace() covers no-break spaces too, so blanks used as group separators also go: "1
            // 234,50" becomes "1234,50".
            bare.removeIf([](QChar ch) { return ch.isSpace(); });
            // Text made up of just a symbol or code is empty by now and counts as failure.
            parsed = !bare.isEmpty() && parseWhole(*decimal, toIcu(bare), &result);
        }
    }
    // ICU reads "NaN" and "∞"; neither is an amount of money.
    parsed = parsed && std::isfinite(result);
    // Failure and a real zero both return 0.0, so a caller that must tell them apart has to pass
    // ok.
    if (ok)
        *ok = parsed;
    return parsed ? result : 0.0;
}

QString Locale::currencySymbol()
{
    return symbolOf(currencyFormat(cache()));
}

QString Locale::currencyCode()
{
    return codeOf(currencyFormat(cache()));
}

QString Locale::formatDecimal(double value, int fractionDigits)
{
    // Besides limiting the output, this keeps the decimal cache to at most eleven formatters per
    // thread: -1 becomes 0 and 12 becomes 10.
    fractionDigits = qBound(0, fractionDigits, 10);
    icu::NumberFormat *format = decimalFormat(cache(), fractionDigits);
    if (!format)
        return QString::number(value, 'f', fractionDigits);
    icu::UnicodeString text;
    format->format(value, text);
    return fromIcu(text);
}
