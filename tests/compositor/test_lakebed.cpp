// The lake bed's items, the sun shafts and the fish schools: which lakes
// show them, and where they may and may not paint.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "compositor/lake_parts.h"
#include "compositor/pl_comp.h"
#include "compositor/lake_rows.h"
#include "compositor/pl_comp_b.h"
#include "core/frame_ctx.h"
#include "core/pl_sines.h"
#include "lake_fixture.h"

namespace {

using lake_test::px_at;
using lake_test::tint_reference;

// The sun shafts by their direct formula: two sines per tested cell.
void shafts_reference(pl_world *W) {
    const i32 D = W->lake_kind == PL_LAKE_DEEP ? 92 : 34;
    const f32 tf = (f32)W->t;
    const i64 cam = (i64)std::floor(W->cam_x);
    for (i32 i = 0; i < W->w; ++i) {
        const i64 wx = i + cam;
        const i32 gh = ground_h(W, (i32)wx);
        if (!(gh < -2)) continue;
        const f32 sw = 1.5f * std::sin((f32)(wx / 61) + 0.21f * tf);
        for (i32 j = 3; j < D; ++j) {
            if (W->ground_y + j >= W->ground_y - gh) break;
            const f32 a = std::sin((f32)(wx + j / 2) * 0.115f + sw);
            const f32 bb = std::sin((f32)(wx + j / 3) * 0.043f + 0.13f * tf);
            const f32 v = a * bb;
            if (v > 0.38f) {
                const i32 k = (i32)((v - 0.38f) * 46.0f * (1.0f - (f32)j / (f32)D));
                if (k >= 1 && (i + j) % 2 == 0) blend_px(W, i, W->ground_y + j, 0xFFF6C8u, k);
            }
        }
    }
}

TEST_F(LakeTest, LayersFollowTheLakeSwitches) {
    struct layer {
        const char *name;
        void (*f)(pl_world *);
        bool in_plain_lake;
    };
    const layer LAYERS[] = {{"bed", draw_seabed, true},          {"shafts", draw_sun_shafts, false},
                            {"schools", dv_schools, false},      {"deep", draw_deep_features, false},
                            {"swimmers", draw_swimmers, false}};
    for (const layer &L : LAYERS) {
        // Scan a range of times and cameras so that every layer shows something
        // in a swimming lake.
        auto any = [&](i32 kind, i32 on) {
            W->lake_on = on;
            W->lake_kind = kind;
            for (f64 cam : {1010.0, 1150.0, 1300.0, 1440.0})
                for (f64 t : {1.0, 7.0, 20.0, 55.0}) {
                    W->cam_x = cam;
                    W->t = t;
                    if (!run(L.f).empty()) return true;
                }
            return false;
        };
        EXPECT_TRUE(any(PL_LAKE_DEEP, 1)) << L.name;
        EXPECT_TRUE(any(PL_LAKE_SHALLOW, 1)) << L.name;
        EXPECT_EQ(any(PL_LAKE_NORMAL, 1), L.in_plain_lake) << L.name;
        EXPECT_FALSE(any(PL_LAKE_DEEP, 0)) << L.name;
        EXPECT_FALSE(any(PL_LAKE_NORMAL, 0)) << L.name;
    }
}

TEST_F(LakeTest, BedItemsKeepClearOfShoresAndShallows) {
    // A narrow lake seen whole, over many seeds: items stand at least 15 px
    // inside both ends, reach at most 11 px to either side, and never paint
    // below the terrain's bed row.
    W->cam_dy = -30;
    i32 drawn = 0;
    for (u32 seed = 1; seed <= 40; ++seed) {
        frame_test::put_lake(W, 1020.0, 1140.0, PL_LAKE_NORMAL, 0, 30.0f);
        W->lake_seed = seed * 0x9E3779B9u;
        W->cam_x = 1000.0;
        for (const px_at &p : run(draw_seabed)) {
            ++drawn;
            const i64 X = 1000 + p.x;
            EXPECT_GE(X, 1020 + 15 - 11) << seed;
            EXPECT_LE(X, 1140 - 15 + 11) << seed;
            i32 lowest = INT32_MIN;
            for (i64 k = X - 11; k <= X + 11; ++k) lowest = std::max(lowest, bed_row(k));
            EXPECT_LE(p.y, lowest) << seed << " at " << X;
        }
    }
    EXPECT_GT(drawn, 0);

    // A lake nowhere 12 px deep has no items at all.
    for (u32 seed = 1; seed <= 20; ++seed) {
        frame_test::put_lake(W, 1020.0, 1140.0, PL_LAKE_NORMAL, 0, 11.0f);
        W->lake_seed = seed * 0x9E3779B9u;
        EXPECT_TRUE(run(draw_seabed).empty()) << seed;
    }
}

TEST_F(LakeTest, KelpSwaysFromThreeLeftToFiveRightOfItsRoot) {
    // Inside a frame the lake bed leaves out a kelp's segments under a board
    // that spans the kelp's whole reach, columns sx - 3 .. sx + 5 of its
    // root column sx. Over many clocks and seeds a kelp (one with no other
    // kelp within 20 columns, its pixels looked for within 10) paints only
    // there, and reaches both ends.
    i32 lo = INT32_MAX, hi = INT32_MIN, kelps = 0;
    for (u32 seed = 1; seed <= 30; ++seed) {
        W->lake_seed = seed * 0x9E3779B9u;
        const u32 m = (W->lake_seed ^ 0xBEDu) * PL_G;
        std::vector<i64> roots, lone;
        for (i64 c = 1200 / 13 - 2; c <= (1200 + W->w) / 13 + 2; ++c) {
            const u32 key = cell_hash(m, (i32)c);
            if (hash01(key, 0) > 0.62f || hash01(key, 2) >= 0.36f) continue;
            roots.push_back(13 * c + (i32)(13.0f * hash01(key, 1)));
        }
        for (i64 x : roots) {
            bool alone = x - 1200 >= 20 && x - 1200 < W->w - 20 && lake_depth(W, (i32)x) >= 12;
            for (i64 y : roots) alone = alone && (y == x || std::llabs(y - x) > 20);
            if (alone) lone.push_back(x);
        }
        kelps += (i32)lone.size();
        for (i32 f = 0; f < 150; ++f) {
            W->t = 0.37 * f;
            for (const px_at &p : run(draw_seabed)) {
                if (p.c != 0x2FA85Au && p.c != 0x1F8A48u && p.c != 0x44C070u && p.c != 0x1A7A3Eu) continue;
                for (i64 x : lone) {
                    const i64 d = 1200 + p.x - x;
                    if (d < -10 || d > 10) continue;
                    lo = std::min(lo, (i32)d);
                    hi = std::max(hi, (i32)d);
                }
            }
        }
    }
    EXPECT_GT(kelps, 10);
    EXPECT_EQ(lo, -3);
    EXPECT_EQ(hi, 5);
}

TEST(LakeBedWindows, GiveTheRowsOfTheWholeBed) {
    // The lake bed passes over an item wholly above or below the canvas:
    // a canvas of 1, 5 or 40 rows slid one row at a time over the whole
    // bed (from above the tallest kelp's top to below the bed row) paints
    // exactly those rows of the bed painted on a canvas tall enough for all
    // of it, over many lake seeds and clocks.
    pl_world *W = pl_create(230, 270, 5);
    ASSERT_NE(W, nullptr);
    const i32 full_h = W->h, dy0 = 60 - W->ground_y;
    i64 windows = 0;
    for (u32 seed = 1; seed <= 16; ++seed)
        for (i32 kind : {PL_LAKE_DEEP, PL_LAKE_NORMAL}) {
            frame_test::put_lake(W, 700.0, 1500.0, kind, 0, 60.0f);
            W->lake_seed = seed * 0x9E3779B9u;
            W->cam_x = 900.0 + 17.0 * seed;
            W->t = 1.3 * seed;
            W->h = full_h;
            W->cam_dy = dy0;
            frame_test::fill(W, lake_test::BG);
            draw_seabed(W);
            const std::vector<u32> whole(W->px, W->px + (size_t)W->w * full_h);
            for (i32 hw : {1, 5, 40})
                for (i32 off = 0; off + hw <= full_h; ++off) {
                    W->h = hw;
                    W->cam_dy = dy0 - off;
                    std::fill(W->px, W->px + (size_t)W->w * hw, lake_test::BG);
                    draw_seabed(W);
                    ++windows;
                    ASSERT_TRUE(std::equal(W->px, W->px + (size_t)W->w * hw, whole.begin() + (size_t)W->w * off))
                        << "seed " << seed << " kind " << kind << " rows " << off << " .. " << off + hw - 1;
                }
        }
    W->h = full_h;
    pl_destroy(W);
    EXPECT_GT(windows, 8000);
}

TEST_F(LakeTest, SunShaftsStayBetweenSurfaceAndBedWithinTheirReach) {
    for (i32 kind : {PL_LAKE_DEEP, PL_LAKE_SHALLOW}) {
        const i32 reach = kind == PL_LAKE_DEEP ? 91 : 33;
        i32 drawn = 0;
        for (f64 t : {0.5, 4.0, 13.0, 40.0, 100.0})
            for (f64 cam : {1000.0, 1180.0, 1440.0}) {
                frame_test::put_lake(W, 1010.0, 1590.0, kind, 0, kind == PL_LAKE_DEEP ? 120.0f : 40.0f);
                W->cam_dy = -70;
                W->t = t;
                W->cam_x = cam;
                for (const px_at &p : run(draw_sun_shafts)) {
                    ++drawn;
                    const i32 j = p.y - W->ground_y;
                    EXPECT_GE(j, 3);
                    EXPECT_LE(j, reach);
                    EXPECT_LT(p.y, bed_row((i64)cam + p.x));
                    EXPECT_EQ((p.x + j) % 2, 0);
                    bool blend = false;  // a faint blend of the background toward the light
                    for (i32 k = 1; k <= 28 && !blend; ++k) blend = p.c == mixc(lake_test::BG, 0xFFF6C8u, k);
                    EXPECT_TRUE(blend);
                }
            }
        EXPECT_GT(drawn, 50) << kind;
    }
}

TEST_F(LakeTest, SunShaftTablesGiveTheDirectFormulasPixels) {
    // Cameras on both sides of column 0 (where the 61-px stretches are
    // 121 px wide), on stretch boundaries, far along and far back; views
    // cutting the water column at the top or the bottom of the canvas; late
    // clocks; a wide canvas of several chunks. The canvas underneath is
    // mottled so that every blend shows.
    auto mottle = [](pl_world *V) {
        for (int64_t i = 0; i < (int64_t)V->w * V->h; ++i) V->px[i] = lowbias32((u32)i * 0x9E3779B9u) & 0xFFFFFFu;
    };
    auto same = [&](const char *what) {
        mottle(W);
        draw_sun_shafts(W);
        std::vector<u32> got(W->px, W->px + (size_t)W->w * W->h);
        mottle(W);
        shafts_reference(W);
        std::vector<u32> want(W->px, W->px + (size_t)W->w * W->h);
        EXPECT_EQ(got, want) << what << " cam " << W->cam_x << " dy " << W->cam_dy << " t " << W->t << " kind "
                             << W->lake_kind;
    };
    const f64 CAMS[] = {-300.0, -61.0, -1.0, 0.0, 60.0, 1220.0, 100000.0, 7.5e8, -3.3e9};
    for (f64 cam : CAMS)
        for (i32 kind : {PL_LAKE_DEEP, PL_LAKE_SHALLOW})
            for (i32 dy : {-60, -150, -100, -20, 10})
                for (f64 t : {17.25, 3.2e7, 1e12}) {
                    frame_test::put_lake(W, cam - 100.0, cam + 800.0, kind, 0, 110.0f);
                    W->cam_x = cam;
                    W->cam_dy = dy;
                    W->t = t;
                    same("160x120");
                }
    // Widths ending a few pixels into a stretch or a chunk, where the
    // last cells of a row meet the canvas end.
    for (auto [w, h] : {std::pair{700, 120}, std::pair{1300, 200}, std::pair{7, 150}, std::pair{61, 130},
                        std::pair{123, 140}, std::pair{518, 120}, std::pair{9, 100}}) {
        pl_resize(W, w, h);
        frame_test::put_lake(W, -400.0, 1200.0, PL_LAKE_DEEP, 0, 110.0f);
        W->cam_x = -350.0;
        for (i32 dy : {-60, -h / 2 - 40}) {
            W->cam_dy = dy;
            same("wide");
        }
    }
}

TEST_F(LakeTest, WaterTintRowsGiveTheDirectFormulasPixels) {
    // Row-wise tint against the column-wise formula: over a mottled canvas,
    // views cutting the water column, a wide canvas of several chunks, far
    // and negative columns, summer and a winter with floes; on the
    // processor's path and on the four-cell one.
    auto mottle = [](pl_world *V) {
        for (int64_t i = 0; i < (int64_t)V->w * V->h; ++i) V->px[i] = lowbias32((u32)i * 0xC2B2AE35u) & 0xFFFFFFu;
    };
    auto same = [&]() {
        mottle(W);
        tint_reference(W);
        const std::vector<u32> want(W->px, W->px + (size_t)W->w * W->h);
        for (bool narrow : {false, true}) {
            const bool was = water_tint_narrow(narrow);
            mottle(W);
            draw_water_tint(W);
            water_tint_narrow(was);
            EXPECT_EQ(std::vector<u32>(W->px, W->px + (size_t)W->w * W->h), want)
                << "cam " << W->cam_x << " dy " << W->cam_dy << " w " << W->w << " narrow " << narrow;
        }
    };
    for (f32 winter : {0.0f, 1.0f})
        for (f64 cam : {1200.0, -350.0, 4294967000.0, 9.0e15})
            for (i32 dy : {-60, -150, -20, 30, 0}) {
                W->season_w[3] = winter;
                frame_test::put_lake(W, cam - 100.0, cam + 900.0, PL_LAKE_DEEP, 0, 110.0f);
                W->cam_x = cam;
                W->cam_dy = dy;
                W->t = 123.4;
                same();
            }
    for (auto [w, h] : {std::pair{700, 120}, std::pair{1300, 200}, std::pair{7, 150}}) {
        pl_resize(W, w, h);
        frame_test::put_lake(W, -400.0, 1200.0, PL_LAKE_DEEP, 0, 110.0f);
        W->cam_x = -350.0;
        for (i32 dy : {-60, -h / 2 - 40, 0}) {
            W->cam_dy = dy;
            same();
        }
    }
}

// The lake water by its direct formula, pixel by pixel: the band colour of
// the row, lit by the caustic product of two sines, and the sparkles on
// every 17th column near the surface.
void water_reference(pl_world *W) {
    const f32 tf = (f32)W->t;
    const f32 phase1 = 0.35f * tf, phase2 = 0.17f * tf;
    const i64 glint_step = sat_i64(3.0f * tf) % 17;
    const f32 depth_fade = 0.4f * (f32)W->h;
    const u32 w0 = pal_water0(W);
    const i32 wx0 = (i32)wcol(W->cam_x);
    for (i32 i = 0; i < W->w; ++i) {
        const i32 wx = (i32)((u32)wx0 + (u32)i);
        const i32 gh = ground_h(W, wx);
        if (gh >= 0) continue;
        for (i32 y = W->ground_y; y < W->ground_y - gh; ++y) {
            const int64_t at = pl_px_index(W, i, y);
            if (at < 0) continue;
            const i32 d = y - W->ground_y;
            f32 k = (f32)(5 * (d / 5)) / (0.46f * (f32)W->h);
            k = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
            u32 c = k < 0.3f ? lerpc(lerpc(pal_water1(W), w0, 0.45f), w0, k / 0.3f)
                             : lerpc(w0, lerpc(mulc(w0, 0.38f), 0x07122Eu, 0.45f), (k - 0.3f) / 0.7f);
            // The columns wrap modulo 2^32, as the terrain's do.
            const i32 x3 = (i32)((u32)wx + (u32)(d / 3)), x4 = (i32)((u32)wx - (u32)(d / 4));
            const f32 s = std::sin((f32)x3 * 0.075f + phase1) * std::sin((f32)x4 * 0.031f + phase2);
            if (s > 0.25f) {
                const f32 a = (s - 0.25f) * 0.3f * (1.0f - (f32)d / depth_fade);
                if (a > 0.0f) c = lerpc(c, 0xFFFFFFu, a);
            }
            int64_t g = (13 * (int64_t)d + 7 * (int64_t)wx + glint_step) % 17;
            if (d <= 13 && g == 0) c = lerpc(c, 0xFFFFFFu, 0.25f);
            W->px[at] = c;
        }
    }
}

void mottle_canvas(pl_world *V, u32 key) {
    for (int64_t i = 0; i < (int64_t)V->w * V->h; ++i) V->px[i] = lowbias32((u32)i * key) & 0xFFFFFFu;
}

// The views the lake water and tint tests look through: cameras on both
// sides of column 0, far along and far back (the columns wrap modulo 2^32);
// views cutting the water column at the top or the bottom of the canvas,
// or taking in the bumpy bed of a deep lake and its dips; early and huge
// clocks; lakes with both banks on the canvas or spilling past it.
struct water_view {
    f64 cam;
    i32 dy;
    f64 t;
    f64 x0, x1;  // the lake's ends relative to the camera
};
const water_view WATER_VIEWS[] = {
    {1200.0, -60, 3.0, -200.0, 1000.0},  {1200.0, -150, 17.25, 20.0, 130.0}, {-350.0, -100, 123.4, -100.0, 900.0},
    {-61.0, -20, 3.2e7, 5.0, 150.0},     {0.0, 30, 1e12, -50.0, 60.0},       {4294967000.0, -90, 9.5, 10.0, 151.0},
    {9.0e15, -60, 77.0, -300.0, 300.0},  {-3.3e9, 0, 2.5, 33.0, 97.0},       {1220.0, -120, 41.0, 7.0, 1007.0},
};

TEST_F(LakeTest, LakeWaterRowsGiveTheDirectFormulasPixels) {
    // Each row is painted as a band colour over its run of wet columns,
    // then only the groups of four columns whose caustic factor can be lit:
    // against the direct formula over a mottled canvas (so a cell painted
    // where it should not be, or left unpainted, shows), at odd and tiny
    // widths where groups of four and their tails meet the banks.
    auto same = [&](const char *what) {
        mottle_canvas(W, 0x9E3779B9u);
        draw_lake_water(W);
        std::vector<u32> got(W->px, W->px + (size_t)W->w * W->h);
        mottle_canvas(W, 0x9E3779B9u);
        water_reference(W);
        std::vector<u32> want(W->px, W->px + (size_t)W->w * W->h);
        EXPECT_EQ(got, want) << what << " " << W->w << "x" << W->h << " cam " << W->cam_x << " dy " << W->cam_dy
                             << " t " << W->t;
    };
    for (auto [w, h] : {std::pair{160, 120}, std::pair{7, 150}, std::pair{1, 1}, std::pair{5, 3}, std::pair{161, 97},
                        std::pair{1300, 200}, std::pair{333, 181}}) {
        pl_resize(W, w, h);
        for (const water_view &v : WATER_VIEWS)
            for (f32 depth : {110.0f, 25.0f}) {
                frame_test::put_lake(W, v.cam + v.x0, v.cam + v.x1, PL_LAKE_DEEP, 0, depth);
                W->cam_x = v.cam;
                W->cam_dy = v.dy;
                W->t = v.t;
                same("view");
            }
    }
}

TEST(LakeSineSpans, HoldEverySineBeyondAQuarter) {
    // Every k whose single-precision sine comes out above 0.25 lies in an
    // above span, every one below -0.25 in a below span; the spans are in
    // order, apart and on 0 .. n-1. Phases are also chosen to put one
    // argument right on a crossing (the argument's roundings decide the
    // side there), with columns far along and back, near 2^24 and the
    // 2^31 wrap, large phases, and phases that are not numbers.
    const f32 FACTORS[] = {0.075f, 0.031f};
    const f64 PI = 3.14159265358979323846, T1 = std::asin(0.25);
    const f64 CROSS[] = {T1, PI - T1, PI + T1, 2.0 * PI - T1};
    u32 key = 0x68E31DA4u;
    auto next = [&key](u32 n) {
        key = lowbias32(key + 0x9E3779B9u);
        return key % n;
    };
    const i32 COLS[] = {0, -5, 380000, -380000, 4000000, 16777000, -16777200, 2147483000, INT32_MIN + 3};
    i32 checked = 0, narrow = 0;
    for (i32 n = 0; n < 3000; ++n) {
        const f32 a = FACTORS[n & 1];
        const i32 c0 = (i32)((u32)COLS[next(sizeof COLS / sizeof COLS[0])] + next(2000) - 1000u);  // wrapping
        const i32 len = 1 + (i32)next(1536);
        f32 ph;
        switch (n % 5) {
        case 0: ph = 0.01f * (f32)next(100000); break;
        case 1: ph = -3.0e5f + 61.0f * (f32)next(10000); break;
        case 2: ph = n % 7 == 0 ? std::nanf("") : (n % 7 == 1 ? INFINITY : 1.0e12f); break;
        default: {
            // Column c0 + k lands on a crossing (to the argument's roundings).
            const i32 k = (i32)next((u32)len);
            const f64 x = (f64)(f32)(i32)((u32)c0 + (u32)k) * (f64)a;
            ph = (f32)(CROSS[next(4)] + 2.0 * PI * (f64)((i32)next(9) - 4) - x);
        }
        }
        for (i32 side : {1, -1}) {
            i32 sp[32][2];
            const i32 ns = lake_sine_spans(c0, len, a, ph, side, sp, 32);
            ASSERT_GE(ns, 0);
            for (i32 i = 0; i < ns; ++i) {
                ASSERT_LE(0, sp[i][0]);
                ASSERT_LE(sp[i][0], sp[i][1]);
                ASSERT_LT(sp[i][1], len);
                if (i > 0) {
                    ASSERT_LT(sp[i - 1][1], sp[i][0]);
                }
            }
            i32 covered = 0;
            for (i32 i = 0; i < ns; ++i) covered += sp[i][1] - sp[i][0] + 1;
            narrow += covered < len / 2 + 2;
            for (i32 k = 0, i = 0; k < len; ++k) {
                while (i < ns && sp[i][1] < k) ++i;
                const bool in = i < ns && sp[i][0] <= k;
                const f32 v = std::sin((f32)(i32)((u32)c0 + (u32)k) * a + ph);
                if (side > 0 ? v > 0.25f : v < -0.25f) {
                    ASSERT_TRUE(in) << "c0 " << c0 << " k " << k << " a " << a << " ph " << ph << " sin " << v;
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 100000);
    EXPECT_GT(narrow, 2000);  // the spans tell something wherever the arguments allow
}

TEST_F(LakeTest, LakeWaterOverManyClocksGivesTheDirectFormulasPixels) {
    // Only the caustic table entries that some lit cell can read are worked
    // out: against the direct formula over many clocks (the phases of the
    // two sines) and cameras, panned so the lit rows show, banks anywhere.
    u32 key = 0x1B873593u;
    auto next = [&key](u32 n) {
        key = lowbias32(key + 0x9E3779B9u);
        return key % n;
    };
    const f64 CAMS[] = {0.0, 1200.5, -77.0, 380000.0, -2.0e6, 1.0e7, 2147483000.0};
    for (i32 n = 0; n < 120; ++n) {
        const i32 w = 40 + (i32)next(300), h = 30 + (i32)next(200);
        pl_resize(W, w, h);
        const f64 cam = CAMS[next(sizeof CAMS / sizeof CAMS[0])] + (f64)next(1000);
        const f64 x0 = (f64)(i32)wcol(cam) - 100.0 + (f64)next(120), x1 = x0 + 200.0 + (f64)next(900);
        frame_test::put_lake(W, x0, x1, PL_LAKE_DEEP, 0, 20.0f + (f32)next(100));
        W->cam_x = cam;
        W->cam_dy = (i32)next((u32)h / 2 + 10) - 10 - W->ground_y;
        W->t = n % 3 == 0 ? 0.001 * (f64)next(1000000) : (n % 3 == 1 ? 86400.0 + (f64)next(1000000) : 1e9 + (f64)next(1000));
        mottle_canvas(W, key);
        water_reference(W);
        std::vector<u32> want(W->px, W->px + (size_t)W->w * W->h);
        mottle_canvas(W, key);
        draw_lake_water(W);
        std::vector<u32> got(W->px, W->px + (size_t)W->w * W->h);
        EXPECT_EQ(got, want) << w << "x" << h << " cam " << cam << " lake " << x0 << " .. " << x1 << " dy "
                             << W->cam_dy << " t " << W->t;
    }
}

TEST_F(LakeTest, WaterTintOverTheLakeWaterGivesTheDirectFormulasPixels) {
    // The tint gives cells still holding their row's band colour one tinted
    // colour: over the lake water (most cells in that colour, the lit and
    // sparkling ones not), with cells sprinkled over it in other colours,
    // in the band colour of a neighbouring row and in the row's own one,
    // against the column-wise formula. Summer and a winter with floes; on
    // the processor's path and on the four-cell one.
    auto under = [](pl_world *V) {
        mottle_canvas(V, 0x85EBCA6Bu);
        draw_lake_water(V);
        for (int64_t i = 0; i < (int64_t)V->w * V->h; ++i) {
            const u32 r = lowbias32((u32)i * 0x27D4EB2Fu);
            if (r % 11 == 0) V->px[i] = r & 0xFFFFFFu;
            else if (r % 13 == 0 && i >= V->w) V->px[i] = V->px[i - V->w];
            else if (r % 17 == 0 && i + 1 < (int64_t)V->w * V->h) V->px[i] = V->px[i + 1];
        }
    };
    auto same = [&]() {
        under(W);
        tint_reference(W);
        const std::vector<u32> want(W->px, W->px + (size_t)W->w * W->h);
        for (bool narrow : {false, true}) {
            const bool was = water_tint_narrow(narrow);
            under(W);
            draw_water_tint(W);
            water_tint_narrow(was);
            EXPECT_EQ(std::vector<u32>(W->px, W->px + (size_t)W->w * W->h), want)
                << W->w << "x" << W->h << " cam " << W->cam_x << " dy " << W->cam_dy << " t " << W->t << " narrow "
                << narrow;
        }
    };
    for (auto [w, h] : {std::pair{160, 120}, std::pair{7, 150}, std::pair{1, 1}, std::pair{5, 3}, std::pair{161, 97},
                        std::pair{1300, 200}})
        for (f32 winter : {0.0f, 1.0f}) {
            pl_resize(W, w, h);
            W->season_w[3] = winter;
            for (const water_view &v : WATER_VIEWS) {
                frame_test::put_lake(W, v.cam + v.x0, v.cam + v.x1, PL_LAKE_DEEP, 0, 110.0f);
                W->cam_x = v.cam;
                W->cam_dy = v.dy;
                W->t = v.t;
                same();
            }
        }
}

TEST_F(LakeTest, WaterTintSurfaceRowsGiveTheDirectFormulasPixels) {
    // The surface row's dashes and the glints below it follow their phase
    // from column to column: against the column-wise formula with the
    // surface row just above the canvas, on its first and last rows and
    // just below it; a lake past the 2^31 wrap of the columns seen from a
    // camera before it, cameras far back and far along; clocks that make
    // the phases large; odd, tiny and multi-chunk widths (on both paths of
    // the depth tint); floes in winter
    // (rows sr - 1 .. sr + 2), with the surface far enough off the canvas
    // that none of their rows is on it and just near enough that one is.
    struct surface_view {
        f64 cam, x0, x1;  // the lake's ends are absolute columns here
    };
    const surface_view VIEWS[] = {
        {1200.0, 1000.0, 1600.0},
        {-350.0, -420.0, -95.0},
        {2147483400.0, -2147483700.0, -2147483000.0},  // wet only past the wrap
        {2147483645.0, -2147483700.0, -2147483000.0},
        {2147483600.0, 2147483500.0, 2147485000.0},    // wet up to it
        {-3.3e9, 994967296.0 + 17.0, 994967296.0 + 400.0},  // the camera's column modulo 2^32
    };
    for (auto [w, h] : {std::pair{160, 120}, std::pair{7, 150}, std::pair{1, 1}, std::pair{5, 3}, std::pair{161, 97},
                        std::pair{700, 120}})
        for (f32 winter : {0.0f, 1.0f}) {
            pl_resize(W, w, h);
            W->season_w[3] = winter;
            for (const surface_view &v : VIEWS)
                for (f64 t : {123.4, 1e12, 1e17})
                    for (i32 sr : {-3, -2, -1, 0, 1, h - 2, h - 1, h, h + 1}) {
                        frame_test::put_lake(W, v.x0, v.x1, PL_LAKE_DEEP, 0, 110.0f);
                        W->cam_x = v.cam;
                        if (w == 700 && sr == 0) {
                            // Every view takes in some lake at this width.
                            const i32 wx0 = (i32)wcol(v.cam);
                            bool wet = false;
                            for (i32 i = 0; i < w; ++i) wet |= ground_h(W, (i32)((u32)wx0 + (u32)i)) < 0;
                            EXPECT_TRUE(wet) << "cam " << v.cam;
                        }
                        W->cam_dy = sr - W->ground_y;
                        W->t = t;
                        mottle_canvas(W, 0x2545F491u);
                        tint_reference(W);
                        const std::vector<u32> want(W->px, W->px + (size_t)W->w * W->h);
                        for (bool narrow : {false, true}) {
                            const bool was = water_tint_narrow(narrow);
                            mottle_canvas(W, 0x2545F491u);
                            draw_water_tint(W);
                            water_tint_narrow(was);
                            EXPECT_EQ(std::vector<u32>(W->px, W->px + (size_t)W->w * W->h), want)
                                << w << "x" << h << " cam " << v.cam << " surface row " << sr << " t " << t
                                << " winter " << winter << " narrow " << narrow;
                        }
                    }
        }
}

TEST(NearSines, StayWithinTwoTenMillionthsOfTheLibrarysSines) {
    // The sun shafts decide all but a few cells from these sines, trusting
    // them within 2e-7 of std::sin: arguments from tiny to the 2^19 limit,
    // of both signs, the shafts' own progressions far along and far back,
    // and counts that end in the four-wide loop's tail.
    std::vector<f32> x;
    for (i32 k = -200000; k <= 200000; ++k) x.push_back((f32)k * 0.001f);
    for (i64 c = 372000; c < 373000; ++c) {
        x.push_back((f32)c * 0.115f + 1.3f);
        x.push_back((f32)c * 0.043f + 4.2f);
        x.push_back((f32)-c * 0.115f - 0.7f);
    }
    for (u32 k = 0; k < 200000; ++k) {
        const f32 m = 524287.9f * (f32)(lowbias32(k) >> 8) / 16777216.0f;
        x.push_back(k & 1 ? m : -m);
    }
    for (f32 v : {524287.97f, -524287.97f, 1e-30f, -0.0f, 0.0f, 1.5707964f, 3.1415927f, 4.712389f}) x.push_back(v);
    for (i32 n : {(i32)x.size(), 1, 2, 3, 5, 7}) {
        std::vector<f32> got(n);
        near_sines(x.data(), got.data(), n);
        f64 worst = 0.0;
        for (i32 k = 0; k < n; ++k) worst = std::max(worst, std::fabs((f64)got[k] - (f64)std::sin(x[k])));
        EXPECT_LE(worst, 2e-7) << n;
    }
    // Beyond the limit, and for arguments that are not numbers, the
    // library's own sines.
    const f32 FAR[] = {524288.0f, -524288.0f, 3.3e7f, -8.6e10f, 1e30f, INFINITY, -INFINITY, NAN};
    f32 got[8];
    near_sines(FAR, got, 8);
    for (i32 k = 0; k < 8; ++k) {
        const f32 want = std::sin(FAR[k]);
        if (std::isnan(want)) EXPECT_TRUE(std::isnan(got[k])) << FAR[k];
        else EXPECT_EQ(got[k], want) << FAR[k];
    }
    // A far argument among near ones, in every lane of the four-wide loop
    // and in its tail: only it takes the library's sine.
    for (f32 far : FAR)
        for (i32 at = 0; at < 11; ++at) {
            f32 mix[11], out[11];
            for (i32 k = 0; k < 11; ++k) mix[k] = k == at ? far : 0.37f * (f32)k - 1.1f;
            near_sines(mix, out, 11);
            for (i32 k = 0; k < 11; ++k) {
                const f32 want = std::sin(mix[k]);
                if (k == at && std::isnan(want)) EXPECT_TRUE(std::isnan(out[k])) << far << " at " << at;
                else if (k == at) EXPECT_EQ(out[k], want) << far << " at " << at;
                else EXPECT_NEAR(out[k], want, 2e-7) << far << " at " << at << " k " << k;
            }
        }
}

TEST(SineFloors, GiveTheDirectFormulasSteps) {
    // floor(std::sin(x) * a + 0.5f) for the sways of kelp, arms and
    // tentacles: the clocks' ranges of arguments with the amplitudes those
    // use, and sums placed on whole numbers (the amplitude chosen from the
    // library's sine so that the sum lands on or a hair beside one), where
    // only the library's sine decides. Counts past the 64-entry blocks.
    std::vector<f32> x, a;
    for (u32 k = 0; k < 60000; ++k) {
        const f32 u = (f32)(lowbias32(k) >> 8) / 16777216.0f, v = (f32)(lowbias32(k ^ 0xA5A5u) >> 8) / 16777216.0f;
        x.push_back((u - 0.5f) * (k % 3 == 0 ? 200.0f : (k % 3 == 1 ? 2e4f : 9e5f)));
        a.push_back(0.4f + 4.5f * v);
    }
    for (u32 k = 0; k < 20000; ++k) {
        const f32 xv = 3.0f + 0.37f * (f32)k, sv = std::sin(xv);
        if (std::fabs(sv) < 0.05f) continue;
        const f32 m = (f32)(i32)(1 + k % 4) * (sv < 0.0f ? -1.0f : 1.0f);
        f32 av = (m - 0.5f) / sv;
        for (i32 step = 0; step < (i32)(k % 3); ++step) av = std::nextafter(av, k & 4 ? 0.0f : 100.0f);
        x.push_back(xv);
        a.push_back(av);
    }
    for (i32 n : {(i32)x.size(), 1, 63, 64, 65, 130}) {
        std::vector<i32> got(n);
        sine_floors(x.data(), a.data(), got.data(), n);
        i32 wrong = 0;
        for (i32 k = 0; k < n; ++k)
            if (got[k] != (i32)std::floor(std::sin(x[k]) * a[k] + 0.5f) && ++wrong <= 5)
                ADD_FAILURE() << "x " << x[k] << " a " << a[k] << " got " << got[k];
        EXPECT_EQ(wrong, 0) << n;
    }
    // Amplitudes whose sums pass 2^22 and 2^31 (saturated), far arguments
    // and ones that are not numbers, each in every lane of a four among
    // ordinary entries and in the tail.
    const f32 ODD_X[] = {1.3f, -2.2f, 7.7e5f, NAN, INFINITY}, ODD_A[] = {5e6f, -3e9f, 2.5f, 4.5e6f, 1.0f};
    for (i32 o = 0; o < 5; ++o)
        for (i32 at = 0; at < 11; ++at) {
            f32 xs[11], as[11];
            i32 got[11];
            for (i32 k = 0; k < 11; ++k) {
                xs[k] = k == at ? ODD_X[o] : 0.61f * (f32)k - 2.0f;
                as[k] = k == at ? ODD_A[o] : 1.5f + 0.25f * (f32)k;
            }
            sine_floors(xs, as, got, 11);
            for (i32 k = 0; k < 11; ++k)
                EXPECT_EQ(got[k], sat_i32(std::floor(std::sin(xs[k]) * as[k] + 0.5f))) << o << " at " << at << " k " << k;
        }
}

TEST_F(LakeTest, SunShaftsMatchTheDirectFormulaOverManyClocks) {
    // The alphas come from near sines except where one lies near the next
    // whole alpha: over many clocks (some two thousand lit cells each, so
    // that cells near an alpha's edge come up many times) and a few views,
    // against the direct formula on a mottled canvas.
    pl_resize(W, 333, 181);
    for (f64 cam : {1210.0, -2900.0, 372649.0})
        for (i32 dy : {-70, -120}) {
            frame_test::put_lake(W, cam - 50.0, cam + 900.0, PL_LAKE_DEEP, 0, 110.0f);
            W->cam_x = cam;
            W->cam_dy = dy;
            for (i32 f = 0; f < 120; ++f) {
                W->t = 3.0 + 0.7 * f;
                mottle_canvas(W, 0x9E3779B9u);
                draw_sun_shafts(W);
                std::vector<u32> got(W->px, W->px + (size_t)W->w * W->h);
                mottle_canvas(W, 0x9E3779B9u);
                shafts_reference(W);
                std::vector<u32> want(W->px, W->px + (size_t)W->w * W->h);
                ASSERT_EQ(got, want) << "cam " << cam << " dy " << dy << " t " << W->t;
            }
        }
}

TEST_F(LakeTest, SunShaftsMatchTheDirectFormulaFarAlongTheWorld) {
    // Far along the world the columns round to steps of 2 .. 128 in float
    // and the arguments to steps of up to several radians, so the tables'
    // lit entries start and end anywhere and many columns share an entry;
    // nearer, they are smooth. Every cell against the direct formula, on
    // views with many lit cells, on a canvas wider than a chunk cut into
    // stretches at odd places.
    pl_resize(W, 557, 190);
    for (f64 cam : {1.35e8, 6.72e7 + 17.0, 3.6e7 - 5.0, -1.2e8, 5.4e8 + 3.0, 2.1e9, -2.0e9, 9.1e6, 4000.0})
        for (f64 t : {2.0, 47.5, 1.1e4}) {
            frame_test::put_lake(W, cam - 300.0, cam + 1200.0, PL_LAKE_DEEP, 0, 110.0f);
            W->cam_x = cam;
            W->cam_dy = -95;
            W->t = t;
            mottle_canvas(W, 0x51ED27u);
            const std::vector<u32> before(W->px, W->px + (size_t)W->w * W->h);
            draw_sun_shafts(W);
            std::vector<u32> got(W->px, W->px + (size_t)W->w * W->h);
            mottle_canvas(W, 0x51ED27u);
            shafts_reference(W);
            std::vector<u32> want(W->px, W->px + (size_t)W->w * W->h);
            ASSERT_EQ(got, want) << "cam " << cam << " t " << t;
            size_t lit = 0;
            for (size_t k = 0; k < want.size(); ++k) lit += want[k] != before[k];
            EXPECT_GT(lit, 1000u) << "cam " << cam << " t " << t;
        }
}

TEST(SunShaftRows, LightFromTheirLeastProductAndNoLower) {
    // A cell whose product lies below its row's least lit one is left at
    // once. That bound must be the very first product whose alpha before
    // truncation passes 1 - 1/4096 (the margin within which the tables'
    // alphas are checked by the direct formula): the float below it must
    // not pass, and its alpha must stay 0 even 5e-5 up (the tables' error).
    // A row given as unlit must stay dark for products up to 1.001.
    constexpr f32 PASS = 1.0f - 1.0f / 4096.0f;
    for (i32 D : {92, 34}) {
        i32 dark = 0;
        for (i32 j = 0; j < D; ++j) {
            volatile f32 fade = 1.0f - (f32)j / (f32)D;
            auto u = [&](f32 v) {
                volatile f32 d = v - 0.38f;
                volatile f32 e = d * 46.0f;
                return e * fade;
            };
            const f32 vt = shaft_least_lit(D, j);
            if (vt == 4.0f) {
                EXPECT_LE(u(1.001f), PASS) << D << " " << j;
                EXPECT_EQ((i32)(u(1.001f) + 5e-5f), 0) << D << " " << j;
                ++dark;
                continue;
            }
            EXPECT_EQ(dark, 0) << "a lit row after a dark one: " << D << " " << j;
            EXPECT_GT(u(vt), PASS) << D << " " << j;
            const f32 below = std::nextafter(vt, 0.0f);
            EXPECT_LE(u(below), PASS) << D << " " << j;
            EXPECT_EQ((i32)(u(below) + 5e-5f), 0) << D << " " << j;
            EXPECT_GT(vt, 0.38f);
        }
        // Rows 89 .. 91 of the deep reach and row 33 of the shallow one.
        EXPECT_EQ(dark, D == 92 ? 3 : 1);
    }
}

namespace {

// The canvas as the shafts got it inside a frame, as they and the schools
// left it, and the lake-bed boards of that frame.
struct shaft_frame {
    pl_world *W = nullptr;
    std::vector<u32> before, after;
    std::vector<pl_rect> boards;
} g_shaft_frame;

void shaft_frame_hook(const char *layer) {
    pl_world *W = g_shaft_frame.W;
    const size_t n = (size_t)W->w * W->h;
    if (std::strcmp(layer, "sun shafts and schools") == 0) {
        g_shaft_frame.before.assign(W->px, W->px + n);
        g_shaft_frame.boards.clear();
        if (const pl_boards *bd = frame_boards(W)) g_shaft_frame.boards.assign(bd->r, bd->r + bd->n);
    } else if (std::strcmp(layer, "deep features and swimmers") == 0) {
        g_shaft_frame.after.assign(W->px, W->px + n);
    }
}

}  // namespace

TEST(SunShaftsInAFrame, LeaveTheBoardsAndGiveTheDirectFormulaElsewhere) {
    // Inside a frame the shafts leave the lake-bed boards' pixels alone and
    // light every other cell by the direct formula: over deep and shallow
    // lakes, boards cut by every edge of the canvas (the camera stepped
    // along and up and down), tiny, odd and wide canvases, far cameras and
    // late clocks. Outside the boards the frame's pixels are the direct
    // formula's (then the schools'); on them, the schools' alone.
    struct view {
        f64 cam, t;
        i32 kind;
    };
    const view VIEWS[] = {{1200.0, 77.7, PL_LAKE_DEEP},         {-3170.0, 12.25, PL_LAKE_SHALLOW},
                          {2147483300.0, 4.0e6, PL_LAKE_DEEP},  {-9.0e8, 3.3e5, PL_LAKE_SHALLOW},
                          {700.0, 2.0e4, PL_LAKE_DEEP},         {-61.0, 951.5, PL_LAKE_DEEP}};
    const std::pair<i32, i32> SIZES[] = {{320, 180}, {480, 270}, {161, 97}, {64, 64}, {1100, 150}, {67, 91}};
    i64 frames = 0, left = 0, edges[4] = {0, 0, 0, 0};
    for (auto [cw, ch] : SIZES) {
        pl_world *W = pl_create(cw, ch, 5);
        ASSERT_NE(W, nullptr);
        ASSERT_EQ(W->w, cw);
        ASSERT_EQ(W->h, ch);
        g_shaft_frame.W = W;
        for (const view &v : VIEWS)
            for (i32 dx : {0, 61, 118, 171})
                for (i32 dy : {-ch, -ch / 2 - 20, -ch / 4, 0}) {
                    frame_test::put_lake(W, v.cam - 900.0, v.cam + cw + 900.0, v.kind, 0, 110.0f);
                    W->cam_x = v.cam + dx;
                    W->cam_dy = dy;
                    W->t = v.t;
                    g_shaft_frame.before.clear();
                    g_shaft_frame.after.clear();
                    pl_render_hook = shaft_frame_hook;
                    pl_render(W);
                    pl_render_hook = nullptr;
                    ASSERT_FALSE(g_shaft_frame.before.empty());
                    ASSERT_FALSE(g_shaft_frame.after.empty());
                    ++frames;
                    // The direct formula, then the schools, over the canvas
                    // the shafts got; and the schools alone.
                    std::copy(g_shaft_frame.before.begin(), g_shaft_frame.before.end(), W->px);
                    shafts_reference(W);
                    dv_schools(W);
                    const std::vector<u32> lit(W->px, W->px + (size_t)cw * ch);
                    std::copy(g_shaft_frame.before.begin(), g_shaft_frame.before.end(), W->px);
                    dv_schools(W);
                    const std::vector<u32> dark(W->px, W->px + (size_t)cw * ch);
                    std::vector<char> on_board((size_t)cw * ch, 0);
                    for (const pl_rect &r : g_shaft_frame.boards) {
                        edges[0] += r.x0 == 0;
                        edges[1] += r.y0 == 0;
                        edges[2] += r.x1 == cw;
                        edges[3] += r.y1 == ch;
                        for (i32 y = r.y0; y < r.y1; ++y)
                            for (i32 x = r.x0; x < r.x1; ++x) on_board[(size_t)y * cw + x] = 1;
                    }
                    i64 bad = 0;
                    for (size_t k = 0; k < lit.size(); ++k) {
                        const u32 got = g_shaft_frame.after[k];
                        bad += got != (on_board[k] ? dark[k] : lit[k]);
                        left += on_board[k] && lit[k] != dark[k] && got == dark[k];
                    }
                    ASSERT_EQ(bad, 0) << cw << "x" << ch << " cam " << W->cam_x << " dy " << dy << " t " << v.t;
                }
        g_shaft_frame.W = nullptr;
        pl_destroy(W);
    }
    EXPECT_EQ(frames, 6 * 6 * 4 * 4);
    // Cells the direct formula lights were left on boards, and boards were
    // cut by every edge.
    EXPECT_GT(left, 1000);
    for (i64 e : edges) EXPECT_GT(e, 0);
}

namespace {

// The canvas as the lake bed got it inside a frame, as it left it (at the
// next layer's mark), and the lake-bed boards of that frame.
struct bed_frame {
    pl_world *W = nullptr;
    bool open = false;
    std::vector<u32> before, after;
    std::vector<pl_rect> boards;
} g_bed_frame;

void bed_frame_hook(const char *layer) {
    pl_world *W = g_bed_frame.W;
    const size_t n = (size_t)W->w * W->h;
    if (g_bed_frame.open) {
        g_bed_frame.after.assign(W->px, W->px + n);
        g_bed_frame.open = false;
    }
    if (std::strcmp(layer, "lake bed") == 0) {
        g_bed_frame.before.assign(W->px, W->px + n);
        g_bed_frame.boards.clear();
        if (const pl_boards *bd = frame_boards(W)) g_bed_frame.boards.assign(bd->r, bd->r + bd->n);
        g_bed_frame.open = true;
    }
}

}  // namespace

TEST(LakeBedInAFrame, LeavesOnlyPixelsUnderTheBoards) {
    // Inside a frame the lake bed leaves out the kelp segments under a
    // lake-bed board (the panels paint the board over later): every pixel
    // off the boards is the one the bed paints on its own (outside a frame,
    // where it knows no boards), over deep, shallow and plain lakes, the
    // camera stepped along and up and down so that boards are cut by every
    // edge, tiny, odd and wide canvases, far cameras and late clocks; and
    // some kelp was indeed left under boards.
    struct view {
        f64 cam, t;
        i32 kind;
    };
    const view VIEWS[] = {{1200.0, 77.7, PL_LAKE_DEEP},        {-3170.0, 12.25, PL_LAKE_SHALLOW},
                          {5400.0, 300.5, PL_LAKE_NORMAL},     {2147483300.0, 4.0e6, PL_LAKE_DEEP},
                          {-9.0e8, 3.3e5, PL_LAKE_NORMAL},     {-61.0, 951.5, PL_LAKE_SHALLOW}};
    const std::pair<i32, i32> SIZES[] = {{320, 180}, {480, 270}, {161, 97}, {64, 64}, {1100, 150}, {67, 91}};
    i64 frames = 0, left = 0;
    for (auto [cw, ch] : SIZES) {
        pl_world *W = pl_create(cw, ch, 5);
        ASSERT_NE(W, nullptr);
        ASSERT_EQ(W->w, cw);
        ASSERT_EQ(W->h, ch);
        g_bed_frame.W = W;
        for (const view &v : VIEWS)
            for (i32 dx : {0, 23, 61, 118, 171, 250})
                for (i32 dy : {-ch, -ch / 2 - 20, -ch / 4, 0})
                    for (f64 dt : {0.0, 2.9, 5.3}) {
                        frame_test::put_lake(W, v.cam - 900.0, v.cam + cw + 900.0, v.kind, 0, 110.0f);
                        W->cam_x = v.cam + dx;
                        W->cam_dy = dy;
                        W->t = v.t + dt;
                        g_bed_frame.before.clear();
                        g_bed_frame.after.clear();
                        g_bed_frame.open = false;
                        pl_render_hook = bed_frame_hook;
                        pl_render(W);
                        pl_render_hook = nullptr;
                        ASSERT_FALSE(g_bed_frame.before.empty());
                        ASSERT_FALSE(g_bed_frame.after.empty());
                        ++frames;
                        std::copy(g_bed_frame.before.begin(), g_bed_frame.before.end(), W->px);
                        draw_seabed(W);
                        std::vector<char> on_board((size_t)cw * ch, 0);
                        for (const pl_rect &r : g_bed_frame.boards)
                            for (i32 y = r.y0; y < r.y1; ++y)
                                for (i32 x = r.x0; x < r.x1; ++x) on_board[(size_t)y * cw + x] = 1;
                        i64 bad = 0;
                        for (size_t k = 0; k < on_board.size(); ++k) {
                            const bool differ = g_bed_frame.after[k] != W->px[k];
                            bad += differ && !on_board[k];
                            left += differ && on_board[k];
                        }
                        ASSERT_EQ(bad, 0) << cw << "x" << ch << " cam " << W->cam_x << " dy " << dy << " t " << W->t
                                          << " kind " << v.kind;
                    }
        g_bed_frame.W = nullptr;
        pl_destroy(W);
    }
    EXPECT_EQ(frames, 6 * 6 * 6 * 4 * 3);
    EXPECT_GT(left, 500);
}

// The fish schools by their direct formula: every fish's four sines of its own.
void schools_reference(pl_world *W) {
    constexpr u32 COL[6] = {0xFFD23Fu, 0x4FA6F5u, 0xFF8A2Au, 0x9AE86Au, 0xFF7AA8u, 0xC9D8EEu};
    const f32 tf = (f32)W->t;
    const f64 z0 = W->lake_x0 + 70.0, z1 = W->lake_x1 - 70.0;
    const f64 L = z1 - z0 > 120.0 ? z1 - z0 : 120.0;
    const u32 m = (W->lake_seed ^ 0x5C001u) * PL_G;
    for (i32 s = 0; s < (W->lake_kind == PL_LAKE_DEEP ? 4 : 3); ++s) {
        const u32 key = cell_hash(m, s);
        const f32 speed = 7.0f + 5.0f * hash01(key, 8);
        const f64 pos = std::fmod((f64)speed * (f64)tf + (f64)hash01(key, 7) * L, L);
        const i32 d = (key & 1u) ? 1 : -1;
        const f64 X = d > 0 ? z0 + pos : z1 - pos;
        const f32 df = 0.18f + 0.55f * hash01(key, 9);
        const u32 c = COL[(i32)(6.0f * hash01(key, 10)) % 6];
        const u32 hd = lerpc(c, 0xFFFFFFu, 0.3f), tl = mulc(c, 0.85f), bl = lerpc(c, 0xFFFFFFu, 0.5f);
        for (i32 i = 0; i < (i32)(8.0f * hash01(key, 11)) + 14; ++i) {
            const u32 kf = cell_hash(key, i);
            const f32 a = 6.28f * hash01(kf, 0), rr = std::sqrt(hash01(kf, 1));
            const f32 spin = hash01(kf, 2) < 0.5f ? 1.0f : -1.0f;
            const f64 fx = X + (f64)(22.0f * rr * std::cos(a + spin * 0.35f * tf)) +
                           (f64)(2.0f * std::sin((f32)i + 0.8f * tf));
            if (fx < W->lake_x0 + 40.0 || fx > W->lake_x1 - 40.0) continue;
            const i64 col = wcol(fx), cam = wcol(W->cam_x);
            const i32 depth = lake_depth(W, (i32)col);
            if (depth < 18) continue;
            const i32 dz = (i32)(9.0f * rr * std::sin(0.5f * tf + a) + 1.4f * std::sin(1.7f * (f32)i + 1.3f * tf) +
                                 ((f32)depth * df + 6.0f));
            const i32 lo = dz < depth - 6 ? dz : depth - 6;
            const i32 fy = W->ground_y + (lo > 5 ? lo : 5), px0 = (i32)(col - cam);
            const i32 f = (i32)(sat_i64(7.0f * tf + (f32)i) & 1);
            pset(W, px0, fy, c);
            pset(W, px0 + d, fy, c);
            pset(W, px0 + 2 * d, fy, hd);
            pset(W, px0 - d, fy + f - 1, tl);
            pset(W, px0 - d, fy + f, tl);
            pset(W, px0 + 2 * d, fy - 1, 0x101018u);
            pset(W, px0, fy + 1, bl);
        }
    }
}

TEST_F(LakeTest, SchoolsGiveTheDirectFormulasPixels) {
    // The sines that hang on the fish's index alone are worked out once for
    // all schools: against the direct formula over seeds, clocks (a late
    // one too), both swimming lakes and cameras along the lake.
    size_t drawn = 0;
    for (i32 kind : {PL_LAKE_DEEP, PL_LAKE_SHALLOW})
        for (u32 seed = 1; seed <= 6; ++seed)
            for (f64 t : {0.0, 9.5, 31.0, 2.5e6})
                for (f64 cam : {960.0, 1200.0, 1420.0}) {
                    frame_test::put_lake(W, 1000.0, 1700.0, kind, 0, 70.0f);
                    W->lake_seed = seed * 0x27D4EB2Fu;
                    W->t = t;
                    W->cam_x = cam;
                    W->cam_dy = -40;
                    blank();
                    dv_schools(W);
                    std::vector<u32> got(W->px, W->px + (size_t)W->w * W->h);
                    blank();
                    schools_reference(W);
                    std::vector<u32> want(W->px, W->px + (size_t)W->w * W->h);
                    EXPECT_EQ(got, want) << kind << " seed " << seed << " t " << t << " cam " << cam;
                    drawn += lake_test::changed(W).size();
                }
    EXPECT_GT(drawn, 1000u);
}

// The schools of many lakes (more than the kept slots, coming back to
// earlier ones) over the smallest, odd and wide canvases, cameras and
// pans that cut fish at all four edges, a lake far along and late clocks:
// each view drawn over a mottled canvas by dv_schools and by the direct
// formula; returns the views that differ and counts the fish pixels.
i64 schools_walk(pl_world *U, i32 who, i64 *drawn) {
    struct size {
        i32 w, h;
    };
    const size SIZES[] = {{64, 64}, {97, 71}, {331, 187}};
    i64 bad = 0;
    for (const size &s : SIZES) {
        pl_resize(U, s.w, s.h);
        std::vector<u32> base((size_t)U->w * U->h);
        for (size_t i = 0; i < base.size(); ++i) base[i] = lowbias32((u32)i ^ (u32)s.w) & 0xFFFFFFu;
        for (u32 visit : {1u, 2u, 3u, 1u, 4u, 2u, 5u, 1u})
            for (f64 x0 : {1000.0, 1073741824.0}) {
                const i32 kind = (visit + (u32)who) % 2 ? PL_LAKE_DEEP : PL_LAKE_SHALLOW;
                frame_test::put_lake(U, x0, x0 + 700.0, kind, 0, 70.0f);
                U->lake_seed = (visit + 100u * (u32)who) * 0x27D4EB2Fu;
                for (f64 t : {4.0, 1.7e6})
                    for (i32 dy : {-5, -80})
                        for (f64 cam = x0 - 60.0; cam < x0 + 700.0; cam += 53.0) {
                            U->t = t;
                            U->cam_x = cam;
                            U->cam_dy = dy;
                            std::copy(base.begin(), base.end(), U->px);
                            dv_schools(U);
                            const std::vector<u32> got(U->px, U->px + (size_t)U->w * U->h);
                            std::copy(base.begin(), base.end(), U->px);
                            schools_reference(U);
                            const std::vector<u32> want(U->px, U->px + (size_t)U->w * U->h);
                            bad += got != want;
                            for (size_t i = 0; i < want.size(); ++i) *drawn += want[i] != base[i];
                        }
            }
    }
    return bad;
}

TEST_F(LakeTest, SchoolsKeptBetweenFramesGiveTheDirectFormulasPixels) {
    // The schools' kept keys, colours and fish against the direct formula,
    // with fish whole on the canvas and cut at its edges.
    i64 drawn = 0;
    EXPECT_EQ(schools_walk(W, 0, &drawn), 0);
    EXPECT_GT(drawn, 20000);
}

TEST_F(LakeTest, SchoolsKeptOnTwoThreadsGiveTheDirectFormulasPixels) {
    // Two worlds drawing the schools of their own lakes at once.
    pl_world *V[2] = {pl_create(160, 120, 5), pl_create(160, 120, 6)};
    ASSERT_TRUE(V[0] && V[1]);
    i64 bad[2] = {0, 0}, drawn[2] = {0, 0};
    auto run = [&](i32 who) { bad[who] = schools_walk(V[who], who, &drawn[who]); };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    for (i32 who = 0; who < 2; ++who) {
        EXPECT_EQ(bad[who], 0) << who;
        EXPECT_GT(drawn[who], 20000) << who;
    }
    pl_destroy(V[0]);
    pl_destroy(V[1]);
}

TEST_F(LakeTest, SchoolFishKeepTheirMarginsAndDepths) {
    // Fish stay 40 px from the ends (two pixels of their shape beyond),
    // only over water at least 18 deep, their body row at least 5 below the
    // surface and 6 above the bed; a lake shorter than 260 px still gets a
    // 120-px span.
    for (f64 len : {200.0, 600.0}) {
        i32 drawn = 0;
        for (u32 seed = 1; seed <= 12; ++seed)
            for (f64 t : {0.0, 9.0, 31.0}) {
                frame_test::put_lake(W, 1000.0, 1000.0 + len, PL_LAKE_DEEP, 0, 70.0f);
                W->lake_seed = seed * 0x27D4EB2Fu;
                W->t = t;
                W->cam_dy = -40;
                for (f64 cam = 960.0; cam < 1000.0 + len; cam += 150.0) {
                    W->cam_x = cam;
                    for (const px_at &p : run(dv_schools)) {
                        ++drawn;
                        const i64 X = (i64)cam + p.x;
                        EXPECT_GE(X, 1000 + 40 - 2);
                        EXPECT_LE(X, 1000 + (i64)len - 40 + 2);
                        EXPECT_GE(p.y, W->ground_y + 5 - 1);
                        // The deepest bed row within the fish's reach.
                        i32 deepest = 0;
                        for (i64 k = X - 2; k <= X + 2; ++k) deepest = std::max(deepest, lake_depth(W, (i32)k));
                        EXPECT_LE(p.y, W->ground_y + deepest - 6 + 1);
                    }
                }
            }
        EXPECT_GT(drawn, 30) << len;
    }
}

TEST_F(LakeTest, ShallowLakeHasThreeSchoolsDeepLakeFour) {
    // Each school has its own colour, so over a long lake and many times the
    // shallow lake shows at most three colours and the deep one can show four.
    auto colours = [&](i32 kind, u32 seed) {
        std::vector<u32> seen;
        frame_test::put_lake(W, 0.0, 3000.0, kind, 0, 90.0f);
        W->lake_seed = seed;
        W->cam_dy = -40;
        for (f64 t = 0.0; t < 400.0; t += 29.0)
            for (f64 cam = 0.0; cam < 3000.0; cam += 160.0) {
                W->t = t;
                W->cam_x = cam;
                for (const px_at &p : run(dv_schools))
                    if (p.c != 0x101018u && std::find(seen.begin(), seen.end(), p.c) == seen.end()) seen.push_back(p.c);
            }
        return seen.size();  // body, head, tail and belly shades per school
    };
    bool four = false;
    for (u32 seed = 1; seed <= 5; ++seed) {
        EXPECT_LE(colours(PL_LAKE_SHALLOW, seed), 3u * 4u) << seed;
        four = four || colours(PL_LAKE_DEEP, seed) > 12u;
    }
    EXPECT_TRUE(four);
}

}  // namespace
