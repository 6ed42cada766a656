/*
 * Answers with the system time or with a frozen moment; an atomic flag chooses between them and a
 * mutex guards the moment.
 */
#include "Clock.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex clockMutex;
QDateTime fixedMoment; // guarded by clockMutex
std::atomic_bool fixed{false};
} // namespace

QDateTime Clock::currentDateTime()
{
    // The flag lets the usual, unfrozen case skip the mutex.
    if (!fixed.load(std::memory_order_relaxed))
        return QDateTime::currentDateTime();
    std::lock_guard lock(clockMutex);
    return fixedMoment;
}

void Clock::setTime(const QDateTime &moment)
{
    std::lock_guard lock(clockMutex);
    fixedMoment = moment;
    fixed = true;
}

void Clock::advance(qint64 seconds)
{
    std::lock_guard lock(clockMutex);
    // Without a frozen moment, advancing starts from the real time and freezes it.
    if (!fixed)
        fixedMoment = QDateTime::currentDateTime();
    fixedMoment = fixedMoment.addSecs(seconds);
    fixed = true;
}

void Clock::resetTime()
{
    std::lock_guard lock(clockMutex);
    fixed = false;
    fixedMoment = QDateTime();
}

bool Clock::isFixed()
{
    return fixed;
}
