// The span painters of the panel rows against the direct per-pixel
// formulas they replace: the dithered ring, the glow discs (plain and
// checkered) and the sprite tables. Centres run over the canvas edges,
// beyond them and far outside, with cam_dy both ways, on a canvas that is
// not a plain colour so a missed or doubled blend shows.
#include <cmath>

#include "panel_fixture.h"
#include "panels/panel_util.h"

namespace {

void noise_fill(PanelCanvas &C, u32 seed) {
    for (i32 i = 0; i < C.W->w * C.W->h; i++) C.W->px[i] = lowbias32((u32)i * 0x9E3779B1u ^ seed);  // top byte too: a blend clears it
}

// The ring exactly as written: every pixel of the box tested on its own.
void ring_direct(pl_world *W, i32 cx, i32 cy, i32 rx, i32 ry, i32 rows, f32 inner, u32 col, i32 a) {
    for (i32 dy = -rows; dy <= rows; dy++)
        for (i32 dx = -rx; dx <= rx; dx++) {
            if (((dx + dy) & 1) != 0) continue;
            const f32 qy = (f32)dy / (f32)ry, qx = (f32)dx / (f32)rx;
            const f32 e = qy * qy + qx * qx;
            if (inner < e && e < 1.0f) blend_px(W, cx + dx, cy + dy, col, a);
        }
}

void disc_direct(pl_world *W, i32 x, i32 y, i32 r, i32 lim, bool checker, u32 col, i32 a) {
    for (i32 j = -r; j <= r; j++)
        for (i32 i = -r; i <= r; i++)
            if (i * i + j * j < lim && (!checker || ((i + j) & 1) == 0)) blend_px(W, x + i, y + j, col, a);
}

struct place {
    i32 x, y, dy;
};
constexpr place PLACES[] = {{50, 30, 0},   {0, 0, 0},     {-3, 20, 0},   {99, 59, 0},   {103, 40, 0},
                            {60, -2, 0},   {30, 70, -15}, {20, 10, 9},   {-40, 30, 0},  {140, 30, 0},
                            {50, 200, -170}, {1, 59, 0},  {98, 1, 0},    {-2000000, 5, 0}, {2000000, 5, 0}};

}  // namespace

TEST(PanelSpans, RingMatchesThePerPixelTest) {
    struct ring {
        i32 rx, ry, rows;
        f32 inner;
        i32 a;
    };
    constexpr ring RINGS[] = {{40, 30, 24, 0.45f, 22}, {23, 20, 14, 0.45f, 22}, {5, 3, 3, 0.2f, 255},
                              {1, 1, 1, 0.0f, 100},    {17, 40, 40, 0.9f, 7},   {60, 12, 12, 0.45f, 22},
                              {9, 9, 12, 0.45f, 300},  {30, 25, 20, 1.2f, 22}};
    for (const ring &g : RINGS)
        for (const place &p : PLACES) {
            PanelCanvas A(100, 60), B(100, 60);
            noise_fill(A, 7u), noise_fill(B, 7u);
            A.W->cam_dy = B.W->cam_dy = p.dy;
            panel_util::ring_blend(A.W.get(), p.x, p.y, g.rx, g.ry, g.rows, g.inner, 0x7DF9FFu, g.a);
            ring_direct(B.W.get(), p.x, p.y, g.rx, g.ry, g.rows, g.inner, 0x7DF9FFu, g.a);
            EXPECT_TRUE(A.same_rect(B, 0, 0, 100, 60)) << g.rx << "x" << g.ry << " at " << p.x << "," << p.y;
            EXPECT_TRUE(A.guards_intact());
        }
}

TEST(PanelSpans, DiscsMatchThePerPixelTest) {
    struct disc {
        i32 r, lim;
        bool checker;
        i32 a;
    };
    constexpr disc DISCS[] = {{9, 81, true, 26}, {9, 81, true, 32}, {5, 36, true, 30}, {3, 9, false, 55},
                              {5, 24, false, 40}, {4, 100, false, 255}, {6, 1, true, 10}, {2, 0, false, 10}};
    for (const disc &d : DISCS)
        for (const place &p : PLACES) {
            PanelCanvas A(100, 60), B(100, 60);
            noise_fill(A, 3u), noise_fill(B, 3u);
            A.W->cam_dy = B.W->cam_dy = p.dy;
            panel_util::disc_blend(A.W.get(), p.x, p.y, d.r, d.lim, d.checker, 0xFFC860u, d.a);
            disc_direct(B.W.get(), p.x, p.y, d.r, d.lim, d.checker, 0xFFC860u, d.a);
            EXPECT_TRUE(A.same_rect(B, 0, 0, 100, 60)) << d.r << "/" << d.lim << " at " << p.x << "," << p.y;
            EXPECT_TRUE(A.guards_intact());
        }
}

TEST(PanelSpans, RectMatchesR) {
    constexpr i32 XS[] = {-2147483647 - 1, -70, -5, -1, 0, 1, 3, 37, 98, 99, 100, 150, 2147483647};
    constexpr i32 WS[] = {-3, 0, 1, 2, 3, 4, 5, 7, 8, 9, 64, 101, 300, 2147483647};
    constexpr i32 DYS[] = {0, -17, 23};
    i32 n = 0;
    for (i32 x : XS)
        for (i32 w : WS)
            for (i32 dy : DYS) {
                PanelCanvas A(100, 60), B(100, 60);
                noise_fill(A, 11u), noise_fill(B, 11u);
                A.W->cam_dy = B.W->cam_dy = dy;
                const i32 y = XS[(n + 3) % 13] / 2 + 30, h = WS[n % 14];
                n++;
                panel_util::rect(A.W.get(), x, y, w, h, 0x123456u);
                R(B.W.get(), x, y, w, h, 0x123456u);
                EXPECT_TRUE(A.same_rect(B, 0, 0, 100, 60)) << x << "," << y << " " << w << "x" << h << " dy " << dy;
                EXPECT_TRUE(A.guards_intact());
            }
}

// blend_every_other against blendc cell by cell at every alpha (the lanes
// take a shorter product up to 128 and the whole one above), every parity
// of the reference, runs of every length across both row ends, over
// pixels of every channel value both ways of the colour.
TEST(PanelSpans, EveryOtherBlendMatchesBlendcAtEveryAlpha) {
    constexpr i32 W = 37;
    u32 row[W], want[W];
    for (i32 a = -2; a <= 260; a++)
        for (i32 k = 0; k < 12; k++) {
            const u32 col = k & 1 ? 0xFF00FFu : lowbias32((u32)(a * 12 + k)) & 0xFFFFFFu;
            const int64_t x0 = (k * 5) % 9 - 3, x1 = x0 + (a * 7 + k * 3) % 45, ref = k;
            for (i32 i = 0; i < W; i++) row[i] = want[i] = lowbias32((u32)(i * 131 + a * 7 + k));
            for (int64_t x = x0 < 0 ? 0 : x0; x <= x1 && x < W; x++)
                if (((x - ref) & 1) == 0) want[x] = blendc(want[x], col, a);
            panel_util::blend_every_other(row, W, x0, x1, ref, col, a);
            for (i32 i = 0; i < W; i++) ASSERT_EQ(row[i], want[i]) << "a " << a << " k " << k << " x " << i;
        }
}

// copy_words against a plain copy: every length up to past two blocks of
// four, at every alignment of source and destination, touching nothing
// before or after the destination's run.
TEST(PanelSpans, CopyWordsCopiesExactlyTheRun) {
    u32 src[64], dst[80], want[80];
    for (i32 i = 0; i < 64; i++) src[i] = lowbias32((u32)i + 7u);
    for (i32 n = 0; n <= 41; n++)
        for (i32 so = 0; so < 4; so++)
            for (i32 d0 = 0; d0 < 4; d0++) {
                for (i32 i = 0; i < 80; i++) dst[i] = want[i] = 0xDEAD0000u + (u32)i;
                for (i32 i = 0; i < n; i++) want[8 + d0 + i] = src[so + i];
                panel_util::copy_words(dst + 8 + d0, src + so, n);
                for (i32 i = 0; i < 80; i++) ASSERT_EQ(dst[i], want[i]) << "n " << n << " at " << i;
            }
}

TEST(PanelSpans, EllipsePairMatchesTwoEllipses) {
    struct pair {
        i32 rx, ry, rx2, ry2;
    };
    constexpr pair PAIRS[] = {{58, 35, 57, 34}, {41, 29, 40, 28}, {5, 3, 4, 2}, {1, 1, 0, 0},
                              {10, 10, 12, 4}, {3, 12, 9, 2},   {20, 1, 19, 1}, {30, 22, 1, 21}};
    for (const pair &q : PAIRS)
        for (const place &p : PLACES) {
            PanelCanvas A(100, 60), B(100, 60);
            noise_fill(A, 5u), noise_fill(B, 5u);
            A.W->cam_dy = B.W->cam_dy = p.dy;
            panel_util::ellipse_pair(A.W.get(), p.x, p.y, q.rx, q.ry, 0x2A1A10u, q.rx2, q.ry2, 0x0C0706u);
            panel_util::ellipse(B.W.get(), p.x, p.y, q.rx, q.ry, 0x2A1A10u);
            panel_util::ellipse(B.W.get(), p.x, p.y, q.rx2, q.ry2, 0x0C0706u);
            EXPECT_TRUE(A.same_rect(B, 0, 0, 100, 60)) << q.rx << "x" << q.ry << " at " << p.x << "," << p.y;
            EXPECT_TRUE(A.guards_intact());
        }
}

TEST(PanelSpans, RingLeavesOnlyTheHiddenRectangleAlone) {
    constexpr i32 HIDDEN[][4] = {{40, 20, 60, 40}, {-5, -5, 10, 70}, {90, 0, 130, 10}, {50, 30, 50, 30}, {0, 0, -1, -1}};
    for (const auto &hd : HIDDEN)
        for (const place &p : PLACES) {
            PanelCanvas A(100, 60), B(100, 60);
            noise_fill(A, 9u), noise_fill(B, 9u);
            A.W->cam_dy = B.W->cam_dy = p.dy;
            panel_util::ring_blend(A.W.get(), p.x, p.y, 45, 30, 24, 0.45f, 0xFF7AD9u, 22, hd);
            ring_direct(B.W.get(), p.x, p.y, 45, 30, 24, 0.45f, 0xFF7AD9u, 22);
            // Outside the hidden rectangle the two agree; inside A is untouched.
            PanelCanvas O(100, 60);
            noise_fill(O, 9u);
            O.W->cam_dy = p.dy;
            for (i32 y = 0; y < 60; y++)
                for (i32 x = 0; x < 100; x++) {
                    const i64 wy = (i64)y - p.dy;
                    const bool in = x >= hd[0] && x <= hd[2] && wy >= hd[1] && wy <= hd[3];
                    ASSERT_EQ(A.at(x, y), in ? O.at(x, y) : B.at(x, y)) << x << "," << y;
                }
        }
}

// The line against the written walk with every pixel clipped on its own:
// ends on, across and beyond every edge (a line left out because its ends'
// rectangle misses the canvas must draw nothing there), with cam_dy both
// ways, caps that cut the walk short, and ends far outside.
TEST(PanelSpans, LineMatchesTheWalkClippedPixelByPixel) {
    auto walk = [](pl_world *W, i32 x0, i32 y0, i32 x1, i32 y1, u32 col, i32 cap) {
        i64 x = x0, y = y0;
        const i64 dx = std::llabs((i64)x1 - x0), dy = -std::llabs((i64)y1 - y0);
        const i64 sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        i64 err = dx + dy;
        for (i32 n = 0; n < cap; n++) {
            pset(W, (i32)x, (i32)y, col);
            if (x == x1 && y == y1) break;
            const i64 e2 = 2 * err;
            if (e2 >= dy) err += dy, x += sx;
            if (e2 <= dx) err += dx, y += sy;
        }
    };
    constexpr i32 XS[] = {-2000000000, -300, -41, -1, 0, 1, 37, 78, 79, 80, 120, 2000000000};
    constexpr i32 YS[] = {-2000000000, -90, -11, -1, 0, 5, 30, 48, 49, 50, 70, 2000000000};
    constexpr i32 DYS[] = {0, -13, 21};
    constexpr i32 CAPS[] = {160, 7, 1};
    i32 n = 0;
    for (i32 x0 : XS)
        for (i32 y0 : YS)
            for (i32 k = 0; k < 12; k++) {
                const i32 x1 = XS[(k * 5 + n) % 12], y1 = YS[(k * 7 + n / 3) % 12];
                const i32 dy = DYS[n % 3], cap = CAPS[(n / 3) % 3];
                n++;
                PanelCanvas A(80, 50), B(80, 50);
                noise_fill(A, 5u), noise_fill(B, 5u);
                A.W->cam_dy = B.W->cam_dy = dy;
                panel_util::line(A.W.get(), x0, y0, x1, y1, 0x8A6A44u, cap);
                walk(B.W.get(), x0, y0, x1, y1, 0x8A6A44u, cap);
                ASSERT_TRUE(A.same_rect(B, 0, 0, 80, 50))
                    << "(" << x0 << "," << y0 << ") to (" << x1 << "," << y1 << ") dy " << dy << " cap " << cap;
                ASSERT_TRUE(A.guards_intact());
            }
}
