// Ambient particle layers: counts by canvas width, which way each kind
// moves, the visibility rules, the theme cross-fade and the season layers,
// and the screen-fixed drawing.
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "compositor/pl_comp_b.h"
#include "frame_fixture.h"

namespace {

constexpr u32 BG = 0x000000u;
constexpr i32 STREAKS = 6;

// A world of any width over its own canvas (the lifecycle clamps sizes).
struct Canvas {
    std::unique_ptr<pl_world> W = std::make_unique<pl_world>();
    std::vector<u32> buf;
    Canvas(i32 w, i32 h) {
        buf.assign((size_t)w * h, BG);
        W->w = w;
        W->h = h;
        W->ground_y = (i32)(0.76f * (f32)h);
        W->px = buf.data();
        W->seed = 0xA5A5u;
        W->t = 12.5;
        W->cam_x = 777.0;
        for (i32 k = 0; k < PL_PAL_WORDS; k++) W->pal[k] = PALS[0][k];
    }
    std::vector<u32> draw(i32 kind, f32 amount) {
        std::fill(buf.begin(), buf.end(), BG);
        draw_ambient(W.get(), kind, amount);
        return buf;
    }
};

// The number of particles of a layer is (int)(amount * base), with base
// trunc(70 w / 384) held to 24..170: one more particle changes the picture,
// an amount that truncates to the same count does not.
TEST(Ambient, ParticleCountFollowsTheWidth) {
    struct {
        i32 w;
        i32 base;
    } cases[] = {{64, 24}, {131, 24}, {384, 70}, {500, 91}, {932, 169}, {933, 170}, {2000, 170}};
    for (auto c : cases) {
        Canvas cv(c.w, 200);
        // Light streaks: three pixels each, always drawn.
        const auto full = cv.draw(STREAKS, 1.0f);
        // Just below the next whole count: the same particles.
        EXPECT_TRUE(cv.draw(STREAKS, ((f32)c.base + 0.9f) / (f32)c.base) == full) << c.w;
        // One particle more.
        EXPECT_FALSE(cv.draw(STREAKS, ((f32)c.base + 1.05f) / (f32)c.base) == full) << c.w;
        // One particle less.
        EXPECT_FALSE(cv.draw(STREAKS, ((f32)c.base - 0.95f) / (f32)c.base) == full) << c.w;
    }
}

TEST(Ambient, NothingForKindZeroUnknownKindsOrTinyAmounts) {
    Canvas cv(200, 120);
    const std::vector<u32> empty(cv.buf.size(), BG);
    for (i32 kind : {0, 8, 9, -1, 1000}) EXPECT_TRUE(cv.draw(kind, 1.0f) == empty) << kind;
    for (i32 kind = 1; kind <= 7; kind++) {
        EXPECT_TRUE(cv.draw(kind, 0.0199f) == empty) << kind;
        EXPECT_TRUE(cv.draw(kind, -1.0f) == empty) << kind;
        EXPECT_TRUE(cv.draw(kind, NAN) == empty) << kind;
    }
}

TEST(Ambient, EveryKindStaysInTheBandAboveTheGround) {
    for (i32 kind = 1; kind <= 7; kind++) {
        Canvas cv(300, 160);
        for (f64 t : {0.0, 3.3, 47.9, 1234.5}) {
            cv.W->t = t;
            auto px = cv.draw(kind, 1.0f);
            i32 drawn = 0;
            for (i32 y = 0; y < cv.W->h; y++)
                for (i32 x = 0; x < cv.W->w; x++) {
                    if (px[(size_t)y * cv.W->w + x] == BG) continue;
                    drawn++;
                    // Leaves and snow may reach one row below the band with
                    // their second row; on this canvas the fireflies' 6-row
                    // bob stays above 0.95 of the band plus 6.
                    EXPECT_LE(y, cv.W->ground_y + 1) << "kind " << kind;
                }
            EXPECT_GT(drawn, 0) << "kind " << kind << " t " << t;
        }
    }
}

// ---- Motion ----------------------------------------------------------------
// Which way each kind moves. A canvas 100 px wide with an amount of 0.05
// draws exactly one particle (base 24, (int)(0.05 * 24) = 1), whose place
// can then be followed over time and camera travel.

struct OneParticle : Canvas {
    OneParticle() : Canvas(100, 200) {
        W->seed = 0x5EEDu;
        W->cam_x = 400.0;
    }
    // The particle's anchor: the top-left pixel, or the lowest one when
    // `lowest`; nothing when it is hidden.
    std::optional<std::pair<i32, i32>> place(i32 kind, f64 t, bool lowest = false) {
        W->t = t;
        std::fill(buf.begin(), buf.end(), BG);
        draw_ambient(W.get(), kind, 0.05f);
        std::optional<std::pair<i32, i32>> p;
        for (i32 y = 0; y < W->h; y++)
            for (i32 x = 0; x < W->w; x++) {
                if (buf[(size_t)y * W->w + x] == BG) continue;
                if (!p || (lowest ? y > p->second : (y < p->second || (y == p->second && x < p->first)))) p = {{x, y}};
            }
        return p;
    }
};

TEST(AmbientMotion, OneParticleForASmallAmountOnANarrowCanvas) {
    OneParticle o;
    o.place(4, 3.0);
    i32 n = 0;
    for (u32 c : o.buf) n += c != BG;
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 4);  // one snowflake: 1 x 1 or 2 x 2
}

// Over 0.25 s a falling kind drops by its speed range (per kind, for depths
// 0.35..1) and motes rise; a wrap over the band may happen at most twice in
// twenty-four intervals.
TEST(AmbientMotion, FallingAndRisingSpeeds) {
    struct {
        i32 kind;
        f32 lo, hi;  // px/s, positive down
        bool lowest;
    } cases[] = {{1, 7 * 0.35f + 9, 16, false},
                 {2, 6 * 0.35f + 6, 12, false},
                 {4, 14 * 0.35f + 12, 26, false},
                 {3, -23, -(14 * 0.35f + 9), true}};
    for (auto c : cases) {
        OneParticle o;
        i32 wraps = 0, checked = 0;
        for (i32 k = 0; k < 24; k++) {
            const f64 t0 = 5.0 + 0.45 * k;
            auto a = o.place(c.kind, t0, c.lowest), b = o.place(c.kind, t0 + 0.25, c.lowest);
            if (!a || !b) continue;  // a mote may blink out
            const i32 dy = b->second - a->second;
            if (std::abs(dy) > 60) {
                wraps++;
                continue;
            }
            checked++;
            EXPECT_GE(dy, (i32)floorf(c.lo * 0.25f) - 1) << "kind " << c.kind << " t " << t0;
            EXPECT_LE(dy, (i32)ceilf(c.hi * 0.25f) + 1) << "kind " << c.kind << " t " << t0;
        }
        EXPECT_LE(wraps, 2) << "kind " << c.kind;
        EXPECT_GE(checked, 6) << "kind " << c.kind;
    }
}

TEST(AmbientMotion, StreaksRushLeft) {
    OneParticle o;
    i32 checked = 0;
    for (i32 k = 0; k < 10; k++) {
        const f64 t0 = 2.0 + 0.6 * k;
        auto a = o.place(6, t0), b = o.place(6, t0 + 0.2);
        ASSERT_TRUE(a && b);
        const i32 dx = b->first - a->first;
        if (dx > 0) continue;  // wrapped round the canvas width
        checked++;
        // (36 d + 46) px/s for d in 0.35 .. 1: 11.7 .. 16.4 px in 0.2 s.
        EXPECT_LE(dx, -11) << t0;
        EXPECT_GE(dx, -18) << t0;
    }
    EXPECT_GE(checked, 8);
}

TEST(AmbientMotion, TwinklesStayPutButScrollWithTheCamera) {
    OneParticle o;
    // Find a moment when the twinkle shows.
    f64 t = -1.0;
    for (f64 s = 0.0; s < 10.0 && t < 0.0; s += 0.05)
        if (o.place(7, s)) t = s;
    ASSERT_GE(t, 0.0);
    const auto a = *o.place(7, t);
    // Time alone does not move it (only its blinking changes).
    for (f64 s = t; s < t + 20.0; s += 0.37) {
        auto p = o.place(7, s);
        if (p) {
            EXPECT_EQ(p->first, a.first) << s;
        }
    }
    // The camera 10 px on: 0.5 d * 10 = 1.75 .. 5 px to the left.
    o.W->cam_x += 10.0;
    const auto b = o.place(7, t);
    ASSERT_TRUE(b);
    EXPECT_LE(b->first - a.first, -1);
    EXPECT_GE(b->first - a.first, -6);
    EXPECT_EQ(b->second, a.second);
}

// ---- Layers ----------------------------------------------------------------

class AmbientLayers : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        W->t = 20.0;
        W->cam_x = 1500.0;
        W->cam_dyf = 0.0f;
        W->cam_dy = 0;
        W->space_k = 0.0f;
        for (f32 &w : W->season_w) w = 0.0f;
        W->theme = PL_THEME_DAY;
        W->theme_next = PL_THEME_DESERT;
        W->theme_mix = 0.0f;
    }
    std::vector<u32> layers() {
        frame_test::fill(W, BG);
        draw_ambient_layers(W);
        return std::vector<u32>(W->px, W->px + W->w * W->h);
    }
    std::vector<u32> manual(const std::vector<std::pair<i32, f32>> &calls) {
        frame_test::fill(W, BG);
        const i32 saved = W->cam_dy;
        W->cam_dy = 0;
        for (auto &c : calls) draw_ambient(W, c.first, c.second);
        W->cam_dy = saved;
        return std::vector<u32>(W->px, W->px + W->w * W->h);
    }
};

TEST_F(AmbientLayers, ThemeCrossFadeDrawsBothKinds) {
    // Day carries petals (2), desert light streaks (6).
    W->theme_mix = 0.3f;
    EXPECT_TRUE(layers() == manual({{2, 0.7f}, {6, 0.3f}}));
    // Equal kinds (day to dawn both petals): one call with the whole amount.
    W->theme = PL_THEME_DAWN;
    W->theme_next = PL_THEME_DAY;
    W->theme_mix = 0.6f;
    EXPECT_TRUE(layers() == manual({{2, 1.0f}}));
}

TEST_F(AmbientLayers, SeasonLayersAfterTheTheme) {
    W->theme = PL_THEME_NIGHT;
    W->theme_next = PL_THEME_NIGHT;  // fireflies
    W->season_w[0] = 0.4f;
    W->season_w[1] = 0.9f;  // summer adds nothing
    W->season_w[2] = 0.05f;  // at the threshold: nothing
    W->season_w[3] = 0.6f;
    EXPECT_TRUE(layers() == manual({{5, 1.0f}, {2, 0.4f * 0.85f}, {4, 0.6f * 0.85f}}));
}

TEST_F(AmbientLayers, VisibilityFadesWithSpaceAndTheCameraBelowGround) {
    const std::vector<u32> empty((size_t)W->w * W->h, BG);
    W->space_k = 1.0f;
    EXPECT_TRUE(layers() == empty);
    W->space_k = 0.5f;
    EXPECT_TRUE(layers() == manual({{2, 0.5f}}));
    W->space_k = 0.0f;
    W->cam_dyf = -0.3f * (f32)W->h;
    EXPECT_TRUE(layers() == empty);
    W->cam_dyf = -0.15f * (f32)W->h;
    EXPECT_TRUE(layers() == manual({{2, 0.5f}}));
    W->cam_dyf = 40.0f;  // panned up: full
    EXPECT_TRUE(layers() == manual({{2, 1.0f}}));
}

TEST_F(AmbientLayers, DrawnFixedToTheScreenAndCamDyRestored) {
    W->cam_dy = 23;
    const auto got = layers();
    EXPECT_EQ(W->cam_dy, 23);
    W->cam_dy = 0;
    EXPECT_TRUE(got == layers());
    // Nothing below the ground row's band (leaves and snow reach one row on).
    W->season_w[3] = 1.0f;
    W->season_w[2] = 1.0f;
    auto px = layers();
    for (i32 y = W->ground_y + 2; y < W->h; y++)
        for (i32 x = 0; x < W->w; x++) EXPECT_EQ(px[(size_t)y * W->w + x], BG);
}

}  // namespace
