// The cloud layers: every layer against its written rules (the clock read in
// single precision), tier widths, even base rows, the cloud reaching in from
// the left of the canvas, and the drift of one column per 1/drift seconds.
#include <cmath>

#include "backdrop_fixture.h"

using namespace bd_test;

namespace {

// Rows and runs of one colour: the number of pixels of colour c in row r.
i32 run_in_row(const pl_world *W, i32 r, u32 c) {
    i32 n = 0;
    for (i32 x = 0; x < W->w; ++x) n += at(W, x, r) == c;
    return n;
}

// The world's cloud key for a layer and cell, as the layer keys its clouds.
u32 cloud_key(u32 seed, i32 layer, i32 i) { return cell_hash(salt_key(seed, 977u * (u32)layer + 49421u), i); }

// One layer painted from the written rules, pixel by pixel: the clock taken
// in single precision, the offset floored in double, four rectangles per
// cloud clipped to the canvas after cam_dy.
struct cloud_layer {
    i32 layer, cell, min_w, max_w;
    f64 parallax, drift;
    f32 alt_lo, alt_hi;
};

constexpr cloud_layer LAYERS[3] = {{0, 150, 18, 36, 0.03, 1.2, 0.06f, 0.26f},
                                   {1, 190, 28, 54, 0.06, 2.0, 0.20f, 0.42f},
                                   {2, 230, 34, 70, 0.14, 3.0, 0.38f, 0.58f}};

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

void ref_rect(pl_world *W, int64_t x, int64_t y, int64_t w, int64_t h, u32 c) {
    for (int64_t r = y + W->cam_dy; r < y + W->cam_dy + h; ++r)
        for (int64_t x1 = x; x1 < x + w; ++x1)
            if (x1 >= 0 && x1 < W->w && r >= 0 && r < W->h) W->px[r * W->w + x1] = c;
}

void ref_clouds(pl_world *W, const cloud_layer &L) {
    const f32 t = (f32)W->t;
    const int64_t off = (int64_t)std::floor(L.parallax * W->cam_x + L.drift * t);
    const u32 m = salt_key(W->seed, 977u * (u32)L.layer + 49421u);
    for (int64_t i = floor_div(off - L.max_w, L.cell); i <= floor_div(off + W->w, L.cell); ++i) {
        const u32 H = cell_hash(m, (i32)i);
        if (!(hash01(H, 0) <= 0.72f)) continue;
        const i32 Wc = L.min_w + (i32)(hash01(H, 1) * (f32)(L.max_w - L.min_w));
        const int64_t X = i * L.cell + (i32)(hash01(H, 2) * (f32)L.cell) - off;
        i32 Y = (i32)((f32)W->ground_y * (L.alt_lo + hash01(H, 3) * (L.alt_hi - L.alt_lo)));
        Y -= Y % 2;
        const i32 M = 62 * Wc / 100, a = (i32)(hash01(H, 10) * (f32)(Wc - M));
        const i32 T = 34 * Wc / 100, b = (i32)(hash01(H, 11) * (f32)(M - T));
        ref_rect(W, X, Y, Wc, 4, W->pal[PW_CLOUD]);
        ref_rect(W, X + a, Y - 2, M, 2, W->pal[PW_CLOUD]);
        ref_rect(W, X + a + b, Y - 4, T, 2, W->pal[PW_CLOUD]);
        ref_rect(W, X, Y + 3, Wc, 1, W->pal[PW_CLOUD_LOW]);
    }
}

}  // namespace

// Every layer against its written rules over a table of seeds, sizes,
// camera places, pans and clocks. Seed 33 at 320 x 180 starts with the
// camera at column 322129; there 0.06 * cam_x + 2 t lies just above a whole
// number at t = 3011.13 and 7867.63 when t is read in double, but just below
// it when t is read in single precision as the painters read it, so the
// middle layer stands one column further left.
TEST_F(BackdropTest, CloudLayersMatchTheirWrittenRules) {
    struct Case {
        u32 seed;
        i32 w, h, cam_dy, layer;
        f64 cam_x, t;
        bool clock_sensitive;  // the double clock would move the layer a column
    };
    const Case cases[] = {
        {33, 320, 180, 0, 1, 322129.0, 3011.13, true},
        {33, 320, 180, 0, 1, 322129.0, 7867.63, true},
        {33, 320, 180, 0, 0, 322129.0, 3011.13, false},
        {33, 320, 180, 0, 2, 322129.0, 3011.13, false},
        {7, 240, 140, 0, 0, 0.0, 0.0, false},
        {7, 240, 140, 5, 1, 1234.5, 17.25, false},
        {12, 333, 197, -7, 2, 98765.4321, 123.456, false},
        {5, 64, 64, 0, 2, -4321.0, 0.1, false},
        {9, 1001, 67, 3, 1, 5.0e6, 86400.7, false},
        {41, 480, 270, 0, 2, 171429.0, 1.0e7 + 0.3, false},
    };
    for (const Case &c : cases) {
        make(c.w, c.h, c.seed);
        W->cam_x = c.cam_x;
        W->t = c.t;
        W->cam_dy = c.cam_dy;
        const cloud_layer &L = LAYERS[c.layer];
        if (c.clock_sensitive) {
            ASSERT_NE(std::floor(L.parallax * c.cam_x + L.drift * c.t),
                      std::floor(L.parallax * c.cam_x + L.drift * (f32)c.t))
                << "the case no longer tells the clock's precision apart";
        }
        draw_clouds(W, L.layer, L.cell, L.min_w, L.max_w, L.parallax, L.drift, L.alt_lo, L.alt_hi);
        const std::vector<u32> got = snap(W);
        fill(W, BLANK);
        ref_clouds(W, L);
        int64_t bad = 0;
        for (size_t i = 0; i < got.size(); ++i) bad += got[i] != W->px[i];
        EXPECT_EQ(bad, 0) << "seed " << c.seed << " layer " << c.layer << " t " << c.t;
        EXPECT_GT(count(W, W->pal[PW_CLOUD]), 0) << "seed " << c.seed << " layer " << c.layer << " t " << c.t;
    }
}

// One cloud of a fixed width in a cell wider than the canvas: body, middle
// and top tiers truncate to 62% and 34% of the width; the underside row is
// the body's width; the base row is even.
TEST_F(BackdropTest, CloudTierWidthsTruncateAndBaseRowIsEven) {
    struct Case {
        i32 width, middle, top;
    };
    const Case cases[] = {{36, 22, 12}, {18, 11, 6}, {70, 43, 23}};
    for (const Case &c : cases) {
        i32 checked = 0;
        for (u32 seed = 1; seed < 60 && checked < 3; ++seed) {
            make(240, 140, seed);
            // Cell 0 spans the canvas: it holds a cloud when u0 <= 0.72.
            const u32 H = cloud_key(W->seed, 1, 0);
            if (!(hash01(H, 0) <= 0.72f)) continue;
            const i32 X = (i32)(hash01(H, 2) * 1000.0f);
            if (X + c.width > W->w) continue;
            // Nothing of cell -1 may reach the canvas.
            const u32 Hl = cloud_key(W->seed, 1, -1);
            if (hash01(Hl, 0) <= 0.72f && -1000 + (i32)(hash01(Hl, 2) * 1000.0f) + c.width > 0) continue;
            draw_clouds(W, 1, 1000, c.width, c.width, 0.0, 0.0, 0.20f, 0.42f);
            i32 under = -1;
            for (i32 r = 0; r < W->h; ++r)
                if (run_in_row(W, r, W->pal[PW_CLOUD_LOW]) > 0) under = r;
            ASSERT_GE(under, 4) << "seed " << seed;
            const i32 Y = under - 3;
            EXPECT_EQ(Y % 2, 0) << "seed " << seed;
            EXPECT_EQ(run_in_row(W, under, W->pal[PW_CLOUD_LOW]), c.width);
            for (i32 r = Y; r < Y + 3; ++r) EXPECT_EQ(run_in_row(W, r, W->pal[PW_CLOUD]), c.width);
            EXPECT_EQ(run_in_row(W, Y - 1, W->pal[PW_CLOUD]), c.middle);
            EXPECT_EQ(run_in_row(W, Y - 2, W->pal[PW_CLOUD]), c.middle);
            EXPECT_EQ(run_in_row(W, Y - 3, W->pal[PW_CLOUD]), c.top);
            EXPECT_EQ(run_in_row(W, Y - 4, W->pal[PW_CLOUD]), c.top);
            EXPECT_EQ(run_in_row(W, Y - 5, W->pal[PW_CLOUD]), 0);
            EXPECT_EQ(run_in_row(W, Y + 4, W->pal[PW_CLOUD]), 0);
            // Rows stay within the layer's range: below alt_hi * ground_y + 3.
            EXPECT_LE(under, (i32)(0.42f * (f32)W->ground_y) + 3);
            ++checked;
        }
        EXPECT_EQ(checked, 3) << "width " << c.width;
    }
}

// The first cell examined lies max_w px left of the canvas: a cloud of the
// cell left of column 0 that reaches onto the canvas is drawn.
TEST_F(BackdropTest, CloudStartingLeftOfTheCanvasIsDrawn) {
    i32 found = 0;
    for (u32 seed = 1; seed < 400 && found < 2; ++seed) {
        make(240, 140, seed);
        // Cell width 40, offset 0: cell -1 covers columns -40..-1.
        const u32 H = cloud_key(W->seed, 0, -1);
        if (!(hash01(H, 0) <= 0.72f)) continue;
        const i32 X = -40 + (i32)(hash01(H, 2) * 40.0f);
        if (!(X < 0 && X + 36 > 0)) continue;
        // Cell 0 must not reach column 0.
        const u32 H0 = cloud_key(W->seed, 0, 0);
        if (hash01(H0, 0) <= 0.72f && (i32)(hash01(H0, 2) * 40.0f) == 0) continue;
        draw_clouds(W, 0, 40, 36, 36, 0.0, 0.0, 0.06f, 0.26f);
        i32 under = -1;
        for (i32 r = 0; r < W->h; ++r)
            if (at(W, 0, r) == W->pal[PW_CLOUD_LOW]) under = r;
        EXPECT_GE(under, 0) << "seed " << seed << ", X " << X;
        ++found;
    }
    EXPECT_EQ(found, 2);
}

// Advancing the clock by 1/drift moves the whole layer one column left; the
// camera moves it by parallax * cam_x.
TEST_F(BackdropTest, CloudLayerDriftsOneColumnPerReciprocalDrift) {
    i32 drawn = 0;
    for (u32 seed : {3u, 11u, 29u, 41u}) {
        make(240, 140, seed);
        W->cam_x = 1000.0;  // 0.06 * 1000 = 60, an integer offset
        W->t = 10.0;
        draw_clouds(W, 1, 190, 28, 54, 0.06, 2.0, 0.20f, 0.42f);
        const std::vector<u32> a = snap(W);
        if (count(W, W->pal[PW_CLOUD]) == 0) continue;  // no cloud in view for this seed
        ++drawn;
        fill(W, BLANK);
        W->t = 10.5;
        draw_clouds(W, 1, 190, 28, 54, 0.06, 2.0, 0.20f, 0.42f);
        for (i32 r = 0; r < W->h; ++r)
            for (i32 x = 0; x + 1 < W->w; ++x) ASSERT_EQ(at(W, x, r), a[(size_t)r * W->w + x + 1]) << x << "," << r;
        // The same shift from the camera: 1/0.06 world px is one column.
        fill(W, BLANK);
        W->t = 10.0;
        W->cam_x = 1000.0 + 1.0 / 0.06 + 1e-9;
        draw_clouds(W, 1, 190, 28, 54, 0.06, 2.0, 0.20f, 0.42f);
        for (i32 r = 0; r < W->h; ++r)
            for (i32 x = 0; x + 1 < W->w; ++x) ASSERT_EQ(at(W, x, r), a[(size_t)r * W->w + x + 1]);
    }
    EXPECT_GE(drawn, 2);
}

// Rows go through cam_dy: panning the camera down by d moves every cloud
// pixel d rows down on the screen.
TEST_F(BackdropTest, CloudsFollowTheVerticalOffset) {
    W->cam_x = 500.0;
    draw_clouds(W, 2, 230, 34, 70, 0.14, 3.0, 0.38f, 0.58f);
    ASSERT_GT(count(W, W->pal[PW_CLOUD]), 0);
    fill(W, BLANK);
    draw_clouds(W, 2, 230, 34, 70, 0.14, 3.0, 0.38f, 0.58f);
    const std::vector<u32> a = snap(W);
    fill(W, BLANK);
    W->cam_dy = 9;
    draw_clouds(W, 2, 230, 34, 70, 0.14, 3.0, 0.38f, 0.58f);
    for (i32 r = 9; r < W->h; ++r)
        for (i32 x = 0; x < W->w; ++x) ASSERT_EQ(at(W, x, r), a[(size_t)(r - 9) * W->w + x]);
}
