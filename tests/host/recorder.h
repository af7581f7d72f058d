// What the test build of the plug-in records of its calls into the engine
// and the weather service, and what its weather service answers.
#pragma once

#include <cstdint>

#include "weather/pl_weather.h"

struct pl_recorder {
    // Engine calls (forwarded to the real engine).
    int creates, resizes, destroys, renders, steps, live_worlds;
    int last_create_w, last_create_h;
    uint32_t last_create_seed;
    int last_resize_w, last_resize_h;
    int prefs_calls, last_clock24, last_fahr;
    int weather_calls, last_wx_valid, last_wx_code, last_wx_day;
    float last_wx_temp;
    double last_dt;
    int fail_creates;  // the next n pl_create calls fail

    // Weather service (not forwarded: no worker, no network).
    int wx_starts, wx_stops, wx_gets;
    pl_weather wx_answer;  // copied out by pl_weather_get, which returns wx_answer.valid
};

extern "C" {
typedef pl_recorder *(*pl_test_recorder_fn)(void);
}
