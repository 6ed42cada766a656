#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QTime>

// Hours and minutes: either a duration split into its two parts or a time of day. The parts are
// signed so that a negative duration (pauses longer than the work) survives the split and the
// rounding unchanged in sign: calculateTimeFromDuration(-5) is (0, -5).
struct QVTime
{
    qint32 hours = 0;
    qint32 minutes = 0;

    friend bool operator==(const QVTime &, const QVTime &) = default;
};

// Stateless helpers for the day and time texts ("dd.MM.yyyy", "HH:mm"), durations in whole minutes,
// a project's rounding rule and the small calendar tests that records, filters and exports share.
class HelpFunctions
{
public:
    // Rounding rule values used by projects.
    enum RoundWhat { RoundNothing = 0, RoundStartAndEnd = 1, RoundDuration = 2 };
    enum RoundType { RoundNearest = 0, RoundUp = 1, RoundDown = 2 };

    static int calculateDurationFromTime(QVTime time);
    // Truncates toward zero; both parts carry the sign of the duration.
    static QVTime calculateTimeFromDuration(int minutes);
    // Rounds the minutes to a step and carries a full hour; the hour is never wrapped (23:58 up to 5
    // gives 24:00). A step of 0 or less, or an unknown type, leaves the time unchanged.
    static QVTime roundTime(QVTime time, int roundType, int roundTo);
    // A duration rounded by the same rule: split, round, join.
    static int roundDuration(int minutes, int roundType, int roundTo);

    // Fixed-width parsers of the record texts. Anything that is not exactly "dd.MM.yyyy" / "HH:mm"
    // with a real calendar day and a time of day 00:00-23:59 gives an invalid QDate / QTime.
    static QDate dateFromDayString(const QString &day);
    static QTime timeFromTimeString(const QString &time);
    // "%02d.%02d.%04d" and "%02d:%02d".
    static QString makeDayString(const QDate &day);
    static QString makeTimeString(const QTime &time);
    static QString makeTimeString(int hours, int minutes);
    // The moment of a day text and a time text in the user's time zone, seconds 0; a null QDateTime
    // when either text does not parse.
    static QDateTime makeDateFromDateString(const QString &day, const QString &time);
    // The moment of a day at a (possibly rounded) time of day; hours past 23 and minutes past 59
    // carry into the following days and hours, as a calendar does (24:00 is the next day's 00:00).
    static QDateTime makeDate(const QDate &day, QVTime time);
    // A duration as "%02d:%02d" with unlimited hours (1500 minutes give 25:00).
    static QString makeStringFromMinutes(int minutes);
    // Whole minutes from one moment to the other, truncated toward zero; 0 when either is unknown.
    static int minutesBetween(const QDateTime &from, const QDateTime &to);

    // The same calendar day at 00:00:00 in the user's time zone; null stays null.
    static QDateTime removeTimeComponentFromDate(const QDateTime &moment);
    // Whether the moment lies in the current week, which starts at 00:00 of the latest day (today
    // included) whose weekday is the setting "firstDayOfWeek" (0 Sunday … 6 Saturday) and ends at
    // 23:59:59 of the sixth day after it; both ends belong to the week.
    static bool isDateInThisWeek(const QDateTime &moment);
    static bool inSameYearAsDate(const QDate &date, const QDate &other);
    // Compares only the month number; callers combine it with inSameYearAsDate.
    static bool inSameMonthAsDate(const QDate &date, const QDate &other);

    // True when the text parses as an address and contains "://".
    static bool isStringURL(const QString &text);
    // $XDG_DATA_HOME/Quorvel3, by default ~/.local/share/Quorvel3. Not created here.
    static QString applicationSupportFolder();
    // The minor number of a Mac system version; there is none on this platform.
    static int getOSXVersion();
    // A 25 × 16 swatch filled with the colour and outlined in black; an invalid colour means the
    // colour stored under "projectColor".
    static QImage makeFilledRectImageWithColor(const QColor &color = QColor());

    // The moment as "2009-03-05 14:22:00 +0100" (local time with its offset), as pause moments are
    // stored, and the fixed-width parser of that form; "" / null for what is not a moment.
    static QString dateDescription(const QDateTime &moment);
    static QDateTime dateFromDescription(const QString &text);

    // Every "\n" replaced by "<br/>".
    static QString htmlFromText(const QString &text);
};
