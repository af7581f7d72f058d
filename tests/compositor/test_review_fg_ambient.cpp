// Ambient layers: which way each kind moves. A canvas 100 px wide with an
// amount of 0.05 draws exactly one particle (base 24, (int)(0.05 * 24) = 1),
// whose place can then be followed over time and camera travel.
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "compositor/pl_comp_b.h"
#include "frame_fixture.h"

namespace {

constexpr u32 BG = 0x000000u;

struct OneParticle {
    std::unique_ptr<pl_world> W = std::make_unique<pl_world>();
    std::vector<u32> buf;
    OneParticle() {
        buf.assign((size_t)100 * 200, BG);
        W->w = 100;
        W->h = 200;
        W->ground_y = 152;
        W->px = buf.data();
        W->seed = 0x5EEDu;
        W->cam_x = 400.0;
        for (i32 k = 0; k < PL_PAL_WORDS; k++) W->pal[k] = PALS[0][k];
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

}  // namespace
