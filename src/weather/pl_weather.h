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

void pl_weather_start(void);
void pl_weather_stop(void);
int pl_weather_get(pl_weather *out);

// Country tables: membership of the first two characters of cc.
int pl_country_uses_fahrenheit(const char *cc);
int pl_country_uses_12h(const char *cc);
