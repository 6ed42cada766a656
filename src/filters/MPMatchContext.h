#pragma once

#include <QDate>

// What a date criterion needs to know about "now": today's date in the local time zone and the
// first day of the week (0 Sunday ... 6 Saturday). Taken once per filter pass, so that a pass over
// many records reads the clock and the settings once, and every record of one pass sees the same day.
struct MPMatchContext
{
    QDate today;
    int firstDayOfWeek = 0;

    // Today from Clock, the first weekday from the setting "firstDayOfWeek".
    static MPMatchContext current();
};
