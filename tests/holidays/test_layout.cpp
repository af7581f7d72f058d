// The holiday ground's layout: the placement test, the slot range, the
// salts that separate the holidays, and props that scroll with the ground.
#include "hol_fixture.h"

using namespace hol_test;

using HolLayout = HolTest;

namespace {

void put_lake(pl_world *W, f64 x0, f64 x1, i32 pier) {
    W->lake_on = 1;
    W->lake_x0 = x0;
    W->lake_x1 = x1;
    W->lake_kind = PL_LAKE_NORMAL;
    W->pier = pier;
    W->lake_max_depth = 30.0f;
    W->lake_seed = 0x2468ACEu;
}

void put_road(pl_world *W, f64 x0, f64 x1) {
    W->road_on = 1;
    W->road_x0 = x0;
    W->road_x1 = x1;
    W->road_h = 0;
}

// A column whose ground is level with one half-width point and not with
// the other: side -1 finds ground_h(x - 6) != ground_h(x) == ground_h(x + 6),
// side +1 the mirror case. No zones are laid.
i32 uneven(const pl_world *W, i32 side) {
    for (i32 x = 100;; ++x) {
        const i32 h = ground_h(W, x);
        if (h < 0) continue;
        if (ground_h(W, x + 6 * side) != h && ground_h(W, x - 6 * side) == h) return x;
    }
}

}  // namespace

TEST_F(HolLayout, FlatTestByCase) {
    const i32 x = level_zero(W, 0, 60);
    ASSERT_NE(x, INT32_MIN);
    struct Case {
        const char *name;
        i32 want;
        void (*lay)(pl_world *, i32);
    };
    const Case cases[] = {
        {"level dry ground", 1, [](pl_world *, i32) {}},
        {"over a lake", 0, [](pl_world *W, i32 x) { put_lake(W, x - 40, x + 40, 0); }},
        // The probe x + 8 lies strictly inside the road.
        {"road probe inside", 0, [](pl_world *W, i32 x) { put_road(W, x + 7, x + 300); }},
        // The probe x + 8 lies exactly on road_x0: not inside.
        {"road probe on road_x0", 1, [](pl_world *W, i32 x) { put_road(W, x + 8, x + 300); }},
        {"road probe on the left, inside", 0, [](pl_world *W, i32 x) { put_road(W, x - 300, x - 7); }},
        {"road probe on road_x1", 1, [](pl_world *W, i32 x) { put_road(W, x - 300, x - 8); }},
        // The near pier spans lake_x0 - 12 .. lake_x0 + pier; x lies on it
        // while the lake itself starts 12 columns further on.
        {"at a pier", 0, [](pl_world *W, i32 x) { put_lake(W, x + 12, x + 400, 25); }},
    };
    for (const Case &c : cases) {
        W->lake_on = 0;
        W->road_on = 0;
        c.lay(W, x);
        EXPECT_EQ(hol_flat(W, x, 6), c.want) << c.name;
    }
    W->lake_on = 0;
    W->road_on = 0;
    EXPECT_EQ(hol_flat(W, uneven(W, -1), 6), 0) << "uneven at x - hw";
    EXPECT_EQ(hol_flat(W, uneven(W, +1), 6), 0) << "uneven at x + hw";
}

// Far along the probes are compared with the road's ends in the road's own
// columns, one column apart as near the start.
TEST_F(HolLayout, RoadProbesFarAlong) {
    for (i64 far : {(i64{1} << 31) + 5000, (i64{1} << 32) + 5000, i64{10000000000000}}) {
        const i32 base = (i32)far;  // the terrain's column, cut to 32 bits
        const i32 lz = level_zero(W, base, 20);
        ASSERT_NE(lz, INT32_MIN);
        const i64 x = far + (lz - base);
        const f64 fx = (f64)x;
        const struct {
            f64 x0, x1;
            i32 want;
        } cases[] = {
            {fx + 7.0, fx + 300.0, 0},  // the probe x + 8 strictly inside
            {fx + 8.0, fx + 300.0, 1},  // on road_x0
            {fx - 300.0, fx - 7.0, 0},
            {fx - 300.0, fx - 8.0, 1},  // on road_x1
        };
        for (const auto &c : cases) {
            W->lake_on = 0;
            put_road(W, c.x0, c.x1);
            EXPECT_EQ(hol_flat_at(W, x, 6), c.want) << far << ": road " << c.x0 - fx << " .. " << c.x1 - fx;
        }
        W->road_on = 0;
    }
}

TEST_F(HolLayout, SlotRangeUsesFloorDivision) {
    struct Case {
        i64 cj;
        i32 w;
        i64 k0, k1;
    };
    const Case cases[] = {
        {-31, 320, -3, 13},  // (-61)/24 floors to -3, (319)/24 to 13
        {0, 320, -2, 14},
        {30, 64, 0, 5},
        {-30, 64, -3, 2},
        {(i64)1 << 53, 320, (((i64)1 << 53) - 30) / 24, (((i64)1 << 53) + 350) / 24},
        {-((i64)1 << 53), 320, -((((i64)1 << 53) + 30) / 24) - 1, -((((i64)1 << 53) - 350) / 24) - 1},
    };
    for (const Case &c : cases) {
        i64 k0, k1;
        hol_slot_span(c.cj, c.w, &k0, &k1);
        EXPECT_EQ(k0, c.k0) << c.cj;
        EXPECT_EQ(k1, c.k1) << c.cj;
    }
}

TEST_F(HolLayout, OrdinaryDayLeavesTheCanvasUntouched) {
    for (f64 cam : {0.0, -31.0, 5000.0}) {
        W->cam_x = cam;
        W->t = 12.5;
        W->holiday = PL_HOL_NONE;
        fill(W, BG);
        draw_holiday_ground(W);
        EXPECT_EQ(count(W, BG), (int64_t)W->w * W->h) << cam;
    }
    // A holiday value beyond the table draws nothing either.
    W->holiday = 10;
    draw_holiday_ground(W);
    EXPECT_EQ(count(W, BG), (int64_t)W->w * W->h);
}

TEST_F(HolLayout, OneColumnScrollMovesEveryPropByOneColumn) {
    make(640, 192, 5);
    for (i32 hol : {1, 3, 6, 7, 8, 9}) {
        W->holiday = hol;
        W->year = 2026;
        W->hour = 21;
        W->t = 3.3;
        bool drew = false;
        for (f64 cam : {-500.0, 1600.0, 12345.0}) {
            W->cam_x = cam;
            fill(W, BG);
            draw_holiday_ground(W);
            const std::vector<u32> a = snap(W);
            W->cam_x = cam + 1.0;
            fill(W, BG);
            draw_holiday_ground(W);
            const std::vector<u32> b = snap(W);
            for (i32 y = 0; y < W->h; ++y)
                for (i32 x = 0; x + 1 < W->w; ++x) {
                    ASSERT_EQ(b[(size_t)y * W->w + x], a[(size_t)y * W->w + x + 1])
                        << "holiday " << hol << " cam " << cam << " at " << x << "," << y;
                    drew |= a[(size_t)y * W->w + x + 1] != BG;
                }
        }
        EXPECT_TRUE(drew) << hol;
    }
}

TEST_F(HolLayout, HolidaysShareNoLayout) {
    // Christmas Eve and Day, New Year's Day and Eve share painters but
    // not their slots; every pair of holidays differs somewhere.
    W->cam_x = 0.0;
    for (i32 a = 1; a <= 9; ++a)
        for (i32 b = a + 1; b <= 9; ++b) {
            i32 diff = 0;
            for (i64 k = 0; k < 200; ++k) {
                hol_slot sa{}, sb{};
                W->holiday = a;
                const i32 oa = hol_slot_at(W, k, &sa);
                W->holiday = b;
                const i32 ob = hol_slot_at(W, k, &sb);
                diff += oa != ob || (oa && (sa.x != sb.x || sa.u != sb.u));
            }
            EXPECT_GT(diff, 40) << a << " vs " << b;
        }
}

TEST_F(HolLayout, SlotsAreLaidBySlotIndexAndWorldColumn) {
    W->holiday = PL_HOL_VALENTINE;
    i32 occupied = 0;
    for (i64 k = -50; k < 150; ++k) {
        hol_slot s{};
        W->cam_x = 0.0;
        if (!hol_slot_at(W, k, &s)) continue;
        ++occupied;
        EXPECT_GE(s.x, 24 * k + 4);
        EXPECT_LE(s.x, 24 * k + 19);
        EXPECT_EQ(s.sx, s.x);
        EXPECT_EQ(s.g, W->ground_y - ground_h(W, s.x));
        EXPECT_TRUE(s.dir == 1 || s.dir == -1);
        EXPECT_GE(s.var, 0);
        EXPECT_LE(s.var, 7);
        // The same slot seen from another camera column keeps its place.
        hol_slot t{};
        W->cam_x = -777.25;
        ASSERT_TRUE(hol_slot_at(W, k, &t));
        EXPECT_EQ(t.x, s.x);
        EXPECT_EQ(t.sx, s.x + 778);
    }
    // About 58 % of the slots are occupied before the ground test.
    EXPECT_GT(occupied, 40);
    EXPECT_LT(occupied, 130);
}

TEST_F(HolLayout, LongRunCameraDrawsDefinedPixels) {
    // Far columns and a late clock: the walk stays bounded by the canvas.
    for (i32 hol = 1; hol <= 9; ++hol) {
        W->holiday = hol;
        W->cam_x = 9007199254740992.0;  // 2^53
        W->t = 1e12;
        draw_holiday_ground(W);
        W->cam_x = -9007199254740992.0;
        draw_holiday_ground(W);
    }
    SUCCEED();
}
