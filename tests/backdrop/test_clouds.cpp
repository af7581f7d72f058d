// The cloud layers: tier widths, even base rows, the cloud reaching in from
// the left of the canvas, and the drift of one column per 1/drift seconds.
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

}  // namespace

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
