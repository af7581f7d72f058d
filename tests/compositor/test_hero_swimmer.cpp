// The swimmer's glow and the lamps' cones of light, whose alphas are worked
// out once and kept, and the diver's gear, kept as pictures: each against
// its direct form (one blend or store per cell) over mottled canvases of
// every size, across the edges and with far pans; and the whole swimmer's
// glow and cones, clear of the figure, against the formulas at depths in an
// order that keeps, hits and replaces the kept glow, with shallow swims in
// between and on two threads.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "compositor/hero_sprites.h"
#include "compositor/pl_comp_b.h"
#include "core/pl_draw.h"
#include "frame_fixture.h"
#include "underground/pl_underground.h"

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

TEST(HeroBlendLit, EqualsTheCellBlend) {
    // Every count up to a glow's widest row and beyond, rooms from the
    // least the cells need to many words more, alphas over 0..254 and
    // words with their top byte set: the lit cells take blendc, the words
    // between and every word outside the room stay as they were.
    u32 s = 99;
    auto next = [&] { return s = s * 1664525u + 1013904223u; };
    auto in = [&](i32 lo, i32 hi) { return lo + (i32)((next() >> 8) % (u32)(hi - lo + 1)); };
    u32 a[96], b[96];
    uint8_t al[40];
    for (i32 k = 0; k < 30000; k++) {
        const i32 n = in(0, 36), room = std::max(2 * n - 1, 0) + in(0, 9) * in(0, 1), at = in(0, 8);
        for (i32 i = 0; i < 96; i++) a[i] = b[i] = next();
        const i32 top = in(0, 3) == 0 ? 254 : (in(0, 1) ? 60 : 1);
        for (i32 i = 0; i < 40; i++) al[i] = (uint8_t)in(0, top);
        const u32 c = next();
        hero_blend_lit(a + at, al, n, room, c);
        for (i32 i = 0; i < n; i++) b[at + 2 * i] = blendc(b[at + 2 * i], c, al[i]);
        for (i32 i = 0; i < 96; i++) ASSERT_EQ(a[i], b[i]) << "case " << k << " n " << n << " room " << room << " word " << i;
    }
}

// A canvas of w x h words with guard words on both sides, mottled, into
// which a world paints through a canvas swap (with its own vertical pan).
struct guarded_canvas {
    static constexpr i32 GUARD = 80;
    i32 w, h;
    std::vector<u32> buf;
    guarded_canvas(i32 w_, i32 h_, u32 seed) : w(w_), h(h_), buf((size_t)w_ * h_ + 2 * GUARD) {
        u32 r = seed;
        for (u32 &v : buf) {
            r = r * 1664525u + 1013904223u;
            v = r ^ (r >> 13);
        }
    }
    u32 *px() { return buf.data() + GUARD; }
};

// The direct forms: one blend_px per cell of the formulas.
void glow_direct(pl_world *W, i32 x0, i32 cy, f32 gs) {
    for (i32 i = -15; i <= 15; i++)
        for (i32 j = -15; j <= 15; j++) {
            const i32 q = i * i + j * j;
            if (q > 225 || ((i + j) & 1)) continue;
            const i32 a = (i32)(gs * (1.0f - (f32)q / 225.0f));
            if (a >= 1) blend_px(W, x0 + 15 + j, cy + i, GLOW, a);
        }
}

void cone_direct(pl_world *W, i32 x0, i32 cy, i32 len, f32 peak, u32 c) {
    for (i32 j = -10; j <= 10; j++)
        for (i32 l = 0; l <= len; l++)
            if (((j + l) & 1) == 0 && 4 * std::abs(j) <= l + 6)
                blend_px(W, x0 + l, cy + j, c, (i32)(peak * (1.0f - (f32)l / (f32)len)));
}

// Paints one light both ways on the same mottled canvas (size, place and
// pan from the case) and counts the words that differ, guards included.
template <class Fast, class Direct>
i32 compare_light(pl_world *W, i32 w, i32 h, i32 x0, i32 cy, i32 pan, u32 seed, Fast fast, Direct direct) {
    guarded_canvas A(w, h, seed), B(w, h, seed);
    {
        pl_canvas_swap on(W, A.px(), w, h);
        W->cam_dy = pan;
        fast(W, x0, cy - pan);
    }
    {
        pl_canvas_swap on(W, B.px(), w, h);
        W->cam_dy = pan;
        direct(W, x0, cy - pan);
    }
    i32 wrong = 0;
    for (size_t i = 0; i < A.buf.size(); i++) wrong += A.buf[i] != B.buf[i];
    return wrong;
}

// Sizes from a single cell to the bench's, places across every edge (the
// light wholly off, cut on either side, whole), pans near and far.
struct light_case {
    i32 w, h, x0, cy, pan;
};
std::vector<light_case> light_cases(u32 seed, i32 reach_x, i32 reach_y) {
    const i32 SIZES[][2] = {{1, 1}, {2, 3}, {5, 4}, {17, 9}, {31, 31}, {33, 20}, {64, 40}, {320, 180}};
    const i32 PANS[] = {0, 7, -5, 1 << 30, -(1 << 30)};
    std::vector<light_case> v;
    u32 r = seed;
    auto next = [&] { return r = r * 1664525u + 1013904223u; };
    for (const auto &sz : SIZES) {
        const i32 w = sz[0], h = sz[1];
        const i32 XS[] = {-reach_x - 3, -reach_x, -reach_x + 1, -16, -15, -14, -1, 0, 1, w / 2 - 15,
                          w - reach_x, w - 16, w - 15, w - 14, w - 1, w, w + 3};
        const i32 YS[] = {-16, -15, -11, -10, -1, 0, 1, h / 2, h - 2, h - 1, h, h + 9, h + 10, h + 15, h + reach_y};
        for (i32 x : XS)
            for (i32 y : YS) v.push_back({w, h, x, y, PANS[(next() >> 8) % 5]});
    }
    return v;
}

TEST(HeroSwimGlow, MatchesItsFormulaEverywhere) {
    // Strengths that keep, hit and replace the kept rows: none lit, a few
    // cells, the shallow glow, partial depths and the full one.
    const f32 GS[] = {0.0f, 1.0f, 8.5f, 8.5f, 34.0f, 1.7f, 34.0f, 22.666666f, 33.99f, 0.99f};
    pl_world *W = pl_create(32, 32, 3);
    i32 wrong = 0, k = 0;
    for (const light_case &c : light_cases(5u, 31, 15)) {
        const f32 gs = GS[k++ % 10];
        wrong += compare_light(
            W, c.w, c.h, c.x0, c.cy, c.pan, (u32)k, [&](pl_world *V, i32 x, i32 y) { hero_swim_glow(V, x, y, gs); },
            [&](pl_world *V, i32 x, i32 y) { glow_direct(V, x, y, gs); });
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(k, 1500);
    pl_destroy(W);
}

TEST(HeroLightCone, MatchesItsFormulaEverywhere) {
    // The diver's and the submarine's cones, and other lengths and peaks
    // from a single column to the longest a table holds.
    struct cone_args {
        i32 len;
        f32 peak;
    };
    const cone_args ARGS[] = {{44, 44.0f}, {42, 46.0f}, {1, 30.0f}, {2, 254.0f}, {7, 0.0f}, {13, 99.5f}, {63, 200.0f}};
    pl_world *W = pl_create(32, 32, 3);
    i32 wrong = 0, k = 0;
    for (const cone_args &a : ARGS) {
        const hero_cone T = hero_cone_make(a.len, a.peak);
        for (const light_case &c : light_cases(7u + (u32)a.len, a.len, 10)) {
            k++;
            wrong += compare_light(
                W, c.w, c.h, c.x0, c.cy, c.pan, (u32)k,
                [&](pl_world *V, i32 x, i32 y) { hero_light_cone(V, x, y, T, LAMP); },
                [&](pl_world *V, i32 x, i32 y) { cone_direct(V, x, y, a.len, a.peak, LAMP); });
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(k, 10000);
    pl_destroy(W);
}

TEST(HeroSwimGlow, KeptRowsOnTwoThreads) {
    // Two renderers changing strengths at once: one may find the kept rows
    // in use and work its own out; both must paint the formula.
    auto run = [](u32 seed, i32 *wrong) {
        pl_world *W = pl_create(64, 48, seed);
        u32 r = seed;
        for (i32 k = 0; k < 3000; k++) {
            r = r * 1664525u + 1013904223u;
            const f32 gs = (f32)((r >> 8) % 35u) * (((r >> 4) & 1) ? 1.0f : 0.97f);
            const i32 x0 = (i32)((r >> 16) % 80u) - 20, cy = (i32)((r >> 24) % 70u) - 10;
            *wrong += compare_light(
                W, 64, 48, x0, cy, 0, r, [&](pl_world *V, i32 x, i32 y) { hero_swim_glow(V, x, y, gs); },
                [&](pl_world *V, i32 x, i32 y) { glow_direct(V, x, y, gs); });
        }
        pl_destroy(W);
    };
    i32 wa = 0, wb = 0;
    std::thread x(run, 21u, &wa), y(run, 22u, &wb);
    x.join();
    y.join();
    EXPECT_EQ(wa, 0);
    EXPECT_EQ(wb, 0);
}

// The diver's gear drawn rectangle by rectangle and cell by cell.
void fill_direct(pl_world *W, i32 x0, i32 x1, i32 y0, i32 y1, u32 c) {
    for (i32 y = y0; y <= y1; y++)
        for (i32 x = x0; x <= x1; x++) pset(W, x, y, c);
}

void tank_direct(pl_world *W, i32 sx, i32 top) {
    fill_direct(W, sx - 12, sx - 7, top + 3, top + 13, 0xF2C230u);
    fill_direct(W, sx - 11, sx - 8, top + 2, top + 2, 0xF2C230u);
    fill_direct(W, sx - 10, sx - 9, top + 1, top + 1, 0xF2C230u);
    fill_direct(W, sx - 12, sx - 12, top + 3, top + 13, 0xFFE88Au);
    fill_direct(W, sx - 7, sx - 7, top + 3, top + 13, 0xB88A1Au);
    fill_direct(W, sx - 12, sx - 7, top + 6, top + 6, 0x6A7088u);
    fill_direct(W, sx - 12, sx - 7, top + 10, top + 10, 0x6A7088u);
    fill_direct(W, sx - 10, sx - 9, top - 1, top, 0x8FA3C0u);
    pset(W, sx - 9, top - 2, 0xC9D8EEu);
}

void mask_direct(pl_world *W, i32 sx, i32 top, bool deep) {
    const u32 navy = 0x1D3A78u;
    fill_direct(W, sx - 5, sx + 4, top + 3, top + 3, navy);
    fill_direct(W, sx - 5, sx - 5, top + 3, top + 7, navy);
    fill_direct(W, sx + 4, sx + 4, top + 3, top + 7, navy);
    fill_direct(W, sx - 5, sx - 2, top + 7, top + 7, navy);
    fill_direct(W, sx + 1, sx + 4, top + 7, top + 7, navy);
    fill_direct(W, sx - 1, sx, top + 6, top + 6, navy);
    fill_direct(W, sx - 8, sx - 6, top + 5, top + 5, navy);
    for (i32 y = top + 4; y <= top + 6; y++)
        for (i32 x = sx - 4; x <= sx + 3; x++) blend_px(W, x, y, GLOW, 64);
    pset(W, sx - 4, top + 4, 0xFFFFFFu);
    pset(W, sx - 3, top + 4, 0xDFF8FFu);
    fill_direct(W, sx - 2, sx + 1, top + 7, top + 7, 0x2A2F3Eu);
    if (deep) {
        const u32 tube = 0x2A2F3Eu;
        fill_direct(W, sx - 7, sx - 3, top + 8, top + 8, tube);
        fill_direct(W, sx - 8, sx - 8, top, top + 8, tube);
        pset(W, sx - 9, top - 1, tube);
        pset(W, sx - 8, top + 8, 0x6A7088u);
        pset(W, sx - 8, top + 3, 0x6A7088u);
    } else {
        fill_direct(W, sx - 7, sx - 7, top + 5, top + 5, 0xFF8A2Au);
        for (i32 y = top - 6; y <= top + 5; y++) pset(W, sx - 8, y, ((y - (top - 6)) / 2) & 1 ? 0xFFD23Fu : 0xFF8A2Au);
        pset(W, sx - 8, top - 7, 0xFFFFFFu);
    }
}

TEST(HeroDiverGear, TankAndMaskMatchTheirRectangles) {
    // The tank and both masks, over mottled canvases (which the glass
    // blends), across every edge of canvases from a single cell up, near
    // and far pans; the hero's column is 12 right of the light's x0 so the
    // cases reach every side of the gear.
    pl_world *W = pl_create(32, 32, 3);
    i32 wrong = 0, k = 0;
    for (const light_case &c : light_cases(9u, 20, 15)) {
        k++;
        const i32 sx = c.x0 + 12, top = c.cy;
        wrong += compare_light(
            W, c.w, c.h, sx, top, c.pan, (u32)k, [&](pl_world *V, i32 x, i32 y) { hero_diver_tank(V, x, y); },
            [&](pl_world *V, i32 x, i32 y) { tank_direct(V, x, y); });
        for (bool deep : {false, true})
            wrong += compare_light(
                W, c.w, c.h, sx, top, c.pan, (u32)k * 3 + deep,
                [&](pl_world *V, i32 x, i32 y) { hero_diver_mask(V, x, y, deep); },
                [&](pl_world *V, i32 x, i32 y) { mask_direct(V, x, y, deep); });
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(k, 1500);
    pl_destroy(W);
}

// The whole swimmer as it was drawn part by part: glow, cone, tank, fins,
// figure, mask, each in its direct form.
void swimmer_direct(pl_world *W) {
    const i32 sx = (i32)(wcol(W->hero_x) - wcol(W->cam_x)), sy = (i32)floorf(W->hero_y);
    const i32 b = W->blink > 0.0f ? 1 : 0;
    const f32 T = (f32)W->t, alt = W->alt;
    const bool deep = W->swim_deep != 0;
    const i32 bb = (i32)floorf(sinf((alt > -3.0f ? 2.0f : 1.1f) * T) + 0.5f);
    const i32 top = deep ? sy + (i32)(4.0f * std::clamp((alt + 10.0f) / 10.0f, 0.0f, 1.0f) + 0.5f) - 12 + bb
                         : sy - 6 + bb;
    glow_direct(W, sx - 15, top + 6, deep ? 34.0f * std::clamp(-alt / 20.0f, 0.0f, 1.0f) : 8.5f);
    if (deep) {
        if (alt < -12.0f) cone_direct(W, sx + 7, top + 5, 44, 44.0f, LAMP);
        tank_direct(W, sx, top);
    }
    const f32 v = 3.0f * sinf((deep ? 6.0f : 8.5f) * T);
    dv_fin(W, sx - 3, top + 12, (i32)floorf(v + 0.5f));
    dv_fin(W, sx + 3, top + 12, (i32)floorf(0.5f - v));
    draw_glim(W, sx - 6, top, PL_LEGS_STAND, b, 0);
    mask_direct(W, sx, top, deep);
}

TEST(HeroSwimmer, WholeFigureMatchesItsPartsDrawnDirectly) {
    // Deep and shallow swims at depths around every threshold, clocks up to
    // a long run's, the hero near every edge of small and odd canvases and
    // far along the world, with pans: draw_hero paints what the parts drawn
    // one cell at a time in their order paint.
    const f32 ALTS[] = {-1.0f, -2.9f, -3.1f, -8.0f, -10.0f, -12.0f, -12.01f, -19.9f, -20.0f, -45.0f};
    const f64 CLOCKS[] = {0.0, 1.0, 17.37, 4096.5, 1.0e9 + 0.25, 1.0e12};
    const i32 SIZES[][2] = {{1, 1}, {9, 7}, {37, 23}, {64, 48}, {161, 97}};
    pl_world *W = pl_create(32, 32, 3);
    i32 wrong = 0, k = 0;
    for (const auto &sz : SIZES)
        for (i32 place = 0; place < 24; place++) {
            const i32 w = sz[0], h = sz[1];
            const f32 alt = ALTS[(k * 7) % 10];
            const f64 t = CLOCKS[(k * 5) % 6];
            const i32 deep = k & 1;
            const i32 pan = (k % 3 == 0) ? (1 << 20) : (k % 3 == 1 ? 0 : -13);  // rows stay whole in hero_y
            // Columns and rows across the canvas and past both ends.
            const i32 sx = -30 + (w + 60) * place / 23, sy = -25 + (h + 50) * ((place * 7) % 24) / 23;
            const f64 far = (k & 2) ? 9.0e15 : 1000.0;
            k++;
            auto put = [&](pl_world *V) {
                V->mode = PL_MODE_SWIM;
                V->mstate = PL_SWIM_EXPLORE;
                V->swim_deep = deep;
                V->t = t;
                V->alt = alt;
                V->cam_x = far;
                V->hero_x = far + sx + 0.25;
                V->hero_y = (f32)(sy - pan) + 0.6f;
                V->blink = (k & 4) ? 0.1f : 0.0f;
            };
            wrong += compare_light(
                W, w, h, 0, 0, pan, (u32)k,
                [&](pl_world *V, i32, i32) {
                    put(V);
                    draw_hero(V);
                },
                [&](pl_world *V, i32, i32) {
                    put(V);
                    swimmer_direct(V);
                });
        }
    EXPECT_EQ(wrong, 0);
    pl_destroy(W);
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
