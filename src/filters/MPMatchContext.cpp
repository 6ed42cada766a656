#include "MPMatchContext.h"

#include "platform/Clock.h"
#include "platform/Settings.h"

MPMatchContext MPMatchContext::current()
{
    MPMatchContext context;
    context.today = Clock::currentDateTime().toLocalTime().date();
    // A hand-edited setting outside 0..6 still names a weekday instead of moving the week into the future.
    context.firstDayOfWeek = ((Settings::intValue(QStringLiteral("firstDayOfWeek")) % 7) + 7) % 7;
    return context;
}
