// Terrain height and lake depth, with and without the lake, road and wave
// zones laid over the hills.
#include <gtest/gtest.h>

#include <cmath>

#include "world_fixture.h"

namespace {

struct TerrainTest : CoreFixture {
    void lake(f64 x0, f64 x1, f32 depth, i32 pier = 0, u32 lseed = 0x1234567u) {
        W->lake_on = 1;
        W->lake_x0 = x0;
        W->lake_x1 = x1;
        W->lake_max_depth = depth;
        W->lake_seed = lseed;
        W->pier = pier;
    }
    // The hills alone, with every zone switched off for a moment.
    i32 hills(i32 X) {
        pl_world copy = *W;
        copy.lake_on = copy.road_on = copy.wave_on = 0;
        return ground_h(&copy, X);
    }
};

TEST_F(TerrainTest, HillsMatchReferenceValues) {
    // Worked out independently for the world of seed argument 12345.
    ASSERT_EQ(W->seed, 0xD6695C4Bu);
    const struct {
        i32 X, h;
    } cases[] = {{-1000, 0}, {-1, 11}, {0, 11}, {1, 11}, {77, 10}, {210, 3}, {5000, 3}, {123457, 12}, {440001, 7}};
    for (const auto &c : cases) EXPECT_EQ(ground_h(W, c.X), c.h) << c.X;
}

TEST_F(TerrainTest, HillsStayWithinTwelvePixels) {
    i32 lo = 99, hi = -99;
    for (i32 X = -20000; X < 20000; X += 3) {
        i32 h = ground_h(W, X);
        ASSERT_GE(h, 0);
        ASSERT_LE(h, 12);
        ASSERT_EQ(h, ground_h(W, X));
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    EXPECT_EQ(lo, 0);   // flat stretches exist
    EXPECT_EQ(hi, 12);  // and the tallest hills reach the cap
}

TEST_F(TerrainTest, LakeDepthMatchesReferenceValues) {
    lake(1000.0, 1600.0, 100.0f);
    const struct {
        i32 X, d;
    } cases[] = {{1000, 0}, {1001, 0}, {1010, 4}, {1050, 59}, {1078, 83}, {1100, 82}, {1300, 92}, {1599, 0}, {1600, 0}};
    for (const auto &c : cases) EXPECT_EQ(lake_depth(W, c.X), c.d) << c.X;
}

TEST_F(TerrainTest, LakeDepthIsZeroOutsideOrWithoutALake) {
    lake(1000.0, 1600.0, 100.0f);
    for (i32 X : {-5, 0, 999, 1000, 1600, 1601, 5000}) EXPECT_EQ(lake_depth(W, X), 0) << X;
    W->lake_on = 0;
    for (i32 X = 1000; X <= 1600; X += 7) EXPECT_EQ(lake_depth(W, X), 0) << X;
}

TEST_F(TerrainTest, LakeBedRampsOverSeventyEightPixels) {
    const f32 D = 120.0f;
    lake(5000.0, 6000.0, D, 0, 77u);
    // Full depth (70% to 100% of the greatest depth, +-2 px ripple) from 78 px in.
    for (i32 X = 5078; X <= 5922; ++X) {
        i32 d = lake_depth(W, X);
        ASSERT_GE(d, (i32)(0.7f * D) - 2) << X;
        ASSERT_LE(d, (i32)D + 2) << X;
    }
    // Shallower near the shores, growing from 0.
    EXPECT_LE(lake_depth(W, 5001), 2);
    EXPECT_LE(lake_depth(W, 5999), 2);
    EXPECT_LT(lake_depth(W, 5010), lake_depth(W, 5078));
}

TEST_F(TerrainTest, InsideALakeTheGroundIsTheBed) {
    lake(1000.0, 1600.0, 100.0f);
    for (i32 X = 1040; X <= 1560; ++X) ASSERT_EQ(ground_h(W, X), -lake_depth(W, X)) << X;
    // At the shore column itself no depth is subtracted.
    EXPECT_EQ(lake_depth(W, 1000), 0);
    EXPECT_EQ(ground_h(W, 1000), hills(1000));
    // Without piers the hills beyond the shores are untouched.
    for (i32 X = 900; X <= 1000; ++X) ASSERT_EQ(ground_h(W, X), hills(X)) << X;
    for (i32 X = 1600; X <= 1700; ++X) ASSERT_EQ(ground_h(W, X), hills(X)) << X;
    // Within 40 px of a shore the hills fade into the bed.
    for (i32 X = 1001; X < 1040; ++X) {
        f32 k = std::min(1.0f, (f32)(X - 1000) / 40.0f);
        ASSERT_EQ(ground_h(W, X), (i32)((1.0f - k) * (f32)hills(X)) - lake_depth(W, X)) << X;
    }
}

TEST_F(TerrainTest, PiersFlattenTheShores) {
    // Find a stretch of tall hills and put a lake with piers right after it.
    i32 x0 = 0;
    for (i32 X = 100; X < 100000; ++X) {
        if (hills(X - 1) >= 8 && hills(X - 10) >= 8 && hills(X - 20) >= 8) {
            x0 = X;
            break;
        }
    }
    ASSERT_GT(x0, 0);
    lake((f64)x0, (f64)x0 + 500.0, 80.0f, 30);
    EXPECT_EQ(ground_h(W, x0), 0);
    for (i32 d = 1; d <= 40; ++d) {
        i32 X = x0 - d;
        i32 want = (i32)((f32)hills(X) * std::min(1.0f, (f32)d / 34.0f));
        ASSERT_EQ(ground_h(W, X), want) << d;
    }
    EXPECT_LT(ground_h(W, x0 - 5), hills(x0 - 5));
    EXPECT_EQ(ground_h(W, x0 - 34), hills(x0 - 34));
}

TEST_F(TerrainTest, RoadZoneFlattensToItsHeight) {
    W->road_on = 1;
    W->road_x0 = 3000.0;
    W->road_x1 = 3400.0;
    W->road_h = 5;
    for (i32 X = 3048; X <= 3352; ++X) ASSERT_EQ(ground_h(W, X), 5) << X;
    for (i32 X : {2990, 3000, 3400, 3410}) EXPECT_EQ(ground_h(W, X), hills(X)) << X;
    // Inside the ramps the height lies between the hills and the road.
    for (i32 X = 3001; X < 3048; ++X) {
        i32 h = ground_h(W, X), a = hills(X);
        ASSERT_GE(h, std::min(a, 5)) << X;
        ASSERT_LE(h, std::max(a, 5)) << X;
    }
}

TEST_F(TerrainTest, RoadIsAppliedAfterTheLake) {
    lake(3000.0, 3600.0, 90.0f);
    W->road_on = 1;
    W->road_x0 = 3100.0;
    W->road_x1 = 3500.0;
    W->road_h = 3;
    // Deep inside both zones the road wins.
    for (i32 X = 3148; X <= 3452; X += 4) ASSERT_EQ(ground_h(W, X), 3) << X;
    // Inside the lake but outside the road, the bed.
    EXPECT_EQ(ground_h(W, 3060), -lake_depth(W, 3060));
}

TEST_F(TerrainTest, LakeWithPiersAndARoadOverItsBed) {
    // World of seed argument 12345; lake 5000.5..5900.25 with 40 px piers,
    // greatest depth 63.7, lake seed 0xABCDEF; a road 5300..5500 at 7 px.
    // Over the bed the road's ramps mix negative heights, which round down
    // (floor of x + 0.5), not toward zero.
    ASSERT_EQ(W->seed, 0xD6695C4Bu);
    W->lake_on = 1;
    W->lake_x0 = 5000.5;
    W->lake_x1 = 5900.25;
    W->lake_max_depth = 63.7f;
    W->lake_seed = 0xABCDEFu;
    W->pier = 40;
    W->road_on = 1;
    W->road_x0 = 5300.0;
    W->road_x1 = 5500.0;
    W->road_h = 7;
    const struct {
        i32 X, h, depth;
    } cases[] = {
        {4960, 2, 0},   {4966, 2, 0},   {4975, 1, 0},   {4990, 0, 0},   {5000, 0, 0},   {5001, 0, 0},
        {5010, -2, 2},  {5020, -7, 7},  {5039, -23, 23}, {5041, -25, 25}, {5100, -53, 53}, {5301, -47, 47},
        {5305, -45, 47}, {5310, -41, 47}, {5320, -26, 46}, {5330, -11, 49}, {5340, 3, 50},   {5347, 7, 52},
        {5349, 7, 53},  {5400, 7, 63},  {5452, 7, 52},  {5460, 3, 50},  {5470, -10, 48}, {5480, -28, 49},
        {5490, -44, 50}, {5495, -48, 50}, {5499, -50, 50}, {5500, -50, 50}, {5600, -58, 58}, {5880, -8, 8},
        {5900, 0, 0},   {5901, 0, 0},   {5910, 2, 0},   {5925, 6, 0},   {5934, 9, 0},   {5935, 10, 0},
        {5940, 10, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ground_h(W, c.X), c.h) << c.X;
        EXPECT_EQ(lake_depth(W, c.X), c.depth) << c.X;
    }
}

TEST_F(TerrainTest, WaveZoneHeights) {
    W->wave_on = 1;
    W->wave_x0 = 10000.0;
    W->wave_x1 = 10800.0;
    W->wave_amp = 22.0f;
    W->wave_len = 200.0f;
    W->wave_ph = 1.0f;
    W->wave_seed = 0xABCDEFu;
    i32 lo = 99, hi = -99;
    for (i32 X = 10048; X <= 10752; ++X) {
        i32 h = ground_h(W, X);
        ASSERT_GE(h, 2) << X;
        ASSERT_LE(h, 27) << X;
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    EXPECT_LE(lo, 4);   // troughs near the 2 px floor
    EXPECT_GE(hi, 23);  // crests near amplitude + lift
    // Away from its ends the track is the sine plus noise, nothing of the hills.
    const f32 fx = 10400.0f;
    f32 A = 0.5f * 22.0f * (std::sin(6.28318f * fx / 200.0f + 1.0f) + 1.0f) + 2.0f;
    f32 n = value_noise(salt_key(0xABCDEFu, 0x51u), 43.0f, fx);
    EXPECT_EQ(ground_h(W, 10400), (i32)std::floor(3.0f * n + A + 0.5f));
    EXPECT_EQ(ground_h(W, 10000), hills(10000));
    EXPECT_EQ(ground_h(W, 10800), hills(10800));
}

// ---- Zones far along -------------------------------------------------------
//
// A saver walks past 2^31 columns in about two years. The callers ask the
// terrain by the world column cut to its low 32 bits; a zone laid there
// must take the same shape as one near the start.

struct far_place {
    const char *name;
    i64 at;  // the zone's left column
};

constexpr far_place PLACES[] = {
    {"start", 5000},
    {"past_2p31", (i64{1} << 31) + 5000},
    {"across_2p31", (i64{1} << 31) - 300},
    {"past_2p32", (i64{1} << 32) + 5000},
    {"at_1e13", 10000000000000},
};

// The column the callers pass for world column x.
i32 col32(i64 x) { return (i32)x; }

bool near_start(const far_place &p) { return p.at < (i64{1} << 24); }

TEST_F(TerrainTest, LakeFarAlongBehavesAsNearTheStart) {
    const f32 D = 110.0f;
    for (const far_place &p : PLACES) {
        SCOPED_TRACE(p.name);
        // The lake 900 px long, its shores half a column past whole ones.
        lake((f64)p.at + 0.5, (f64)p.at + 900.5, D, 0, 0xBEEF5u);
        auto depth = [&](i64 k) { return lake_depth(W, col32(p.at + k)); };
        auto height = [&](i64 k) { return ground_h(W, col32(p.at + k)); };
        // Dry at and beyond the shores; the hills there untouched.
        for (i64 k : {-300, -40, -1, 0, 901, 902, 940, 1300}) {
            EXPECT_EQ(depth(k), 0) << k;
            EXPECT_EQ(height(k), hills(col32(p.at + k))) << k;
        }
        // The bed slopes down from each shore and has its full range from
        // 78 px in: 70% to 100% of the greatest depth, +-2 px of ripple.
        EXPECT_LE(depth(1), 2);
        EXPECT_LE(depth(899), 2);
        EXPECT_LT(depth(10), depth(79));
        i32 lo = 999, hi = -1;
        for (i64 k = 79; k <= 822; ++k) {
            lo = std::min(lo, depth(k));
            hi = std::max(hi, depth(k));
        }
        EXPECT_GE(lo, (i32)(0.7f * D) - 2);
        EXPECT_LE(hi, (i32)D + 2);
        EXPECT_GE(hi - lo, 8) << "the bed is uneven, not one flat depth";
        // 40 or more px inside, the ground is the bed.
        for (i64 k = 41; k <= 859; ++k) ASSERT_EQ(height(k), -depth(k)) << k;
        // Far along the bed is the one the same lake has near the start
        // (its noise runs in the lake's own columns).
        if (!near_start(p)) {
            pl_world at_start = *W;
            at_start.lake_x0 = 0.5;
            at_start.lake_x1 = 900.5;
            for (i64 k = -20; k <= 920; ++k) ASSERT_EQ(depth(k), lake_depth(&at_start, (i32)k)) << k;
        }
    }
}

TEST_F(TerrainTest, PiersFlattenTheShoresFarAlong) {
    for (const far_place &p : PLACES) {
        SCOPED_TRACE(p.name);
        lake((f64)p.at, (f64)p.at + 700.0, 80.0f, 30);
        // A seed whose hills stand tall before the near shore, so that the
        // flattening shows.
        u32 seed = 1;
        for (; seed < 5000; ++seed) {
            W->seed = seed * 0x9E3779B1u;
            bool tall = true;
            for (i64 d = 1; d <= 20 && tall; ++d) tall = hills(col32(p.at - d)) >= 6;
            if (tall) break;
        }
        ASSERT_LT(seed, 5000u);
        EXPECT_EQ(ground_h(W, col32(p.at)), 0);
        EXPECT_EQ(ground_h(W, col32(p.at + 700)), 0);
        for (i64 d = 1; d <= 40; ++d) {
            const f32 f = std::min(1.0f, (f32)d / 34.0f);
            const i32 before = col32(p.at - d), after = col32(p.at + 700 + d);
            ASSERT_EQ(ground_h(W, before), (i32)((f32)hills(before) * f)) << d;
            ASSERT_EQ(ground_h(W, after), (i32)((f32)hills(after) * f)) << d;
        }
        EXPECT_LT(ground_h(W, col32(p.at - 5)), hills(col32(p.at - 5)));
    }
}

TEST_F(TerrainTest, RoadFarAlongFlattensToItsHeight) {
    for (const far_place &p : PLACES) {
        SCOPED_TRACE(p.name);
        W->road_on = 1;
        W->road_x0 = (f64)p.at + 0.5;
        W->road_x1 = (f64)p.at + 400.5;
        W->road_h = 5;
        for (i64 k = 49; k <= 352; ++k) ASSERT_EQ(ground_h(W, col32(p.at + k)), 5) << k;
        for (i64 k : {-100, -1, 0, 401, 402, 500}) EXPECT_EQ(ground_h(W, col32(p.at + k)), hills(col32(p.at + k))) << k;
        for (i64 k = 1; k < 49; ++k) {
            const i32 X = col32(p.at + k), h = ground_h(W, X), a = hills(X);
            ASSERT_GE(h, std::min(a, 5)) << k;
            ASSERT_LE(h, std::max(a, 5)) << k;
        }
    }
}

TEST_F(TerrainTest, WaveTrackFarAlongIsTheOneNearTheStart) {
    W->wave_on = 1;
    W->wave_amp = 22.0f;
    W->wave_len = 200.0f;
    W->wave_ph = 1.0f;
    W->wave_seed = 0xABCDEFu;
    for (const far_place &p : PLACES) {
        SCOPED_TRACE(p.name);
        W->wave_x0 = (f64)p.at + 0.5;
        W->wave_x1 = (f64)p.at + 800.5;
        i32 lo = 99, hi = -99;
        for (i64 k = 49; k <= 752; ++k) {
            const i32 h = ground_h(W, col32(p.at + k));
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
        EXPECT_GE(lo, 2);
        EXPECT_LE(lo, 4);   // troughs near the 2 px floor
        EXPECT_GE(hi, 23);  // crests near amplitude + lift
        EXPECT_LE(hi, 27);
        for (i64 k : {-100, 0, 801, 900}) EXPECT_EQ(ground_h(W, col32(p.at + k)), hills(col32(p.at + k))) << k;
        // Away from its ends the track is the sine and the noise alone, in
        // the zone's own columns: the track laid near the start.
        if (!near_start(p)) {
            pl_world at_start = *W;
            at_start.wave_x0 = 0.5;
            at_start.wave_x1 = 800.5;
            for (i64 k = 49; k <= 752; ++k) ASSERT_EQ(ground_h(W, col32(p.at + k)), ground_h(&at_start, (i32)k)) << k;
        }
    }
}

TEST_F(TerrainTest, ZoneEdgesCompareInSinglePrecision) {
    // An edge just above an integer column: as a float it equals the
    // column, so the column counts as outside the lake.
    lake(70000.001, 70600.0, 80.0f);
    EXPECT_EQ((f32)W->lake_x0, 70000.0f);
    EXPECT_EQ(lake_depth(W, 70000), 0);
    EXPECT_EQ(ground_h(W, 70000), hills(70000));
}

}  // namespace
