// pellowyn-frame: renders frames of a world deterministically to PNG files.
//
//   pellowyn-frame [--seed S] [--size WxH] [--date 'YYYY-MM-DD HH:MM:SS']
//                  [--seconds T] [--mode M] [--frames N] [--every K]
//                  [--scale S] [--out PREFIX] [--ride K] [--guest K]
//                  [--weather CODE,TEMP[,day|night] | --weather off]
//                  [--units C|F] [--clock 12|24]
//
// The world is created for the given seed and logical size with the
// calendar starting at --date and running with the simulated time (so 40
// seconds from 23:59:30 cross midnight); without --date the real local
// time is used. The
// mode M (1..11; 0 is the walk) is started right after creation, the world is stepped
// T seconds at 1/30 s, and then N frames are written K steps apart as
// PREFIX-0000.png, PREFIX-0001.png, ... each pixel a S x S block.
// --ride K makes the first ride choice take kind K after its usual random
// draw: the road vehicle K (0..10) with --mode 10, the boat K (0..5) with
// --mode 9. With
// --guest K (1..27) the engine is asked before every step to spawn a guest
// of kind K until a slot holds one; the kind's own rules still apply (a
// burrower needs the digger deep, a lake creature a lake mode, the dolphin
// the boat) and the spawner runs as usual.
// --weather, --units and --clock are handed to the world right after it is
// made, as the host would; without them it keeps no weather, a 12-hour
// clock and Fahrenheit.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/pl_core.h"
#include "core/pl_tick.h"
#include "pl_engine.h"
#include "png_out.h"

namespace {

time_t g_base;       // the given date as seconds, wall-clock fields kept
double g_elapsed;    // simulated seconds stepped so far

int tool_clock(std::tm *out, void *) {
    time_t now = g_base + (time_t)std::floor(g_elapsed);
    return gmtime_r(&now, out) != nullptr;
}

int g_guest;  // guest kind still asked for, 0 when none (or once it came)

void step(pl_world *W) {
    if (g_guest && pl_guest_request(W, g_guest)) g_guest = 0;
    pl_step(W, 1.0 / 30.0);
    g_elapsed += 1.0 / 30.0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: pellowyn-frame [--seed S] [--size WxH] [--date 'YYYY-MM-DD HH:MM:SS'] [--seconds T]\n"
                 "                      [--mode M] [--frames N] [--every K] [--scale S] [--out PREFIX]\n"
                 "                      [--ride K]   K: vehicle 0..10 with --mode 10, boat 0..5 with --mode 9\n"
                 "                      [--guest K]  guest kind K, an integer 1..27\n"
                 "                      [--weather CODE,TEMP[,day|night] | --weather off] [--units C|F] [--clock 12|24]\n"
                 "  --weather: WMO code 0..99, temperature -100..100 degrees Celsius, day unless 'night'\n");
    return 2;
}

// Reads "CODE,TEMP[,day|night]" (code 0..99, temperature -100..100 C).
bool parse_weather(const char *v, int *code, double *temp, int *day) {
    char *end = nullptr;
    long c = std::strtol(v, &end, 10);
    if (end == v || *end != ',' || c < 0 || c > 99) return false;
    const char *p = end + 1;
    double tc = std::strtod(p, &end);
    if (end == p || !(tc >= -100.0 && tc <= 100.0)) return false;
    *day = 1;
    if (*end == ',') {
        if (!std::strcmp(end + 1, "night"))
            *day = 0;
        else if (std::strcmp(end + 1, "day"))
            return false;
    } else if (*end) {
        return false;
    }
    *code = (int)c;
    *temp = tc;
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    unsigned long seed = 1;
    int w = 320, h = 180, frames = 1, every = 30, scale = 3, mode = -1;
    const char *ride = nullptr;
    double seconds = 0.0;
    const char *date = nullptr;
    const char *out = "frame";
    int wx_set = 0, wx_code = 0, wx_day = 1, units = -1, clock = -1;  // -1: keep the world's default
    double wx_temp = 0.0;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) return usage();
        if (!std::strcmp(a, "--seed"))
            seed = std::strtoul(v, nullptr, 0);
        else if (!std::strcmp(a, "--size")) {
            if (std::sscanf(v, "%dx%d", &w, &h) != 2) return usage();
        } else if (!std::strcmp(a, "--date"))
            date = v;
        else if (!std::strcmp(a, "--seconds"))
            seconds = std::atof(v);
        else if (!std::strcmp(a, "--frames"))
            frames = std::atoi(v);
        else if (!std::strcmp(a, "--every"))
            every = std::atoi(v);
        else if (!std::strcmp(a, "--scale"))
            scale = std::atoi(v);
        else if (!std::strcmp(a, "--mode"))
            mode = std::atoi(v);
        else if (!std::strcmp(a, "--out"))
            out = v;
        else if (!std::strcmp(a, "--ride"))
            ride = v;
        else if (!std::strcmp(a, "--guest")) {
            char *end = nullptr;
            long k = std::strtol(v, &end, 10);
            if (*v < '0' || *v > '9' || *end != 0 || k < 1 || k > 27) {
                std::fprintf(stderr, "pellowyn-frame: --guest takes a guest kind, an integer 1..27\n");
                return 2;
            }
            g_guest = (int)k;
        } else if (!std::strcmp(a, "--weather")) {
            if (!std::strcmp(v, "off"))
                wx_set = -1;
            else if (parse_weather(v, &wx_code, &wx_temp, &wx_day))
                wx_set = 1;
            else {
                std::fprintf(stderr, "pellowyn-frame: --weather wants CODE,TEMP[,day|night] (code 0..99, -100..100 C) or off\n");
                return 2;
            }
        } else if (!std::strcmp(a, "--units")) {
            if (std::strcmp(v, "C") && std::strcmp(v, "F")) {
                std::fprintf(stderr, "pellowyn-frame: --units wants C or F\n");
                return 2;
            }
            units = v[0] == 'F';
        } else if (!std::strcmp(a, "--clock")) {
            if (std::strcmp(v, "12") && std::strcmp(v, "24")) {
                std::fprintf(stderr, "pellowyn-frame: --clock wants 12 or 24\n");
                return 2;
            }
            clock = v[0] == '2';
        }
        else
            return usage();
        ++i;
    }
    if (frames < 1 || every < 0 || scale < 1 || seconds < 0.0 || mode > PL_MODE_SWIM || w < 1 || h < 1) return usage();

    if (ride) {
        const int max = mode == PL_MODE_VEHICLE ? 10 : 5;
        char *end = nullptr;
        const long k = std::strtol(ride, &end, 10);
        if ((mode != PL_MODE_VEHICLE && mode != PL_MODE_BOAT) || end == ride || *end || k < 0 || k > max) {
            std::fprintf(stderr, "pellowyn-frame: --ride takes a vehicle 0..10 with --mode 10 or a boat 0..5 with --mode 9\n");
            return 2;
        }
        pl_set_next_ride(mode, (i32)k);
    }
    if (date) {
        std::tm d{};
        if (std::sscanf(date, "%d-%d-%d %d:%d:%d", &d.tm_year, &d.tm_mon, &d.tm_mday, &d.tm_hour, &d.tm_min,
                        &d.tm_sec) != 6)
            return usage();
        d.tm_year -= 1900;
        d.tm_mon -= 1;
        // The wall-clock fields are carried through UTC arithmetic, which
        // also fills in the weekday.
        g_base = timegm(&d);
        if (g_base == (time_t)-1) return usage();
        pl_set_clock(tool_clock, nullptr);
    }

    pl_world *W = pl_create(w, h, (u32)seed);
    if (!W) {
        std::fprintf(stderr, "pellowyn-frame: cannot create a %dx%d world\n", w, h);
        return 1;
    }
    if (wx_set) pl_set_weather(W, wx_set > 0, wx_code, wx_day, (f32)wx_temp);
    if (units >= 0 || clock >= 0) pl_set_prefs(W, clock >= 0 ? clock : W->clock24, units >= 0 ? units : W->fahr);
    if (mode >= 1) start_mode(W, mode);
    long steps = std::lround(seconds * 30.0);
    for (long s = 0; s < steps; ++s) step(W);

    int rc = 0;
    for (int f = 0; f < frames; ++f) {
        if (f > 0)
            for (int s = 0; s < every; ++s) step(W);
        pl_render(W);
        char path[4096];
        std::snprintf(path, sizeof path, "%s-%04d.png", out, f);
        if (!pl_write_png(path, pl_pixels(W), pl_width(W), pl_height(W), scale)) {
            std::fprintf(stderr, "pellowyn-frame: cannot write %s\n", path);
            rc = 1;
            break;
        }
    }
    pl_destroy(W);
    pl_set_clock(nullptr, nullptr);
    pl_set_next_ride(mode, -1);
    return rc;
}
