// Time per frame (one step of 1/30 s plus one render) in named scenes at
// two logical sizes. Every timed frame belongs to its scene: the world is
// brought into the scene's state outside the timed region, each frame is
// timed on its own, and a frame whose step has left the scene (the activity
// ended, the hero surfaced) is not counted; the world is then prepared
// afresh, again outside the timed region.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <time.h>

#include "compositor/pl_comp.h"
#include "core/pl_core.h"
#include "pl_engine.h"

namespace {

using scene_test = bool (*)(const pl_world *W);

struct bench_scene {
    const char *name;
    const char *date;  // local calendar the world sees (fixed while timing)
    u32 seed;
    i32 mode;          // started right after creation when >= 1
    f64 warm;          // seconds stepped before looking for the scene
    scene_test in_scene;
};

bool walking(const pl_world *W) { return W->mode == PL_MODE_WALK; }
bool wings_aloft(const pl_world *W) { return W->mode == PL_MODE_WINGS && W->fly_phase == PL_FLIGHT_AIR; }
bool rocket_flying(const pl_world *W) {
    return W->mode == PL_MODE_ROCKET && W->mstate >= PL_ROCKET_ASCENT && W->mstate <= PL_ROCKET_DESCENT;
}
bool digging(const pl_world *W) {
    return W->mode == PL_MODE_DIG && W->mstate >= PL_DIG_DOWN && W->mstate <= PL_DIG_RISE;
}
bool ship_sailing(const pl_world *W) {
    return W->mode == PL_MODE_BOAT && W->boat == PL_BOAT_SHIP && W->mstate == PL_BOATING_SAIL;
}
bool jeep_driving(const pl_world *W) {
    return W->mode == PL_MODE_VEHICLE && W->veh == PL_VEH_JEEP && W->mstate >= PL_DRIVE_ACCEL &&
           W->mstate <= PL_DRIVE_BRAKE;
}
bool sub_under(const pl_world *W) {
    return W->mode == PL_MODE_SUB && W->mstate >= PL_SUB_DIVE && W->mstate <= PL_SUB_SURFACE;
}
bool swim_deep(const pl_world *W) {
    return W->mode == PL_MODE_SWIM && W->lake_kind == PL_LAKE_DEEP && W->mstate >= PL_SWIM_DIVE &&
           W->mstate <= PL_SWIM_RISE;
}
template <i32 HOL>
bool holiday_walk(const pl_world *W) {
    return W->holiday == HOL && W->mode == PL_MODE_WALK;
}

// Seed 3 starts in the night theme, seed 11 in a day theme; seed 5 picks the
// ship for its boat trip and the jeep for its drive, and a deep lake to swim.
const bench_scene SCENES[] = {
    {"walk_day", "2026-06-10 12:00:00", 11, 0, 1.0, walking},
    {"walk_night", "2026-06-10 12:00:00", 3, 0, 1.0, walking},
    {"wings", "2026-06-10 12:00:00", 11, 1, 0.0, wings_aloft},
    {"rocket", "2026-06-10 12:00:00", 11, 3, 0.0, rocket_flying},
    {"dig", "2026-06-10 12:00:00", 11, 7, 0.0, digging},
    {"boat_ship", "2026-06-10 12:00:00", 5, 9, 0.0, ship_sailing},
    {"vehicle_jeep", "2026-06-10 12:00:00", 5, 10, 0.0, jeep_driving},
    {"submarine", "2026-06-10 12:00:00", 11, 8, 0.0, sub_under},
    {"swim_deep", "2026-06-10 12:00:00", 5, 11, 14.0, swim_deep},
    {"new_years_eve", "2026-12-31 23:30:00", 3, 0, 1.0, holiday_walk<PL_HOL_NEW_YEARS_EVE>},
    {"christmas", "2026-12-25 22:00:00", 3, 0, 1.0, holiday_walk<PL_HOL_XMAS>},
    {"lunar_new_year", "2026-02-17 22:00:00", 3, 0, 1.0, holiday_walk<PL_HOL_LUNAR_NEW_YEAR>},
    {"halloween", "2026-10-31 22:00:00", 3, 0, 1.0, holiday_walk<PL_HOL_HALLOWEEN>},
};
constexpr int NSCENES = (int)(sizeof SCENES / sizeof SCENES[0]);

std::tm g_tm;

int bench_clock(std::tm *out, void *) {
    *out = g_tm;
    return 1;
}

void set_date(const char *s) {
    std::memset(&g_tm, 0, sizeof g_tm);
    std::sscanf(s, "%d-%d-%d %d:%d:%d", &g_tm.tm_year, &g_tm.tm_mon, &g_tm.tm_mday, &g_tm.tm_hour, &g_tm.tm_min,
                &g_tm.tm_sec);
    g_tm.tm_year -= 1900;
    g_tm.tm_mon -= 1;
    std::tm norm = g_tm;
    timegm(&norm);
    g_tm.tm_wday = norm.tm_wday;
    g_tm.tm_yday = norm.tm_yday;
}

// The frame's time is the CPU time of this thread: on a shared machine the
// wall clock also counts the time other programs hold the core.
f64 thread_seconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return (f64)ts.tv_sec + 1e-9 * (f64)ts.tv_nsec;
}

// With PL_BENCH_LAYERS set, each run also prints the mean time per frame of
// every layer the renderer names (the time from its mark to the next one).
struct layer_time {
    const char *name;
    f64 sum;
};
layer_time g_layers[64];
int g_nlayers = 0;
const char *g_cur_layer = nullptr;
f64 g_cur_t0 = 0.0;

void layer_close(f64 now) {
    if (!g_cur_layer) return;
    int i = 0;
    while (i < g_nlayers && g_layers[i].name != g_cur_layer) ++i;
    if (i == g_nlayers) {
        if (g_nlayers == 64) return;
        g_layers[g_nlayers++] = {g_cur_layer, 0.0};
    }
    g_layers[i].sum += now - g_cur_t0;
    g_cur_layer = nullptr;
}

f64 thread_seconds();

void layer_mark(const char *layer) {
    const f64 now = thread_seconds();
    layer_close(now);
    g_cur_layer = layer;
    g_cur_t0 = now;
}

constexpr f64 DT = 1.0 / 30.0;
constexpr i64 FIND_STEPS = 300 * 30;  // give up looking for a scene after 300 simulated seconds

// A fresh world brought into the scene; null when the scene never came.
pl_world *prepare(const bench_scene &s, i32 w, i32 h) {
    pl_world *W = pl_create(w, h, s.seed);
    if (!W) return nullptr;
    if (s.mode >= 1) start_mode(W, s.mode);
    for (i64 i = 0; i < (i64)(s.warm * 30.0); ++i) pl_step(W, DT);
    for (i64 i = 0; !s.in_scene(W); ++i) {
        if (i == FIND_STEPS) {
            pl_destroy(W);
            return nullptr;
        }
        pl_step(W, DT);
    }
    return W;
}

// A paced frame first waits a frame's time, as the running program does
// between frames: on a shared machine the idle core's caches, translation
// buffers and branch predictors lose much of what the frame needs, and a
// frame met that way costs the program two to three times what frames run
// back to back do. The wait is outside the frame's CPU time.
void pace() {
    timespec ts{0, 33333333};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void BM_frame(benchmark::State &state, int sc, i32 w, i32 h, bool paced) {
    const bench_scene &s = SCENES[sc];
    set_date(s.date);
    pl_set_clock(bench_clock, nullptr);
    pl_world *W = prepare(s, w, h);
    if (!W) {
        state.SkipWithError("the scene never came");
        pl_set_clock(nullptr, nullptr);
        return;
    }
    i64 restarts = 0;
    const bool layers = std::getenv("PL_BENCH_LAYERS") != nullptr;
    g_nlayers = 0;
    i64 frames = 0;
    if (layers) pl_render_hook = layer_mark;
    for (auto _ : state) {
        for (;;) {
            if (paced) pace();
            const f64 t0 = thread_seconds();
            if (layers) layer_mark("step");
            pl_step(W, DT);
            pl_render(W);
            benchmark::DoNotOptimize(W->px[0]);
            const f64 t1 = thread_seconds();
            if (layers) layer_close(t1);
            if (s.in_scene(W)) {
                ++frames;
                state.SetIterationTime(t1 - t0);
                break;
            }
            // The step left the scene: this frame is not the scene's.
            pl_destroy(W);
            W = prepare(s, w, h);
            ++restarts;
            if (!W) break;
        }
        if (!W) {
            state.SkipWithError("the scene did not come back");
            break;
        }
    }
    state.counters["restarts"] = (f64)restarts;
    if (layers) {
        pl_render_hook = nullptr;
        std::fprintf(stderr, "layers of %s %dx%d (us per frame):\n", s.name, w, h);
        for (int i = 0; i < g_nlayers; ++i)
            if (frames > 0 && g_layers[i].sum * 1e6 / (f64)frames >= 0.5)
                std::fprintf(stderr, "  %-28s %7.1f\n", g_layers[i].name, g_layers[i].sum * 1e6 / (f64)frames);
    }
    pl_destroy(W);
    pl_set_clock(nullptr, nullptr);
}

// Name each run by its scene as well as its number. With PL_BENCH_PACED
// set, every scene is also timed paced (BM_paced/...), over a fixed number
// of frames since each takes a frame's time of waiting.
constexpr i64 PACED_FRAMES = 240;
struct register_scenes {
    register_scenes() {
        const bool paced = std::getenv("PL_BENCH_PACED") != nullptr;
        for (int sc = 0; sc < NSCENES; ++sc)
            for (int sz = 0; sz < 2; ++sz) {
                const i32 w = sz ? 480 : 320, h = sz ? 270 : 180;
                char name[96];
                std::snprintf(name, sizeof name, "BM_frame/%s/%dx%d", SCENES[sc].name, w, h);
                benchmark::RegisterBenchmark(name, BM_frame, sc, w, h, false)
                    ->UseManualTime()
                    ->Unit(benchmark::kMicrosecond);
                if (!paced) continue;
                std::snprintf(name, sizeof name, "BM_paced/%s/%dx%d", SCENES[sc].name, w, h);
                benchmark::RegisterBenchmark(name, BM_frame, sc, w, h, true)
                    ->UseManualTime()
                    ->Iterations(PACED_FRAMES)
                    ->Unit(benchmark::kMicrosecond);
            }
    }
} g_register;

}  // namespace
