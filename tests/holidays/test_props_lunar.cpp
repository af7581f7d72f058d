// Lunar New Year: the paper lantern, the dragon dance's colours, gaps and
// dancers' steps, and the props by band.
#include <cmath>
#include <set>

#include "hol_fixture.h"

using namespace hol_test;

using HolLunar = HolTest;

TEST_F(HolLunar, LanternGlowAndSway) {
    const i32 x = 100, y = 60;
    hol_lantern(W, x, y, 0.0f);
    EXPECT_EQ(at(W, x, y + 6), 0xE74F47u);  // the band centre glowing
    EXPECT_EQ(at(W, x - 1, y + 6), 0xFFD23Fu);
    EXPECT_EQ(at(W, x + 4, y + 4), 0xB0141Eu);
    EXPECT_EQ(at(W, x - 5, y + 10), 0xE0202Cu);
    EXPECT_EQ(at(W, x, y + 19), 0xFF4A4Au);
    EXPECT_EQ(at(W, x, y + 20), BG);
    // The sway, rounded, shifts the whole lantern, string included.
    struct Case {
        f32 sway;
        i32 dx;
    };
    for (const Case c : {Case{1.4f, 1}, Case{-1.4f, -1}, Case{-0.5f, 0}, Case{0.49f, 0}, Case{0.5f, 1}}) {
        fill(W, BG);
        hol_lantern(W, x, y, c.sway);
        EXPECT_EQ(at(W, x + c.dx, y - 3), 0xFFD23Fu) << c.sway;
        EXPECT_EQ(at(W, x + c.dx, y + 6), 0xE74F47u) << c.sway;
        EXPECT_EQ(at(W, x + c.dx - 1, y - 3), BG) << c.sway;
        EXPECT_EQ(at(W, x + c.dx + 1, y - 3), BG) << c.sway;
    }
}

namespace {

// t = 10 s on a 320-wide canvas puts the head at hx = 170 - 50 = 120, so
// segment i stands at column 120 - 8i.
constexpr f64 T_DRAGON = 10.0;
inline i32 seg_col(i32 i) { return 120 - 8 * i; }

}  // namespace

TEST_F(HolLunar, DragonSegmentColours) {
    const i32 x = level_zero(W, 0, 200);
    W->cam_x = x - 160;
    W->t = T_DRAGON;
    hol_dragon(W);
    // Top and bottom edges: red segments on odd i, gold ones on even i.
    for (i32 i = 1; i <= 13; ++i) {
        std::set<u32> col;
        for (i32 y = 0; y < W->h; ++y) col.insert(at(W, seg_col(i), y));
        const bool odd = i & 1;
        EXPECT_EQ(col.count(odd ? 0xFF2837u : 0xFFF226u), 1u) << i;
        EXPECT_EQ(col.count(odd ? 0x9C161Eu : 0xB28715u), 1u) << i;
        EXPECT_EQ(col.count(odd ? 0xFFF226u : 0xFF2837u), 0u) << i;
    }
    // The head: eye, pupil and teeth.
    std::set<u32> head;
    for (i32 dx = -6; dx <= 17; ++dx)
        for (i32 y = 0; y < W->h; ++y) head.insert(at(W, seg_col(0) + dx, y));
    for (u32 c : {0xD01824u, 0xFF6A5Au, 0x7A0A14u, 0x101010u, 0xFFFFFFu}) EXPECT_EQ(head.count(c), 1u) << std::hex << c;
}

TEST_F(HolLunar, DragonSegmentsOverWaterOrRoadAreMissing) {
    const i32 x = level_zero(W, 0, 200);
    const i32 cj = x - 160;
    W->cam_x = cj;
    W->t = T_DRAGON;
    // A road over segment 5's column only (its neighbours are 8 columns off).
    W->road_on = 1;
    W->road_x0 = cj + seg_col(5) - 3;
    W->road_x1 = cj + seg_col(5) + 3;
    W->road_h = 0;
    hol_dragon(W);
    auto drawn = [&](i32 c) {
        for (i32 y = 0; y < W->h; ++y)
            if (at(W, c, y) == 0xFFF226u || at(W, c, y) == 0xFF2837u) return true;
        return false;
    };
    EXPECT_FALSE(drawn(seg_col(5)));
    EXPECT_TRUE(drawn(seg_col(4)));
    EXPECT_TRUE(drawn(seg_col(6)));
    // A lake under the tail end: every segment over water is missing,
    // every one on land is there.
    fill(W, BG);
    W->road_on = 0;
    W->lake_on = 1;
    W->lake_x0 = cj - 300;
    W->lake_x1 = cj + seg_col(10) - 1;
    W->lake_max_depth = 30.0f;
    W->pier = 0;
    W->lake_kind = PL_LAKE_NORMAL;
    W->lake_seed = 77u;
    hol_dragon(W);
    i32 missing = 0;
    for (i32 i = 1; i <= 13; ++i) {
        const bool water = ground_h(W, cj + seg_col(i)) < 0;
        missing += water;
        EXPECT_EQ(drawn(seg_col(i)), !water) << i;
    }
    EXPECT_GT(missing, 0);
    EXPECT_TRUE(drawn(seg_col(10)));
}

TEST_F(HolLunar, NeighbouringDancersStepInOppositeStances) {
    const i32 x = level_zero(W, 0, 200);
    W->cam_x = x - 160;
    const i32 gi = W->ground_y;
    for (f64 t : {T_DRAGON, T_DRAGON + 1.0 / 6.0}) {
        W->t = t;
        fill(W, BG);
        hol_dragon(W);
        // Stance s puts a foot's left end at c - 2 + s on row g - 1.
        const f32 hx = std::fmod(17.0f * (f32)t, (f32)(W->w + 160)) - 50.0f;
        i32 prev = -1;
        for (i32 i = 0; i <= 13; ++i) {
            const i32 c = (i32)(hx - 8.0f * (f32)i);
            const i32 s = at(W, c - 2, gi - 1) == 0x101010u ? 0 : 1;
            EXPECT_EQ(at(W, c - 2 + s, gi - 1), 0x101010u) << i;
            if (prev >= 0) {
                EXPECT_NE(s, prev) << "segment " << i << " at t " << t;
            }
            prev = s;
        }
    }
}

TEST_F(HolLunar, DragonStaysFixedToTheScreen) {
    const i32 x = level_zero(W, 0, 400);
    W->t = T_DRAGON;
    W->cam_x = x - 200;
    hol_dragon(W);
    const std::vector<u32> a = snap(W);
    fill(W, BG);
    W->cam_x = x - 160;  // still level ground under every segment
    hol_dragon(W);
    EXPECT_EQ(snap(W), a);
}

TEST_F(HolLunar, PropsByBand) {
    // One telling pixel per prop, at (sx, g) = (160, 150).
    struct Case {
        f32 u;
        i32 dx, dy;
        u32 col;
    };
    const Case cases[] = {
        {0.0f, 0, -20, 0x7A1A1Au},    // lantern frame's post
        {0.29f, -12, -37, 0xFFC21Fu}, // its left finial
        {0.30f, 0, -5, 0x3A2418u},    // blossom trunk
        {0.50f, -8, -9, 0xFF6A5Au},   // the first envelope's flap
        {0.66f, 0, -5, 0x7A1A1Au},    // diamond sign's pole
        {0.79f, -2, -23, 0xD01824u},  // the diamond's red upper half
        {0.80f, -6, -1, 0xC08A10u},   // the first ingot's base
        {0.90f, 0, -1, 0x8A1018u},    // mandarin pot base
        {0.99f, 0, -7, 0xFFC21Fu},    // its gold rim
    };
    for (const Case &c : cases) {
        fill(W, BG);
        const hol_slot s = slot(160, 150, c.u);
        hol_props_lunar(W, &s);
        EXPECT_EQ(at(W, 160 + c.dx, 150 + c.dy), c.col) << c.u;
    }
}
