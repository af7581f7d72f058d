// Valentine's Day: the filled heart's shape and shading, and the props.
#include <cmath>

#include "hol_fixture.h"

using namespace hol_test;

using HolValentine = HolTest;

// Each drawn pixel updates the shape's row extent and is checked for mirror symmetry and for which
// of the three colours its column and row allow.
TEST_F(HolValentine, HeartShapeAndShading) {
    struct Case {
        f32 s;
        i32 top, bottom;  // rows relative to cy
    };
    // The lobes reach about 1.35 s above cy, the point about 0.85 s below.
    const Case cases[] = {{9.0f, -12, 7}, {6.0f, -8, 5}};
    const i32 cx = 100, cy = 80;
    for (const Case &c : cases) {
        fill(W, BG);
        hol_heart(W, cx, cy, 0xE8203Fu, c.s);
        const u32 light = 0xEF6379u, shade = 0xBE1A33u;
        // R is the heart's half-box ceil(1.3 s) and half the column threshold (R + 1) / 2 between
        // shading zones; for s = 9, R = ceil(11.7) = 12 and half = 6, so light needs x - cx < -6
        // and shade x - cx > 6.
        const i32 R = (i32)std::ceil(1.3f * c.s), half = (R + 1) / 2;
        // Sentinels that the first drawn pixel replaces.
        i32 top = 1000, bottom = -1000, lit = 0, shaded = 0;
        for (i32 y = 0; y < W->h; ++y)
            for (i32 x = 0; x < W->w; ++x) {
                const u32 p = at(W, x, y);
                if (p == BG) continue;
                top = std::min(top, y - cy);
                bottom = std::max(bottom, y - cy);
                // The shape is symmetric about cx, whatever its shading.
                EXPECT_NE(at(W, 2 * cx - x, y), BG) << c.s << " at " << x << "," << y;
                if (p == light) {
                    ++lit;
                    EXPECT_LT(y, cy);
                    EXPECT_LT(x - cx, -half);
                } else if (p == shade) {
                    ++shaded;
                    EXPECT_GT(x - cx, half);
                } else {
                    EXPECT_EQ(p, 0xE8203Fu);
                    EXPECT_FALSE(x - cx > half) << x;
                }
            }
        EXPECT_EQ(top, c.top) << c.s;
        EXPECT_EQ(bottom, c.bottom) << c.s;
        EXPECT_GT(lit, 0);
        EXPECT_GT(shaded, 0);
        // The point is one column wide: cx alone on the lowest row.
        EXPECT_NE(at(W, cx, cy + c.bottom), BG);
        EXPECT_EQ(at(W, cx - 1, cy + c.bottom), BG);
    }
    // No size, no heart.
    fill(W, BG);
    // Zero, negative and NaN sizes must all leave every pixel as background.
    hol_heart(W, cx, cy, 0xE8203Fu, 0.0f);
    hol_heart(W, cx, cy, 0xE8203Fu, -3.0f);
    hol_heart(W, cx, cy, 0xE8203Fu, std::nanf(""));
    EXPECT_EQ(count(W, BG), (int64_t)W->w * W->h);
}

// Balloon 1 is painted after balloon 0, so its string end and body are not hidden by the other
// balloon.
TEST_F(HolValentine, BalloonStringsEndOneRowBelowTheHeartsPoint) {
    W->holiday = PL_HOL_VALENTINE;
    for (f64 t : {0.0, 0.7, 3.1}) {
        W->t = t;
        fill(W, BG);
        const hol_slot s = slot(160, 150, 0.6f);
        hol_props_valentine(W, &s);
        const i32 b = 1;  // the pink balloon, painted last
        // At t = 0, sin(2) is about 0.909, so floor(1.36) = 1 and bx = -7 + 1 + 14 = 8; sin(1) is
        // about 0.841, so floor(1.01) = 1 and by = 124 + 1 - 5 = 120.
        const i32 bx = -7 + (i32)std::floor(1.5f * std::sin(0.9f * (f32)t + 2.0f * b)) + 14 * b;
        const i32 by = 150 - 26 + (i32)std::floor(1.2f * std::sin(1.2f * (f32)t + (f32)b)) - 5 * b;
        EXPECT_EQ(at(W, 160 + bx, by + 6), 0x7A5A6Au) << t;
        // The row just above the string's end must be balloon body: neither string colour nor
        // background.
        EXPECT_NE(at(W, 160 + bx, by + 5), 0x7A5A6Au) << t;
        EXPECT_NE(at(W, 160 + bx, by + 5), BG) << t;
    }
}

TEST_F(HolValentine, HeartPostColourBySlotAndRoseBush) {
    W->holiday = PL_HOL_VALENTINE;
    i32 red = 0, pink = 0;
    // Multiplying the key by 0x9E3779B1u spreads the 59 keys, so both post colours should turn up.
    for (u32 key = 1; key < 60; ++key) {
        fill(W, BG);
        const hol_slot s = slot(160, 150, 0.4f, 0, key * 0x9E3779B1u);
        hol_props_valentine(W, &s);
        const u32 c = at(W, 160, 150 - 24);
        // hash01 of the slot key with 5 below one half picks pink, otherwise red.
        EXPECT_EQ(c, hash01(s.slot_key, 5) < 0.5f ? 0xFF4D7Au : 0xE8203Fu);
        red += c == 0xE8203Fu;
        pink += c == 0xFF4D7Au;
        // The post's base pixel stays brown whatever the key.
        EXPECT_EQ(at(W, 160 - 1, 150 - 1), 0x8A5A2Bu);
    }
    EXPECT_GT(red, 0);
    EXPECT_GT(pink, 0);
    // Rose bush: leaf highlight along its top row, roses from the key.
    fill(W, BG);
    const hol_slot s = slot(160, 150, 0.1f);
    hol_props_valentine(W, &s);
    EXPECT_EQ(at(W, 160 - 7, 150 - 1), 0x2F8A3Au);
    EXPECT_EQ(at(W, 160 + 5, 150 - 9) == BG, false);
    i32 centres = 0;
    // Counts pixels in either rose colour within the 20 x 20 box above the ground row.
    for (i32 y = 130; y < 150; ++y)
        for (i32 x = 150; x < 170; ++x) centres += at(W, x, y) == 0xA2162Cu || at(W, x, y) == 0xF06E82u;
    EXPECT_GT(centres, 0);
}

TEST_F(HolValentine, HeartMatchesItsFormula) {
    // Every cell of the box tested on its own, straight from the curve.
    auto ref = [](pl_world *W, i32 cx, i32 cy, u32 col, f32 s) {
        const i32 R = (i32)std::ceil(1.3f * s);
        for (i32 k = -R - 1; k <= R + 1; ++k)
            for (i32 i = -R - 1; i <= R + 1; ++i) {
                const f32 X = (f32)i / s, Y = -((f32)k + 0.15f * s) / s;
                const f32 q = X * X + Y * Y - 1.0f;
                if (q * q * q - X * X * (Y * Y * Y) > 0.0f) continue;
                // The same thresholds as above: light in upper rows left of -half, shade right of
                // +half.
                const u32 c = (k < 0 && i < -((R + 1) / 2)) ? lerpc(col, 0xFFFFFFu, 0.3f)
                              : i > (R + 1) / 2            ? mulc(col, 0.82f)
                                                           : col;
                pset(W, cx + i, cy + k, c);
            }
    };
    // Sizes below one pixel and up to 64, anchors past every edge and shifted camera rows make
    // hol_heart match pset's clipping and camera offset.
    const f32 sizes[] = {0.4f, 1.0f, 2.5f, 6.0f, 9.0f, 13.7f, 40.0f, 64.0f};
    const i32 at_[][2] = {{100, 80}, {0, 0}, {-5, 190}, {318, 3}, {160, -30}};
    for (f32 s : sizes)
        for (const auto &p : at_)
            for (i32 dy : {0, -25, 40}) {
                W->cam_dy = dy;
                fill(W, BG);
                ref(W, p[0], p[1], 0xE8203Fu, s);
                const std::vector<u32> want = snap(W);
                fill(W, BG);
                hol_heart(W, p[0], p[1], 0xE8203Fu, s);
                ASSERT_EQ(snap(W), want) << s << " at " << p[0] << "," << p[1] << " cam_dy " << dy;
            }
}
