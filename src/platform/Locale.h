#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// The user's locale for dates, times and money, built on ICU for the locale named by
// LC_ALL / LC_MESSAGES / LANG (tests pin en_US). Date styles are 0 none, 1 short, 2 medium,
// 3 long, 4 full.
class Locale
{
public:
    // The ICU locale id in use, e.g. "en_US".
    static QString name();
    // Replaces the locale for the rest of the run (tests, and a later locale change).
    static void setName(const QString &icuLocaleId);
    // The ICU id for a POSIX locale value: "de_DE.UTF-8@euro" → "de_DE"; "C", "POSIX" and "" → "en_US".
    static QString icuIdFromPosix(const QString &posixLocale);

    static QString formatDate(const QDate &date, int dateStyle);
    static QString formatDateTime(const QDateTime &moment, int dateStyle, int timeStyle);

    // The local time format: the locale's time pattern with its seconds removed
    // ("h:mm:ss a" → "h:mm a", "HH:mm:ss" → "HH:mm"), computed once per run.
    static QString localTimeFormat();
    static bool uses24HourClock();
    static QString formatTime(const QTime &time);

    // Money in the locale's currency style, e.g. "$1,234.50" for en_US.
    static QString formatCurrency(double amount);
    // Reads a currency text back; accepts a bare number as well.
    static double parseCurrency(const QString &text, bool *ok = nullptr);
    static QString currencySymbol();
    static QString currencyCode();

    // The locale's plain decimal form of a number (for wages shown without the symbol).
    static QString formatDecimal(double value, int fractionDigits = 2);
};
