// pellowyn-soak: steps and paints many worlds for a long time, to be run
// under the sanitizers. Each world gets a seed, a canvas size, a calendar
// day (so every holiday comes round) and an activity; it is stepped by
// ragged step lengths (zero, tiny, ordinary, long and the clamped maximum),
// resized now and then (down to 64 x 64, sometimes to the 16384 cap in one
// direction) and painted after every step. Prints what it did; a sanitizer
// report ends the run.
//
//   pellowyn-soak --frames N [--seed S] [--big K]
//
// --big K: every K-th world is made at the cap in one direction (0: never).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/pl_core.h"
#include "pl_engine.h"
#include "tool_args.h"

namespace {

std::tm g_day;
double g_t;

int soak_clock(std::tm *out, void *) {
    std::tm t = g_day;
    t.tm_sec += (int)g_t % 86400;
    timegm(&t);
    *out = t;
    return 1;
}

// The days that bring each holiday, and two ordinary ones.
constexpr int DAYS[][3] = {{2026, 12, 24}, {2026, 12, 25}, {2027, 2, 14}, {2026, 11, 26}, {2026, 2, 17},
                           {2026, 11, 11}, {2027, 1, 1},   {2026, 10, 31}, {2026, 12, 31}, {2026, 6, 10},
                           {2026, 3, 3}};

u32 mix(u32 x) { return lowbias32(x); }

}  // namespace

int main(int argc, char **argv) {
    long long frames = 0, seed = 1, big = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--frames") && arg_int(argv[i + 1], 1, 1000000000LL, &frames)) continue;
        if (!std::strcmp(argv[i], "--seed") && arg_int(argv[i + 1], 0, 4294967295LL, &seed, true)) continue;
        if (!std::strcmp(argv[i], "--big") && arg_int(argv[i + 1], 0, 1000000, &big)) continue;
        std::fprintf(stderr, "pellowyn-soak: usage: --frames N (1..1e9) [--seed S] [--big K]\n");
        return 2;
    }
    if (argc % 2 == 0 || frames == 0) {
        std::fprintf(stderr, "pellowyn-soak: usage: --frames N (1..1e9) [--seed S] [--big K]\n");
        return 2;
    }
    pl_set_clock(soak_clock, nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    long long done = 0, worlds = 0, resizes = 0;
    int seen_hol[10] = {}, seen_mode[12] = {};
    u32 r = mix((u32)seed * 0x9E3779B1u + 1u);
    auto next = [&r]() { return r = mix(r + 0x6D2B79F5u); };
    while (done < frames) {
        const u32 k = next();
        const int *d = DAYS[k % (sizeof DAYS / sizeof DAYS[0])];
        g_day = std::tm{};
        g_day.tm_year = d[0] - 1900;
        g_day.tm_mon = d[1] - 1;
        g_day.tm_mday = d[2];
        g_day.tm_hour = (int)(next() % 24);
        g_day.tm_min = (int)(next() % 60);
        g_t = 0;
        int w = 64 + (int)(next() % 400), h = 64 + (int)(next() % 240);
        if (big && worlds % big == big - 1) {
            if (next() & 1)
                w = 16384, h = 64 + (int)(next() % 32);
            else
                h = 16384, w = 64 + (int)(next() % 32);
        }
        pl_world *W = pl_create(w, h, next());
        if (!W) {
            std::fprintf(stderr, "pellowyn-soak: no world of %dx%d\n", w, h);
            return 1;
        }
        worlds++;
        const int mode = (int)(next() % 12);
        if (mode) start_mode(W, mode);
        const int n = w * h > 1000000 ? 20 : 300 + (int)(next() % 900);
        for (int i = 0; i < n && done < frames; i++, done++) {
            const u32 q = next();
            double dt = 1.0 / 30.0;
            switch (q % 16) {
            case 0: dt = 0.0; break;
            case 1: dt = 1e-6; break;
            case 2: dt = 0.1; break;
            case 3: dt = 0.25; break;  // clamped to 0.1 by the engine
            case 4: dt = 0.017; break;
            default: break;
            }
            pl_step(W, dt);
            g_t += dt;
            if ((q >> 8) % 97 == 0 && w * h <= 1000000) {
                pl_resize(W, 64 + (int)(next() % 500), 64 + (int)(next() % 300));
                resizes++;
            }
            pl_render(W);
            seen_hol[W->holiday >= 0 && W->holiday < 10 ? W->holiday : 0] = 1;
            seen_mode[W->mode >= 0 && W->mode < 12 ? W->mode : 0] = 1;
        }
        pl_destroy(W);
    }
    pl_set_clock(nullptr, nullptr);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    int hols = 0, modes = 0;
    for (int v : seen_hol) hols += v;
    for (int v : seen_mode) modes += v;
    std::printf("pellowyn-soak: %lld frames, %lld worlds, %lld resizes, %d holidays (with none), %d activities, %.1f s\n",
                done, worlds, resizes, hols, modes, s);
    return 0;
}
