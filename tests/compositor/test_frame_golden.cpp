// Golden frames: whole-frame hashes of fixed scenes (seed, size, calendar
// standing still at the given date, seconds stepped at 1/30 s, mode started
// right after creation).
//
// These hashes pin the complete picture: every layer, the simulation that
// moves the hero, camera and palette, and the calendar's holidays. They may
// change only together with a note in the commit message saying which
// layer or rule changed the picture and why. To print the current hashes,
// run this test program with PL_PRINT_GOLDEN=1 in the environment.
#include <cstdio>
#include <cstdlib>

#include "frame_fixture.h"

namespace {

struct golden {
    const char *name;
    u32 seed;
    i32 w, h;
    const char *date;  // YYYY-MM-DD HH:MM:SS
    f64 seconds;
    i32 mode;  // started right after creation when >= 1
    uint64_t hash;
};

// FNV-1a over the pixel words, low byte first.
uint64_t frame_hash(const pl_world *W) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (int64_t i = 0; i < (int64_t)W->w * W->h; ++i)
        for (int b = 0; b < 4; ++b) {
            h ^= (W->px[i] >> (8 * b)) & 0xFFu;
            h *= 0x100000001B3ull;
        }
    return h;
}

std::tm g_tm;
int golden_clock(std::tm *out, void *) {
    *out = g_tm;
    return 1;
}

uint64_t render_scene(const golden &g) {
    g_tm = std::tm{};
    std::sscanf(g.date, "%d-%d-%d %d:%d:%d", &g_tm.tm_year, &g_tm.tm_mon, &g_tm.tm_mday, &g_tm.tm_hour,
                &g_tm.tm_min, &g_tm.tm_sec);
    g_tm.tm_year -= 1900;
    g_tm.tm_mon -= 1;
    std::tm norm = g_tm;
    timegm(&norm);
    g_tm.tm_wday = norm.tm_wday;
    g_tm.tm_yday = norm.tm_yday;
    pl_set_clock(golden_clock, nullptr);
    pl_world *W = pl_create(g.w, g.h, g.seed);
    if (!W) return 0;
    if (g.mode >= 1) start_mode(W, g.mode);
    for (long s = 0; s < (long)(g.seconds * 30.0 + 0.5); ++s) pl_step(W, 1.0 / 30.0);
    pl_render(W);
    uint64_t h = frame_hash(W);
    pl_destroy(W);
    pl_set_clock(nullptr, nullptr);
    return h;
}

const golden GOLDEN[] = {
    {"day walk", 11, 320, 180, "2026-06-10 12:00:00", 5.0, 0, 0x3ea8f0291c3ec32cull},
    {"night walk", 3, 320, 180, "2026-06-10 12:00:00", 5.0, 0, 0x2bcdb78461be3ecdull},
    {"submarine", 11, 320, 180, "2026-06-10 12:00:00", 10.0, PL_MODE_SUB, 0x32c58f892f4a12a6ull},
    {"boat at the pier", 11, 320, 180, "2026-06-10 12:00:00", 7.0, PL_MODE_BOAT, 0xc3934ac7efbdb55bull},
    {"digging", 11, 256, 144, "2026-06-10 12:00:00", 12.0, PL_MODE_DIG, 0xd696613ad69f6a8cull},
    {"rocket among planets", 1, 320, 180, "2026-06-10 12:00:00", 7.5, PL_MODE_ROCKET, 0xbe6d091a53faa148ull},
    {"new year's eve", 11, 320, 180, "2026-12-31 23:59:20", 2.0, 0, 0x27f7396bc4aa2859ull},
    {"christmas", 5, 240, 192, "2026-12-25 12:00:00", 3.0, 0, 0xdc3839c0fa15654cull},
};

}  // namespace

TEST(FrameGolden, FixedScenes) {
    bool print = std::getenv("PL_PRINT_GOLDEN") != nullptr;
    for (const auto &g : GOLDEN) {
        uint64_t h = render_scene(g);
        if (print) std::printf("    %-20s 0x%016llxull\n", g.name, (unsigned long long)h);
        EXPECT_EQ(h, g.hash) << g.name;
    }
}

// The hash sees every pixel: one changed word changes it.
TEST(FrameGolden, HashSeesOnePixel) {
    pl_world *W = pl_create(64, 64, 1);
    ASSERT_NE(W, nullptr);
    frame_test::fill(W, 0x102030u);
    uint64_t a = frame_hash(W);
    W->px[64 * 64 - 1] ^= 1u;
    EXPECT_NE(frame_hash(W), a);
    pl_destroy(W);
}
