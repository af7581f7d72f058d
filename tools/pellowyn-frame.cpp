// pellowyn-frame: renders frames of a world deterministically to PNG files.
//
//   pellowyn-frame [--seed S] [--size WxH] [--date 'YYYY-MM-DD HH:MM:SS']
//                  [--seconds T] [--mode M] [--frames N] [--every K]
//                  [--scale S] [--out PREFIX]
//
// The world is created for the given seed and logical size with the
// calendar fixed to --date (the clock stands still at that moment), the
// mode M (1..11; 0 is the walk) is started right after creation, the world is stepped
// T seconds at 1/30 s, and then N frames are written K steps apart as
// PREFIX-0000.png, PREFIX-0001.png, ... each pixel a S x S block.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/pl_core.h"
#include "pl_engine.h"
#include "png_out.h"

namespace {

std::tm g_date;

int fixed_clock(std::tm *out, void *ctx) {
    *out = *static_cast<const std::tm *>(ctx);
    return 1;
}

int usage() {
    std::fprintf(stderr,
                 "usage: pellowyn-frame [--seed S] [--size WxH] [--date 'YYYY-MM-DD HH:MM:SS'] [--seconds T]\n"
                 "                      [--mode M] [--frames N] [--every K] [--scale S] [--out PREFIX]\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    unsigned long seed = 1;
    int w = 320, h = 180, frames = 1, every = 30, scale = 3, mode = -1;
    double seconds = 0.0;
    const char *date = nullptr;
    const char *out = "frame";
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
        else
            return usage();
        ++i;
    }
    if (frames < 1 || every < 0 || scale < 1 || seconds < 0.0 || mode > PL_MODE_SWIM || w < 1 || h < 1) return usage();

    if (date) {
        std::memset(&g_date, 0, sizeof g_date);
        if (std::sscanf(date, "%d-%d-%d %d:%d:%d", &g_date.tm_year, &g_date.tm_mon, &g_date.tm_mday, &g_date.tm_hour,
                        &g_date.tm_min, &g_date.tm_sec) != 6)
            return usage();
        g_date.tm_year -= 1900;
        g_date.tm_mon -= 1;
        g_date.tm_isdst = -1;
        // Normalise the record and find the weekday; keep the wall-clock
        // fields as given.
        std::tm norm = g_date;
        if (timegm(&norm) == (time_t)-1) return usage();
        g_date.tm_wday = norm.tm_wday;
        g_date.tm_yday = norm.tm_yday;
        g_date.tm_isdst = 0;
        pl_set_clock(fixed_clock, &g_date);
    }

    pl_world *W = pl_create(w, h, (u32)seed);
    if (!W) {
        std::fprintf(stderr, "pellowyn-frame: cannot create a %dx%d world\n", w, h);
        return 1;
    }
    if (mode >= 1) start_mode(W, mode);
    long steps = std::lround(seconds * 30.0);
    for (long s = 0; s < steps; ++s) pl_step(W, 1.0 / 30.0);

    int rc = 0;
    for (int f = 0; f < frames; ++f) {
        if (f > 0)
            for (int s = 0; s < every; ++s) pl_step(W, 1.0 / 30.0);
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
    return rc;
}
