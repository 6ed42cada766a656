/*
 * Converts between the stored day, time and moment texts and Qt's date types, and does the
 * arithmetic on durations, rounding and calendar weeks. The parsers check length and separators
 * before they read digits by position, and answer an invalid or null value for a malformed text,
 * which the functions built on them pass on. Rounded times may leave the range of a clock;
 * makeDate brings them back to a real day and hour.
 */
#include "HelpFunctions.h"

#include "platform/Clock.h"
#include "platform/Settings.h"

#include <QDir>
#include <QPainter>
#include <QTimeZone>
#include <QUrl>

#include <cstdlib>

namespace {

// Reads `count` ASCII digits starting at `pos`; -1 when any of them is not a digit.
int readDigits(QStringView text, qsizetype pos, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        // There is no bounds check here, so callers test the text's length first. Only ASCII
        // digits pass; QChar::isDigit would also accept those of other scripts.
        const char16_t c = text[pos + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Division that rounds down, for a positive b, so that the remainder lies in 0 to b - 1. For -5 /
// 60, C++ gives 0 remainder -5, which becomes -1 remainder 55.
int floorDiv(qint64 a, qint64 b, qint64 *remainder)
{
    qint64 q = a / b;
    qint64 r = a % b;
    if (r < 0) {
        --q;
        r += b;
    }
    *remainder = r;
    return int(q);
}

} // namespace

int HelpFunctions::calculateDurationFromTime(QVTime time)
{
    return int(qint64(time.hours) * 60 + time.minutes);
}

QVTime HelpFunctions::calculateTimeFromDuration(int minutes)
{
    // The remainder takes the sign of the duration, so calculateDurationFromTime restores the
    // input exactly: -65 splits into (-1, -5) and joins to -65.
    return { minutes / 60, minutes % 60 };
}

QVTime HelpFunctions::roundTime(QVTime time, int roundType, int roundTo)
{
    if (roundTo <= 0)
        return time;
    const qint64 m = time.minutes;
    const qint64 s = roundTo;
    // The step counts from the full hour, not from midnight. With minute 7 and step 5, lower is 5
    // and upper is 10, at distances 2 and 3.
    const qint64 lower = (m / s) * s;
    const qint64 upper = lower + s;
    const qint64 toLower = std::llabs(m - lower);
    const qint64 toUpper = std::llabs(m - upper);

    qint64 rounded = m;
    switch (roundType) {
    case RoundNearest:
        // A tie goes up: minute 5 with step 10 is 5 away from both 0 and 10, and gives 10.
        rounded = toLower < toUpper ? lower : upper;
        break;
    case RoundUp:
        // A minute already on a step stays there instead of moving up a whole step.
        rounded = toLower > 0 ? upper : m;
        break;
    case RoundDown:
        rounded = toUpper > 0 ? lower : m;
        break;
    default:
        break;
    }
    // A step that does not divide 60 can pass the hour: 58 up to 25 gives 75, which stays in the
    // minutes. makeDate and calculateDurationFromTime both accept that.
    if (rounded == 60)
        return { time.hours + 1, 0 };
    return { time.hours, qint32(rounded) };
}

int HelpFunctions::roundDuration(int minutes, int roundType, int roundTo)
{
    // For example, 118 minutes rounded up to 5 split into (1, 58), round to (2, 0) and join to
    // 120.
    return calculateDurationFromTime(roundTime(calculateTimeFromDuration(minutes), roundType, roundTo));
}

QDate HelpFunctions::dateFromDayString(const QString &day)
{
    // The length test must come first, since the indexing and readDigits rely on ten characters
    // being there.
    if (day.size() != 10 || day[2] != u'.' || day[5] != u'.')
        return {};
    const int d = readDigits(day, 0, 2);
    const int m = readDigits(day, 3, 2);
    const int y = readDigits(day, 6, 4);
    if (d < 0 || m < 0 || y < 0)
        return {};
    // QDate refuses impossible days such as 31.02 and the year 0.
    return QDate(y, m, d);
}

QTime HelpFunctions::timeFromTimeString(const QString &time)
{
    if (time.size() != 5 || time[2] != u':')
        return {};
    const int h = readDigits(time, 0, 2);
    const int m = readDigits(time, 3, 2);
    // Refuses 24:00, which roundTime can produce; such a time has to go through makeDate instead
    // of a text.
    if (h < 0 || m < 0 || h > 23 || m > 59)
        return {};
    return QTime(h, m);
}

QString HelpFunctions::makeDayString(const QDate &day)
{
    if (!day.isValid())
        return {};
    return QString::asprintf("%02d.%02d.%04d", day.day(), day.month(), day.year());
}

QString HelpFunctions::makeTimeString(const QTime &time)
{
    if (!time.isValid())
        return {};
    return makeTimeString(time.hour(), time.minute());
}

QString HelpFunctions::makeTimeString(int hours, int minutes)
{
    return QString::asprintf("%02d:%02d", hours, minutes);
}

QDateTime HelpFunctions::makeDateFromDateString(const QString &day, const QString &time)
{
    const QDate date = dateFromDayString(day);
    const QTime clock = timeFromTimeString(time);
    if (!date.isValid() || !clock.isValid())
        return {};
    return QDateTime(date, clock);
}

QDateTime HelpFunctions::makeDate(const QDate &day, QVTime time)
{
    if (!day.isValid())
        return {};
    // Minutes are settled first because their carry changes the hours, whose carry then moves the
    // day. (24, 0) becomes 00:00 of the next day; (0, -5) gives minute 55 and hour -1, so 23:55 of
    // the day before.
    qint64 minuteOfHour = 0;
    const int carriedHours = floorDiv(time.minutes, 60, &minuteOfHour);
    qint64 hourOfDay = 0;
    const int carriedDays = floorDiv(qint64(time.hours) + carriedHours, 24, &hourOfDay);
    return QDateTime(day.addDays(carriedDays), QTime(int(hourOfDay), int(minuteOfHour)));
}

QString HelpFunctions::makeStringFromMinutes(int minutes)
{
    const int hours = minutes / 60;
    return QString::asprintf("%02d:%02d", hours, minutes - hours * 60);
}

int HelpFunctions::minutesBetween(const QDateTime &from, const QDateTime &to)
{
    if (!from.isValid() || !to.isValid())
        return 0;
    // Measures elapsed time rather than the difference of clock readings, so midnight to midnight
    // across a 23-hour day gives 1380.
    const qint64 seconds = from.msecsTo(to) / 1000;
    return int(seconds / 60);
}

QDateTime HelpFunctions::removeTimeComponentFromDate(const QDateTime &moment)
{
    if (!moment.isValid())
        return {};
    // Converted to local time before the day is taken, since a moment held in another zone may
    // fall on a different date there.
    return QDateTime(moment.toLocalTime().date(), QTime(0, 0));
}

bool HelpFunctions::isDateInThisWeek(const QDateTime &moment)
{
    if (!moment.isValid())
        return false;
    const int firstDayOfWeek = Settings::intValue(QStringLiteral("firstDayOfWeek"));
    const QDate today = removeTimeComponentFromDate(Clock::currentDateTime()).date();
    const int weekday = today.dayOfWeek() % 7; // Qt counts Monday 1 … Sunday 7; here Sunday is 0
    // Adding 7 keeps the result in 0 to 6 when the week starts later than today's number: Sunday
    // (0) with a Monday start (1) gives -1, then 6 days back.
    const int daysSinceStart = ((weekday - firstDayOfWeek) % 7 + 7) % 7;
    const QDate firstDay = today.addDays(-daysSinceStart);
    // The last second is taken on the wall clock of the week's last day, so a week that ends on a
    // daylight-saving change still ends at that day's 23:59:59.
    const QDateTime start(firstDay, QTime(0, 0));
    const QDateTime end(firstDay.addDays(6), QTime(23, 59, 59));
    return start <= moment && moment <= end;
}

bool HelpFunctions::inSameYearAsDate(const QDate &date, const QDate &other)
{
    // An invalid date matches nothing, not even another invalid one.
    return date.isValid() && other.isValid() && date.year() == other.year();
}

bool HelpFunctions::inSameMonthAsDate(const QDate &date, const QDate &other)
{
    return date.isValid() && other.isValid() && date.month() == other.month();
}

bool HelpFunctions::isStringURL(const QString &text)
{
    // QUrl also accepts a plain word as a relative address, so the separator is required first.
    if (!text.contains(QLatin1String("://")))
        return false;
    return QUrl(text, QUrl::StrictMode).isValid();
}

QString HelpFunctions::applicationSupportFolder()
{
    // A relative XDG_DATA_HOME is ignored, as the XDG base-directory rules say.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Quorvel3");
}

int HelpFunctions::getOSXVersion()
{
    return -1;
}

QImage HelpFunctions::makeFilledRectImageWithColor(const QColor &color)
{
    const QColor fill = color.isValid() ? color : Settings::colorValue(QStringLiteral("projectColor"));
    QImage image(25, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws one pixel beyond the given width and height, so 24 × 15 puts the
    // outline on the outermost pixels of the 25 × 16 image.
    painter.drawRect(0, 0, image.width() - 1, image.height() - 1);
    return image;
}

QString HelpFunctions::dateDescription(const QDateTime &moment)
{
    if (!moment.isValid())
        return {};
    const QDateTime local = moment.toLocalTime();
    const int offset = local.offsetFromUtc();
    // The sign is printed apart from the digits, so the hours and minutes are taken from the
    // absolute value: -12600 seconds gives "-0330".
    const int absOffset = std::abs(offset);
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        + QString::asprintf(" %c%02d%02d", offset < 0 ? '-' : '+', absOffset / 3600, (absOffset % 3600) / 60);
}

QDateTime HelpFunctions::dateFromDescription(const QString &text)
{
    // yyyy-MM-dd HH:mm:ss ±hhmm
    if (text.size() != 25 || text[4] != u'-' || text[7] != u'-' || text[10] != u' ' || text[13] != u':'
        || text[16] != u':' || text[19] != u' ' || (text[20] != u'+' && text[20] != u'-'))
        return {};
    const int year = readDigits(text, 0, 4);
    const int month = readDigits(text, 5, 2);
    const int day = readDigits(text, 8, 2);
    const int hour = readDigits(text, 11, 2);
    const int minute = readDigits(text, 14, 2);
    const int second = readDigits(text, 17, 2);
    const int offsetHours = readDigits(text, 21, 2);
    const int offsetMinutes = readDigits(text, 23, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || offsetHours < 0 || offsetMinutes < 0
        || offsetMinutes > 59 || offsetHours > 14)
        return {};
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return {};
    // The sign covers hours and minutes together. The result is the same moment in the current
    // local zone, so its clock reading can differ from the text.
    const int sign = text[20] == u'-' ? -1 : 1;
    const QTimeZone zone(sign * (offsetHours * 3600 + offsetMinutes * 60));
    return QDateTime(date, time, zone).toLocalTime();
}

QString HelpFunctions::htmlFromText(const QString &text)
{
    QString html = text;
    html.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return html;
}
