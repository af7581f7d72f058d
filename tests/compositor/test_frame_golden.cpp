// Golden frames: whole-frame hashes of fixed scenes (seed, size, calendar
// standing still at the given date, seconds stepped at 1/30 s, mode started
// right after creation, and optionally the colour theme the walk starts in).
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

using frame_test::frame_hash;

struct golden {
    const char *name;
    u32 seed;
    i32 w, h;
    const char *date;  // YYYY-MM-DD HH:MM:SS
    f64 seconds;
    i32 mode;  // started right after creation when >= 1
    uint64_t hash;
    // The weather and preferences handed to the world after it is made, as
    // the host does (wx_code -1: no weather; clock24 -1: the defaults).
    i32 wx_code = -1;
    f32 wx_temp = 0.0f;
    i32 clock24 = -1, fahr = -1;
    // The colour theme the walk starts in (pl_set_start_theme); -1: the
    // seed's own.
    i32 theme = -1;
};

uint64_t render_scene(const golden &g) {
    frame_test::standing_date(g.date);
    pl_set_clock(frame_test::standing_clock, nullptr);
    pl_world *W = pl_create(g.w, g.h, g.seed);
    if (!W) return 0;
    if (g.theme >= 0) pl_set_start_theme(W, g.theme);
    if (g.wx_code >= 0) pl_set_weather(W, 1, g.wx_code, 1, g.wx_temp);
    if (g.clock24 >= 0) pl_set_prefs(W, g.clock24, g.fahr);
    if (g.mode >= 1) start_mode(W, g.mode);
    for (long s = 0; s < (long)(g.seconds * 30.0 + 0.5); ++s) pl_step(W, 1.0 / 30.0);
    pl_render(W);
    uint64_t h = frame_hash(W);
    pl_destroy(W);
    pl_set_clock(nullptr, nullptr);
    return h;
}

const golden GOLDEN[] = {
    {"day walk", 11, 320, 180, "2026-06-10 12:00:00", 5.0, 0, 0xa98742c9867bf7b9ull},
    {"night walk", 3, 320, 180, "2026-06-10 12:00:00", 5.0, 0, 0xbf6af92485cb1249ull},
    {"submarine", 11, 320, 180, "2026-06-10 12:00:00", 10.0, PL_MODE_SUB, 0x32350df65528c737ull},
    {"boat at the pier", 11, 320, 180, "2026-06-10 12:00:00", 7.0, PL_MODE_BOAT, 0x7682aae9ee3b04a5ull},
    {"digging", 11, 256, 144, "2026-06-10 12:00:00", 12.0, PL_MODE_DIG, 0xa740dc9ed415190full},
    {"rocket among planets", 1, 320, 180, "2026-06-10 12:00:00", 7.5, PL_MODE_ROCKET, 0xe131dcb7bd514894ull},
    {"new year's eve", 11, 320, 180, "2026-12-31 23:59:20", 2.0, 0, 0x5a4d894f39602e29ull},
    {"christmas", 5, 240, 192, "2026-12-25 12:00:00", 3.0, 0, 0x750a7901cfef1f15ull},
    {"deep swimming lake", 5, 320, 180, "2026-06-10 14:00:00", 14.0, PL_MODE_SWIM, 0xacfe343b51131478ull},
    {"shallow swimming lake", 8, 320, 180, "2026-06-10 14:00:00", 18.0, PL_MODE_SWIM, 0xbc59178400a4594full},
    {"rain, 24-hour, celsius", 27, 320, 180, "2026-06-10 14:00:00", 5.0, 0, 0x823fa049b795a4e6ull, 61, -3.5f, 1, 0},
    {"christmas sleigh", 2, 320, 180, "2026-12-25 12:00:00", 5.0, 0, 0x5bba641c5d27810bull},
    {"valentine's hearts", 2, 320, 180, "2027-02-14 12:00:00", 5.0, 0, 0xc3a0eacd106e166dull},
    {"lunar new year", 4, 480, 180, "2026-02-17 21:00:00", 6.0, 0, 0xcad07ca8528ad9beull},
    {"thanksgiving", 6, 480, 180, "2026-11-26 21:00:00", 6.0, 0, 0x9596f8466499cdf1ull},
    {"halloween", 4, 480, 180, "2026-10-31 21:00:00", 6.0, 0, 0xb5faafb2e1cb5df3ull},
    {"jeep", 20, 320, 180, "2026-06-10 12:00:00", 10.0, PL_MODE_VEHICLE, 0xf2284ead108966adull},
    {"ship by night", 23, 320, 180, "2026-06-10 23:00:00", 10.0, PL_MODE_BOAT, 0x8135a929972fb245ull},
    {"dusk city at noon", 3, 320, 180, "2026-06-10 12:00:00", 5.0, 0, 0xc34cc24e46cfc697ull, -1, 0.0f, -1, -1,
     PL_THEME_DUSK},
};

}  // namespace

TEST(FrameGolden, FixedScenes) {
    bool print = std::getenv("PL_PRINT_GOLDEN") != nullptr;
    for (const auto &g : GOLDEN) {
        uint64_t h = render_scene(g);
        if (print) std::printf("    %-24s 0x%016llxull\n", g.name, (unsigned long long)h);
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
