// Particles by kind and life fraction, and the water tint.
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "compositor/lake_rows.h"
#include "compositor/pl_comp_b.h"
#include "frame_fixture.h"

namespace {

constexpr u32 BG = 0x000000u;

class Particles : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        for (auto &p : W->parts) p = pl_particle{};
        W->cam_x = 500.0;
        W->cam_dy = 0;
        frame_test::fill(W, BG);
    }
    pl_particle &emit(i32 slot, i32 kind, f64 x, f32 y, f32 f, u32 col = 0x80C040u) {
        pl_particle &p = W->parts[slot];
        p.kind = kind;
        p.x = x;
        p.y = y;
        p.life0 = 2.0f;
        p.life = 2.0f * f;
        p.col = col;
        return p;
    }
    std::set<std::pair<i32, i32>> drawn() {
        std::set<std::pair<i32, i32>> s;
        for (i32 y = 0; y < W->h; y++)
            for (i32 x = 0; x < W->w; x++)
                if (frame_test::at(W, x, y) != BG) s.insert({x, y});
        return s;
    }
};

TEST_F(Particles, BlinkingSparklesAndHearts) {
    struct {
        i32 kind;
        f32 f;
        bool shown;
    } cases[] = {
        {PK_SPARKLE, 1.0f, true},        {PK_SPARKLE, 0.26f, true},       {PK_SPARKLE, 0.25f, false},
        {PK_SPARKLE, 0.225f, true},      {PK_SPARKLE, 0.2f, false},       {PK_SPARKLE_HEAVY, 0.25f, false},
        {PK_SPARKLE_HEAVY, 0.0375f, true}, {PK_HEART, 0.25f, true},       {PK_HEART, 0.2f, false},
        {PK_HEART, 0.24f, true},         {PK_HEART, 0.5f, true},
    };
    for (auto c : cases) {
        frame_test::fill(W, BG);
        W->parts[0] = pl_particle{};
        emit(0, c.kind, 560.5, 40.5f, c.f, 0xFFFFFFu);
        draw_particles(W);
        EXPECT_EQ(!drawn().empty(), c.shown) << c.kind << " f " << c.f;
    }
}

TEST_F(Particles, SparkleIsAPlusWithDimmedArms) {
    emit(0, PK_SPARKLE, 560.9, 40.9f, 1.0f, 0xC86432u);
    draw_particles(W);
    EXPECT_EQ(drawn(), (std::set<std::pair<i32, i32>>{{60, 40}, {59, 40}, {61, 40}, {60, 39}, {60, 41}}));
    EXPECT_EQ(frame_test::at(W, 60, 40), 0xC86432u);
    EXPECT_EQ(frame_test::at(W, 59, 40), mulc(0xC86432u, 0.7f));
}

TEST_F(Particles, HeartSpriteAnchoredTwoUpAndLeft) {
    emit(0, PK_HEART, 560.0, 40.0f, 1.0f);
    draw_particles(W);
    auto s = drawn();
    EXPECT_EQ(s.size(), 2u + 5u + 3u + 1u);
    EXPECT_TRUE(s.count({59, 38}) && s.count({61, 38}) && s.count({58, 39}) && s.count({60, 41}));
    EXPECT_EQ(frame_test::at(W, 60, 41), 0xFF8FB8u);
}

TEST_F(Particles, SmokeGrowsWhileItFades) {
    emit(0, PK_SMOKE, 560.0, 40.0f, 1.0f, 0xFFFFFFu);
    draw_particles(W);
    auto s = drawn();
    EXPECT_EQ(s.size(), 9u);  // 3x3 at f = 1
    EXPECT_EQ(frame_test::at(W, 60, 40), blendc(BG, 0xFFFFFFu, 150));
    frame_test::fill(W, BG);
    W->parts[0].life = 0.2f;  // f = 0.1: R1 = 3, alpha 15
    draw_particles(W);
    EXPECT_EQ(drawn().size(), 37u);
    EXPECT_EQ(frame_test::at(W, 63, 41), blendc(BG, 0xFFFFFFu, 15));
    EXPECT_EQ(frame_test::at(W, 63, 42), BG);
}

// Puffs are blended a row at a time: over a speckled canvas, at every life
// fraction, across every edge and panned, the pixels are the ones each cell
// of the disc blended on its own gives.
TEST_F(Particles, SmokeEqualsItsCellByCellBlend) {
    std::vector<u32> start((size_t)W->w * W->h), want;
    u32 st = 77u;
    for (i32 n = 0; n < 600; n++) {
        // Half the cases with a top byte in the pixels (a blend drops it, a
        // cell left alone keeps it).
        for (u32 &p : start) p = (st = st * 1664525u + 1013904223u) >> (n % 2 ? 0 : 8);
        const f32 f = (f32)(n % 97 + 1) / 97.0f;
        const i32 x = (n * 7) % (W->w + 12) - 6, y = (n * 11) % (W->h + 12) - 6;
        W->cam_dy = n % 3 - 1;
        for (auto &p : W->parts) p = pl_particle{};
        emit(0, PK_SMOKE, 500.0 + x, (f32)y, f, 0x123456u * (u32)(n + 1));
        std::copy(start.begin(), start.end(), W->px);
        draw_particles(W);
        want = start;
        std::swap_ranges(want.begin(), want.end(), W->px);
        const i32 r1 = (i32)(3.0f * (1.0f - f)) + 1, a = (i32)(150.0f * f);
        for (i32 dy = -r1; dy <= r1; dy++)
            for (i32 dx = -r1; dx <= r1; dx++)
                if (dx * dx + dy * dy <= r1 * r1 + 1) blend_px(W, x + dx, y + dy, W->parts[0].col, a);
        ASSERT_TRUE(std::equal(want.begin(), want.end(), W->px)) << "case " << n;
    }
}

TEST_F(Particles, SquaresBarsAndFixedColours) {
    struct look {
        i32 kind;
        f32 f;
        std::set<std::pair<i32, i32>> cells;
        u32 col;  // colour at (60, 40)
    };
    const u32 C = 0x80C040u;
    const look cases[] = {
        {PK_DUST, 0.6f, {{60, 40}, {61, 40}, {60, 41}, {61, 41}}, C},
        {PK_DUST, 0.5f, {{60, 40}}, C},
        {PK_EMBER, 0.7f, {{60, 40}, {61, 40}, {60, 41}, {61, 41}}, 0xFFE45Eu},
        {PK_EMBER, 0.5f, {{60, 40}, {61, 40}, {60, 41}, {61, 41}}, 0xFFA030u},
        {PK_EMBER, 0.35f, {{60, 40}}, 0xFFA030u},
        {PK_EMBER, 0.2f, {{60, 40}}, 0xFF5A2Au},
        {PK_GLINT, 0.5f, {{60, 40}, {60, 41}}, C},
        {PK_GLINT, 0.4f, {{60, 40}}, C},
        {PK_DROP, 0.1f, {{60, 40}, {60, 41}}, C},
        {PK_BUBBLE, 0.5f, {{60, 40}, {61, 41}, {61, 40}}, 0xCFF3FFu},
        {PK_BUBBLE, 0.4f, {{60, 40}, {61, 41}}, 0xCFF3FFu},
        {PK_SPLASH, 0.6f, {{60, 40}, {61, 40}, {60, 39}}, C},
        {PK_SPLASH, 0.5f, {{60, 40}, {61, 40}}, C},
        {PK_DIRT, 0.5f, {{60, 40}, {61, 40}, {60, 41}}, C},
    };
    for (const auto &c : cases) {
        frame_test::fill(W, BG);
        emit(0, c.kind, 560.3, 40.7f, c.f, C);
        draw_particles(W);
        EXPECT_EQ(drawn(), c.cells) << c.kind << " f " << c.f;
        EXPECT_EQ(frame_test::at(W, 60, 40), c.col) << c.kind << " f " << c.f;
    }
    frame_test::fill(W, BG);
    emit(0, PK_DIRT, 560.0, 40.0f, 0.5f, C);
    draw_particles(W);
    EXPECT_EQ(frame_test::at(W, 60, 41), mulc(C, 0.7f));
}

TEST_F(Particles, FullPoolDrawsEverySlotLaterOverEarlier) {
    for (i32 i = 0; i < PL_NPARTS; i++) emit(i, PK_DROP, 500.0 + (i % 150), (f32)(2 * (i / 150)) + 10.0f, 1.0f, 0x010000u * (u32)(i + 1));
    draw_particles(W);
    EXPECT_EQ(frame_test::at(W, 191 % 150, 12), 0x010000u * 192u);  // slot 191
    // Slot 1 and a later slot on the same pixel: the later one wins.
    frame_test::fill(W, BG);
    emit(5, PK_DROP, 520.0, 30.0f, 1.0f, 0x111111u);
    emit(6, PK_DROP, 520.0, 30.0f, 1.0f, 0x222222u);
    draw_particles(W);
    EXPECT_EQ(frame_test::at(W, 20, 30), 0x222222u);
}

TEST_F(Particles, FreeSlotsUnknownKindsAndBadLives) {
    emit(0, PK_DUST, 560.0, 40.0f, 0.0f);          // life 0: free
    emit(1, PK_DUST, 562.0, 40.0f, -0.5f);         // negative life: free
    emit(2, 11, 564.0, 40.0f, 1.0f);               // unknown kind
    emit(3, -1, 566.0, 40.0f, 1.0f);               // unknown kind
    draw_particles(W);
    EXPECT_TRUE(drawn().empty());
    // No positive initial life: drawn as fresh (dust 2 x 2), no division by zero.
    pl_particle &p = emit(4, PK_DUST, 570.0, 40.0f, 1.0f);
    p.life0 = 0.0f;
    p.life = 0.3f;
    draw_particles(W);
    EXPECT_EQ(drawn().size(), 4u);
    frame_test::fill(W, BG);
    p.life0 = -1.0f;
    draw_particles(W);
    EXPECT_EQ(drawn().size(), 4u);
}

TEST_F(Particles, MoreLifeThanGivenDrawsAsFresh) {
    // A puff holding far more life than its initial life (or an infinite
    // one) is the fresh 3 x 3 puff at alpha 150, not a runaway radius.
    const f32 lives[][2] = {{1.0f, 1e-38f}, {1e30f, 1.0f}, {INFINITY, 2.0f}, {INFINITY, INFINITY}, {3.0f, 2.0f}};
    for (auto lv : lives) {
        for (i32 kind : {PK_SMOKE, PK_SPARKLE}) {
            frame_test::fill(W, BG);
            pl_particle &p = emit(0, kind, 560.0, 40.0f, 1.0f, 0xFFFFFFu);
            p.life = lv[0];
            p.life0 = lv[1];
            draw_particles(W);
            EXPECT_EQ(drawn().size(), kind == PK_SMOKE ? 9u : 5u) << lv[0] << "/" << lv[1];
            if (kind == PK_SMOKE) {
                EXPECT_EQ(frame_test::at(W, 61, 41), blendc(BG, 0xFFFFFFu, 150)) << lv[0] << "/" << lv[1];
            }
        }
    }
}

TEST_F(Particles, FarAwayParticlesAreClipped) {
    emit(0, PK_SMOKE, -1e12, 40.0f, 0.5f);
    emit(1, PK_SMOKE, 1e12, 40.0f, 0.5f);
    emit(2, PK_SMOKE, 560.0, -1e9f, 0.5f);
    emit(3, PK_SMOKE, 560.0, 1e9f, 0.5f);
    emit(4, PK_HEART, 500.0, -1.0f, 1.0f);  // partly above the canvas
    draw_particles(W);
    auto s = drawn();
    for (auto &c : s) EXPECT_LE(c.second, 1);
}

TEST_F(Particles, RowsFollowCamDy) {
    emit(0, PK_DROP, 560.0, 40.0f, 1.0f, 0x123456u);
    W->cam_dy = 9;
    draw_particles(W);
    EXPECT_EQ(frame_test::at(W, 60, 49), 0x123456u);
    EXPECT_EQ(frame_test::at(W, 60, 40), BG);
}

class WaterTint : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        W->cam_x = 3000.0;
        W->cam_dy = 0;
        W->t = 10.0;
        for (f32 &w : W->season_w) w = 0.0f;
        frame_test::put_lake(W, 3040.0, 3400.0, PL_LAKE_NORMAL, 0, 40.0f);
        frame_test::fill(W, BG);
    }
};

TEST_F(WaterTint, OnlyLakeColumnsAndOnlyWithALake) {
    W->lake_on = 0;
    draw_water_tint(W);
    EXPECT_EQ(frame_test::count(W, BG), (int64_t)W->w * W->h);
    W->lake_on = 1;
    draw_water_tint(W);
    for (i32 x = 0; x < W->w; x++) {
        const bool lake = ground_h(W, 3000 + x) < 0;
        bool touched = false;
        for (i32 y = 0; y < W->h; y++) touched |= frame_test::at(W, x, y) != BG;
        EXPECT_EQ(touched, lake) << x;
        if (!lake) continue;
        const i32 gy = W->ground_y - ground_h(W, 3000 + x);
        // Nothing above the surface row (no floes in summer) nor from the bed down.
        for (i32 y = 0; y < W->ground_y; y++) EXPECT_EQ(frame_test::at(W, x, y), BG);
        for (i32 y = gy; y < W->h; y++) EXPECT_EQ(frame_test::at(W, x, y), BG);
    }
}

TEST_F(WaterTint, DepthTintStrengthens) {
    const u32 T = lerpc(mulc(pal_water0(W), 0.45f), 0x07122Eu, 0.4f);
    // A deep column in the middle of the lake.
    const i32 x = 120;
    ASSERT_LT(ground_h(W, 3000 + x), -20);
    draw_water_tint(W);
    const i32 g = W->ground_y;
    const f32 den = 0.4f * (f32)W->h;
    for (i32 y = g + 2; y < g - ground_h(W, 3000 + x) && y < W->h; y++) {
        const i32 a = 38 + std::min(80, (i32)(80.0f * (f32)(y - g) / den));
        EXPECT_EQ(frame_test::at(W, x, y), blendc(BG, T, a)) << y;
    }
}

TEST_F(WaterTint, SurfaceDashesMoveLeft) {
    draw_water_tint(W);
    std::vector<u32> a;
    for (i32 x = 0; x < W->w; x++) a.push_back(frame_test::at(W, x, W->ground_y));
    // Seven pixels per second: one second later the pattern sits 7 columns left.
    W->t = 11.0;
    frame_test::fill(W, BG);
    draw_water_tint(W);
    i32 bright = 0;
    for (i32 x = 60; x < 150; x++) {
        if (ground_h(W, 3000 + x) >= 0 || ground_h(W, 3000 + x - 7) >= 0) continue;
        EXPECT_EQ(frame_test::at(W, x - 7, W->ground_y), a[x]) << x;
        bright += a[x] == pal_water1(W);
    }
    EXPECT_GT(bright, 20);
}

TEST_F(WaterTint, FloesOnlyInDeepEnoughWinter) {
    auto floes = [&](f32 winter) {
        W->season_w[3] = winter;
        frame_test::fill(W, BG);
        draw_water_tint(W);
        return frame_test::count(W, 0xF0F8FFu);
    };
    EXPECT_EQ(floes(0.35f), 0);
    EXPECT_GT(floes(0.36f), 0);
    EXPECT_GT(floes(1.0f), floes(0.36f));
    // A floe's inner columns rise one row above the surface.
    floes(1.0f);
    EXPECT_GT(frame_test::count(W, 0xFFFFFFu), 0);
    for (i32 x = 0; x < W->w; x++)
        if (frame_test::at(W, x, W->ground_y - 1) == 0xFFFFFFu) { EXPECT_EQ(frame_test::at(W, x, W->ground_y), 0xF0F8FFu); }
}

}  // namespace

namespace {

// Every floe on the surface row is a run of 10 to 23 columns: its two end
// columns have the pale underside and nothing above, its inner columns a
// white top above the surface and the blue underside; the floes drift left
// by 1.6 px/s.
TEST_F(WaterTint, FloeShapeAndDrift) {
    for (f32 &w : W->season_w) w = 0.0f;
    W->season_w[3] = 1.0f;
    W->cam_x = 3040.0;
    frame_test::put_lake(W, 2800.0, 3600.0, PL_LAKE_NORMAL, 0, 40.0f);
    const i32 g = W->ground_y;
    auto floe_row = [&]() {
        std::vector<bool> on(W->w);
        for (i32 x = 0; x < W->w; x++) on[x] = frame_test::at(W, x, g) == 0xF0F8FFu;
        return on;
    };
    frame_test::fill(W, BG);
    draw_water_tint(W);
    const std::vector<bool> on = floe_row();
    i32 runs = 0;
    for (i32 x = 0; x < W->w;) {
        if (!on[x]) {
            x++;
            continue;
        }
        i32 e = x;
        while (e < W->w && on[e]) e++;
        // Whole runs only (not cut by the canvas edge); two floes may touch.
        if (x > 0 && e < W->w) {
            runs++;
            EXPECT_EQ(frame_test::at(W, x, g + 1), 0xCFE8F6u) << x;
            EXPECT_EQ(frame_test::at(W, x, g - 1), BG) << x;
            EXPECT_EQ(frame_test::at(W, e - 1, g + 1), 0xCFE8F6u) << e - 1;
            EXPECT_EQ(frame_test::at(W, e - 1, g - 1), BG) << e - 1;
            for (i32 i = x + 1; i < e - 1; i++) {
                if (frame_test::at(W, i, g - 1) != 0xFFFFFFu) continue;  // an end where two floes touch
                EXPECT_EQ(frame_test::at(W, i, g + 1), 0xA8CCE4u) << i;
            }
            EXPECT_GE(e - x, 10) << x;
        }
        x = e;
    }
    EXPECT_GT(runs, 2);
    // 1.6 px/s: at t = 10 the drift is 16 columns, at t = 13.125 it is 21.
    W->t = 13.125;
    frame_test::fill(W, BG);
    draw_water_tint(W);
    const std::vector<bool> later = floe_row();
    for (i32 x = 0; x + 5 < W->w; x++) EXPECT_EQ(later[x], on[x + 5]) << x;
}

// The depth tint over a canvas of colour runs of every length and phase
// (runs of equal colours are where a mixed result is reused) against
// mixc pixel by pixel, on odd, tiny and multi-chunk canvases and with the
// camera looking down and up, on the processor's path and on the
// four-cell one. Rows g and g + 1 get the surface dashes and glints after
// the tint, so they are left out.
TEST(WaterTintDepth, EqualsThePerPixelMixOverRunsOfColour) {
    struct size_case {
        i32 w, h, cam_dy;
    };
    const size_case CASES[] = {{160, 120, 0}, {37, 50, -20}, {3, 40, 0}, {1030, 60, -5}, {7, 90, 8}, {517, 33, 0}};
    pl_set_clock(frame_test::fixed_clock, &frame_test::fixed_date());
    for (const size_case &sc : CASES) {
        pl_world *W = pl_create(sc.w, sc.h, 3);
        ASSERT_NE(W, nullptr);
        W->cam_x = 3000.0;
        W->cam_dy = sc.cam_dy;
        W->t = 10.0;
        for (f32 &w : W->season_w) w = 0.0f;
        // Banks on the canvas for the wide ones, water past both edges for
        // the narrow ones.
        frame_test::put_lake(W, sc.w > 100 ? 3030.0 : 2000.0, sc.w > 100 ? 3000.0 + sc.w - 25 : 5000.0,
                             PL_LAKE_DEEP, 0, 70.0f);
        const u32 COLS[3] = {0x123456u, 0x123456u, 0xFFEEDDu};
        u32 state = 12345u;
        i32 left = 0;
        u32 col = 0;
        for (int64_t k = 0; k < (int64_t)W->w * W->h; k++) {
            if (left == 0) {
                state = state * 1664525u + 1013904223u;
                left = 1 + (i32)((state >> 8) % 11u);
                col = (state >> 20) % 4u == 3 ? (state | 0xFF000000u) : COLS[(state >> 20) % 3u];
            }
            W->px[k] = col;
            left--;
        }
        std::vector<u32> want(W->px, W->px + (int64_t)W->w * W->h);
        const u32 T = lerpc(mulc(pal_water0(W), 0.45f), 0x07122Eu, 0.4f);
        const i32 g = W->ground_y;
        const f32 den = 0.4f * (f32)W->h;
        int64_t tinted = 0;
        for (i32 x = 0; x < W->w; x++) {
            const i32 gh = ground_h(W, 3000 + x);
            if (gh >= 0) continue;
            for (i32 y = g + 1; y < g - gh; y++) {
                const i32 s = y + W->cam_dy;
                if (s < 0 || s >= W->h) continue;
                const i32 a = 38 + std::min(80, (i32)(80.0f * (f32)(y - g) / den));
                u32 &p = want[(int64_t)s * W->w + x];
                p = mixc(p, T, a);
                tinted++;
            }
        }
        EXPECT_GT(tinted, 0) << sc.w << "x" << sc.h;
        // On the processor's path and on the four-cell one.
        const std::vector<u32> canvas(W->px, W->px + (int64_t)W->w * W->h);
        for (bool narrow : {false, true}) {
            std::copy(canvas.begin(), canvas.end(), W->px);
            const bool was = water_tint_narrow(narrow);
            draw_water_tint(W);
            water_tint_narrow(was);
            for (i32 s = 0; s < W->h; s++) {
                const i32 y = s - W->cam_dy;
                if (y == g || y == g + 1) continue;
                for (i32 x = 0; x < W->w; x++)
                    ASSERT_EQ(frame_test::at(W, x, s), want[(int64_t)s * W->w + x])
                        << sc.w << "x" << sc.h << " column " << x << " row " << s << " narrow " << narrow;
            }
        }
        pl_destroy(W);
    }
    pl_set_clock(nullptr, nullptr);
}

}  // namespace
