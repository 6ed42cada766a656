#include "TimeZoneSetup.h"

#include <QByteArray>
#include <QTimeZone>

#include <ctime>
#include <optional>
#include <vector>

namespace {

struct LocalRule
{
    long offset;
    int dst;
    QByteArray abbreviation;
    friend bool operator==(const LocalRule &, const LocalRule &) = default;
};

// How the C library's current zone reads a spread of instants: two per year (winter and summer)
// from 1970 to 2037, enough to tell zones apart by their offsets, daylight-saving rules and names.
std::vector<LocalRule> localRules()
{
    std::vector<LocalRule> rules;
    for (int year = 1970; year <= 2037; ++year) {
        for (const int month : { 0, 6 }) {
            std::tm utc {};
            utc.tm_year = year - 1900;
            utc.tm_mon = month;
            utc.tm_mday = 15;
            utc.tm_hour = 12;
            const std::time_t instant = timegm(&utc);
            std::tm local {};
            localtime_r(&instant, &local);
            rules.push_back({ local.tm_gmtoff, local.tm_isdst, QByteArray(local.tm_zone ? local.tm_zone : "") });
        }
    }
    return rules;
}

} // namespace

void pinProcessTimeZone()
{
    if (!qEnvironmentVariableIsEmpty("TZ"))
        return;
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (zone.isEmpty() || !QTimeZone(zone).isValid())
        return;
    // Set but empty and unset differ for the C library, so the old state is put back exactly.
    const std::optional<QByteArray> previous
        = qEnvironmentVariableIsSet("TZ") ? std::optional<QByteArray>(qgetenv("TZ")) : std::nullopt;
    tzset();
    const std::vector<LocalRule> before = localRules();
    qputenv("TZ", zone);
    tzset();
    if (localRules() == before)
        return;
    if (previous)
        qputenv("TZ", *previous);
    else
        qunsetenv("TZ");
    tzset();
}
