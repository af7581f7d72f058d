// The ground band against a plain per-pixel reference written straight from
// the rules: the painters tabulate and cache by row and by chunk of
// columns, so these tests compare them pixel for pixel with the direct
// formulas over wide canvases (more than one chunk), negative world
// columns, panned cameras and late clocks.
#include <cmath>
#include <vector>

#include "frame_fixture.h"

namespace {

using frame_test::at;
using frame_test::fill;

constexpr u32 MARK = 0x00FF00FFu;

i32 fdiv(i32 a, i32 b) { return (i32)std::floor((f64)a / (f64)b); }
i32 pmod(i32 a, i32 b) { return a - b * fdiv(a, b); }

// Lake water of one pixel, or MARK where the column holds no water there.
u32 ref_water(const pl_world *W, i32 wx, i32 y) {
    i32 gh = ground_h(W, wx);
    if (gh >= 0) return MARK;
    i32 gy = W->ground_y - gh;
    if (y < W->ground_y || y >= gy) return MARK;
    f32 tf = (f32)W->t;
    f32 phase1 = 0.35f * tf, phase2 = 0.17f * tf;
    i32 glint_step = (i32)(3.0f * tf);
    f32 depth_fade = 0.4f * (f32)W->h;
    i32 d = y - W->ground_y;
    f32 k = (f32)(5 * (d / 5)) / (0.46f * (f32)W->h);
    k = std::fmin(1.0f, std::fmax(0.0f, k));
    u32 w0 = pal_water0(W);
    u32 c;
    if (k < 0.3f) {
        c = lerpc(lerpc(pal_water1(W), w0, 0.45f), w0, k / 0.3f);
    } else {
        c = lerpc(w0, lerpc(mulc(w0, 0.38f), 0x07122Eu, 0.45f), (k - 0.3f) / 0.7f);
    }
    f32 s = std::sin((f32)(wx + d / 3) * 0.075f + phase1) * std::sin((f32)(wx - d / 4) * 0.031f + phase2);
    if (s > 0.25f) {
        f32 a = (s - 0.25f) * 0.3f * (1.0f - (f32)d / depth_fade);
        if (a > 0.0f) c = lerpc(c, 0xFFFFFFu, a);
    }
    if (d <= 13 && (13 * d + 7 * wx + glint_step) % 17 == 0) c = lerpc(c, 0xFFFFFFu, 0.25f);
    return c;
}

// Terrain of one pixel, or MARK above the column's top row.
u32 ref_terrain(const pl_world *W, i32 wx, i32 y) {
    i32 gy = W->ground_y - ground_h(W, wx);
    if (y < gy) return MARK;
    i32 r = y - gy, D = y - W->ground_y;
    if (r <= 4) {
        if (gy >= W->ground_y + 2) {
            if (r == 0) return 0xEBDDA6u;
            if (r == 4) return 0xC4AE74u;
            return (3 * r + 7 * wx) % 11 == 0 ? 0xF2E8BCu : 0xDCC88Cu;
        }
        if (r == 0) return pal_grass0(W);
        if (r == 4) return pal_grass2(W);
        i32 m16 = pmod(wx, 16);
        if ((r == 2 || r == 3) && m16 == 3) return pal_grass3(W);
        if ((r == 1 || r == 2) && m16 == 11) return pal_grass_hi(W);
        return pal_grass1(W);
    }
    i32 b = fdiv(D, 9), m = pmod(D, 9), u = pmod(wx + 8 * b, 16);
    u32 c = pal_dirt0(W);
    if (m == 1 && (u == 5 || u == 6)) c = pal_dirt1(W);
    if ((m == 2 || m == 3) && (u == 10 || u == 11)) c = pal_dirt2(W);
    if ((m == 4 || m == 5) && (u >= 1 && u <= 3)) c = pal_dirt2(W);
    if ((m == 6 || m == 7) && (u == 14 || u == 15)) c = pal_dirt1(W);
    if (D >= 35) c = mulc(c, 0.88f);
    if (D >= 47) c = mulc(c, 0.9f);
    if (D >= 57) {
        i32 q = fdiv(D, 17);
        f32 f = (f32)pmod(-q, 4) / 3.0f;
        u32 S = lerpc(0x6B5B52u, 0x5A5A68u, f);
        c = lerpc(c, S, 0.65f * std::fmin(1.0f, (f32)(D - 56) / 80.0f));
        if (pmod(D, 17) == 0) c = mulc(c, 0.86f);
        if (D >= 71) c = mulc(c, 1.0f - std::fmin(0.34f, (f32)(D - 70) / 220.0f));
    }
    return c;
}

struct scene {
    i32 w, h;
    f64 cam_x;
    i32 cam_dy;
    f64 t;
};

const scene SCENES[] = {
    {160, 120, 1234.25, 0, 12.3},      // the fixture's size
    {600, 200, -333.5, 0, 98765.43},   // three chunks, negative world columns, a late clock
    {600, 200, 50007.75, -60, 7.0},    // looking down into the water
    {300, 180, 812.0, 35, 0.25},       // looking up: the ground row low on the canvas
    {520, 150, -4100.0, -140, 4321.9}, // looking far down: every column starts at the top row
};

class ReviewBgReference : public ::testing::TestWithParam<scene> {};

TEST_P(ReviewBgReference, LakeWaterMatchesTheDirectFormulas) {
    const scene &sc = GetParam();
    pl_set_clock(frame_test::fixed_clock, &frame_test::fixed_date());
    pl_world *W = pl_create(sc.w, sc.h, 11);
    ASSERT_NE(W, nullptr);
    W->cam_x = sc.cam_x;
    W->cam_dy = sc.cam_dy;
    W->t = sc.t;
    i32 wx0 = (i32)std::floor(W->cam_x);
    // A deep lake across most of the canvas, its banks on screen.
    frame_test::put_lake(W, wx0 + 30, wx0 + sc.w - 40, PL_LAKE_DEEP, 0, 90.0f);
    fill(W, MARK);
    draw_lake_water(W);
    int64_t water = 0;
    for (i32 s = 0; s < W->h; ++s)
        for (i32 x = 0; x < W->w; ++x) {
            u32 want = ref_water(W, wx0 + x, s - W->cam_dy);
            water += want != MARK;
            ASSERT_EQ(at(W, x, s), want) << "column " << x << " row " << s;
        }
    EXPECT_GT(water, 0);
    pl_destroy(W);
    pl_set_clock(nullptr, nullptr);
}

TEST_P(ReviewBgReference, TerrainMatchesTheDirectFormulas) {
    const scene &sc = GetParam();
    pl_set_clock(frame_test::fixed_clock, &frame_test::fixed_date());
    pl_world *W = pl_create(sc.w, sc.h, 5);
    ASSERT_NE(W, nullptr);
    W->cam_x = sc.cam_x;
    W->cam_dy = sc.cam_dy;
    W->t = sc.t;
    i32 wx0 = (i32)std::floor(W->cam_x);
    // A lake with sandy and one-row-deep columns, so every kind of top shows.
    frame_test::put_lake(W, wx0 + sc.w / 3, wx0 + sc.w / 3 + 150, PL_LAKE_SHALLOW, 0, 40.0f);
    fill(W, MARK);
    draw_terrain(W);
    for (i32 s = 0; s < W->h; ++s)
        for (i32 x = 0; x < W->w; ++x)
            ASSERT_EQ(at(W, x, s), ref_terrain(W, wx0 + x, s - W->cam_dy)) << "column " << x << " row " << s;
    pl_destroy(W);
    pl_set_clock(nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Scenes, ReviewBgReference, ::testing::ValuesIn(SCENES));

}  // namespace
