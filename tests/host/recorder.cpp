// Linked into the test build of the plug-in with the linker's --wrap for
// every engine and weather call the plug-in makes: engine calls are counted
// and forwarded, weather calls are answered from the recorder. The engine and
// the service have C++ linkage, so the wrapped names are the mangled ones
// (listed in CMakeLists.txt).
#include "recorder.h"

#include "pl_engine.h"

#include <cstring>

namespace {
pl_recorder R;
}

extern "C" {

__attribute__((visibility("default"))) pl_recorder *pl_test_recorder(void) { return &R; }

pl_world *__real__Z9pl_createiij(i32 w, i32 h, u32 seed);
void __real__Z10pl_destroyP8pl_world(pl_world *W);
void __real__Z9pl_resizeP8pl_worldii(pl_world *W, i32 w, i32 h);
void __real__Z12pl_set_prefsP8pl_worldii(pl_world *W, i32 clock24, i32 fahrenheit);
void __real__Z14pl_set_weatherP8pl_worldiiif(pl_world *W, i32 valid, i32 code, i32 is_day, f32 temp_c);
void __real__Z7pl_stepP8pl_worldd(pl_world *W, f64 dt);
void __real__Z9pl_renderP8pl_world(pl_world *W);

pl_world *__wrap__Z9pl_createiij(i32 w, i32 h, u32 seed) {
    R.creates++;
    R.last_create_w = w;
    R.last_create_h = h;
    R.last_create_seed = seed;
    if (R.fail_creates > 0) {
        R.fail_creates--;
        return nullptr;
    }
    pl_world *W = __real__Z9pl_createiij(w, h, seed);
    if (W) R.live_worlds++;
    return W;
}

void __wrap__Z10pl_destroyP8pl_world(pl_world *W) {
    R.destroys++;
    if (W) R.live_worlds--;
    __real__Z10pl_destroyP8pl_world(W);
}

void __wrap__Z9pl_resizeP8pl_worldii(pl_world *W, i32 w, i32 h) {
    R.resizes++;
    R.last_resize_w = w;
    R.last_resize_h = h;
    __real__Z9pl_resizeP8pl_worldii(W, w, h);
}

void __wrap__Z12pl_set_prefsP8pl_worldii(pl_world *W, i32 clock24, i32 fahrenheit) {
    R.prefs_calls++;
    R.last_clock24 = clock24;
    R.last_fahr = fahrenheit;
    __real__Z12pl_set_prefsP8pl_worldii(W, clock24, fahrenheit);
}

void __wrap__Z14pl_set_weatherP8pl_worldiiif(pl_world *W, i32 valid, i32 code, i32 is_day, f32 temp_c) {
    R.weather_calls++;
    R.last_wx_valid = valid;
    R.last_wx_code = code;
    R.last_wx_day = is_day;
    R.last_wx_temp = temp_c;
    __real__Z14pl_set_weatherP8pl_worldiiif(W, valid, code, is_day, temp_c);
}

void __wrap__Z7pl_stepP8pl_worldd(pl_world *W, f64 dt) {
    R.steps++;
    R.last_dt = dt;
    __real__Z7pl_stepP8pl_worldd(W, dt);
}

void __wrap__Z9pl_renderP8pl_world(pl_world *W) {
    R.renders++;
    __real__Z9pl_renderP8pl_world(W);
}

void __wrap__Z16pl_weather_startv(void) { R.wx_starts++; }
void __wrap__Z15pl_weather_stopv(void) { R.wx_stops++; }
int __wrap__Z14pl_weather_getP10pl_weather(pl_weather *out) {
    R.wx_gets++;
    if (!out) return 0;
    std::memcpy(out, &R.wx_answer, sizeof *out);
    return out->valid;
}

}  // extern "C"
