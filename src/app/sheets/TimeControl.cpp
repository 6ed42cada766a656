/*
 * Keeps a time of day as hour and minute and does its arithmetic in minutes since midnight. Both
 * stepBy and roundTime turn the shown time into such a total, round it through HelpFunctions and
 * bring it back into one day; stepBy drops the day that was crossed, while roundTime returns it.
 * For a localized display, displayFormatForPattern turns the locale's ICU pattern into the format
 * that setIsLocalizing applies.
 */
#include "TimeControl.h"

#include "platform/Locale.h"

namespace {

constexpr int minutesPerDay = 24 * 60;

} // namespace

TimeControl::TimeControl(QWidget *parent)
    : QTimeEdit(parent)
{
    setDisplayFormat(QStringLiteral("HH:mm"));
    setWrapping(true);
    // Values change when the user has finished typing, not at every key; steps still apply at once.
    setKeyboardTracking(false);
    setCurrentSection(MinuteSection);
}

void TimeControl::setIsLocalizing(bool localizing)
{
    const QVTime shown = hourAndMinute();
    setDisplayFormat(localizing ? displayFormatForPattern(Locale::localTimeFormat()) : QStringLiteral("HH:mm"));
    setHourAndMinute(shown.hours, shown.minutes);
    setCurrentSection(MinuteSection);
}

QVTime TimeControl::hourAndMinute() const
{
    return { time().hour(), time().minute() };
}

void TimeControl::setHourAndMinute(int hours, int minutes)
{
    setTime(QTime(hours, minutes));
}

int TimeControl::roundTime()
{
    if (m_roundTo <= 0)
        return 0;
    const QVTime rounded = HelpFunctions::roundTime(hourAndMinute(), m_roundType, m_roundTo);
    const int total = HelpFunctions::calculateDurationFromTime(rounded);
    // A total of 1445 minutes shows as 00:05 and returns 1.
    setHourAndMinute((total % minutesPerDay) / 60, total % 60);
    return total / minutesPerDay;
}

void TimeControl::stepBy(int steps)
{
    // Steps on a section other than the minute are left to QTimeEdit and not rounded.
    if (currentSection() != MinuteSection) {
        QTimeEdit::stepBy(steps);
        emit stepperClicked();
        return;
    }
    // The minute carries into the hour and the hour wraps around the clock; the day stays.
    int total = (HelpFunctions::calculateDurationFromTime(hourAndMinute()) + steps) % minutesPerDay;
    // The remainder keeps its sign in C++: one step down from 00:00 gives -1, which becomes 1439,
    // or 23:59.
    if (total < 0)
        total += minutesPerDay;
    if (m_roundTo > 0 && steps != 0) {
        const int direction = steps > 0 ? HelpFunctions::RoundUp : HelpFunctions::RoundDown;
        const QVTime rounded
            = HelpFunctions::roundTime(HelpFunctions::calculateTimeFromDuration(total), direction, m_roundTo);
        // Rounding up can reach 1440, which has to become 0 before it is split into hour and
        // minute.
        total = HelpFunctions::calculateDurationFromTime(rounded) % minutesPerDay;
    }
    setHourAndMinute(total / 60, total % 60);
    setCurrentSection(MinuteSection);
    emit stepperClicked();
}

QAbstractSpinBox::StepEnabled TimeControl::stepEnabled() const
{
    // Both directions stay open at 00:00 and 23:59, since the minute step wraps.
    return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
}

QString TimeControl::displayFormatForPattern(const QString &icuPattern)
{
    QString format;
    bool quoted = false;
    for (qsizetype i = 0; i < icuPattern.size(); ++i) {
        const QChar c = icuPattern.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            format += c;
            continue;
        }
        if (quoted) {
            format += c;
            continue;
        }
        switch (c.unicode()) {
        case u'H':
        case u'h':
        case u'm':
            format += c;
            break;
        // ICU counts k from 1 to 24 and K from 0 to 11; Qt lacks both, so the nearest hour field
        // stands in.
        case u'k':
            format += u'H';
            break;
        case u'K':
            format += u'h';
            break;
        case u'a':
            // ICU repeats "a" for wider forms; Qt has one am/pm field.
            if (!format.endsWith(QLatin1String("AP")))
                format += QLatin1String("AP");
            break;
        case u's':
        case u'S':
        case u'z':
        case u'Z':
        case u'v':
        case u'V':
        case u'B':
        case u'b':
            break;
        default:
            if (c.isLetter())
                break;
            format += c;
        }
    }
    // A dropped letter can leave a space at the edge: "B h:mm" ends as "h:mm".
    format = format.trimmed();
    if (!format.contains(u'm') || !(format.contains(u'H') || format.contains(u'h')))
        return QStringLiteral("HH:mm");
    return format;
}
