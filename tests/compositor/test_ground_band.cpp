// The ground band: terrain colours by depth, lake water, the road and wave
// strips, the zone fade, and the lake piers; the terrain and the water also
// pixel for pixel against a direct reference.
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "backdrop/pl_backdrop.h"
#include "compositor/comp_b_util.h"
#include "frame_fixture.h"

using frame_test::at;
using frame_test::count;
using frame_test::fill;

namespace {

constexpr u32 MARKER = 0xFE01FDu;

// A palette with plain, distinct ground colours.
void plain_ground(pl_world *W) {
    W->pal[PW_GRASS0] = 0x10A010u;
    W->pal[PW_GRASS1] = 0x20B020u;
    W->pal[PW_GRASS2] = 0x30C030u;
    W->pal[PW_GRASS3] = 0x40D040u;
    W->pal[PW_GRASS_HI] = 0x50E050u;
    W->pal[PW_DIRT0] = 0x808080u;
    W->pal[PW_DIRT1] = 0x606060u;
    W->pal[PW_DIRT2] = 0xA0A0A0u;
}

// The whole canvas, for comparing two pictures.
std::vector<u32> pixels(const pl_world *W) { return std::vector<u32>(W->px, W->px + (int64_t)W->w * W->h); }

}  // namespace

// Top rows of a dry column: grass bands with their tufts and highlights.
TEST_F(FrameTest, TerrainGrassRows) {
    plain_ground(W);
    const i32 gy = W->ground_y - 5;  // a hill of 5 px
    struct row {
        i32 wx, r;
        u32 c;
    };
    const row rows[] = {
        {1600, 0, 0x10A010u}, {1600, 1, 0x20B020u}, {1600, 2, 0x20B020u}, {1600, 3, 0x20B020u},
        {1600, 4, 0x30C030u}, {1603, 1, 0x20B020u}, {1603, 2, 0x40D040u}, {1603, 3, 0x40D040u},
        {1611, 1, 0x50E050u}, {1611, 2, 0x50E050u}, {1611, 3, 0x20B020u}, {1619, 2, 0x40D040u},
        {1627, 1, 0x50E050u},
    };
    for (const auto &r : rows) EXPECT_EQ(terrain_colour(W, r.wx, gy, gy + r.r), r.c) << r.wx << " " << r.r;
    // One row of water over the column still gives grass; two give sand.
    EXPECT_EQ(terrain_colour(W, 1600, W->ground_y + 1, W->ground_y + 1), 0x10A010u);
    EXPECT_EQ(terrain_colour(W, 1600, W->ground_y + 2, W->ground_y + 2), 0xEBDDA6u);
}

TEST_F(FrameTest, TerrainLakeBedSand) {
    plain_ground(W);
    const i32 gy = W->ground_y + 20;
    EXPECT_EQ(terrain_colour(W, 1000, gy, gy), 0xEBDDA6u);
    EXPECT_EQ(terrain_colour(W, 1000, gy, gy + 4), 0xC4AE74u);
    // The light grains fall where 3r + 7wx is a multiple of 11.
    for (i32 wx = 990; wx < 1012; ++wx)
        for (i32 r = 1; r <= 3; ++r) {
            u32 want = (3 * r + 7 * wx) % 11 == 0 ? 0xF2E8BCu : 0xDCC88Cu;
            EXPECT_EQ(terrain_colour(W, wx, gy, gy + r), want) << wx << " " << r;
        }
    // Below the sand the soil goes on by depth.
    EXPECT_EQ(terrain_colour(W, 1000, gy, gy + 5), terrain_colour(W, 1000, W->ground_y - 3, gy + 5));
}

// Soil by depth below the ground row: pebble bricks of nine rows, two
// darkening steps at 35 and 47, rock strata from 57 with a darker top row
// every 17 rows and a last fade from 71.
TEST_F(FrameTest, TerrainSoilByDepth) {
    plain_ground(W);
    const i32 g = W->ground_y, gy = g - 12;
    // wx = 1600: wx mod 16 = 0, so u = 8b mod 16, which is 0 or 8: no pebble.
    auto soil = [&](i32 D) { return terrain_colour(W, 1600, gy, g + D); };
    EXPECT_EQ(soil(0), 0x808080u);
    EXPECT_EQ(soil(34), 0x808080u);
    EXPECT_EQ(soil(35), 0x707070u);  // 128 * 0.88 = 112.6
    EXPECT_EQ(soil(46), 0x707070u);
    EXPECT_EQ(soil(47), 0x646464u);  // 112 * 0.9 = 100.8
    EXPECT_EQ(soil(56), 0x646464u);
    // Strata: q = 3 gives f = 1/3, q = 4 gives 0, q = 5 gives 1, q = 6 gives 2/3.
    auto strata = [&](i32 D, f32 f) {
        u32 S = lerpc(0x6B5B52u, 0x5A5A68u, f);
        f32 k = std::min(1.0f, (f32)(D - 56) / 80.0f);
        u32 c = lerpc(0x646464u, S, 0.65f * k);
        if (D % 17 == 0) c = mulc(c, 0.86f);
        if (D >= 71) c = mulc(c, 1.0f - std::min(0.34f, (f32)(D - 70) / 220.0f));
        return c;
    };
    EXPECT_EQ(soil(57), strata(57, 1.0f / 3.0f));
    EXPECT_NE(soil(68), soil(67));
    EXPECT_EQ(soil(68), strata(68, 0.0f));  // top row of a stratum: darker line
    EXPECT_EQ(soil(69), strata(69, 0.0f));
    EXPECT_EQ(soil(85), strata(85, 1.0f));
    EXPECT_EQ(soil(102), strata(102, 2.0f / 3.0f));
    EXPECT_EQ(soil(400), strata(400, (f32)((-(400 / 17)) % 4 + 4) / 3.0f));
    // Hills: soil above the ground row (negative depth) still has pebbles.
    EXPECT_EQ(terrain_colour(W, 1600 + 13, g - 20, g - 8), 0x606060u);  // D = -8: b = -1, m = 1, u = 13 - 8 = 5
    EXPECT_EQ(terrain_colour(W, 1600 + 5, g - 20, g - 8), 0x808080u);   // u = 5 - 8 + 16 = 13
}

TEST_F(FrameTest, TerrainPebbleBricks) {
    plain_ground(W);
    const i32 g = W->ground_y, gy = g - 12;
    struct row {
        i32 u, m;
        u32 c;
    };
    // Row 0 of brick b = 0: u = wx mod 16.
    const row rows[] = {{5, 1, 0x606060u}, {6, 1, 0x606060u}, {7, 1, 0x808080u}, {10, 2, 0xA0A0A0u},
                        {11, 3, 0xA0A0A0u}, {12, 3, 0x808080u}, {1, 4, 0xA0A0A0u}, {3, 5, 0xA0A0A0u},
                        {4, 5, 0x808080u}, {14, 6, 0x606060u}, {15, 7, 0x606060u}, {5, 0, 0x808080u},
                        {5, 8, 0x808080u}};
    for (const auto &r : rows) EXPECT_EQ(terrain_colour(W, 1600 + r.u, gy, g + r.m), r.c) << r.u << " " << r.m;
    // The next brick row is shifted by 8 columns.
    EXPECT_EQ(terrain_colour(W, 1600 + 13, gy, g + 10), 0x606060u);
}

// The terrain pass writes every row from each column's top to the bottom
// of the canvas and nothing above.
TEST_F(FrameTest, TerrainFillsFromTheTopRowDown) {
    // Views down to several periods of the deep strata.
    for (i32 dy : {0, 20, -30, 200, -500, -1100, -4321}) {
        SCOPED_TRACE(dy);
        W->cam_dy = dy;
        fill(W, MARKER);
        draw_terrain(W);
        i32 wx0 = (i32)std::floor(W->cam_x);
        for (i32 x = 0; x < W->w; ++x) {
            i32 gy = W->ground_y - ground_h(W, wx0 + x);
            for (i32 s = 0; s < W->h; ++s) {
                i32 y = s - dy;
                if (y < gy)
                    ASSERT_EQ(at(W, x, s), MARKER) << x << "," << s;
                else
                    ASSERT_EQ(at(W, x, s), terrain_colour(W, wx0 + x, gy, y)) << x << "," << s;
            }
        }
    }
}

// The zone fade: 0 outside and on the bounds, a smooth ramp over 48 px.
TEST(ZoneFade, RampAndBounds) {
    EXPECT_EQ(zone_fade(1000.0, 1000.0, 2000.0), 0.0f);
    EXPECT_EQ(zone_fade(2000.0, 1000.0, 2000.0), 0.0f);
    EXPECT_EQ(zone_fade(999.0, 1000.0, 2000.0), 0.0f);
    EXPECT_EQ(zone_fade(1024.0, 1000.0, 2000.0), 0.5f);
    EXPECT_EQ(zone_fade(1976.0, 1000.0, 2000.0), 0.5f);
    EXPECT_EQ(zone_fade(1048.0, 1000.0, 2000.0), 1.0f);
    EXPECT_EQ(zone_fade(1500.0, 1000.0, 2000.0), 1.0f);
    EXPECT_LT(zone_fade(1023.0, 1000.0, 2000.0), 0.5f);
    EXPECT_FLOAT_EQ(zone_fade(1012.0, 1000.0, 2000.0), 0.25f * 0.25f * 2.5f);
}

// Far along a zone's fade is taken in its own columns, as the terrain takes
// them: column by column it is the fade of the same zone near the start.
TEST(ZoneFade, FarAlongAsNearTheStart) {
    for (f64 far : {2147483648.0 + 5000.0, 2147483648.0 - 300.0, 4294967296.0 + 5000.0, 1e13}) {
        for (i64 k = -5; k <= 1010; ++k) {
            const i64 x = (i64)far + k;
            ASSERT_EQ(zone_fade((f64)x, far + 0.5, far + 1000.5), zone_fade((f64)k, 0.5, 1000.5)) << far << " + " << k;
            ASSERT_EQ(in_zone_strict(x, far + 0.5, far + 1000.5), in_zone_strict(k, 0.5, 1000.5)) << far << " + " << k;
        }
    }
}

// The road strip is absent in the first and last 24 px of its zone; its
// five rows sit on the column's top row.
TEST_F(FrameTest, RoadStripRowsAndEnds) {
    i32 wx0 = (i32)std::floor(W->cam_x);
    frame_test::put_road(W, wx0 + 20, wx0 + 140, 3);
    W->cam_dy = 0;
    fill(W, MARKER);
    draw_road_strip(W);
    const u32 rows[5] = {0x9AA0AEu, 0x565B6Au, 0u, 0x565B6Au, 0x2E323Eu};
    for (i32 x = 0; x < W->w; ++x) {
        i32 wx = wx0 + x;
        bool on = wx >= wx0 + 44 && wx <= wx0 + 116;
        i32 gy = W->ground_y - ground_h(W, wx);
        for (i32 r = 0; r < 5; ++r) {
            u32 want = r == 2 ? (wx % 16 < 8 ? 0xFFD23Fu : 0x565B6Au) : rows[r];
            if (on) {
                EXPECT_EQ(at(W, x, gy + r), want) << x;
            } else if (x > 0 && x < W->w - 1) {
                EXPECT_EQ(at(W, x, gy + r), MARKER) << x;
            }
        }
    }
}

// Far along, the strip lies on the flattened road as near the start: on the
// columns 24 px and more inside the zone, at the road's height where the
// road is flat.
TEST_F(FrameTest, RoadStripOnTheRoadFarAlong) {
    for (f64 far : {2147483648.0 + 5000.0, 2147483648.0 - 60.0, 4294967296.0 + 5000.0, 1e13}) {
        W->cam_x = far;
        frame_test::put_road(W, far + 20.0, far + 140.0, 3);
        W->cam_dy = 0;
        fill(W, MARKER);
        draw_road_strip(W);
        for (i32 x = 1; x < W->w - 1; ++x) {
            const i32 wx = (i32)((i64)far + x);  // the column as the painters ask it
            const bool on = x >= 44 && x <= 116;
            const i32 gy = W->ground_y - ground_h(W, wx);
            if (x >= 68 && x <= 92) {
                ASSERT_EQ(gy, W->ground_y - 3) << far << " + " << x << ": the flat road";
            }
            const u32 mid = ((wx % 16) + 16) % 16 < 8 ? 0xFFD23Fu : 0x565B6Au;
            ASSERT_EQ(at(W, x, gy), on ? 0x9AA0AEu : MARKER) << far << " + " << x;
            ASSERT_EQ(at(W, x, gy + 2), on ? mid : MARKER) << far << " + " << x;
        }
    }
}

// A lamp stands every 120 px where it is well inside the zone; it lights
// with its dithered cone once the night factor passes 0.3.
TEST_F(FrameTest, RoadLampsLightAtNight) {
    i32 wx0 = (i32)std::floor(W->cam_x);
    i32 lx = ((wx0 + 80) / 120) * 120 + 60;  // a lamp column near the middle
    frame_test::put_road(W, lx - 200, lx + 200, 2);
    i32 sx = lx - wx0, gb = W->ground_y - ground_h(W, lx);
    W->pal[PW_SKY_MID] = 0xFFFFFFu;  // bright day sky
    W->space_k = 0.0f;
    fill(W, 0x000000u);
    draw_road_strip(W);
    EXPECT_EQ(at(W, sx, gb - 10), 0x3A3F4Cu);        // pole
    EXPECT_EQ(at(W, sx + 2, gb - 22), 0xD8DCE6u);    // unlit lamp
    EXPECT_EQ(at(W, sx + 3, gb - 21 + 6), 0x000000u);  // no cone by day
    W->space_k = 0.31f;  // space alone makes it night
    fill(W, 0x000000u);
    draw_road_strip(W);
    EXPECT_EQ(at(W, sx + 2, gb - 22), 0xFFF2B0u);
    EXPECT_EQ(at(W, sx + 2, gb - 21 + 6), blendc(0, 0xFFE9A0u, 22));  // (x - sx + j) even
    EXPECT_EQ(at(W, sx + 1, gb - 21 + 6), 0u);                      // odd: untouched
    EXPECT_EQ(at(W, sx + 6, gb - 21 + 6), blendc(0, 0xFFE9A0u, 22));  // the cone's right edge, 3 + j/2
    EXPECT_EQ(at(W, sx + 8, gb - 21 + 6), 0u);
    // A lamp needs its column and 6 px to either side at fade >= 0.98.
    frame_test::put_road(W, lx - 40, lx + 400, 2);
    fill(W, 0x000000u);
    draw_road_strip(W);
    EXPECT_NE(at(W, sx, gb - 10), 0x3A3F4Cu);
}

// The wave track: four sandy rows on the zone, none in its first 25.6 px.
TEST_F(FrameTest, WaveStripRows) {
    i32 wx0 = (i32)std::floor(W->cam_x);
    frame_test::put_waves(W, wx0 + 10, wx0 + 150);
    fill(W, MARKER);
    draw_wave_strip(W);
    for (i32 x = 1; x < W->w - 1; ++x) {
        i32 wx = wx0 + x;
        i32 gy = W->ground_y - ground_h(W, wx);
        f32 fade = zone_fade(wx, W->wave_x0, W->wave_x1);
        if (fade >= 0.55f) {
            EXPECT_EQ(at(W, x, gy), 0xE4CC98u);
            EXPECT_EQ(at(W, x, gy + 1), 0xD0B07Au);
            EXPECT_EQ(at(W, x, gy + 2), (wx % 32 >= 8 && wx % 32 <= 15) ? 0x9A7A48u : 0xB89A66u);
            EXPECT_EQ(at(W, x, gy + 3), wx % 8 < 4 ? 0x9A7C4Cu : 0xA88A58u);
        } else if (wx < wx0 + 34 || wx > wx0 + 126) {
            EXPECT_EQ(at(W, x, gy), MARKER) << x;
        }
    }
}

// Lake water fills each lake column from the surface row down to just
// above its bed, and nothing outside the lake.
TEST_F(FrameTest, LakeWaterColumn) {
    i32 wx0 = (i32)std::floor(W->cam_x);
    frame_test::put_lake(W, wx0 + 20, wx0 + 140, PL_LAKE_NORMAL, 0, 30.0f);
    W->t = 12.3;
    for (i32 dy : {0, -25, 80}) {
        SCOPED_TRACE(dy);
        W->cam_dy = dy;
        fill(W, MARKER);
        draw_lake_water(W);
        for (i32 x = 0; x < W->w; ++x) {
            i32 gh = ground_h(W, wx0 + x);
            for (i32 s = 0; s < W->h; ++s) {
                i32 y = s - dy;
                bool water = gh < 0 && y >= W->ground_y && y < W->ground_y - gh;
                ASSERT_EQ(at(W, x, s) != MARKER, water) << x << "," << s;
            }
        }
    }
}

// ---- Piers -------------------------------------------------------------------

TEST_F(FrameTest, PierNearBounds) {
    frame_test::put_lake(W, 1000.0, 1300.0, PL_LAKE_NORMAL, 30);
    struct row {
        f64 x;
        i32 near;
    };
    // Near pier 988..1030, far pier 1270..1312, each widened by 7 px.
    const row rows[] = {{980.9, 0}, {981.0, 1},  {988.0, 1},  {1030.0, 1}, {1037.0, 1},
                        {1037.1, 0}, {1150.0, 0}, {1262.9, 0}, {1263.0, 1}, {1312.0, 1},
                        {1319.0, 1}, {1319.01, 0}, {-1e9, 0},  {1e9, 0}};
    for (const auto &r : rows) EXPECT_EQ(pier_near(W, r.x), r.near) << r.x;
    W->pier = 0;
    EXPECT_EQ(pier_near(W, 1000.0), 0);
    W->pier = 30;
    W->lake_on = 0;
    EXPECT_EQ(pier_near(W, 1000.0), 0);
}

// A pier's deck, piles, bollard and lamp post on a lake deep enough that
// the piles stop 36 rows down.
TEST_F(FrameTest, PierSpanParts) {
    i32 c0 = (i32)std::floor(W->cam_x);
    frame_test::put_lake(W, c0 - 100, c0 + 400, PL_LAKE_NORMAL, 120, 60.0f);
    W->cam_dy = -20;  // look down into the water
    const i32 g = W->ground_y;
    fill(W, 0);
    f64 xa = c0 + 10.5, xb = c0 + 120.25;  // world columns c0+10 .. c0+120
    pier_span(W, 1, c0, xa, xb, 0.0f);
    auto px = [&](i32 x, i32 y) { return at(W, x, y + W->cam_dy); };
    for (i32 x = 10; x <= 120; ++x) {
        i32 wx = c0 + x;
        u32 top = (wx & 7) == 7 ? 0x7A5632u : ((wx & 4) ? 0xC89A5Eu : 0xB88A52u);
        if (x >= 113 && x <= 117) continue;  // bollard and lamp post stand on the deck
        EXPECT_EQ(px(x, g - 3), top) << x;
        EXPECT_EQ(px(x, g - 2), 0x8A6236u) << x;
        EXPECT_EQ(px(x, g - 1), 0x4F351Eu) << x;
    }
    EXPECT_EQ(px(9, g - 2), 0u);
    EXPECT_EQ(px(121, g - 2), 0u);
    // Piles at 13, 26, ... from the left end (10 + 3 + 13k), deep water.
    for (i32 x = 13; x <= 120; x += 13) {
        i32 bot = std::min(g - ground_h(W, c0 + x), g + 36);
        EXPECT_EQ(px(x, g), 0x9A7040u) << x;
        for (i32 y = g + 1; y < bot; ++y) {
            EXPECT_EQ(px(x, y), 0x6B4A2Au) << x << "," << y;
            EXPECT_EQ(px(x + 1, y), 0x4F351Eu) << x << "," << y;
        }
        EXPECT_EQ(px(x, bot), 0u) << x;
    }
    EXPECT_EQ(px(14 + 13 * 3, g + 35), 0x4F351Eu);
    EXPECT_EQ(px(12, g + 5), 0u);
    // Bollard at b - c0 - 4 = 116; lamp post at b - c0 - 1 = 119, unlit head.
    EXPECT_EQ(px(116, g - 6), 0x7A8090u);
    EXPECT_EQ(px(118, g - 5), 0x4A4F5Cu);
    EXPECT_EQ(px(119, g - 10), 0x3A3F4Cu);
    EXPECT_EQ(px(118, g - 17), 0xC8CCD8u);
    EXPECT_EQ(px(120, g - 16), 0xC8CCD8u);
    // Side 0 puts them at the left end: bollard a - c0 + 3, post a - c0 + 1.
    fill(W, 0);
    pier_span(W, 0, c0, xa, xb, 1.0f);
    EXPECT_EQ(px(13, g - 6), 0x7A8090u);
    EXPECT_EQ(px(11, g - 10), 0x3A3F4Cu);
    EXPECT_EQ(px(11, g - 17), 0xFFE9A8u);
    // The lit lamp's glow: alpha 70 at the centre cell of the checkerboard.
    EXPECT_EQ(px(11 + 2, g - 15), mixc(0u, 0xFFD27Au, ((81 - 4) * 70) / 81));
    EXPECT_EQ(px(11 + 1, g - 15), 0u);
}

TEST_F(FrameTest, PierSpanOffCanvasDrawsNothing) {
    i32 c0 = (i32)std::floor(W->cam_x);
    fill(W, 0);
    pier_span(W, 1, c0, c0 - 200.0, c0 - 7.0, 1.0f);         // ends 7 px left of the canvas
    pier_span(W, 0, c0, c0 + W->w + 7.0, c0 + W->w + 90.0, 1.0f);  // starts 7 px right of it
    pier_span(W, 1, c0, -3e12, -2e12, 1.0f);
    pier_span(W, 0, c0, 2e12, 3e12, 1.0f);
    EXPECT_EQ(count(W, 0), (int64_t)W->w * W->h);
    // Just inside the margin the lamp's glow reaches the canvas.
    pier_span(W, 1, c0, c0 - 200.0, c0 - 6.0, 1.0f);
    EXPECT_LT(count(W, 0), (int64_t)W->w * W->h);
}

// A pier whose far end lies beyond the 32-bit column range: the part on the
// canvas is drawn as for a pier of the same pile phase whose end fits, and
// ends that are not finite draw nothing.
TEST_F(FrameTest, PierWithAFarEndBeyondTheColumnRange) {
    i32 c0 = (i32)std::floor(W->cam_x);
    frame_test::put_lake(W, c0 - 400, c0 + 400, PL_LAKE_NORMAL, 120, 60.0f);
    W->cam_dy = -20;
    const f64 far = 13.0 * 1.0e11;  // a whole number of pile spacings
    struct span_case {
        i32 side;
        f64 xa, xb;      // ends that fit in 32 bits
        f64 xa2, xb2;    // the same pier with one end moved far away
    };
    const span_case cases[] = {
        {1, c0 - 1300.0 + 5.5, c0 + 70.25, c0 - 1300.0 + 5.5 - far, c0 + 70.25},
        {0, c0 - 1300.0 + 5.5, c0 + 70.25, c0 - 1300.0 + 5.5 - far, c0 + 70.25},
        {1, c0 + 40.0, c0 + 1500.0, c0 + 40.0, c0 + 1500.0 + far},
        {0, c0 + 40.0, c0 + 1500.0, c0 + 40.0, c0 + 1500.0 + far},
    };
    for (const auto &sc : cases) {
        SCOPED_TRACE(sc.side);
        fill(W, 0);
        pier_span(W, sc.side, c0, sc.xa, sc.xb, 1.0f);
        std::vector<u32> want = pixels(W);
        EXPECT_LT(count(W, 0), (int64_t)W->w * W->h);
        fill(W, 0);
        pier_span(W, sc.side, c0, sc.xa2, sc.xb2, 1.0f);
        EXPECT_TRUE(pixels(W) == want);
    }
    // Ends that are not numbers or infinite draw nothing.
    const f64 inf = std::numeric_limits<f64>::infinity(), nan = std::numeric_limits<f64>::quiet_NaN();
    const f64 bad[][2] = {{-inf, c0 + 50.0}, {c0 + 10.0, inf}, {-inf, inf}, {nan, c0 + 50.0}, {c0 + 10.0, nan}};
    for (const auto &b : bad) {
        fill(W, 0);
        pier_span(W, 1, c0, b[0], b[1], 1.0f);
        pier_span(W, 0, c0, b[0], b[1], 1.0f);
        EXPECT_EQ(count(W, 0), (int64_t)W->w * W->h) << b[0] << " " << b[1];
    }
}

// Without piers (pier = 0) the frame draws none even with a lake.
TEST_F(FrameTest, NoPierWithoutLength) {
    i32 c0 = (i32)std::floor(W->cam_x);
    frame_test::put_lake(W, c0 + 30, c0 + 200, PL_LAKE_NORMAL, 0);
    frame_test::recorded().clear();
    pl_render_hook = frame_test::record_layer;
    pl_render(W);
    pl_render_hook = nullptr;
    for (const auto &s : frame_test::recorded()) EXPECT_NE(s, "piers");
}

// ---- Against a direct reference ----------------------------------------------
// The ground band against a plain per-pixel reference written straight from
// the rules: the painters tabulate and cache by row and by chunk of
// columns, so these tests compare them pixel for pixel with the direct
// formulas over wide canvases (more than one chunk), negative world
// columns, panned cameras and late clocks.

namespace {

// Marks the pixels a painter leaves alone (and the reference has none for).
constexpr u32 REF_MARK = 0x00FF00FFu;

i32 fdiv(i32 a, i32 b) { return (i32)std::floor((f64)a / (f64)b); }
i32 pmod(i32 a, i32 b) { return a - b * fdiv(a, b); }

// Lake water of one pixel, or REF_MARK where the column holds no water there.
u32 ref_water(const pl_world *W, i32 wx, i32 y) {
    i32 gh = ground_h(W, wx);
    if (gh >= 0) return REF_MARK;
    i32 gy = W->ground_y - gh;
    if (y < W->ground_y || y >= gy) return REF_MARK;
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

// Terrain of one pixel, or REF_MARK above the column's top row.
u32 ref_terrain(const pl_world *W, i32 wx, i32 y) {
    i32 gy = W->ground_y - ground_h(W, wx);
    if (y < gy) return REF_MARK;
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
    {90, 24, 777.5, -4, 55.5},         // a short canvas: the fade ends within the sparkle rows
};

// More for the terrain and the wave strip, which keep things by row, by
// block of 16 columns and from frame to frame.
const scene MORE_SCENES[] = {
    {37, 23, 100.5, 0, 1.0},       // tiny and odd: two blocks of 16 and five columns more
    {200, 90, 515.0, -3000, 3.0},  // deep below: the soil shades that repeat every 68 rows
    {150, 100, 700.25, 22, 2.0},   // the top rows of the hills cut by the canvas bottom
    {333, 60, -77.0, -50, 1.0},    // the top rows of the lake bed cut by the canvas top
};

class GroundBandReference : public ::testing::TestWithParam<scene> {};

// The lake water over a deep lake, either with its banks on screen or
// reaching past both canvas edges (where every column of a row holds water
// down to the shallowest bed, and the rows are painted without a column test).
void check_lake_water(const scene &sc, bool banks_on_screen) {
    pl_set_clock(frame_test::fixed_clock, &frame_test::fixed_date());
    pl_world *W = pl_create(sc.w, sc.h, 11);
    ASSERT_NE(W, nullptr);
    W->cam_x = sc.cam_x;
    W->cam_dy = sc.cam_dy;
    W->t = sc.t;
    i32 wx0 = (i32)std::floor(W->cam_x);
    if (banks_on_screen)
        frame_test::put_lake(W, wx0 + 30, wx0 + sc.w - 40, PL_LAKE_DEEP, 0, 90.0f);
    else
        frame_test::put_lake(W, wx0 - 400, wx0 + sc.w + 400, PL_LAKE_DEEP, 0, 90.0f);
    fill(W, REF_MARK);
    draw_lake_water(W);
    int64_t water = 0;
    for (i32 s = 0; s < W->h; ++s)
        for (i32 x = 0; x < W->w; ++x) {
            u32 want = ref_water(W, wx0 + x, s - W->cam_dy);
            water += want != REF_MARK;
            ASSERT_EQ(at(W, x, s), want) << "column " << x << " row " << s << " banks " << banks_on_screen;
        }
    EXPECT_GT(water, 0);
    pl_destroy(W);
    pl_set_clock(nullptr, nullptr);
}

TEST_P(GroundBandReference, LakeWaterAcrossTheCanvasMatchesTheDirectFormulas) {
    check_lake_water(GetParam(), false);
}

TEST_P(GroundBandReference, LakeWaterMatchesTheDirectFormulas) { check_lake_water(GetParam(), true); }

// The terrain of a scene with a lake against ref_terrain, pixel for pixel.
void check_terrain(const scene &sc) {
    pl_set_clock(frame_test::fixed_clock, &frame_test::fixed_date());
    pl_world *W = pl_create(sc.w, sc.h, 5);
    ASSERT_NE(W, nullptr);
    W->cam_x = sc.cam_x;
    W->cam_dy = sc.cam_dy;
    W->t = sc.t;
    i32 wx0 = (i32)std::floor(W->cam_x);
    // A lake with sandy and one-row-deep columns, so every kind of top shows.
    frame_test::put_lake(W, wx0 + sc.w / 3, wx0 + sc.w / 3 + 150, PL_LAKE_SHALLOW, 0, 40.0f);
    fill(W, REF_MARK);
    draw_terrain(W);
    for (i32 s = 0; s < W->h; ++s)
        for (i32 x = 0; x < W->w; ++x)
            ASSERT_EQ(at(W, x, s), ref_terrain(W, wx0 + x, s - W->cam_dy)) << "column " << x << " row " << s;
    pl_destroy(W);
    pl_set_clock(nullptr, nullptr);
}

TEST_P(GroundBandReference, TerrainMatchesTheDirectFormulas) { check_terrain(GetParam()); }

// The wave strip as a plain loop over the columns with the canvas's own
// pset, straight from the rules.
void ref_wave_strip(pl_world *W) {
    const int64_t wx0 = (int64_t)std::floor(W->cam_x);
    const u32 mix = (W->wave_seed ^ 0x7A11u) * PL_G;
    for (i32 i = 0; i < W->w; ++i) {
        const i32 wx = (i32)(wx0 + i);
        if (zone_fade((f64)(wx0 + i), W->wave_x0, W->wave_x1) < 0.55f) continue;
        const i32 gy = W->ground_y - ground_h(W, wx);
        const i32 m32 = pmod(wx, 32), m8 = pmod(wx, 8);
        pset(W, i, gy, 0xE4CC98u);
        pset(W, i, gy + 1, 0xD0B07Au);
        pset(W, i, gy + 2, (m32 >= 8 && m32 <= 15) ? 0x9A7A48u : 0xB89A66u);
        pset(W, i, gy + 3, m8 < 4 ? 0x9A7C4Cu : 0xA88A58u);
        const u32 H = lowbias32(lowbias32((u32)wx + 0x7F4A7C15u) ^ mix);
        if (H % 11u == 0u) pset(W, i, gy - 1, 0x9A8A78u);
        if (H % 17u == 3u) {
            pset(W, i, gy - 1, 0x8A7A68u);
            pset(W, i + 1, gy - 1, 0x8A7A68u);
        }
        if (H % 23u == 5u) pset(W, i, gy + 4, 0x8A6E46u);
    }
}

void check_wave_strip(const scene &sc) {
    pl_set_clock(frame_test::fixed_clock, &frame_test::fixed_date());
    pl_world *W = pl_create(sc.w, sc.h, 5);
    ASSERT_NE(W, nullptr);
    W->cam_x = sc.cam_x;
    W->t = sc.t;
    const f64 x = std::floor(W->cam_x);
    // Both ramps on the canvas where it is wide enough, and the strip's
    // rows cut by the canvas top and bottom as well as whole.
    frame_test::put_waves(W, x + 0.3 * sc.w - 60.0, x + 0.7 * sc.w + 60.0);
    const i32 dys[] = {sc.cam_dy, 0, -W->ground_y + 3, W->h - W->ground_y - 2, W->h - W->ground_y + 40};
    for (i32 dy : dys) {
        W->cam_dy = dy;
        fill(W, REF_MARK);
        draw_wave_strip(W);
        const std::vector<u32> got = pixels(W);
        fill(W, REF_MARK);
        ref_wave_strip(W);
        ASSERT_TRUE(got == pixels(W)) << "cam_dy " << dy;
    }
    pl_destroy(W);
    pl_set_clock(nullptr, nullptr);
}

TEST_P(GroundBandReference, WaveStripMatchesTheDirectFormulas) { check_wave_strip(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Scenes, GroundBandReference, ::testing::ValuesIn(SCENES));

class TerrainAndStripReference : public ::testing::TestWithParam<scene> {};

TEST_P(TerrainAndStripReference, TerrainMatchesTheDirectFormulas) { check_terrain(GetParam()); }
TEST_P(TerrainAndStripReference, WaveStripMatchesTheDirectFormulas) { check_wave_strip(GetParam()); }

INSTANTIATE_TEST_SUITE_P(MoreScenes, TerrainAndStripReference, ::testing::ValuesIn(MORE_SCENES));

// Far along, where the world columns wrap past the last 32-bit one.
TEST(GroundBandFarAlong, WaveStripWrapsWithTheTerrainColumns) {
    pl_set_clock(frame_test::fixed_clock, &frame_test::fixed_date());
    pl_world *W = pl_create(600, 160, 5);
    ASSERT_NE(W, nullptr);
    W->cam_x = 2147483647.0 - 250.5;
    frame_test::put_waves(W, W->cam_x - 100.0, W->cam_x + 700.0);
    fill(W, REF_MARK);
    draw_wave_strip(W);
    const std::vector<u32> got = pixels(W);
    EXPECT_GT(W->w * W->h - frame_test::count(W, REF_MARK), 4 * W->w);
    fill(W, REF_MARK);
    ref_wave_strip(W);
    EXPECT_TRUE(got == pixels(W));
    pl_destroy(W);
    pl_set_clock(nullptr, nullptr);
}

// The terrain keeps its soil shades from frame to frame: they must follow
// the palette's soil words when these change, and change back.
TEST(TerrainSoilShades, FollowTheSoilWordsFromFrameToFrame) {
    pl_set_clock(frame_test::fixed_clock, &frame_test::fixed_date());
    pl_world *W = pl_create(200, 120, 5);
    ASSERT_NE(W, nullptr);
    W->cam_x = 321.0;
    W->cam_dy = -200;  // rows 110 .. 330 below the ground row
    const u32 sets[][3] = {{0x806040u, 0x604020u, 0xA08060u}, {0x102030u, 0x405060u, 0x708090u},
                           {0x806040u, 0x604020u, 0xA08060u}, {0x806041u, 0x604020u, 0xA08060u}};
    const i32 wx0 = (i32)std::floor(W->cam_x);
    for (const auto &d : sets) {
        W->pal[PW_DIRT0] = d[0];
        W->pal[PW_DIRT1] = d[1];
        W->pal[PW_DIRT2] = d[2];
        fill(W, REF_MARK);
        draw_terrain(W);
        for (i32 s = 0; s < W->h; ++s)
            for (i32 x = 0; x < W->w; ++x)
                ASSERT_EQ(at(W, x, s), ref_terrain(W, wx0 + x, s - W->cam_dy))
                    << std::hex << d[0] << " column " << std::dec << x << " row " << s;
    }
    pl_destroy(W);
    pl_set_clock(nullptr, nullptr);
}

// Two worlds with different soil words painted at the same time on two
// threads: each gets its own soil, frame after frame.
TEST(TerrainSoilShades, TwoThreadsPaintTheirOwnSoil) {
    pl_set_clock(frame_test::fixed_clock, &frame_test::fixed_date());
    pl_world *A = pl_create(160, 120, 5), *B = pl_create(160, 120, 6);
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    A->cam_dy = B->cam_dy = -150;
    B->pal[PW_DIRT0] = A->pal[PW_DIRT0] ^ 0x204060u;
    B->pal[PW_DIRT2] = A->pal[PW_DIRT2] ^ 0x0F0F0Fu;
    std::vector<u32> want[2];
    pl_world *worlds[2] = {A, B};
    for (int k = 0; k < 2; ++k) {
        fill(worlds[k], REF_MARK);
        draw_terrain(worlds[k]);
        want[k] = pixels(worlds[k]);
    }
    bool same[2] = {true, true};
    auto paint = [&](int k) {
        for (int rep = 0; rep < 200 && same[k]; ++rep) {
            fill(worlds[k], REF_MARK);
            draw_terrain(worlds[k]);
            same[k] = pixels(worlds[k]) == want[k];
        }
    };
    std::thread ta(paint, 0), tb(paint, 1);
    ta.join();
    tb.join();
    EXPECT_TRUE(same[0]);
    EXPECT_TRUE(same[1]);
    pl_destroy(A);
    pl_destroy(B);
    pl_set_clock(nullptr, nullptr);
}

}  // namespace

// The wave strip finds the columns deep inside its zone by searching the
// columns' single-precision places; against the plain loop wherever the
// zone's ends fall: inside one column, 47.5 to 48.5 columns from the canvas
// edges and a chunk's end, narrower than both ramps together, off the canvas
// on one side or both, at cameras so far along that single precision gives
// many columns one place, and over the 2^31 wrap of the terrain columns.
TEST(WaveStripZone, EndsAnywhereMatchTheDirectFormulas) {
    pl_set_clock(frame_test::fixed_clock, &frame_test::fixed_date());
    struct zone_case {
        i32 w;
        f64 cam_x;
        f64 x0, x1;  // relative to the camera's column
    };
    const zone_case CASES[] = {
        {160, 1234.25, 30.2, 30.7},       // inside one column
        {160, 1234.25, -47.5, 207.5},     // 48 columns from both edges, to the half
        {160, 1234.25, -48.5, 208.5},
        {160, 1234.25, -48.0, 208.0},
        {700, -333.5, 463.9, 900.0},      // an end 48 columns before the chunk's end
        {700, -333.5, 464.0, 560.1},      // two ramps meeting at the chunk's end
        {160, 500.0, 40.0, 130.0},        // narrower than 96: no inside columns
        {160, 500.0, -5000.0, 60.0},      // one end off the left
        {160, 500.0, 100.0, 9000.0},      // one end off the right
        {160, 500.0, -5000.0, 9000.0},    // both off: every column inside
        {160, 500.0, 200.0, 900.0},       // wholly right of the canvas
        {160, 500.0, -900.0, -100.0},     // wholly left
        {333, 3.0e9 + 0.5, -700.0, 700.0},          // 256 columns to a place
        {333, 3.0e9 + 0.5, 50.0, 400.0},
        {333, -2.0e9, -120.0, 20000.0},
        {300, 2147483647.0 - 150.0, -40.0, 400.0},  // the columns wrap on the canvas
    };
    for (const zone_case &c : CASES) {
        pl_world *W = pl_create(c.w, 90, 5);
        ASSERT_NE(W, nullptr);
        W->cam_x = c.cam_x;
        const f64 x = std::floor(c.cam_x);
        frame_test::put_waves(W, x + c.x0, x + c.x1);
        for (i32 dy : {0, -W->ground_y + 2}) {
            W->cam_dy = dy;
            fill(W, REF_MARK);
            draw_wave_strip(W);
            const std::vector<u32> got = pixels(W);
            fill(W, REF_MARK);
            ref_wave_strip(W);
            ASSERT_TRUE(got == pixels(W)) << "w " << c.w << " cam " << c.cam_x << " zone " << c.x0 << ".." << c.x1
                                          << " cam_dy " << dy;
        }
        pl_destroy(W);
    }
    pl_set_clock(nullptr, nullptr);
}
