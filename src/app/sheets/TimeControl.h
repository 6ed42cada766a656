#pragma once

#include "model/HelpFunctions.h"

#include <QTimeEdit>

// A time-of-day field with a stepper that knows a rounding step. Stepping the minute wraps around
// the clock (a step down from 10:00 gives 09:59, from 00:00 gives 23:59) and, with a step set,
// rounds in the direction of the step, so the stepper walks from step to step. Seconds are not
// shown and are kept at 0.
class TimeControl : public QTimeEdit
{
    Q_OBJECT

public:
    explicit TimeControl(QWidget *parent = nullptr);

    // Step in minutes; 0 means no rounding.
    int roundTo() const { return m_roundTo; }
    void setRoundTo(int roundTo) { m_roundTo = roundTo; }
    // HelpFunctions::RoundType.
    int roundType() const { return m_roundType; }
    void setRoundType(int roundType) { m_roundType = roundType; }

    // Shows the time in the user's local time format instead of "HH:mm".
    void setIsLocalizing(bool localizing);

    QVTime hourAndMinute() const;
    void setHourAndMinute(int hours, int minutes);
    void setHourAndMinute(const QTime &time) { setHourAndMinute(time.hour(), time.minute()); }

    // Rounds the shown hour and minute by roundType and roundTo. Answers the days the time moved
    // past midnight (1 when 23:58 rounds up to 24:00, shown as 00:00), so that a date field beside
    // the control can follow; 0 otherwise, and always 0 without a step.
    int roundTime();

    // The Qt display format for an ICU time pattern ("h:mm a" gives "h:mm AP").
    static QString displayFormatForPattern(const QString &icuPattern);

    // One click of the stepper (negative: down).
    void stepBy(int steps) override;

signals:
    // The user stepped the time with the stepper, the arrow keys or the wheel.
    void stepperClicked();

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_roundTo = 0;
    int m_roundType = HelpFunctions::RoundNearest;
};
