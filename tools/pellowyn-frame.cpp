// pellowyn-frame: renders frames of a world deterministically to PNG files.
//
//   pellowyn-frame [--seed S] [--size WxH] [--date 'YYYY-MM-DD HH:MM:SS']
//                  [--seconds T] [--mode M] [--frames N] [--every K]
//                  [--scale S] [--out PREFIX] [--ride K] [--guest K]
//                  [--weather CODE,TEMP[,day|night] | --weather off]
//                  [--units C|F] [--clock 12|24] [--theme K]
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
// --theme K (0..8: day, desert, sunset, dusk, volcanic, night, fantasy,
// snow, dawn) moves the colour-theme cycle right after the world is made so
// that the walk starts inside a stretch of theme K; the seed, the hero, the
// terrain and every random draw stay as without it. The scenery's night
// (lit windows, stars, the moon) follows the theme, not the clock.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/pl_core.h"
#include "core/pl_tick.h"
#include "pl_engine.h"
#include "png_out.h"
#include "tool_args.h"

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

// Limits of the options: a frame as large as the engine makes, at most ten
// hours of simulated time before the first frame and between frames, and
// PNG files of at most 65535 pixels a side.
constexpr long long MAX_SIDE = 16384, MAX_SCALE = 64, MAX_FRAMES = 10000, MAX_EVERY = 1080000, MAX_PNG_SIDE = 65535;
constexpr double MAX_SECONDS = 36000.0;

void usage(FILE *f) {
    std::fprintf(f,
                 "usage: pellowyn-frame [--seed S] [--size WxH] [--date 'YYYY-MM-DD HH:MM:SS'] [--seconds T]\n"
                 "                      [--mode M] [--frames N] [--every K] [--scale S] [--out PREFIX]\n"
                 "                      [--ride K] [--guest K] [--weather CODE,TEMP[,day|night] | --weather off]\n"
                 "                      [--units C|F] [--clock 12|24] [--theme K]\n"
                 "  --seed S      world seed, 0..4294967295 (decimal or 0x hex; default 1)\n"
                 "  --size WxH    logical size, 1..16384 each (default 320x180)\n"
                 "  --date D      the calendar at the start, years 1..9999 (default: the real local time)\n"
                 "  --seconds T   simulated seconds before the first frame, 0..36000 (default 0)\n"
                 "  --mode M      activity started at once, 0..11 (0 walk, 1 wings .. 11 swim)\n"
                 "  --frames N    frames written, 1..10000 (default 1)\n"
                 "  --every K     steps of 1/30 s between frames, 0..1080000 (default 30)\n"
                 "  --scale S     each pixel an S x S block, 1..64, the picture at most 65535 a side (default 3)\n"
                 "  --out PREFIX  files PREFIX-0000.png, ... (default frame)\n"
                 "  --ride K      vehicle 0..10 with --mode 10, boat 0..5 with --mode 9\n"
                 "  --guest K     guest kind, 1..27\n"
                 "  --weather     WMO code 0..99, temperature -100..100 degrees Celsius, day unless 'night'; or off\n"
                 "  --units C|F, --clock 12|24\n"
                 "  --theme K     start the walk inside colour theme K, 0..8 (0 day, 1 desert, 2 sunset, 3 dusk,\n"
                 "                4 volcanic, 5 night, 6 fantasy, 7 snow, 8 dawn; default: the seed's own)\n");
}

// One line on stderr and status 2, for any option that cannot be used,
// with the refused argument after the words when they do not name it.
int bad(const char *what, const char *arg = nullptr) {
    if (arg)
        std::fprintf(stderr, "pellowyn-frame: %s: %s (see --help)\n", what, arg);
    else
        std::fprintf(stderr, "pellowyn-frame: %s (see --help)\n", what);
    return 2;
}

// Every option but --help takes a value.
const char *const OPTIONS[] = {"--seed", "--size", "--date", "--seconds", "--frames", "--every", "--scale", "--mode",
                               "--out",  "--ride", "--guest", "--weather", "--units", "--clock", "--theme"};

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
    long long ride = -1;
    double seconds = 0.0;
    const char *out = "frame";
    const char *date_text = nullptr;  // the --date value, when given
    std::tm date{};
    int wx_set = 0, wx_code = 0, wx_day = 1, units = -1, clock = -1, theme = -1;  // -1: keep the world's default
    double wx_temp = 0.0;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            usage(stdout);
            return 0;
        }
        const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a[0] != '-') return bad("unknown argument", a);
        if (!arg_among(a, OPTIONS)) return bad("unknown option", a);
        if (!v) return bad("an option without its value", a);
        long long n = 0;
        if (!std::strcmp(a, "--seed")) {
            if (!arg_int(v, 0, 4294967295LL, &n, true)) return bad("--seed takes a whole number 0..4294967295");
            seed = (unsigned long)n;
        } else if (!std::strcmp(a, "--size")) {
            if (!arg_size(v, MAX_SIDE, &w, &h)) return bad("--size takes WxH, each 1..16384");
        } else if (!std::strcmp(a, "--date")) {
            if (!arg_date(v, &date))
                return bad("--date takes 'YYYY-MM-DD HH:MM:SS', a day of the calendar in the years 1..9999", v);
            date_text = v;
        } else if (!std::strcmp(a, "--seconds")) {
            if (!arg_real(v, 0.0, MAX_SECONDS, &seconds)) return bad("--seconds takes a number 0..36000");
        } else if (!std::strcmp(a, "--frames")) {
            if (!arg_int(v, 1, MAX_FRAMES, &n)) return bad("--frames takes a whole number 1..10000");
            frames = (int)n;
        } else if (!std::strcmp(a, "--every")) {
            if (!arg_int(v, 0, MAX_EVERY, &n)) return bad("--every takes a whole number 0..1080000");
            every = (int)n;
        } else if (!std::strcmp(a, "--scale")) {
            if (!arg_int(v, 1, MAX_SCALE, &n)) return bad("--scale takes a whole number 1..64");
            scale = (int)n;
        } else if (!std::strcmp(a, "--mode")) {
            if (!arg_int(v, 0, PL_MODE_SWIM, &n)) return bad("--mode takes a whole number 0..11");
            mode = (int)n;
        } else if (!std::strcmp(a, "--out")) {
            if (!*v || std::strlen(v) > 4000) return bad("--out takes a file name prefix");
            out = v;
        } else if (!std::strcmp(a, "--ride")) {
            if (!arg_int(v, 0, 10, &ride)) return bad("--ride takes a vehicle 0..10 or a boat 0..5");
        } else if (!std::strcmp(a, "--guest")) {
            if (!arg_int(v, 1, 27, &n)) return bad("--guest takes a guest kind, a whole number 1..27");
            g_guest = (int)n;
        } else if (!std::strcmp(a, "--weather")) {
            if (!std::strcmp(v, "off"))
                wx_set = -1;
            else if (parse_weather(v, &wx_code, &wx_temp, &wx_day))
                wx_set = 1;
            else
                return bad("--weather takes CODE,TEMP[,day|night] (code 0..99, -100..100 C) or off");
        } else if (!std::strcmp(a, "--units")) {
            if (std::strcmp(v, "C") && std::strcmp(v, "F")) return bad("--units takes C or F");
            units = v[0] == 'F';
        } else if (!std::strcmp(a, "--clock")) {
            if (std::strcmp(v, "12") && std::strcmp(v, "24")) return bad("--clock takes 12 or 24");
            clock = v[0] == '2';
        } else if (!std::strcmp(a, "--theme")) {
            if (!arg_int(v, PL_THEME_DAY, PL_THEME_DAWN, &n))
                return bad("--theme takes a colour theme, a whole number 0..8");
            theme = (int)n;
        } else {
            return bad("unknown option", a);
        }
        ++i;
    }
    if ((long long)w * scale > MAX_PNG_SIDE || (long long)h * scale > MAX_PNG_SIDE)
        return bad("--size times --scale makes a picture over 65535 pixels a side");
    if (ride >= 0) {
        if ((mode != PL_MODE_VEHICLE && mode != PL_MODE_BOAT) || (mode == PL_MODE_BOAT && ride > 5))
            return bad("--ride takes a vehicle 0..10 with --mode 10 or a boat 0..5 with --mode 9");
        pl_set_next_ride(mode, (i32)ride);
    }
    if (date_text) {
        // The wall-clock fields are carried through UTC arithmetic, which
        // also fills in the weekday.
        g_base = timegm(&date);
        if (g_base == (time_t)-1) return bad("--date cannot be read as a calendar time", date_text);
        pl_set_clock(tool_clock, nullptr);
    }

    pl_world *W = pl_create(w, h, (u32)seed);
    if (!W) {
        std::fprintf(stderr, "pellowyn-frame: cannot create a %dx%d world\n", w, h);
        return 1;
    }
    if (theme >= 0) pl_set_start_theme(W, theme);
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
        int why = 0;
        if (!pl_write_png(path, pl_pixels(W), pl_width(W), pl_height(W), scale, &why)) {
            std::fprintf(stderr, "pellowyn-frame: cannot write %s: %s\n", path, pl_png_why(why));
            rc = 1;
            break;
        }
    }
    pl_destroy(W);
    pl_set_clock(nullptr, nullptr);
    pl_set_next_ride(mode, -1);
    return rc;
}
