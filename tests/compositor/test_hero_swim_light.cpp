// The deep swimmer's glow and the lamps' cones of light, whose alphas are
// worked out once and kept: every cell that no other part of the figure
// paints is checked against the direct formula, at depths in an order that
// keeps, hits and replaces the kept glow, with shallow swims in between and
// on two threads.
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "compositor/hero_sprites.h"
#include "compositor/pl_comp_b.h"
#include "core/pl_draw.h"
#include "frame_fixture.h"

namespace {

constexpr u32 BG = 0x102030u;
constexpr u32 GLOW = 0xBFEFFFu, LAMP = 0xFFF59Au;

// Places the swimmer of W (hero at screen column 60, feet on row 80) at the
// given depth and draws it on a plain canvas.
void draw_swimmer(pl_world *W, f32 alt, i32 deep) {
    W->mode = PL_MODE_SWIM;
    W->mstate = PL_SWIM_EXPLORE;
    W->swim_deep = deep;
    W->t = 1.0;
    W->hero_x = 1000.25;
    W->cam_x = 940.0;
    W->hero_y = 80.6f;
    W->blink = 0.0f;
    W->alt = alt;
    W->cam_dy = 0;
    frame_test::fill(W, BG);
    draw_hero(W);
}

// Cells checked against the formulas, and how many differed, for one deep
// swimmer at alt <= -10 (its top row is then sy - 11 at t = 1).
struct tally {
    i32 checked = 0, wrong = 0;
};

void check_deep(pl_world *W, f32 alt, tally *t) {
    draw_swimmer(W, alt, 1);
    const i32 sx = 60, top = 80 - 12 + 1;
    const f32 gs = 34.0f * std::fmin(1.0f, std::fmax(0.0f, -alt / 20.0f));
    auto at = [&](i32 x, i32 y) { return W->px[(size_t)y * W->w + x]; };
    // The glow's right part, columns 8..15 right of the hero (clear of the
    // figure and its halo), every row: the glow blended, then the cone where
    // it reaches.
    for (i32 i = -15; i <= 15; i++)
        for (i32 j = 8; j <= 15; j++) {
            const i32 q = i * i + j * j;
            const i32 a = (i32)(gs * (1.0f - (f32)q / 225.0f));
            u32 want = (q <= 225 && ((i + j) & 1) == 0 && a >= 1) ? blendc(BG, GLOW, a) : BG;
            const i32 l = j - 7, c = i + 1;
            if (alt < -12.0f && std::abs(c) <= 10 && ((c + l) & 1) == 0 && 4 * std::abs(c) <= l + 6)
                want = blendc(want, LAMP, (i32)(44.0f * (1.0f - (f32)l / 44.0f)));
            t->checked++;
            t->wrong += at(sx + j, top + 6 + i) != want;
        }
    // The cone beyond the glow: columns l = 9..44 from sx + 7, rows top + 5 + j.
    for (i32 j = -10; j <= 10; j++)
        for (i32 l = 9; l <= 44; l++) {
            const i32 a = (i32)(44.0f * (1.0f - (f32)l / 44.0f));
            const bool lit = alt < -12.0f && ((j + l) & 1) == 0 && 4 * std::abs(j) <= l + 6;
            t->checked++;
            t->wrong += at(sx + 7 + l, top + 5 + j) != (lit ? blendc(BG, LAMP, a) : BG);
        }
}

// A run of depths that changes the glow's strength, repeats it, goes back to
// one seen before, and swims shallow (another strength) in between.
tally run_depths(pl_world *W, u32 seed) {
    const f32 ALTS[] = {-10.0f, -20.0f, -20.0f, -13.3f, -25.0f, -10.0f, -16.7f, -12.01f, -12.0f, -30.0f, -11.5f};
    tally t;
    u32 r = seed;
    for (i32 k = 0; k < 60; k++) {
        r = r * 1664525u + 1013904223u;
        const f32 alt = ALTS[(r >> 8) % (sizeof ALTS / sizeof ALTS[0])];
        if ((r >> 20) % 3 == 0) draw_swimmer(W, -8.0f, 0);
        check_deep(W, alt, &t);
    }
    return t;
}

class HeroSwimLight : public FrameTest {};

TEST(HeroBlendAlt, EqualsTheWordBlend) {
    // Rows dithered on either parity (as the glows and cones are), rows of
    // any alphas (the eight-word step must then blend word by word), full
    // and past-full alphas, every length and start.
    u32 s = 99;
    auto next = [&] { return s = s * 1664525u + 1013904223u; };
    auto in = [&](i32 lo, i32 hi) { return lo + (i32)((next() >> 8) % (u32)(hi - lo + 1)); };
    u32 a[80], b[80];
    i32 al[80];
    for (i32 k = 0; k < 30000; k++) {
        const i32 n = in(0, 70), at = in(0, 9), par = in(0, 1), kind = in(0, 4);
        for (i32 i = 0; i < 80; i++) a[i] = b[i] = next();
        for (i32 i = 0; i < 80; i++) {
            i32 v = kind == 0 ? in(-1, 300) : (kind == 1 ? in(0, 60) : (kind == 2 ? in(250, 256) : in(-3, 254)));
            if (kind != 0 && (i & 1) != par) v = -1;
            if (kind == 4 && in(0, 20) == 0) v = in(0, 40);  // a stray cell of the other parity
            al[i] = v;
        }
        const u32 c = next();
        hero_blend_alt(a + at, al, n, c);
        for (i32 i = 0; i < n; i++)
            if (al[i] >= 0) b[at + i] = blendc(b[at + i], c, al[i]);
        for (i32 i = 0; i < 80; i++) ASSERT_EQ(a[i], b[i]) << "case " << k << " word " << i;
    }
}

TEST_F(HeroSwimLight, GlowAndConeFollowTheirFormulas) {
    const tally t = run_depths(W, 3u);
    EXPECT_GT(t.checked, 10000);
    EXPECT_EQ(t.wrong, 0);
}

TEST_F(HeroSwimLight, SubmarineConeFollowsItsFormula) {
    // The submarine's cone: length 42, peak 46, from sx + 20 on row top + 13.
    for (f32 alt : {-12.5f, -20.0f, -11.0f, -40.0f}) {
        W->mode = PL_MODE_SUB;
        W->mstate = PL_SUB_DIVE;
        W->t = 0.0;  // no bob
        W->hero_x = 1000.25;
        W->cam_x = 940.0;
        W->hero_y = 80.6f;
        W->alt = alt;
        frame_test::fill(W, BG);
        draw_hero(W);
        const i32 top = 80 - 14;  // r = 0 below -8
        for (i32 j = -10; j <= 10; j++)
            for (i32 l = 2; l <= 42; l++) {
                const i32 a = (i32)(46.0f * (1.0f - (f32)l / 42.0f));
                const bool lit = alt < -12.0f && ((j + l) & 1) == 0 && 4 * std::abs(j) <= l + 6;
                ASSERT_EQ(W->px[(size_t)(top + 13 + j) * W->w + 60 + 20 + l], lit ? blendc(BG, LAMP, a) : BG)
                    << "alt " << alt << " j " << j << " l " << l;
            }
    }
}

TEST_F(HeroSwimLight, TwoThreadsAtOnce) {
    // One renderer may find the kept glow in use and work its own out.
    pl_world *A = pl_create(160, 120, 7), *B = pl_create(160, 120, 8);
    tally ta, tb;
    std::thread x([&] { ta = run_depths(A, 11u); });
    std::thread y([&] { tb = run_depths(B, 12u); });
    x.join();
    y.join();
    EXPECT_EQ(ta.wrong, 0);
    EXPECT_EQ(tb.wrong, 0);
    EXPECT_GT(ta.checked + tb.checked, 20000);
    pl_destroy(A);
    pl_destroy(B);
}

}  // namespace
