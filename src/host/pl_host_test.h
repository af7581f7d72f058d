// Entries of the screen-saver plug-in for tests: running the load again and
// reading the settings it produced. Found with dlsym in the loaded plug-in.
#pragma once

#include <cstdint>

struct pl_host_settings {
    int64_t off;         // offset of pl_state in a view, -1 when no class of this copy is usable
    int32_t clock24;     // 1 = 24-hour, 0 = 12-hour, -1 = unset
    int32_t fahr;        // 1 = Fahrenheit, 0 = Celsius, -1 = automatic
    int32_t weather_on;  // live weather enabled
    char locale_cc[3];   // the locale's country or ""
};

extern "C" {
// Runs the load again from the initial settings, treating the names in the
// null-terminated list `missing` (may be null) as absent from the process.
typedef void (*pl_host_test_reload_fn)(const char *const *missing);
// Copies the settings of the last load.
typedef void (*pl_host_test_settings_fn)(pl_host_settings *out);
}
