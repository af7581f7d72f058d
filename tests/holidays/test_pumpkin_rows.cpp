// The pumpkin and jack-o'-lantern bodies come from row runs kept once per
// radius, and the jack's glow leaves out the middle the body covers right
// after it: both must give the pixels of the written rules at every radius
// (inside the kept range, at its end and beyond it), wherever the canvas
// cuts them.
#include <cmath>

#include "prop_canvas.h"

namespace {

using prop_test::Canvas;

constexpr u32 BG = 0x102030u, BODY = 0xE8742Au;

// The body's written rule: |dx|, |dy| <= r + 3 and
// (dx / (r + 2))^2 + (dy / r)^2 <= 1 in single precision; nothing when the
// half-width r + 3 reaches the painter's limit of 32.
bool body_rule(i32 r, i32 dx, i32 dy) {
    if (r + 3 >= 32 || std::abs(dx) > r + 3 || std::abs(dy) > r + 3) return false;
    const f32 p = (f32)dx / (f32)(r + 2), q = (f32)dy / (f32)r;
    return p * p + q * q <= 1.0f;
}

struct place {
    i32 w, h, cx, ybot, cam_dy;
};

}  // namespace

TEST(PumpkinRows, BodyIsTheWrittenEllipseAtEveryRadius) {
    for (i32 r = 0; r <= 31; r++) {
        const place places[] = {
            {120, 110, 60, 90, 0},  // whole
            {120, 110, 3, 90, 0},   // cut by the left edge
            {121, 110, 118, 50, 0},  // cut by the right edge, odd width
            {120, 110, 60, 9, 0},   // cut by the top
            {120, 30, 60, 40, -5},  // cut by the bottom, camera shifted
            {7, 5, 3, 4, 1},        // tiny canvas
        };
        for (const place &p : places)
            for (bool jack : {false, true}) {
                auto paint = [&](pl_world *W) {
                    W->cam_dy = p.cam_dy;
                    W->t = 1.25;
                    if (jack)
                        hol_jack(W, p.cx, p.ybot, r, r);
                    else
                        hol_pumpkin(W, p.cx, p.ybot, r);
                };
                Canvas a(p.w, p.h, BG), b(p.w, p.h, BG);
                // a: the written body painted first, then the prop over it.
                const i32 cy = p.ybot - r;
                for (i32 y = 0; y < p.h; y++)
                    for (i32 x = 0; x < p.w; x++)
                        if (body_rule(r, x - p.cx, y - p.cam_dy - cy)) a.W->px[(size_t)y * p.w + x] = BODY;
                paint(a.W.get());
                paint(b.W.get());
                ASSERT_TRUE(b.guards_intact()) << r;
                // Every written cell is painted by the prop itself ...
                ASSERT_EQ(a.pixels(), b.pixels()) << "r " << r << " jack " << jack << " at " << p.cx << "," << p.ybot;
                // ... and no cell outside the rule takes the body colour.
                for (i32 y = 0; y < p.h; y++)
                    for (i32 x = 0; x < p.w; x++)
                        if (b.at(x, y) == BODY) {
                            ASSERT_TRUE(body_rule(r, x - p.cx, y - p.cam_dy - cy))
                                << "r " << r << " jack " << jack << " at " << x << "," << y;
                        }
            }
    }
}

TEST(PumpkinRows, JackGlowIsTheCheckerDiscBesideTheBody) {
    // Cells dx + dy even with dx^2 + dy^2 < (r + 5)^2 + 6 and |dx| <= r + 7
    // that the body and face leave uncovered show the glow; no other does.
    for (i32 r = 4; r <= 29; r++)
        for (i32 cx : {60, 2, 117}) {
            const i32 ybot = 90, cy = ybot - r;
            std::set<std::pair<i32, i32>> covered;
            const auto glow = prop_test::blended_cells(
                [&](pl_world *W) {
                    W->t = 0.3;
                    hol_jack(W, cx, ybot, r, 1);
                },
                &covered, 120, 110);
            const i32 lim = (r + 5) * (r + 5) + 6;
            auto want = prop_test::checker_cells(
                cx, cy, r + 7, -(r + 5), r + 5, [lim](i32 dx, i32 dy) { return dx * dx + dy * dy < lim; }, covered);
            std::erase_if(want, [](const std::pair<i32, i32> &c) {
                return c.first < 0 || c.first >= 120 || c.second < 0 || c.second >= 110;
            });
            EXPECT_EQ(glow, want) << "r " << r << " cx " << cx;
        }
}
