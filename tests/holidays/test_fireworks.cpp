// Fireworks: screen-fixed, coloured only from the first ncol colours,
// clipped at the canvas edges.
#include <algorithm>
#include <set>

#include "hol_fixture.h"

using namespace hol_test;

using HolFireworks = HolTest;

namespace {

// Every colour a shell may paint over a black sky when its colours come
// from the first ncol entries: the rising trail and head, the flash over
// black, and each burst colour bright or faded toward the night.
std::set<u32> palette_for(i32 ncol) {
    std::set<u32> s = {0xFFE9A0u, 0xE7CD8Au, 0xCEB074u, 0xB5925Du, 0x9D7546u, 0x845830u, 0xFFFFFFu, 0x959595u};
    std::set<u32> golds;  // the willow's golds
    for (i32 m = 0; m <= 4096; ++m) {
        const f32 M = (f32)m / 4096.0f;
        golds.insert(0xFF0000u | (u32)(210 + (i32)(0.5f - 50.0f * M)) << 8 | (u32)(63 + (i32)(0.5f - 15.0f * M)));
    }
    std::vector<u32> base(FW_COL, FW_COL + ncol);
    base.insert(base.end(), golds.begin(), golds.end());
    for (u32 c : base) {
        s.insert(lerpc(c, 0xFFFFFFu, 0.5f));
        for (i32 q = 0; q <= 2048; ++q) s.insert(lerpc(0x0A0A22u, c, (f32)q / 2048.0f));
    }
    return s;
}

}  // namespace

TEST_F(HolFireworks, ScreenFixedAndCamDyRestored) {
    for (f64 t : {0.3, 0.9, 1.5, 2.2, 7.7}) {
        W->t = t;
        W->cam_dy = 0;
        fill(W, 0);
        hol_fireworks(W, 5, 8, 1.15f);
        const std::vector<u32> a = snap(W);
        W->cam_dy = -37;
        fill(W, 0);
        hol_fireworks(W, 5, 8, 1.15f);
        EXPECT_EQ(W->cam_dy, -37);
        EXPECT_EQ(snap(W), a) << t;
        EXPECT_NE(count(W, 0), (int64_t)W->w * W->h) << t;
    }
}

TEST_F(HolFireworks, OnlyTheFirstColoursShow) {
    // One shell at a time, so no flash lightens another shell's sparks.
    make(160, 120, 11);
    const std::set<u32> three = palette_for(3);
    i32 strange3 = 0, strange8 = 0, lit = 0;
    for (i32 f = 0; f < 800; ++f) {
        W->t = 0.05 * f;
        fill(W, 0);
        hol_fireworks(W, 1, 3, 1.0f);
        for (i32 i = 0; i < W->w * W->h; ++i)
            if (W->px[i]) {
                ++lit;
                strange3 += !three.count(W->px[i]);
            }
        fill(W, 0);
        hol_fireworks(W, 1, 8, 1.15f);
        for (i32 i = 0; i < W->w * W->h; ++i)
            if (W->px[i]) strange8 += !three.count(W->px[i]);
    }
    EXPECT_GT(lit, 2000);
    EXPECT_EQ(strange3, 0);
    // The same test finds the other five colours when all eight are used.
    EXPECT_GT(strange8, 200);
}

TEST_F(HolFireworks, EdgesClipNeverWrap) {
    // At scale 3 one shell's burst spans under 200 columns; a wrapped write
    // would land a whole canvas width (400) away from where it belongs.
    make(400, 192, 11);
    i32 at_edge = 0;
    for (i32 f = 0; f < 700; ++f) {
        W->t = 0.163 * f;
        fill(W, 0);
        hol_fireworks(W, 1, 8, 3.0f);
        i32 lo = W->w, hi = -1;
        for (i32 y = 0; y < W->h; ++y)
            for (i32 x = 0; x < W->w; ++x)
                if (at(W, x, y)) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        if (hi < 0) continue;
        EXPECT_LT(hi - lo, 200) << W->t;
        at_edge += lo == 0 || hi == W->w - 1;
    }
    EXPECT_GT(at_edge, 0);
}

TEST_F(HolFireworks, BadArgumentsDrawNothingOrStayInTheTable) {
    W->t = 1.0;
    hol_fireworks(W, 3, 0, 1.0f);
    hol_fireworks(W, 3, -2, 1.0f);
    hol_fireworks(W, -1, 8, 1.0f);
    EXPECT_EQ(count(W, BG), (int64_t)W->w * W->h);
    // More colours than the table holds use the eight there are.
    for (i32 f = 0; f < 200; ++f) {
        W->t = 0.1 * f;
        hol_fireworks(W, 6, 40, 1.0f);
        hol_fireworks(W, 2, 8, 1e30f);
    }
    // A late clock keeps every conversion defined.
    W->t = 1e12;
    hol_fireworks(W, 5, 8, 1.15f);
    SUCCEED();
}
