// The lake guests: the dolphin's visibility and surface cut, the whale's
// facing, the jellyfish bell's width, and the fish school's lake rules.
#include <algorithm>
#include <cmath>
#include <vector>

#include "compositor/ell_upright.h"
#include "compositor/guests_draw.h"
#include "lake_fixture.h"

namespace {

using lake_test::BG;
using lake_test::px_at;

class LakeGuest : public FrameTest {
  protected:
    pl_guest g{};
    void SetUp() override {
        FrameTest::SetUp();
        W->cam_x = 1000.0;
        W->cam_dy = 0;
        frame_test::put_lake(W, 800.0, 1400.0, PL_LAKE_NORMAL, 0, 60.0f);
    }
    void put(i32 kind, f64 sx, f32 y, i32 dir = 1) {
        g = pl_guest{};
        g.kind = kind;
        g.dir = dir;
        g.x = 1000.0 + sx;
        g.y = y;
        g.vx = 30.0f * (f32)dir;
        g.rnd = 0x13579BDFu;
    }
    std::vector<px_at> draw() {
        frame_test::fill(W, BG);
        draw_guest_deep(W, &g, (i32)std::floor(W->cam_x));
        return lake_test::changed(W);
    }
};

TEST_F(LakeGuest, DolphinShowsOnlyLeapingOverDeepWater) {
    const f32 gy = (f32)W->ground_y;
    put(PL_GUEST_DOLPHIN, 80.0, gy - 12.0f);
    g.age = 0.3f;
    EXPECT_FALSE(draw().empty());
    // Its row at ground_y + 2 or lower hides it; ground_y + 1 still shows it.
    g.y = gy + 1.9f;
    EXPECT_FALSE(draw().empty());
    g.y = gy + 2.0f;
    EXPECT_TRUE(draw().empty());
    g.y = gy - 12.0f;
    // Within 28 px of a lake end.
    for (f64 x : {800.0 + 27.0, 1400.0 - 27.0}) {
        g.x = x;
        W->cam_x = x - 80.0;
        EXPECT_TRUE(draw().empty()) << x;
    }
    for (f64 x : {800.0 + 28.0 + 80.0, 1400.0 - 28.0 - 80.0}) {
        // Far enough from the ends, but the bed near the shore slopes: over
        // water at least 10 deep at x - 14, x and x + 14 it shows.
        g.x = x;
        W->cam_x = x - 80.0;
        EXPECT_FALSE(draw().empty()) << x;
    }
    W->cam_x = 1000.0;
    g.x = 1080.0;
    W->lake_on = 0;
    EXPECT_TRUE(draw().empty());
    W->lake_on = 1;
    // Water under 10 px at one sample column.
    frame_test::put_lake(W, 800.0, 1400.0, PL_LAKE_NORMAL, 0, 60.0f);
    W->lake_x0 = 1080.0 - 14.0 - 30.0;  // the bed at x - 14 lies on the shore ramp
    bool hidden = false;
    for (f64 x0 = 1000.0; x0 < 1080.0; x0 += 1.0) {
        W->lake_x0 = x0;
        const bool shallow = lake_depth(W, 1080 - 14) < 10 || lake_depth(W, 1080) < 10;
        if (1080.0 < x0 + 28.0) continue;
        EXPECT_EQ(draw().empty(), shallow) << x0;
        hidden = hidden || shallow;
    }
    EXPECT_TRUE(hidden);
}

TEST_F(LakeGuest, DolphinIsCutFlatAtTheSurfaceButItsEye) {
    const i32 gy = W->ground_y;
    for (f32 dy : {1.9f, 0.0f, -3.0f, -8.0f})
        for (f32 age : {0.0f, 0.4f, 1.1f}) {
            put(PL_GUEST_DOLPHIN, 80.0, (f32)gy + dy);
            g.age = age;
            for (const px_at &p : draw()) {
                if (p.y > gy) {
                    EXPECT_EQ(p.c, 0x101018u) << dy << " " << age;
                }
            }
        }
}

TEST_F(LakeGuest, WhaleFacesItsWay) {
    for (i32 dir : {1, -1}) {
        put(PL_GUEST_WHALE, 80.0, 60.0f, dir);
        g.age = 0.0f;  // no bob, no tail swing
        g.ph = 0.0f;
        auto px = draw();
        const i32 e = 80 + 17 * dir;
        // The white eye around column e, its pupil on the heading's side.
        EXPECT_EQ(frame_test::at(W, e - 1, 60), 0xFFFFFFu) << dir;
        EXPECT_EQ(frame_test::at(W, e, 60), 0xFFFFFFu) << dir;
        EXPECT_EQ(frame_test::at(W, dir > 0 ? e + 1 : e, 61), 0x101018u) << dir;
        // The flukes 38 px behind the centre.
        i32 lo = INT32_MAX, hi = INT32_MIN;
        for (const px_at &p : px)
            if (p.c == 0x4A668Eu) {
                lo = std::min(lo, p.x);
                hi = std::max(hi, p.x);
            }
        EXPECT_EQ((lo + hi) / 2, 80 - 38 * dir) << dir;
        // The back highlight stays on columns sx - 12 .. sx - 5 either way.
        for (i32 x = 68; x <= 75; ++x) EXPECT_EQ(frame_test::at(W, x, 52), 0x6990C9u) << dir;
        EXPECT_NE(frame_test::at(W, 76, 52), 0x6990C9u);
    }
}

TEST_F(LakeGuest, JellyfishBellIsTwentyOneOrTwentyThreeWide) {
    // e = (int)(1.4 s + 0.5): s = 0 gives e = 0, s = 0.5 gives e = 1.
    for (f32 s : {0.0f, 0.5f}) {
        put(PL_GUEST_JELLYFISH, 80.0, 60.0f);
        g.age = 0.0f;
        g.ph = std::asin(s);
        const i32 bf = 60 + (i32)std::floor(8.0f * std::sin(g.ph));
        draw();
        const u32 JELLY[4] = {0xFF6FC0u, 0x6FF2FFu, 0xC08CFFu, 0xFFA05Au};
        const u32 col = JELLY[g.rnd & 3u];
        // The bell's base row: every pixel of the run is close to the colour.
        auto near = [&](u32 p) {
            for (i32 sh = 0; sh <= 16; sh += 8)
                if (std::abs((i32)((p >> sh) & 255u) - (i32)((col >> sh) & 255u)) > 40) return false;
            return true;
        };
        i32 n = 0;
        for (i32 x = 0; x < W->w; ++x) n += near(frame_test::at(W, x, bf));
        EXPECT_EQ(n, s == 0.0f ? 21 : 23) << s;
    }
}

TEST_F(LakeGuest, FishSchoolStaysInTheLakeAndBelowTheSurface) {
    W->cam_dy = -40;
    for (u32 rnd : {1u, 0x55555555u, 0x9E3779B9u, 0xFFFFFFFFu})
        for (f64 x : {800.0 + 20.0, 900.0, 1400.0 - 30.0})
            for (f32 depth_row : {(f32)W->ground_y + 2.0f, (f32)W->ground_y + 30.0f, (f32)W->ground_y + 80.0f}) {
                put(PL_GUEST_FISH, 0.0, depth_row);
                g.rnd = rnd;
                g.x = x;
                W->cam_x = x - 80.0;
                for (const px_at &p : draw()) {
                    const i64 X = (i64)W->cam_x + p.x;
                    // A fish's body centre keeps 24 px inside the ends; its
                    // tail and body reach 5 px to either side.
                    EXPECT_GE(X, 800 + 24 - 5);
                    EXPECT_LE(X, 1400 - 24 + 5);
                    // Its body row at least 6 below the surface (eye and glint 2 above it).
                    EXPECT_GE(p.y, W->ground_y + 6 - 2);
                }
            }
    put(PL_GUEST_FISH, 80.0, (f32)W->ground_y + 30.0f);
    W->cam_x = 1000.0;
    EXPECT_FALSE(draw().empty());
    W->lake_on = 0;
    EXPECT_TRUE(draw().empty());
}

TEST_F(LakeGuest, CrabWalksOnlyWhileMoving) {
    put(PL_GUEST_CRAB, 80.0, 100.0f);
    W->cam_dy = -40;
    g.vx = 1.0f;
    g.age = 0.0f;
    const auto still = draw();
    g.age = 0.3f;  // (int)(4 age) odd
    auto later = draw();
    ASSERT_EQ(still.size(), later.size());
    for (size_t i = 0; i < still.size(); ++i) EXPECT_EQ(still[i].c, later[i].c);
    g.vx = -1.5f;
    auto walking = draw();
    bool differs = walking.size() != still.size();
    for (size_t i = 0; !differs && i < still.size(); ++i) differs = walking[i].x != still[i].x || walking[i].c != still[i].c;
    EXPECT_TRUE(differs);
    // It stands on the row above the bed: its lowest cells on row - 1.
    i32 low = INT32_MIN;
    for (const px_at &p : still)
        if (p.c != mixc(BG, PL_INK, 70)) low = std::max(low, p.y);
    EXPECT_EQ(low, 99);
}

// The jellyfish as first painted, cell by cell through blend_px.
void jelly_direct(pl_world *W, const pl_guest *g, i32 sx, i32 row) {
    const u32 JELLY[4] = {0xFF6FC0u, 0x6FF2FFu, 0xC08CFFu, 0xFFA05Au};
    const u32 c = JELLY[g->rnd & 3u];
    const i32 bf = row + sat_i32(std::floor(8.0f * std::sin(0.5f * g->age + g->ph)));
    for (i32 j = -15; j <= 15; ++j)
        for (i32 k = -15; k <= 15; ++k) {
            const i32 r2 = j * j + k * k;
            if (r2 >= 61 && r2 <= 224 && ((j + k) & 1) == 0) blend_px(W, sx + k, bf + j, c, 24);
        }
    const f32 s = std::sin(2.0f * g->age + g->ph);
    const i32 e = sat_i32(1.4f * s + 0.5f), o = sat_i32(1.6f * s + 0.5f);
    const i32 hw = 10 + e;
    const f32 fhw = (f32)hw, fbh = (f32)(7 - o);
    for (i32 L = o - 7; L <= 0; ++L)
        for (i32 d = -hw; d <= hw; ++d) {
            const f32 a = (f32)d / fhw, b = (f32)L / fbh;
            if (a * a + b * b <= 1.0f) blend_px(W, sx + d, bf + L, c, 225);
        }
    const f32 shw = (f32)hw * 0.5f, shh = (f32)(6 - o);
    for (i32 L = o - 6; L <= -1; ++L)
        for (i32 d = (-10 - e) / 2; d <= hw / 2; ++d) {
            if (d > L) continue;
            const f32 a = (f32)d / shw, b = (f32)L / shh;
            if (a * a + b * b <= 1.0f) blend_px(W, sx + d, bf + L, 0xFFFFFFu, 90);
        }
    const u32 rim = lerpc(c, 0xFFFFFFu, 0.35f);
    for (i32 x = sx - e - 10; x <= sx + e + 10; ++x) blend_px(W, x, bf + 1, rim, 240);
    for (i32 t = 0; t < 6; ++t) {
        const i32 x0 = sx - e - 9 + (t * (2 * e + 18)) / 5;
        const i32 last = (i32)((g->rnd >> (t + 3)) & 7u) + 8;
        for (i32 k = 0; k <= last; ++k) {
            const f32 fk = (f32)k;
            const i32 x = x0 + sat_i32(std::floor(std::sin(0.9f * (f32)t + 2.4f * g->age - 0.45f * fk) *
                                                      (0.18f * fk + 1.0f) + 0.5f));
            blend_px(W, x, bf + 2 + k, c, 205 - 7 * k);
        }
    }
}

// The octopus as first painted: each arm's segments one by one, each sway
// from the library's sine.
void octopus_direct(pl_world *W, const pl_guest *g, i32 sx, i32 row) {
    const u32 OCTO[4] = {0xE0508Au, 0xA77BF0u, 0xFF8A4Au, 0x000000u};
    const u32 c = OCTO[g->rnd % 3u];
    const i32 K = row + sat_i32(std::floor(2.0f * std::sin(2.6f * g->age) + 0.5f));
    ell_upright(W, sx, K, c, PL_NO_CUT, 6.0f, 5.0f);
    ell_upright(W, sx - 1, K - 1, lerpc(c, 0xFFFFFFu, 0.3f), PL_NO_CUT, 3.0f, 2.2f);
    R(W, sx - 4, K, 3, 3, 0xFFFFFFu);
    R(W, sx + 1, K, 3, 3, 0xFFFFFFu);
    const i32 a = g->dir > 0 ? sx + 1 : sx;
    R(W, a - 3, K + 1, 1, 2, PL_INK);
    R(W, a + 2, K + 1, 1, 2, PL_INK);
    const u32 tip = mulc(c, 0.8f), sucker = lerpc(c, 0xFFFFFFu, 0.35f);
    for (i32 i = 0; i < 8; ++i) {
        const i32 b = sx - 6 + (12 * i) / 7;
        for (i32 k = 0; k <= 8; ++k) {
            const f32 fk = (f32)k;
            const i32 sway =
                sat_i32(std::floor(std::sin(-0.55f * fk + 0.8f * (f32)i + 3.0f * g->age) * (0.3f * fk + 0.8f) + 0.5f));
            pset(W, b + sway - g->dir * (k / 3), K + 4 + k, k % 3 == 1 ? sucker : (k < 7 ? c : tip));
        }
    }
}

// The bell, its shine, rim and ring are blended a row at a time; over a
// speckled background, at every phase of the pulse, across the canvas edges
// and with the view panned, the pixels are the cell-by-cell ones.
TEST_F(LakeGuest, JellyfishEqualsItsCellByCellBlend) {
    std::vector<u32> want((size_t)W->w * W->h);
    u32 st = 12345u;
    for (i32 n = 0; n < 400; ++n) {
        put(PL_GUEST_JELLYFISH, (f64)((n * 37) % (W->w + 60) - 30), (f32)((n * 53) % (W->h + 60) - 30));
        g.age = 0.173f * (f32)n;
        g.ph = 0.61f * (f32)(n % 11);
        g.rnd = 0x9E3779B9u * (u32)(n + 1);
        W->cam_dy = (n % 5) - 2;
        for (u32 &p : want) p = (st = st * 1664525u + 1013904223u) >> 8;
        std::copy(want.begin(), want.end(), W->px);
        const i32 cam = (i32)std::floor(W->cam_x);
        draw_guest_deep(W, &g, cam);
        std::vector<u32> got(W->px, W->px + want.size());
        std::copy(want.begin(), want.end(), W->px);
        jelly_direct(W, &g, guest_sx(W, &g, cam), guest_row(&g));
        ASSERT_TRUE(std::equal(got.begin(), got.end(), W->px)) << "case " << n;
    }
}

// The arms' sways are worked out for all arms at once, only for the
// segments on canvas rows and the arms that can reach the canvas: over a
// speckled background, octopuses cut by every edge of the canvas (arms
// wholly above, below and beside it), either heading, late ages and a
// panned view give the segment-by-segment pixels.
TEST_F(LakeGuest, OctopusEqualsItsSegmentBySegmentForm) {
    std::vector<u32> want((size_t)W->w * W->h);
    u32 st = 777u;
    i64 painted = 0;
    for (i32 n = 0; n < 600; ++n) {
        put(PL_GUEST_OCTOPUS, (f64)((n * 29) % (W->w + 50) - 25), (f32)((n * 41) % (W->h + 50) - 25), n % 2 ? 1 : -1);
        g.age = n % 7 == 6 ? 2.5e5f + 0.37f * (f32)n : 0.131f * (f32)n;
        g.rnd = 0x9E3779B9u * (u32)(n + 3);
        W->cam_dy = (n % 5) - 2;
        for (u32 &p : want) p = (st = st * 1664525u + 1013904223u) >> 8;
        std::copy(want.begin(), want.end(), W->px);
        const i32 cam = (i32)std::floor(W->cam_x);
        draw_guest_deep(W, &g, cam);
        std::vector<u32> got(W->px, W->px + want.size());
        std::copy(want.begin(), want.end(), W->px);
        octopus_direct(W, &g, guest_sx(W, &g, cam), guest_row(&g));
        for (size_t i = 0; i < want.size(); ++i) painted += W->px[i] != want[i];
        ASSERT_TRUE(std::equal(got.begin(), got.end(), W->px)) << "case " << n;
    }
    EXPECT_GT(painted, 20000);
}

}  // namespace
