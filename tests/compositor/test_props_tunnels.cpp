// Tunnels from the tunnel ring and the digger's head-lamp.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "compositor/pl_comp_b.h"
#include "frame_fixture.h"

namespace {

constexpr u32 BG = 0x405060u;
constexpr u32 EMPTY_KEY = 0x80000001u;

class Tunnels : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        for (i32 s = 0; s < PL_TUN_SLOTS; s++) {
            W->tun_x[s] = EMPTY_KEY;
            W->tun_y[s] = 0;
            W->tun_r[s] = 0;
        }
        W->cam_x = 5000.0;
        W->cam_dy = 0;
        frame_test::fill(W, BG);
    }
    void put(i32 X, i32 y, i32 r) {
        const i32 s = X & (PL_TUN_SLOTS - 1);
        W->tun_x[s] = (u32)X;
        W->tun_y[s] = (i16)y;
        W->tun_r[s] = (i16)r;
    }
    i32 top(i32 X) { return W->ground_y - ground_h(W, X); }
    u32 fill_col() { return lerpc(mulc(pal_dirt1(W), 0.55f), 0x0C0706u, 0.55f); }
    u32 rim_col() { return lerpc(pal_dirt1(W), 0x0C0706u, 0.30f); }
};

TEST_F(Tunnels, SliceDrawsOnlyInItsOwnColumn) {
    const i32 X = 5040;
    put(X, top(X) + 15, 4);
    draw_tunnels(W);
    for (i32 y = 0; y < W->h; y++)
        for (i32 x = 0; x < W->w; x++) {
            const bool in = x == 40 && y >= top(X) + 11 && y <= top(X) + 19;
            EXPECT_EQ(frame_test::at(W, x, y) != BG, in) << x << "," << y;
        }
    EXPECT_EQ(frame_test::at(W, 40, top(X) + 11), rim_col());
    EXPECT_EQ(frame_test::at(W, 40, top(X) + 12), fill_col());
    EXPECT_EQ(frame_test::at(W, 40, top(X) + 18), fill_col());
    EXPECT_EQ(frame_test::at(W, 40, top(X) + 19), rim_col());
}

TEST_F(Tunnels, StaleOrEmptySlotsDrawNothing) {
    const i32 X = 5040;
    // An older column sharing the slot, a newer one, and the empty key.
    for (u32 key : {(u32)(X - PL_TUN_SLOTS), (u32)(X + PL_TUN_SLOTS), EMPTY_KEY}) {
        frame_test::fill(W, BG);
        const i32 s = X & (PL_TUN_SLOTS - 1);
        W->tun_x[s] = key;
        W->tun_y[s] = (i16)(top(X) + 15);
        W->tun_r[s] = 4;
        draw_tunnels(W);
        EXPECT_EQ(frame_test::count(W, BG), (int64_t)W->w * W->h) << key;
    }
}

TEST_F(Tunnels, HalfHeightRules) {
    const i32 X = 5070;
    put(X, top(X) + 10, 0);  // one row, in the rim colour
    draw_tunnels(W);
    EXPECT_EQ(frame_test::at(W, 70, top(X) + 10), rim_col());
    EXPECT_EQ(frame_test::count(W, BG), (int64_t)W->w * W->h - 1);
    frame_test::fill(W, BG);
    put(X, top(X) + 10, -1);  // no tunnel
    draw_tunnels(W);
    EXPECT_EQ(frame_test::count(W, BG), (int64_t)W->w * W->h);
}

TEST_F(Tunnels, CutAtTheSurface) {
    for (i32 X = 5000; X < 5160; X++) put(X, top(X) + 2, 8);
    draw_tunnels(W);
    for (i32 x = 0; x < W->w; x++) {
        const i32 X = 5000 + x;
        for (i32 y = 0; y < top(X); y++) EXPECT_EQ(frame_test::at(W, x, y), BG) << x << "," << y;
        // The first row at the surface is interior (not the rim), the last is rim.
        EXPECT_NE(frame_test::at(W, x, top(X)), BG);
        EXPECT_EQ(frame_test::at(W, x, top(X) + 10), rim_col());
        EXPECT_EQ(frame_test::at(W, x, top(X) + 11), BG);
    }
}

TEST_F(Tunnels, SpecklesStayPutInTheWorld) {
    for (i32 X = 4900; X < 5400; X++) put(X, 110, 9);
    draw_tunnels(W);
    std::vector<u32> a(W->px, W->px + W->w * W->h);
    W->cam_x = 5013.7;  // 13 columns further
    frame_test::fill(W, BG);
    draw_tunnels(W);
    i32 specks = 0;
    const u32 speck = lerpc(fill_col(), 0x3A2418u, 0.60f);
    for (i32 y = 0; y < W->h; y++)
        for (i32 x = 0; x + 13 < W->w; x++) {
            EXPECT_EQ(frame_test::at(W, x, y), a[(size_t)y * W->w + x + 13]);
            specks += frame_test::at(W, x, y) == speck;
        }
    EXPECT_GT(specks, 10);
}

TEST_F(Tunnels, SpeckWhereFiveXPlusSevenYIsAMultipleOfNine) {
    // Negative world columns too: the test is on the signed value.
    struct {
        f64 cam;
        i32 X;
    } cases[] = {{5000.0, 5040}, {-100.0, -7}, {-100.0, -50}};
    const u32 speck = lerpc(fill_col(), 0x3A2418u, 0.60f);
    for (auto k : cases) {
        W->cam_x = k.cam;
        frame_test::fill(W, BG);
        put(k.X, top(k.X) + 20, 9);  // rows top+11 .. top+29, interior top+13 .. top+27
        draw_tunnels(W);
        const i32 x = k.X - (i32)floor(k.cam);
        for (i32 y = top(k.X) + 13; y <= top(k.X) + 27; y++) {
            // 5X + 7y = 0 (mod 9) exactly when y = 5X * 5 (mod 9), 7 * 5 = 35 = -1 (mod 9).
            const i32 want = (((5 * k.X) % 9) * 5 % 9 + 9) % 9;
            EXPECT_EQ(frame_test::at(W, x, y) == speck, ((y % 9) + 9) % 9 == want) << k.X << "," << y;
        }
    }
}

// The slices by their direct per-row rule, every row of every column.
void tunnels_reference(pl_world *W) {
    const u32 d = mulc(pal_dirt1(W), 0.55f);
    const u32 fill = lerpc(d, 0x0C0706u, 0.55f);
    const u32 rim = lerpc(pal_dirt1(W), 0x0C0706u, 0.30f);
    const u32 speck = lerpc(fill, 0x3A2418u, 0.60f);
    const i32 wx0 = (i32)wcol(W->cam_x);
    for (i32 x = 0; x < W->w; x++) {
        const i32 X = (i32)((u32)wx0 + (u32)x);
        const u32 slot = (u32)X & (PL_TUN_SLOTS - 1);
        if (W->tun_x[slot] != (u32)X || W->tun_r[slot] < 0) continue;
        const i32 c = W->tun_y[slot], r = W->tun_r[slot];
        const i32 top = W->ground_y - ground_h(W, X);
        for (i32 y = c - r; y <= c + r; y++) {
            if (y < top) continue;
            const i32 e = std::min(y - (c - r), (c + r) - y);
            const int64_t m = ((5 * (int64_t)X + 7 * (int64_t)y) % 9 + 9) % 9;
            pset(W, x, y, e == 0 ? rim : (e == 1 || m != 0 ? fill : speck));
        }
    }
}

// The tunnels drawn over a plain canvas, then their reference drawn over
// it afresh: both pictures.
std::pair<std::vector<u32>, std::vector<u32>> tunnels_and_reference(pl_world *W) {
    frame_test::fill(W, BG);
    draw_tunnels(W);
    std::vector<u32> got(W->px, W->px + (size_t)W->w * W->h);
    frame_test::fill(W, BG);
    tunnels_reference(W);
    return {std::move(got), std::vector<u32>(W->px, W->px + (size_t)W->w * W->h)};
}

TEST_F(Tunnels, SlicesGiveTheDirectRulesPixels) {
    // Every half-height from 0 to 12 (and stale and empty slots), centres
    // above, across and below the surface and every canvas edge, negative
    // columns, raised and lowered views.
    for (f64 cam : {5000.0, -140.0})
        for (i32 dy : {0, -40, 6}) {
            for (i32 s = 0; s < PL_TUN_SLOTS; s++) W->tun_x[s] = EMPTY_KEY;
            const i32 c0 = (i32)std::floor(cam);
            for (i32 x = -5; x < W->w + 5; x++) {
                const i32 X = c0 + x;
                const u32 h = lowbias32((u32)X * 0x9E3779B1u);
                if (h % 11 == 0) continue;
                put(X, (i32)(h % (u32)(W->h + 30)) - 15 - dy, (i32)((h >> 8) % 14) - 1);
            }
            W->cam_x = cam;
            W->cam_dy = dy;
            const auto [got, want] = tunnels_and_reference(W);
            ASSERT_EQ(got, want) << cam << " " << dy;
            EXPECT_GT(std::count_if(got.begin(), got.end(), [](u32 v) { return v != BG; }), 20) << cam << " " << dy;
        }
}

TEST_F(Tunnels, RowsFollowCamDy) {
    const i32 X = 5040;
    put(X, top(X) + 15, 2);
    W->cam_dy = -7;
    draw_tunnels(W);
    EXPECT_EQ(frame_test::at(W, 40, top(X) + 13 - 7), rim_col());
    EXPECT_EQ(frame_test::at(W, 40, top(X) + 17 - 7), rim_col());
}

class HeadLamp : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        W->mode = PL_MODE_DIG;
        W->hero_x = 2050.4;
        W->cam_x = 2000.0;
        W->hero_y = 100.5f;
        W->alt = -6.0f;
        W->dig_slope = 0.0f;
        W->cam_dy = 0;
        frame_test::fill(W, 0);
    }
    i32 ox() const { return 50 + 18; }
    i32 oy() const { return 100 - 8; }
};

TEST_F(HeadLamp, OnlyWhileDiggingDeepEnough) {
    W->alt = -5.9f;
    draw_headlamp(W);
    EXPECT_EQ(frame_test::count(W, 0), (int64_t)W->w * W->h);
    W->alt = -6.0f;
    W->mode = PL_MODE_WALK;
    draw_headlamp(W);
    EXPECT_EQ(frame_test::count(W, 0), (int64_t)W->w * W->h);
    W->mode = PL_MODE_DIG;
    draw_headlamp(W);
    EXPECT_LT(frame_test::count(W, 0), (int64_t)W->w * W->h - 200);
}

TEST_F(HeadLamp, ConeLooksForwardWithFallingLight) {
    draw_headlamp(W);
    // Strongest next to the machine: d = 2 on the axis.
    const i32 k = (i32)(58.0f * (1.0f - 2.0f / 54.0f));
    EXPECT_EQ(frame_test::at(W, ox() + 2, oy()), blendc(0, 0xFFE9A0u, k));
    EXPECT_EQ(frame_test::at(W, ox() + 1, oy()), 0u);  // odd cell: dithered out
    EXPECT_EQ(frame_test::at(W, ox(), oy()), 0u);      // d = 0 is skipped
    for (i32 y = 0; y < W->h; y++)
        for (i32 x = 0; x < ox(); x++) EXPECT_EQ(frame_test::at(W, x, y), 0u);
    // Symmetric about the row oy when digging level.
    for (i32 dy = 1; dy <= 40 && oy() + dy < W->h; dy++)
        for (i32 dx = 0; dx <= 54 && ox() + dx < W->w; dx++)
            EXPECT_EQ(frame_test::at(W, ox() + dx, oy() + dy), frame_test::at(W, ox() + dx, oy() - dy));
}

TEST_F(HeadLamp, LightByDistanceAndAngle) {
    // Alpha (int)(58 (1 - d/54) (1 - 0.6 da/0.55)); beyond 0.55 rad or at
    // d = 54 nothing.
    struct {
        i32 dx, dy, k;  // k < 0: untouched
    } cases[] = {{10, 6, 18}, {10, -6, 18}, {8, 6, -1}, {52, 0, 2}, {54, 0, -1},
                 {20, 10, 16}, {40, -20, 4}, {30, 16, 9}, {53, 1, 1}, {11, 6, -1}};
    draw_headlamp(W);
    for (auto c : cases)
        EXPECT_EQ(frame_test::at(W, ox() + c.dx, oy() + c.dy), c.k < 0 ? 0u : blendc(0, 0xFFE9A0u, c.k)) << c.dx << "," << c.dy;
}

TEST_F(HeadLamp, ConeTiltsWithTheSlope) {
    W->dig_slope = 1.0f;  // 45 degrees down
    draw_headlamp(W);
    EXPECT_NE(frame_test::at(W, ox() + 20, oy() + 20), 0u);
    EXPECT_EQ(frame_test::at(W, ox() + 20, oy() - 20), 0u);
}

// The lamp by its direct formula: every cell of the cone's box.
void headlamp_reference(pl_world *W) {
    const i32 ox = (i32)(wcol(W->hero_x) - wcol(W->cam_x)) + 18;
    const i32 oy = sat_i32(floorf(W->hero_y)) - 8;
    const f32 a0 = atan2f(W->dig_slope, 1.0f);
    for (i32 dy = -40; dy <= 40; dy++)
        for (i32 dx = 0; dx <= 54; dx++) {
            if ((dx + dy) & 1) continue;
            const f32 d = sqrtf((f32)(dx * dx + dy * dy));
            if (d < 1.0f || d > 54.0f) continue;
            const f32 da = fabsf(atan2f((f32)dy, (f32)dx) - a0);
            if (da > 0.55f) continue;
            const i32 k = (i32)(58.0f * (1.0f - d / 54.0f) * (1.0f - 0.6f * da / 0.55f));
            if (k >= 1) blend_px(W, ox + dx, oy + dy, 0xFFE9A0u, k);
        }
}

TEST_F(HeadLamp, SortedCellsGiveTheDirectFormulasPixels) {
    // Slopes from steeply up to steeply down (the window of the sorted cells
    // reaching either end of the table, or its edge a0 - 0.56 falling on one
    // of the angle bounds -3.2 + 0.05 b that cut the rows), the machine near
    // and beyond every canvas edge, raised and lowered views, over a mottled
    // canvas.
    auto mottle = [](pl_world *V) {
        for (int64_t i = 0; i < (int64_t)V->w * V->h; ++i) V->px[i] = lowbias32((u32)i * 0x85EBCA6Bu) & 0xFFFFFFu;
    };
    for (f32 slope : {0.0f, 0.3f, -0.3f, 1.0f, -1.0f, 2.5f, -2.5f, 40.0f, -40.0f, 1e30f, -1e30f, 0.61f, -0.57f,
                      std::tan(0.01f), std::tan(0.36f), std::tan(-0.39f), std::tan(-1.04f)})
        for (f64 hx : {2000.0, 1930.0, 2150.0, 2300.0, 1990.5})
            for (f32 hy : {100.5f, 5.0f, 170.0f, -30.0f, 260.0f})
                for (i32 dy : {0, -40, 25}) {
                    W->dig_slope = slope;
                    W->hero_x = hx;
                    W->hero_y = hy;
                    W->cam_dy = dy;
                    mottle(W);
                    draw_headlamp(W);
                    std::vector<u32> got(W->px, W->px + (size_t)W->w * W->h);
                    mottle(W);
                    headlamp_reference(W);
                    std::vector<u32> want(W->px, W->px + (size_t)W->w * W->h);
                    ASSERT_EQ(got, want) << slope << " " << hx << " " << hy << " " << dy;
                }
}

}  // namespace

// Columns without a tunnel are passed over four at a time: single slices
// at every column of a canvas (so at every place in a group of four and in
// the last columns), slices whose slots lie at the ring's end and start
// (2045..2047, 0..2, where a group of four slots would wrap), and stale keys
// in the neighbouring slots, against the direct rules.
TEST_F(Tunnels, SparseSlicesGiveTheDirectRulesPixels) {
    const f64 cams[] = {5000.0, 2043.0, 2044.5, 2046.0, -5.0, -2051.0};
    for (f64 cam : cams) {
        const i32 c0 = (i32)std::floor(cam);
        for (i32 x = 0; x < W->w; x++) {
            for (i32 s = 0; s < PL_TUN_SLOTS; s++) W->tun_x[s] = EMPTY_KEY;
            const i32 X = c0 + x;
            put(X, top(X) + 8, 5);
            // A stale key two slots on: one that matches a slot of the ring
            // but not its own column.
            put(X + 2 + PL_TUN_SLOTS, top(X) + 8, 5);
            if (x % 7 == 3) put(X + 5, top(X + 5) + 6, 2);
            W->cam_x = cam;
            W->cam_dy = (x & 1) ? -3 : 0;
            const auto [got, want] = tunnels_and_reference(W);
            ASSERT_EQ(got, want) << cam << " column " << x;
            ASSERT_GT(std::count_if(got.begin(), got.end(), [](u32 v) { return v != BG; }), 5) << cam << " " << x;
        }
    }
}
