#pragma once

#include <QDateTime>

// The one source of "now" for the whole program. Tests set it to a fixed moment; everything that
// asks for the current time (running durations, new entries, week tests, reports) goes through here.
class Clock
{
public:
    static QDateTime currentDateTime();
    static QDate currentDate() { return currentDateTime().date(); }

    // Freezes "now" at the given moment until resetTime(); advance() moves the frozen moment.
    static void setTime(const QDateTime &moment);
    static void advance(qint64 seconds);
    static void resetTime();
    static bool isFixed();
};
