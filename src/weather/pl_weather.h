// The weather and location service: one worker for the whole process that
// finds where the machine is and what the weather is there.
#pragma once

#include <cstdint>

struct pl_weather {
    int32_t valid;   // 1 after a successful forecast, cleared when it is over 3 hours old
    float temp;      // degrees Celsius
    int32_t code;    // WMO weather code, 0 when unknown
    int32_t is_day;  // 1 by day, 0 by night
    char cc[3];      // two upper-case letters of the located country and NUL, or ""
};

// Takes a reference on the service: records a request and, the first time,
// creates the detached worker (a failed creation is retried by a later start).
void pl_weather_start(void);
// Balances a start. The worker is never stopped; it idles by itself once
// nobody has asked for weather for a minute.
void pl_weather_stop(void);
// Copies the last weather into out and returns out->valid: 0 before the first
// success and when that success is over 3 hours old (the values are still
// copied). A null out returns 0. Safe from any thread.
int pl_weather_get(pl_weather *out);

// Country tables: membership of the first two characters of cc.
int pl_country_uses_fahrenheit(const char *cc);
int pl_country_uses_12h(const char *cc);
