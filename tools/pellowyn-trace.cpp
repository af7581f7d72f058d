// pellowyn-trace: runs one world without painting it and prints a line each
// time the hero takes up or leaves an activity, with the zones the activity
// laid out and the ride it chose.
//
//   pellowyn-trace --seed N --minutes M [--date 'YYYY-MM-DD HH:MM:SS']
//                  [--width W] [--height H]
//
// The world is stepped at 1/30 s. With --date the calendar starts at the
// given local time and runs on with the simulated clock.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/pl_core.h"
#include "core/pl_hero.h"
#include "tool_args.h"

namespace {

const char *const MODE_NAMES[12] = {"walk",   "wings",   "flying-car", "rocket", "balloon", "carpet",
                                    "jetpack", "dig",    "submarine",  "boat",   "vehicle", "swim"};
const char *const BOAT_NAMES[6] = {"sailboat", "tug", "jetski", "speedboat", "duck", "ship"};
const char *const VEH_NAMES[11] = {"bicycle", "motorbike", "roadster", "ev",       "car",  "forklift",
                                   "semi",    "bus",       "skateboard", "balancer", "jeep"};
const char *const LAKE_KINDS[3] = {"normal", "shallow", "deep"};

struct fixed_clock {
    std::tm base;
    const pl_world *W;
};

// Adds the whole seconds of simulated time to the start and lets mktime normalise the overflow.
// For example, base 12:00:00 with W->t = 90.7 gives tm_sec 90, which becomes 12:01:30. A tm_isdst
// of -1 leaves daylight saving to mktime. Returns 0 when mktime cannot represent the result, and
// the base alone while W is still null.
int trace_clock(std::tm *out, void *ctx) {
    const fixed_clock *c = (const fixed_clock *)ctx;
    std::tm t = c->base;
    if (c->W) t.tm_sec += (int)c->W->t;
    t.tm_isdst = -1;
    if (std::mktime(&t) == (std::time_t)-1) return 0;
    *out = t;
    return 1;
}

// Any index outside 0..n-1 prints as "?", so an unexpected mode, boat or vehicle number never
// reads past a table.
const char *name_of(const char *const *names, int n, int k) { return (k >= 0 && k < n) ? names[k] : "?"; }

// Continues the current start line with no newline; the caller ends the line.
void print_zones(const pl_world *W) {
    if (W->lake_on)
        std::printf("  lake %.1f..%.1f (%.0f px, %s, depth %.1f)", W->lake_x0, W->lake_x1, W->lake_x1 - W->lake_x0,
                    name_of(LAKE_KINDS, 3, W->lake_kind), W->lake_max_depth);
    else
        std::printf("  lake off");
    std::printf("  pier %d", W->pier);
    if (W->road_on)
        std::printf("  road %.1f..%.1f h %d", W->road_x0, W->road_x1, W->road_h);
    else
        std::printf("  road off");
    if (W->wave_on)
        std::printf("  wave %.1f..%.1f amp %.1f len %.1f", W->wave_x0, W->wave_x1, W->wave_amp, W->wave_len);
    else
        std::printf("  wave off");
}

void usage(FILE *f) {
    std::fprintf(f,
                 "usage: pellowyn-trace --seed N --minutes M [--date 'YYYY-MM-DD HH:MM:SS'] "
                 "[--width W] [--height H]\n"
                 "  --seed N      world seed, 0..4294967295 (decimal or 0x hex; default 1)\n"
                 "  --minutes M   simulated minutes, 0..525600 (a year; default 10)\n"
                 "  --date D      the calendar at the start, years 1..9999 (default: the real local time)\n"
                 "  --width W, --height H   the canvas, 1..16384 each (default 341 x 192)\n");
}

// One line on stderr and status 2, with the refused argument after the
// words when they do not name it.
int bad(const char *what, const char *arg = nullptr) {
    // Returns the exit status so that callers can write "return bad(...)".
    if (arg)
        std::fprintf(stderr, "pellowyn-trace: %s: %s (see --help)\n", what, arg);
    else
        std::fprintf(stderr, "pellowyn-trace: %s (see --help)\n", what);
    return 2;
}

// Every option but --help takes a value.
const char *const OPTIONS[] = {"--seed", "--minutes", "--date", "--width", "--height"};

}  // namespace

int main(int argc, char **argv) {
    unsigned long seed = 1;
    double minutes = 10;
    int cw = 341, ch = 192;
    const char *date = nullptr;
    std::tm start{};
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            usage(stdout);
            return 0;
        }
        // The value is read ahead of checking the option. The i++ at the end of the loop then
        // skips it, so each option consumes exactly two arguments.
        const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
        // A bare word is refused before the option table is searched.
        if (a[0] != '-') return bad("unknown argument", a);
        if (!arg_among(a, OPTIONS)) return bad("unknown option", a);
        if (!v) return bad("an option without its value", a);
        long long n = 0;
        if (!std::strcmp(a, "--seed")) {
            // Hex is allowed only here, so "--seed 0x10" means 16.
            if (!arg_int(v, 0, 4294967295LL, &n, true)) return bad("--seed takes a whole number 0..4294967295");
            seed = (unsigned long)n;
        } else if (!std::strcmp(a, "--minutes")) {
            // More than a year of simulated time is no trace.
            if (!arg_real(v, 0.0, 525600.0, &minutes)) return bad("--minutes takes a number 0..525600");
        } else if (!std::strcmp(a, "--date")) {
            // The parsed calendar is kept, but only a non-null date installs the clock below.
            if (!arg_date(v, &start))
                return bad("--date takes 'YYYY-MM-DD HH:MM:SS', a day of the calendar in the years 1..9999", v);
            date = v;
        } else if (!std::strcmp(a, "--width")) {
            if (!arg_int(v, 1, 16384, &n)) return bad("--width takes a whole number 1..16384");
            cw = (int)n;
        } else if (!std::strcmp(a, "--height")) {
            if (!arg_int(v, 1, 16384, &n)) return bad("--height takes a whole number 1..16384");
            ch = (int)n;
        } else {
            return bad("unknown option", a);
        }
        i++;
    }

    // clk must outlive every call the world makes through the hook. The hook is cleared only at
    // the end of main.
    fixed_clock clk{};
    if (date) {
        clk.base = start;
        // The hook is installed before pl_create, so creation may already read the clock. clk.W is
        // still null then, so that read gives the start time unchanged.
        pl_set_clock(trace_clock, &clk);
    }

    pl_world *W = pl_create(cw, ch, (u32)seed);
    if (!W) {
        std::fprintf(stderr, "pellowyn-trace: no world\n");
        return 1;
    }
    // From here on, the clock follows the simulated time.
    clk.W = W;

    std::printf("seed %lu  canvas %dx%d  hero_x %.1f  t_next %.2f\n", seed, W->w, W->h, W->hero_x, W->t_next);

    // Thirty steps per simulated second. For example, 10 minutes gives 10*60*30 = 18000 steps, and
    // the maximum of 525600 minutes gives 946080000 steps.
    const long steps = (long)(minutes * 60.0 * 30.0);
    int mode = W->mode;
    double t0 = 0, x0 = W->hero_x;
    // The altitude range covers only the current activity. It is widened on every step away from
    // walking and reset when an activity starts.
    float alt_lo = 0, alt_hi = 0;
    int count[12] = {};
    for (long n = 0; n < steps; n++) {
        pl_step(W, 1.0 / 30.0);
        if (W->mode != PL_MODE_WALK) {
            if (W->alt < alt_lo) alt_lo = W->alt;
            if (W->alt > alt_hi) alt_hi = W->alt;
        }
        // Only a change of mode prints anything.
        if (W->mode == mode) continue;
        // Closes the activity being left, with its duration and its horizontal distance from the
        // start.
        if (mode != PL_MODE_WALK) {
            std::printf("%9.2f  end   %-10s x %.1f  alt %.1f  (%.1f s, %.0f px, alt %.1f..%.1f)\n", W->t,
                        name_of(MODE_NAMES, 12, mode), W->hero_x, W->alt, W->t - t0, W->hero_x - x0, alt_lo, alt_hi);
        }
        // A switch from one activity straight into another prints both an end line and a start
        // line in the same step.
        if (W->mode != PL_MODE_WALK) {
            t0 = W->t;
            x0 = W->hero_x;
            alt_lo = alt_hi = W->alt;
            // count has 12 slots, matching MODE_NAMES, and is indexed by the mode number.
            count[W->mode]++;
            std::printf("%9.2f  start %-10s x %.1f  alt %.1f  dur %.2f", W->t, name_of(MODE_NAMES, 12, W->mode),
                        W->hero_x, W->alt, W->dur);
            if (W->mode == PL_MODE_BOAT) std::printf("  boat %s", name_of(BOAT_NAMES, 6, W->boat));
            if (W->mode == PL_MODE_VEHICLE) std::printf("  vehicle %s", name_of(VEH_NAMES, 11, W->veh));
            // The zone layout is printed only for the modes from PL_MODE_SUB on.
            if (W->mode >= PL_MODE_SUB) print_zones(W);
            std::printf("\n");
        }
        mode = W->mode;
    }
    std::printf("after %.1f s: x %.1f, mode %s; activities:", W->t, W->hero_x, name_of(MODE_NAMES, 12, W->mode));
    // Starting at 1 leaves out MODE_NAMES[0], "walk", which is never counted.
    for (int k = 1; k < 12; k++) std::printf(" %s %d", MODE_NAMES[k], count[k]);
    std::printf("\n");
    pl_destroy(W);
    // Clears the hook so no later call reaches clk or the destroyed world.
    pl_set_clock(nullptr, nullptr);
    return 0;
}
