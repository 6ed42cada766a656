#pragma once

// Names the system time zone in TZ once at start-up, before anything converts a local time.
//
// Without TZ, the C library looks at /etc/localtime again on every local-time conversion (a stat
// per call, which a filter pass over years of entries pays thousands of times); with TZ naming the
// same zone it reads the zone once. TZ is only set when it is unset or empty, when the system zone
// has a valid IANA name, and when that name gives the same local times as before: an empty TZ means
// UTC to the C library, so it stays empty unless the system zone is UTC as well.
void pinProcessTimeZone();
