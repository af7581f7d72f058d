// Every painter of the underground and the wreck writes only inside the
// canvas, with its anchor near, on and far beyond each edge. The canvas sits
// between guard words, so a stray write shows even without a sanitizer (and
// the sanitizer build stops on it).
#include <climits>

#include "ug_fixture.h"

namespace {

// Anchor columns and rows around a canvas of w x h: near and on each edge,
// far beyond it and at the ends of the 32-bit range.
std::vector<i64> anchors(i32 n) {
    return {(i64)INT32_MIN, -1000000, -5000, -60, -17, -1, 0, 3, n / 2, (i64)n - 2, n, (i64)n + 17,
            (i64)n + 60, 5000, 1000000, (i64)INT32_MAX};
}

class UndergroundClip : public ::testing::TestWithParam<bool> {
  protected:
    // Guarded canvas, or the world's own exact buffer under the sanitizer.
    UgWorld W{96, 72, 5, GetParam()};
    void TearDown() override { EXPECT_TRUE(W.guards_intact()); }

    // Runs paint(x, y) over every pair of anchors, with cam_dy 0 and -13.
    template <class F>
    void everywhere(F &&paint) {
        for (i32 dy : {0, -13}) {
            W->cam_dy = dy;
            for (i64 x : anchors(W->w))
                for (i64 y : anchors(W->h)) {
                    paint(x, y);
                    ASSERT_TRUE(W.guards_intact()) << x << " " << y << " " << dy;
                }
        }
    }
};

constexpr fossil_pal PAL = {{0xD9CBA4u, 0xF4EACBu, 0xA59672u, 0x302010u}};

}  // namespace

TEST_P(UndergroundClip, FossilPrimitives) {
    static const char *rows[] = {"..hh..", ".bbbb.", "sbkkbs", "tttttt"};
    everywhere([&](i64 x, i64 y) {
        u_slab(W.get(), x, y, 28, 15, 0x8A8478u);
        u_fish(W.get(), x, y, 1);
        u_fish(W.get(), x, y, -1);
        u_trilo(W.get(), x, y);
        u_fern(W.get(), x, y);
        u_sprite(W.get(), rows, 4, 6, x, y, 0, &PAL);
        u_sprite(W.get(), rows, 4, 6, x, y, 1, &PAL);
        u_bone(W.get(), x, y, x + 30, y - 20, 3, &PAL, 1);
        u_bone(W.get(), x, y, 40, 30, 7, &PAL, 1);  // one end on the canvas
        u_bone(W.get(), x, y, x, y, 2, &PAL, 1);
        u_ell(W.get(), x, y, 14.0f, 9.0f, 0x445566u);
        u_rect(W.get(), x, y, 40, 40, 0x445566u);
    });
}

TEST_P(UndergroundClip, FindsOfEveryKind) {
    everywhere([&](i64 x, i64 y) {
        for (i32 kind = PL_FIND_BOULDER; kind <= PL_FIND_PEBBLE; ++kind)
            for (u32 h : {1u, 0x9E3779B9u})
                u_paint_find(W.get(), kind, lowbias32(h + (u32)kind), x, y - W->ground_y, x + 1234567, 3.3f);
    });
}

TEST_P(UndergroundClip, WormsMolesAndRoots) {
    everywhere([&](i64 x, i64 y) {
        for (i32 dir : {1, -1}) {
            u_worm(W.get(), x, y, dir, 19, false, 1.0f, 2.5f);
            u_worm(W.get(), x, y, dir, 11, true, 4.0f, 0.1f);
            u_mole(W.get(), x, y, dir, 2.0f, 7.7f);
        }
        u_root(W.get(), x, y, 0x12345u, 0x805030u);
    });
}

TEST_P(UndergroundClip, BuriedPiecesBothWays) {
    everywhere([&](i64 x, i64 y) {
        for (i32 kind = 0; kind <= 10; ++kind)
            for (i32 dir : {1, -1}) u_paint_piece(W.get(), kind, dir, 0xBEEFu, x, y);
    });
}

TEST_P(UndergroundClip, CavesAtAnyColumnAndDepth) {
    everywhere([&](i64 x, i64 y) {
        for (u32 h : {3u, 0xFACEu, 0x77777777u}) {
            // A cave whose centre lies at screen column x, middle row y.
            u_cave c{x + 1000, (i32)(y - W->ground_y < -100000 ? -100000 : (y - W->ground_y > 100000 ? 100000 : y - W->ground_y)),
                     22 + (i32)(h % 15), 12, 7, lowbias32(h)};
            u_draw_cave(W.get(), 1000, &c, 5.0f);
        }
    });
}

TEST_P(UndergroundClip, WholeUndergroundAtAnyCamera) {
    for (f64 cam : {-1e15, -77777.5, -1.0, 0.0, 12345.0, 9.007199254740992e15, 1e300, -1e300})
        for (i32 dy : {INT32_MIN / 2, -100000, -300, -60, -13, 0, 40, 100, INT32_MAX / 2}) {
            W->cam_x = cam;
            W->cam_dy = dy;
            W->t = 12345.678;
            draw_underground(W.get());
            ASSERT_TRUE(W.guards_intact()) << cam << " " << dy;
        }
}

TEST_P(UndergroundClip, WreckAnywhere) {
    everywhere([&](i64 x, i64 y) {
        const i32 xi = (i32)(x < INT32_MIN ? INT32_MIN : (x > INT32_MAX ? INT32_MAX : x));
        const i32 yi = (i32)(y < INT32_MIN ? INT32_MIN : (y > INT32_MAX ? INT32_MAX : y));
        for (i32 sink : {3, 18, 24, INT32_MAX, INT32_MIN})
            dv_wreck(W.get(), xi, yi, sink, 0xC0FFEEu, 1e6f);
    });
}

INSTANTIATE_TEST_SUITE_P(Canvas, UndergroundClip, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "guarded" : "exact"; });

// A glow blended run by run is the glow blended cell by cell, for both
// rings, centred on, near and beyond every edge, over a mottled canvas.
TEST(UndergroundGlow, RunsGiveTheCellByCellPixels) {
    struct Ring {
        const u_glow_ring &cells;
        const u_glow_runs &runs;
        i32 a;
    } rings[] = {{U_CAVE_GLOW, U_CAVE_RUNS, 38}, {U_FIND_GLOW, U_FIND_RUNS, 30}};
    UgWorld A(37, 29, 1), B(37, 29, 1);
    auto mottle = [](UgWorld &U) {
        for (i64 i = 0; i < (i64)U->w * U->h; ++i) U->px[i] = lowbias32((u32)i * 0x85EBCA6Bu) & 0xFFFFFFu;
    };
    for (const Ring &R : rings) {
        for (i32 dy : {0, -4})
            for (i64 y = -12; y <= 44; y += 3)
                for (i64 x = -12; x <= 50; ++x) {
                    A->cam_dy = B->cam_dy = dy;
                    mottle(A);
                    mottle(B);
                    u_glow(A.get(), R.runs, x, y, 0x7DF9FFu, R.a);
                    for (i32 k = 0; k < R.cells.n; ++k)
                        u_blend(B.get(), x + R.cells.dx[k], y + R.cells.dy[k], 0x7DF9FFu, R.a);
                    ASSERT_EQ(0, std::memcmp(A->px, B->px, sizeof(u32) * 37 * 29)) << x << "," << y;
                }
        i32 n = 0;
        for (i32 k = 0; k < R.runs.n; ++k) n += (R.runs.x1[k] - R.runs.x0[k]) / 2 + 1;
        EXPECT_EQ(n, R.cells.n);
    }
    EXPECT_TRUE(A.guards_intact());
}

// Cells blended four at a time give the cells blended one by one: every
// alpha from below 0 to above 255, colours at the channel extremes and
// random, over words with random channels and top bytes, for cell counts
// that leave 0..3 cells after the last four.
TEST(UndergroundGlow, CellsFourAtATimeGiveTheOneByOnePixels) {
    constexpr i32 WD = 23, HT = 21;
    std::vector<u32> A(WD * HT), B(WD * HT);
    const u32 COLOURS[] = {0x000000u, 0xFFFFFFu, 0xFF00FFu, 0x00FF00u, 0x7DF9FFu, 0xFFD23Fu, 0xFF123456u};
    for (u32 c : COLOURS)
        for (i32 a = -2; a <= 258; ++a)
            for (const u_glow_ring *G : {&U_CAVE_GLOW, &U_FIND_GLOW})
                for (i32 n : {G->n, G->n - 1, G->n - 2, G->n - 3, 5, 1, 0}) {
                    for (i32 i = 0; i < WD * HT; ++i) A[i] = B[i] = lowbias32((u32)i * 0x9E3779B1u + c + (u32)a);
                    u_blend_cells(A.data() + 10 * WD + 11, WD, G->dx, G->dy, n, c, a);
                    u_blend_cells_direct(B.data() + 10 * WD + 11, WD, G->dx, G->dy, n, c, a);
                    ASSERT_EQ(A, B) << std::hex << c << std::dec << " alpha " << a << " cells " << n;
                }
}
