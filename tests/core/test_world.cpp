// World lifecycle: creation and its seeded initial state, resizing, the
// scale choice and the preference and weather inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "world_fixture.h"

namespace {

// One row per requested canvas size. For example, 320 x 192 stays as it is and gives ground_y
// (int)(0.76f * 192) = 145 and hero_sx (int)(0.3f * 320) = 96. 100000 x 70 has its width capped at
// 16384, so hero_sx is (int)(0.3f * 16384) = 4915 and ground_y is 53.
struct SizeCase {
    i32 w, h;        // arguments
    i32 ew, eh;      // canvas after clamping
    i32 ground_y;    // (int)(0.76f * h)
    i32 hero_sx;     // (int)(0.3f * w)
};

// Per these cases, a width or height below 64 (10, 0 or -5) is raised to 64 and 65 is kept. A
// width above 16384 is capped, and height 200 is kept. pl_pixels must return the same buffer as
// the px field.
TEST(World, CreateClampsTheCanvas) {
    ScopedClock clock;
    const SizeCase cases[] = {
        {10, 10, 64, 64, 48, 19},     {65, 200, 65, 200, 152, 19}, {64, 64, 64, 64, 48, 19},
        {-5, 100, 64, 100, 76, 19},   {320, 192, 320, 192, 145, 96}, {0, 0, 64, 64, 48, 19},
        {100000, 70, 16384, 70, 53, 4915},
    };
    for (const SizeCase &c : cases) {
        WorldPtr w = make_world(c.w, c.h, 7);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(pl_width(w.get()), c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(pl_height(w.get()), c.eh) << c.w << "x" << c.h;
        EXPECT_EQ(w->ground_y, c.ground_y) << c.w << "x" << c.h;
        EXPECT_EQ(w->hero_sx, c.hero_sx) << c.w << "x" << c.h;
        EXPECT_EQ(pl_pixels(w.get()), w->px);
    }
}

// An odd size such as 97 x 71 checks that every pixel is cleared, not only a rounded-up or aligned
// part of the buffer.
TEST(World, NewCanvasIsZeroed) {
    ScopedClock clock;
    WorldPtr w = make_world(97, 71, 3);
    for (i32 i = 0; i < 97 * 71; ++i) ASSERT_EQ(w->px[i], 0u);
}

// The canvas starts on a cache line, small or large (heap or mapped
// pages), after creation and after each resize; every pixel of it is
// zeroed and writable (the sanitizer build checks the bounds and the
// release of each canvas).
TEST(World, CanvasStartsOnACacheLineAndIsWhollyUsable) {
    ScopedClock clock;
    const i32 sizes[][2] = {{64, 64}, {97, 71}, {320, 180}, {301, 170}, {1920, 1080}, {480, 270}, {65, 64}};
    WorldPtr w = make_world(sizes[0][0], sizes[0][1], 9);
    ASSERT_NE(w, nullptr);
    // The same world is resized through every size in turn, so each canvas replaces one of a
    // different size. The first entry equals the creation size.
    for (const auto &sz : sizes) {
        pl_resize(w.get(), sz[0], sz[1]);
        ASSERT_EQ(pl_width(w.get()), sz[0]);
        ASSERT_EQ(pl_height(w.get()), sz[1]);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(w->px) % 64, 0u) << sz[0] << "x" << sz[1];
        const size_t n = (size_t)sz[0] * (size_t)sz[1];
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(w->px[i], 0u) << sz[0] << "x" << sz[1] << " pixel " << i;
        // The canvas is dirtied on purpose. If a later resize handed back this memory without
        // clearing it, the zero check of the next size would fail.
        std::memset(w->px, 0xAB, n * sizeof(u32));
        // A fresh world is created while the old canvas is still dirty, and it must still come
        // zeroed. Reading pixel n - 1 lets the sanitizer check that the last pixel lies in bounds.
        WorldPtr fresh = make_world(sz[0], sz[1], 11);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(fresh->px) % 64, 0u) << sz[0] << "x" << sz[1];
        EXPECT_EQ(fresh->px[n - 1], 0u);
    }
}

// Reference values of the initial state, worked out independently of the
// engine for three seed arguments on a 320 x 192 canvas.
struct SeedCase {
    // The argument passed to make_world, followed by the seed and rng the world must derive from
    // it.
    u32 arg;
    u32 seed, rng;
    f64 hero_x;
    f64 pal_off;
    f32 t_next, t_to_rest, t_guest;
    f64 seg_off;
    // Expected in both seg0 and seg_c, the current segment at creation.
    i32 seg0, seg0_style;
    // Expected in both hero_y and ground_at_hero, since the hero starts standing on the ground.
    f32 hero_y;
};

// Plain EXPECT_EQ on the floats requires bit-identical timers. Only pal_off and seg_off allow
// EXPECT_DOUBLE_EQ's few ulps. cam_x is hero_x minus hero_sx, which is 96 at width 320.
TEST(World, InitialStateFromTheSeed) {
    ScopedClock clock;
    const SeedCase cases[] = {
        {12345u, 0xD6695C4Bu, 0x562BB100u, 122674.0, 6052.473628520966, 10.008790969848633f, 9.851716995239258f,
         6.346416473388672f, 8321.786499023438, 40, 0, 140.0f},
        {0u, 0xDC476FE7u, 0x5B38E1C8u, 60892.0, 12808.388221263885, 10.795940399169922f, 7.2438459396362305f,
         6.425346374511719f, 47043.98193359375, 33, 3, 145.0f},
        {0xDEADBEEFu, 0x07D52D6Du, 0x3F9F23BAu, 408510.0, 781.1240673065186, 10.349656105041504f, 5.312427043914795f,
         5.994088172912598f, 25904.031372070312, 135, 3, 138.0f},
    };
    for (const SeedCase &c : cases) {
        WorldPtr w = make_world(320, 192, c.arg);
        ASSERT_NE(w, nullptr);
        SCOPED_TRACE(c.arg);
        EXPECT_EQ(w->seed, c.seed);
        EXPECT_EQ(w->rng, c.rng);
        EXPECT_EQ(w->hero_x, c.hero_x);
        EXPECT_DOUBLE_EQ(w->pal_off, c.pal_off);
        EXPECT_EQ(w->t_next, c.t_next);
        EXPECT_EQ(w->t_to_rest, c.t_to_rest);
        EXPECT_EQ(w->t_guest, c.t_guest);
        EXPECT_DOUBLE_EQ(w->seg_off, c.seg_off);
        EXPECT_EQ(w->seg0, c.seg0);
        EXPECT_EQ(w->seg0_style, c.seg0_style);
        EXPECT_EQ(w->seg_c, c.seg0);
        EXPECT_EQ(w->seg_c_style, c.seg0_style);
        EXPECT_EQ(w->hero_y, c.hero_y);
        EXPECT_EQ(w->ground_at_hero, c.hero_y);
        EXPECT_EQ(w->cam_x, c.hero_x - 96.0);
    }
}

TEST(World, InitialFieldsAndRanges) {
    ScopedClock clock;
    // Fifty seed arguments spaced 7919 apart check properties that must hold for any seed, not
    // only the reference ones.
    for (u32 s = 0; s < 50; ++s) {
        WorldPtr w = make_world(320, 192, s * 7919u);
        ASSERT_NE(w, nullptr);
        // The derived seed is always odd, and hero_x is a whole column between 40000 and 439999.
        EXPECT_EQ(w->seed & 1u, 1u);
        EXPECT_GE(w->hero_x, 40000.0);
        EXPECT_LE(w->hero_x, 439999.0);
        EXPECT_EQ(w->hero_x, std::floor(w->hero_x));
        EXPECT_GE(w->pal_off, 0.0);
        EXPECT_LT(w->pal_off, 16200.0);
        EXPECT_GE(w->seg_off, 0.0);
        EXPECT_LT(w->seg_off, 51200.0);
        EXPECT_GE(w->t_next, 7.0f);
        EXPECT_LT(w->t_next, 11.0f);
        EXPECT_GE(w->t_to_rest, 5.0f);
        EXPECT_LT(w->t_to_rest, 10.0f);
        EXPECT_GE(w->t_guest, 5.0f);
        EXPECT_LT(w->t_guest, 9.0f);
        EXPECT_EQ(w->mode, PL_MODE_WALK);
        EXPECT_EQ(w->last_mode, -1);
        EXPECT_EQ(w->prev_mode, -1);
        EXPECT_EQ(w->boat_last, -1);
        EXPECT_EQ(w->veh_last, -1);
        EXPECT_EQ(w->speed, 30.0f);
        EXPECT_EQ(w->t_blink, 2.0f);
        EXPECT_EQ(w->fahr, 1);
        EXPECT_EQ(w->clock24, 0);
        EXPECT_EQ(w->wx_valid, 0);
        EXPECT_EQ(w->alt, 0.0f);
        EXPECT_EQ(w->t, 0.0);
        EXPECT_EQ(w->t_cal, 0.0);
        EXPECT_EQ(w->lake_on, 0);
        EXPECT_EQ(w->road_on, 0);
        EXPECT_EQ(w->wave_on, 0);
        // The feet start on the ground: ground_y minus the terrain height at the hero's column.
        EXPECT_EQ(w->hero_y, (f32)(w->ground_y - ground_h(w.get(), (i32)w->hero_x)));
        for (const pl_guest &g : w->guests) EXPECT_EQ(g.kind, 0);
        for (const pl_particle &p : w->parts) EXPECT_LE(p.life, 0.0f);
        // Every tunnel slot starts at the same marker value.
        for (i32 k = 0; k < PL_TUN_SLOTS; ++k) ASSERT_EQ(w->tun_x[k], 0x80000001u);
    }
}

TEST(World, SameSeedArgumentSameWorld) {
    ScopedClock clock;
    // c uses the neighbouring argument 100 and must give a different seed. The palette is compared
    // byte for byte.
    WorldPtr a = make_world(320, 192, 99), b = make_world(320, 192, 99), c = make_world(320, 192, 100);
    EXPECT_EQ(a->seed, b->seed);
    EXPECT_EQ(a->hero_x, b->hero_x);
    EXPECT_EQ(a->pal_off, b->pal_off);
    EXPECT_EQ(a->seg_off, b->seg_off);
    EXPECT_EQ(a->t_next, b->t_next);
    EXPECT_EQ(a->t_to_rest, b->t_to_rest);
    EXPECT_EQ(a->t_guest, b->t_guest);
    EXPECT_EQ(a->rng, b->rng);
    EXPECT_EQ(std::memcmp(a->pal, b->pal, sizeof(a->pal)), 0);
    EXPECT_NE(a->seed, c->seed);
}

// The date is a day the tick test treats as Christmas, yet holiday stays PL_HOL_NONE here. So
// creation copies the calendar fields, and only pl_step evaluates the holiday.
TEST(World, CreationCopiesTheCalendarButNotTheHoliday) {
    pl_test_date d;
    d.year = 2031;
    d.mon = 11;
    d.mday = 25;
    d.wday = 4;
    d.hour = 7;
    d.min = 8;
    d.sec = 9;
    ScopedClock clock(d);
    WorldPtr w = make_world();
    EXPECT_EQ(w->year, 2031);
    EXPECT_EQ(w->mon, 11);
    EXPECT_EQ(w->mday, 25);
    EXPECT_EQ(w->wday, 4);
    EXPECT_EQ(w->hour, 7);
    EXPECT_EQ(w->min, 8);
    EXPECT_EQ(w->sec, 9);
    EXPECT_EQ(w->holiday, PL_HOL_NONE);
    EXPECT_EQ(w->t_cal, 0.0);
}

// With the clock reporting failure at creation, every calendar field keeps its zero.
TEST(World, MissingLocalTimeLeavesTheCalendarAtZero) {
    pl_test_date d;
    d.fail = 1;
    ScopedClock clock(d);
    WorldPtr w = make_world();
    EXPECT_EQ(w->year, 0);
    EXPECT_EQ(w->mon, 0);
    EXPECT_EQ(w->mday, 0);
    EXPECT_EQ(w->hour, 0);
}

// The scale depends on the height alone: width 1 and width 99999 give the same answer. Heights of
// 287 or less, including 0 and negative ones, give 1. Beyond that the steps are 288 and 479 to 2,
// 480 to 3, 1080 to 6, 1440 to 8 and 2160 to 11.
TEST(World, PickScale) {
    const struct {
        i32 h, scale;
    } cases[] = {{287, 1}, {288, 2}, {480, 3}, {1080, 6}, {0, 1}, {-500, 1}, {100, 1},
                 {479, 2}, {383, 2}, {384, 2}, {1440, 8}, {2160, 11}};
    for (const auto &c : cases) {
        EXPECT_EQ(pl_pick_scale(1, c.h), c.scale) << c.h;
        EXPECT_EQ(pl_pick_scale(99999, c.h), c.scale) << c.h;
    }
}

// Any nonzero argument is stored as 1, so 7 and -3 both become 1.
TEST(World, SetPrefsStoresFlags) {
    ScopedClock clock;
    WorldPtr w = make_world();
    const struct {
        i32 clock24, fahr, e24, ef;
    } cases[] = {{1, 0, 1, 0}, {0, 1, 0, 1}, {7, -3, 1, 1}, {0, 0, 0, 0}};
    for (const auto &c : cases) {
        pl_set_prefs(w.get(), c.clock24, c.fahr);
        EXPECT_EQ(w->clock24, c.e24);
        EXPECT_EQ(w->fahr, c.ef);
    }
}

// Every entry point accepts a null world. The getters then return nullptr or 0.
TEST(World, NullWorldIsHarmless) {
    pl_set_prefs(nullptr, 1, 1);
    pl_set_weather(nullptr, 1, 2, 3, 4.0f);
    pl_destroy(nullptr);
    pl_resize(nullptr, 100, 100);
    pl_step(nullptr, 0.1);
    EXPECT_EQ(pl_pixels(nullptr), nullptr);
    EXPECT_EQ(pl_width(nullptr), 0);
    EXPECT_EQ(pl_height(nullptr), 0);
}

// wx_valid is 1 for the nonzero first argument and 0 for zero. wx_day likewise becomes 1 for -2
// and 0 for 0. The code and temperature are stored as given.
TEST(World, SetWeatherStoresTheObservation) {
    ScopedClock clock;
    WorldPtr w = make_world();
    pl_set_weather(w.get(), 5, 61, -2, 3.5f);
    EXPECT_EQ(w->wx_valid, 1);
    EXPECT_EQ(w->wx_code, 61);
    EXPECT_EQ(w->wx_day, 1);
    EXPECT_EQ(w->wx_temp, 3.5f);
    pl_set_weather(w.get(), 0, 3, 0, -12.25f);
    EXPECT_EQ(w->wx_valid, 0);
    EXPECT_EQ(w->wx_code, 3);
    EXPECT_EQ(w->wx_day, 0);
    EXPECT_EQ(w->wx_temp, -12.25f);
}

// Resizing to the current size keeps the very same canvas pointer and leaves the guests alone. 10
// x -4 clamps to 64 x 64, so it is a no-op too.
TEST(World, ResizeToTheSameSizeChangesNothing) {
    ScopedClock clock;
    WorldPtr w = make_world(64, 64, 5);
    w->guests[1].kind = PL_GUEST_FOX;
    u32 *px = w->px;
    pl_resize(w.get(), 64, 64);
    pl_resize(w.get(), 10, -4);  // clamps to 64 x 64 as well
    EXPECT_EQ(w->px, px);
    EXPECT_EQ(w->guests[1].kind, PL_GUEST_FOX);
}

TEST(World, ResizeRederivesTheCanvasAndClearsGuests) {
    ScopedClock clock;
    WorldPtr w = make_world(320, 192, 5);
    w->guests[0].kind = PL_GUEST_FOX;
    w->guests[2].kind = PL_GUEST_UFO;
    w->parts[17].life = 0.7f;
    w->parts[17].kind = PK_HEART;
    w->mode = PL_MODE_DIG;
    w->alt = -30.0f;
    w->hero_x += 0.75;
    w->tun_x[5] = 12345;
    w->cam_dyf = -20.0f;
    w->px[0] = 0xFFFFFFu;

    pl_resize(w.get(), 400, 250);
    EXPECT_EQ(w->w, 400);
    EXPECT_EQ(w->h, 250);
    EXPECT_EQ(w->ground_y, 190);
    EXPECT_EQ(w->hero_sx, 120);
    // ground_at_hero is measured at the floor of hero_x, so the extra 0.75 does not move it.
    const i32 X = (i32)std::floor(w->hero_x);
    EXPECT_EQ(w->ground_at_hero, (f32)(190 - ground_h(w.get(), X)));
    // With alt at -30 the digging hero stands 30 rows below the ground: hero_y is ground_at_hero
    // minus alt.
    EXPECT_EQ(w->hero_y, w->ground_at_hero + 30.0f);
    EXPECT_EQ(w->cam_x, std::floor(w->hero_x) - 120.0);
    for (const pl_guest &g : w->guests) EXPECT_EQ(g.kind, 0);
    EXPECT_EQ(w->parts[17].life, 0.7f);
    EXPECT_EQ(w->mode, PL_MODE_DIG);
    EXPECT_EQ(w->tun_x[5], 12345u);
    EXPECT_EQ(w->cam_dyf, -20.0f);
    for (i32 i = 0; i < 400 * 250; ++i) ASSERT_EQ(w->px[i], 0u);
}

// A hero cruising in the submarine over deep water keeps the water surface as its reference after
// a resize.
TEST(World, ResizeDuringALakeRideKeepsTheHeroAtTheSurface) {
    ScopedClock clock;
    WorldPtr w = make_world(320, 192, 11);
    w->lake_on = 1;
    w->lake_x0 = w->hero_x - 200.0;
    w->lake_x1 = w->hero_x + 400.0;
    w->lake_max_depth = 120.0f;
    w->lake_seed = 5;
    ASSERT_GT(lake_depth(w.get(), (i32)w->hero_x), 0);
    w->mode = PL_MODE_SUB;
    w->mstate = PL_SUB_CRUISE;
    w->alt = -40.0f;
    pl_resize(w.get(), 400, 250);
    // The surface is ground_y of the new canvas, 190, not the lake bed. hero_y is then 190 + 40
    // from alt -40.
    EXPECT_EQ(w->ground_at_hero, 190.0f);
    EXPECT_EQ(w->hero_y, 230.0f);
    // Still walking toward the water: the ground under the hero.
    w->mstate = 0;
    w->alt = 0.0f;
    pl_resize(w.get(), 320, 192);
    // Back on foot, the reference is the terrain again: 145 minus the ground height at the hero's
    // column.
    EXPECT_EQ(w->ground_at_hero, (f32)(145 - ground_h(w.get(), (i32)w->hero_x)));
}

// The lake begins 10 px behind the hero and has 40 px piers, so the boating hero is on a pier.
// ground_at_hero comes out 3 rows above the 190 surface line.
TEST(World, ResizeOnAPierStandsOnTheDeck) {
    ScopedClock clock;
    WorldPtr w = make_world(320, 192, 11);
    w->lake_on = 1;
    w->pier = 40;
    w->lake_x0 = w->hero_x - 10.0;
    w->lake_x1 = w->hero_x + 400.0;
    w->lake_max_depth = 80.0f;
    w->mode = PL_MODE_BOAT;
    pl_resize(w.get(), 400, 250);
    EXPECT_EQ(w->ground_at_hero, 187.0f);
}

}  // namespace
