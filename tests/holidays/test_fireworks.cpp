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

namespace {

// One shell written straight from its description: every trail dot takes
// its own distance e^(-2.6 a) and its own colour, every pixel through pset.
void ref_shell(pl_world *W, i32 i, i32 ncol, f32 scale) {
    const f32 t = (f32)W->t;
    const f32 P = 2.7f + 0.37f * (f32)(i % 3);
    const f32 tc = t - 0.83f * (f32)i;
    const f32 e = std::floor(tc / P);
    const f32 s = tc - e * P;
    const u32 m = cell_hash(salt_key(W->seed, 0xF1AEu), i + 16 * (i32)e);
    const i32 gy = W->ground_y;
    const i32 x = (i32)((f32)W->w * (0.1f + 0.8f * hash01(m, 0)));
    const i32 y = (i32)((f32)gy * (0.1f + 0.34f * hash01(m, 1)));
    const u32 A = FW_COL[(i32)(hash01(m, 2) * (f32)ncol) % ncol];
    const u32 B = FW_COL[(i32)(hash01(m, 3) * (f32)ncol) % ncol];
    const i32 style = (i32)(4.0f * hash01(m, 4));
    const f32 sz = 0.85f + 0.3f * hash01(m, 5);
    if (s < 0.55f) {
        const f32 p = 1.0f - (1.0f - s / 0.55f) * (1.0f - s / 0.55f);
        for (i32 j = 0; j < 6; j++) {
            const u32 c = (u32)(255 + (i32)(0.5f - 149.0f * (f32)j / 6.0f)) << 16 |
                          (u32)(233 + (i32)(0.5f - 175.0f * (f32)j / 6.0f)) << 8 |
                          (u32)(160 + (i32)(0.5f - 136.0f * (f32)j / 6.0f));
            pset(W, x + (j & 1), gy - (i32)((f32)(gy - y) * std::max(0.0f, p - 0.035f * (f32)j)) + j, c);
        }
        pset(W, x, gy - (i32)(p * (f32)(gy - y)), 0xFFFFFFu);
        return;
    }
    if (s > 2.45f) return;
    const f32 b = s - 0.55f, F = 1.0f - b / 1.9f;
    if (b < 0.1f) {
        const i32 r = (i32)(7.0f * scale * (1.0f - b / 0.1f));
        for (i32 dy = -r - 1; dy <= r + 1; dy++)
            for (i32 dx = -r - 1; dx <= r + 1; dx++)
                if (dx * dx + dy * dy <= (r + 1) * (r + 1)) {
                    const u32 p = pget(W, x + dx, y + dy);
                    u32 o = 0;
                    for (i32 sh = 16; sh >= 0; sh -= 8) {
                        const i32 c = (i32)((p >> sh) & 255u);
                        o |= (u32)(c + (((255 - c) * 150) >> 8)) << sh;
                    }
                    pset(W, x + dx, y + dy, o);
                }
    }
    const bool willow = style == 2;
    const i32 n = willow ? 20 : 30, dots = willow ? 6 : 3;
    const f32 gap = willow ? 0.07f : 0.045f, droop = willow ? 34.0f : 15.0f;
    for (i32 j = 0; j < n; j++) {
        const u32 pk = cell_hash(m, j + 40);
        const f32 th = 2.0f * 3.14159265f * (f32)j / (f32)n + (hash01(pk, 0) - 0.5f) * 0.25f;
        u32 base = A;
        if (willow) {
            const f32 M = hash01(pk, 2);
            base = 0xFF0000u | (u32)(210 + (i32)(0.5f - 50.0f * M)) << 8 | (u32)(63 + (i32)(0.5f - 15.0f * M));
        } else if (style == 3 && (j & 1)) {
            base = B;
        }
        const f32 Rb = 24.0f * scale * sz * (style == 1 ? 1.0f : 0.55f + 0.55f * hash01(pk, 1));
        for (i32 k = 0; k < dots; k++) {
            const f32 a = b - (f32)k * gap;
            if (a < 0.0f) break;
            const f32 q = (1.0f - 0.3f * (f32)k) * F;
            if (q <= 0.05f) continue;
            if (!willow && q <= 0.35f && (j + (i32)(20.0f * b)) % 2 == 0) continue;
            const f32 d = Rb * (1.0f - std::exp(-2.6f * a));
            const u32 c =
                (k == 0 && F > 0.6f) ? lerpc(base, 0xFFFFFFu, 0.5f) : lerpc(0x0A0A22u, base, std::min(1.0f, 1.15f * q));
            pset(W, x + (i32)(std::cos(th) * d), y + (i32)(d * std::sin(th) + droop * (a * a)), c);
        }
    }
}

}  // namespace

TEST_F(HolFireworks, ShowMatchesItsFormulas) {
    struct Case {
        i32 w, h, shells, ncol;
        f32 scale;
    };
    const Case cases[] = {
        {320, 192, 4, 3, 1.0f}, {320, 192, 6, 8, 1.15f}, {64, 64, 5, 8, 1.15f}, {480, 270, 5, 8, 3.0f}};
    for (const Case &c : cases) {
        make(c.w, c.h, 21);
        for (i32 f = 0; f < 240; ++f) {
            W->t = 0.061 * f + (f % 40 == 0 ? 3600.0 * f : 0.0);
            for (int64_t p = 0; p < (int64_t)W->w * W->h; ++p) W->px[p] = lowbias32((u32)p) & 0xFFFFFFu;
            W->cam_dy = 0;
            for (i32 i = 0; i < c.shells; ++i) ref_shell(W, i, c.ncol, c.scale);
            const std::vector<u32> want = snap(W);
            for (int64_t p = 0; p < (int64_t)W->w * W->h; ++p) W->px[p] = lowbias32((u32)p) & 0xFFFFFFu;
            W->cam_dy = 13;
            hol_fireworks(W, c.shells, c.ncol, c.scale);
            ASSERT_EQ(snap(W), want) << c.w << "x" << c.h << " t " << W->t;
        }
    }
}

// A shell's particles are kept for its cycle: a frame drawn again after
// other shows (other scales, colour counts and clocks, more shells than
// are kept) shows the same pixels as when first drawn.
TEST_F(HolFireworks, FrameIndependentOfEarlierShows) {
    struct Show {
        i32 shells, ncol;
        f32 scale;
    };
    const Show shows[] = {{6, 8, 1.15f}, {4, 3, 1.0f}, {20, 5, 0.7f}, {1, 8, 2.0f}};
    for (f64 t : {0.6, 1.2, 2.0, 5.3, 3.2e4 + 0.9}) {
        std::vector<std::vector<u32>> first;
        for (const Show &s : shows) {
            W->t = t;
            fill(W, 0);
            hol_fireworks(W, s.shells, s.ncol, s.scale);
            first.push_back(snap(W));
        }
        for (size_t n = std::size(shows); n-- > 0;) {
            W->t = t + 0.05 * (f64)n;  // another frame of the cycles between
            fill(W, 0);
            hol_fireworks(W, shows[n].shells, shows[n].ncol, shows[n].scale);
            W->t = t;
            fill(W, 0);
            hol_fireworks(W, shows[n].shells, shows[n].ncol, shows[n].scale);
            EXPECT_EQ(snap(W), first[n]) << t << " show " << n;
        }
    }
}
