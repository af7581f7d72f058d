// Time per frame (one step of 1/30 s plus one render) in a handful of
// scenes at two logical sizes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>

#include "core/pl_core.h"
#include "pl_engine.h"

namespace {

struct bench_scene {
    const char *date;  // local calendar the world sees
    u32 seed;
    i32 mode;          // started right after creation when >= 1
    f64 seconds;       // stepped before timing
};

// Seed 3 starts in the night theme; seed 11 in a day theme.
const bench_scene SCENES[] = {
    {"2026-06-10 12:00:00", 11, 0, 5.0},   // day walk
    {"2026-06-10 12:00:00", 3, 0, 5.0},    // night
    {"2026-06-10 12:00:00", 11, 8, 10.0},  // submarine in the lake
    {"2026-06-10 12:00:00", 11, 7, 12.0},  // digging underground
    {"2026-06-10 12:00:00", 11, 3, 11.0},  // rocket high in the sky
    {"2026-12-31 23:30:00", 11, 0, 5.0},   // New Year's Eve
};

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

void BM_frame(benchmark::State &state) {
    const bench_scene &s = SCENES[state.range(0)];
    set_date(s.date);
    pl_set_clock(bench_clock, nullptr);
    pl_world *W = pl_create((i32)state.range(1), (i32)state.range(2), s.seed);
    if (!W) {
        state.SkipWithError("no world");
        return;
    }
    if (s.mode >= 1) start_mode(W, s.mode);
    for (long i = 0; i < (long)(s.seconds * 30.0); ++i) pl_step(W, 1.0 / 30.0);
    for (auto _ : state) {
        pl_step(W, 1.0 / 30.0);
        pl_render(W);
        benchmark::DoNotOptimize(W->px[0]);
    }
    pl_destroy(W);
    pl_set_clock(nullptr, nullptr);
}

void scene_args(benchmark::internal::Benchmark *b) {
    b->ArgNames({"scene", "w", "h"});
    for (int sc = 0; sc < (int)(sizeof SCENES / sizeof SCENES[0]); ++sc) {
        b->Args({sc, 320, 180});
        b->Args({sc, 480, 270});
    }
}

}  // namespace

BENCHMARK(BM_frame)->Apply(scene_args)->Unit(benchmark::kMicrosecond);
