// Ambient particle layers: counts by canvas width, which way each kind
// moves, the visibility rules, the theme cross-fade and the season layers,
// and the screen-fixed drawing.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "common/ambient_reference.h"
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

// ---- The remainder and the kept draws -------------------------------------

// Equal bit for bit, any NaN equal to any other.
bool same_float(f32 a, f32 b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

// Operands for a wrap by M: zeros of both signs, whole multiples of M and
// their neighbours (where the quotient rounds onto the next number), huge
// values, infinities, NaN, any float and screen-like positions; with
// layer_places also tiny values of both signs and places as the layers
// make them (a clock of up to 1e6 s times a speed, plus a place on the
// canvas).
std::vector<f32> wrap_operands(f32 M, std::mt19937 &rng, bool layer_places) {
    const f32 inf = std::numeric_limits<f32>::infinity(), nan = std::numeric_limits<f32>::quiet_NaN();
    std::vector<f32> vs = {0.0f, -0.0f, M, -M, 2.0f * M, -3.0f * M, 1048575.0f * M, 1048576.0f * M,
                           -1048577.0f * M, 1e9f, -1e9f, 3.4e38f, inf, -inf, nan};
    if (layer_places) {
        vs.push_back(-1e-30f);
        vs.push_back(1e-30f);
    }
    for (i32 k = -2000; k <= 2000; k += 7) {
        const f32 m = (f32)k * M;
        vs.push_back(m);
        vs.push_back(std::nextafter(m, inf));
        vs.push_back(std::nextafter(m, -inf));
    }
    for (int i = 0; i < 20000; ++i) {
        u32 bits = rng();
        f32 v;
        std::memcpy(&v, &bits, sizeof v);
        vs.push_back(v);
        vs.push_back((f32)(i32)rng() / (f32)(1u << (rng() % 24)));
        if (layer_places)
            vs.push_back((f32)(rng() % 1000000) * (6.0f + (f32)(rng() % 900) / 100.0f) + (f32)(rng() % 400));
    }
    return vs;
}

// The layers wrap positions with fmod_exact, which must give fmodf's float
// bit for bit: signs of zero, exact multiples, a rounding away from one,
// quotients past 2^20 and operands that are not numbers included.
TEST(AmbientWrap, RemainderIsFmodfBitForBit) {
    const f32 inf = std::numeric_limits<f32>::infinity(), nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 spans[] = {320.0f, 480.0f, 136.0f, 205.0f, 1.0f, 7.25f, 0.1f, 3e-5f, 1e30f, 0.0f, -5.0f, inf, nan};
    std::mt19937 rng(12345);
    for (f32 M : spans) {
        const std::vector<f32> vs = wrap_operands(M, rng, false);
        for (f32 v : vs) ASSERT_TRUE(same_float(fmod_exact(v, M), fmodf(v, M))) << v << " mod " << M;
    }
}

// The layers wrap a chunk of places at once, four at a time: each must be
// the wrap of fmodf bit for bit (a group holding an operand fmodf must take,
// a remainder of zero of either sign, a remainder just below zero that
// rounds up to M), whatever the run's length and however the groups fall.
TEST(AmbientWrap, RunOfWrapsIsTheWrapOfEach) {
    const f32 inf = std::numeric_limits<f32>::infinity(), nan = std::numeric_limits<f32>::quiet_NaN();
    const f32 spans[] = {320.0f, 333.0f, 136.0f, 205.0f, 1.0f, 7.25f, 0.1f, 3e-5f, 1e30f, 0.0f, -5.0f, inf, nan};
    std::mt19937 rng(777);
    for (f32 M : spans) {
        const std::vector<f32> vs = wrap_operands(M, rng, true);
        std::vector<f32> out(vs.size() + 8);
        for (i32 start = 0; start < 4; ++start) {
            const i32 n = (i32)vs.size() - start - (start & 1);
            wrap_exact_n(vs.data() + start, n, M, out.data());
            for (i32 i = 0; i < n; ++i)
                ASSERT_TRUE(same_float(out[i], ambient_reference::wrap_direct(vs[start + i], M)))
                    << vs[start + i] << " mod " << M << " at " << i << " of " << n;
        }
    }
}

// Each kind of layer against its direct form (every particle hashed,
// placed with fmodf and drawn on its own) on a background of a few colours:
// narrow, odd and wide canvases, amounts past the kept draws and past the
// cap, clocks and cameras far out and below zero, each drawn twice (the
// second time from the kept draws).
TEST(Ambient, LayerMatchesTheDirectForm) {
    struct size {
        i32 w, h;
    };
    const size SIZES[] = {{64, 64}, {333, 197}, {320, 180}, {1001, 90}};
    const f32 AMOUNTS[] = {0.02f, 0.3f, 1.0f, 6.0f, 40.0f};
    const f64 CLOCKS[] = {0.0, 12.5, 4321.25, 9.9e5, 3.0e7, -40.0};
    const f64 CAMERAS[] = {0.0, 777.0, -1.0e7, 4.0e15};
    i32 cases = 0;
    for (const size &z : SIZES) {
        Canvas cv(z.w, z.h);
        std::vector<u32> want(cv.buf.size());
        for (i32 kind = 1; kind <= 7; ++kind)
            for (f32 amount : AMOUNTS)
                for (f64 t : CLOCKS)
                    for (f64 cam : CAMERAS) {
                        if ((cases++ % 3) != 0 && amount > 1.0f) continue;  // the long layers now and then
                        cv.W->t = t;
                        cv.W->cam_x = cam;
                        for (size_t i = 0; i < cv.buf.size(); ++i)
                            cv.buf[i] = (i / 7) % 3 == 0 ? 0x102030u : ((i / 7) % 3 == 1 ? 0x405060u : 0xFFFFFFu);
                        const std::vector<u32> start = cv.buf;
                        ambient_reference::ambient_direct(cv.W.get(), kind, amount);
                        want = cv.buf;
                        for (int twice = 0; twice < 2; ++twice) {
                            cv.buf = start;
                            cv.W->px = cv.buf.data();
                            draw_ambient(cv.W.get(), kind, amount);
                            ASSERT_TRUE(cv.buf == want) << z.w << "x" << z.h << " kind " << kind << " amount " << amount
                                                        << " t " << t << " cam " << cam << " pass " << twice;
                        }
                    }
    }
}

// The first particles' draws are kept between calls by the layer's seed and
// kind: a layer's picture may not depend on what was drawn before it.
TEST(AmbientKept, PicturesDoNotDependOnWhatWasDrawnBefore) {
    Canvas cv(320, 180);
    const u32 seeds[2] = {0xA5A5u, 0x5A5Au};
    // 1.0 is 58 particles here, 6.0 is 348 (past those kept), 0.2 is 11.
    const f32 amounts[3] = {1.0f, 6.0f, 0.2f};
    for (i32 kind : {2, 4, 5}) {
        std::vector<u32> first[2][3];
        for (int s = 0; s < 2; ++s)
            for (int a = 0; a < 3; ++a) {
                cv.W->seed = seeds[s];
                first[s][a] = cv.draw(kind, amounts[a]);
            }
        // Again, in another order and with other kinds in between.
        for (int a : {2, 0, 1})
            for (int s : {1, 0}) {
                cv.W->seed = seeds[s];
                cv.draw(7, 0.5f);
                EXPECT_TRUE(cv.draw(kind, amounts[a]) == first[s][a]) << kind << " " << s << " " << a;
            }
        cv.W->seed = seeds[0];
        EXPECT_FALSE(first[0][0] == first[1][0]) << kind;
    }
}

// Two worlds drawing the same kind with different seeds at the same time on
// two threads: each gets its own particles, every time.
TEST(AmbientKept, TwoThreadsDrawTheirOwnParticles) {
    Canvas a(320, 180), b(320, 180);
    b.W->seed = 0x5A5Au;
    const std::vector<u32> want_a = a.draw(4, 3.0f), want_b = b.draw(4, 3.0f);
    ASSERT_FALSE(want_a == want_b);
    bool same_a = true, same_b = true;
    auto paint = [](Canvas *c, const std::vector<u32> *want, bool *same) {
        for (int rep = 0; rep < 300 && *same; ++rep) *same = c->draw(4, 3.0f) == *want;
    };
    std::thread ta(paint, &a, &want_a, &same_a), tb(paint, &b, &want_b, &same_b);
    ta.join();
    tb.join();
    EXPECT_TRUE(same_a);
    EXPECT_TRUE(same_b);
}

}  // namespace
