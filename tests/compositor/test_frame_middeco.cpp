// The mid-ground decorations: static scenery standing on the ground row,
// scrolling at 0.7 of the camera.
#include "frame_fixture.h"

using frame_test::at;
using frame_test::count;
using frame_test::fill;

namespace {
constexpr u32 BG = 0x000001u;
}

// Nothing is drawn at or below the ground row, whatever the camera offset,
// and decorations do not depend on the clock.
TEST_F(FrameTest, MidDecorStandsAboveTheGroundRow) {
    for (i32 dy : {0, 13, -9}) {
        SCOPED_TRACE(dy);
        W->cam_dy = dy;
        W->t = 1.0;
        fill(W, BG);
        draw_mid_decor(W);
        std::vector<u32> a(W->px, W->px + W->w * W->h);
        for (i32 s = 0; s < W->h; ++s) {
            if (s - dy >= W->ground_y) {
                for (i32 x = 0; x < W->w; ++x) ASSERT_EQ(at(W, x, s), BG) << x << "," << s;
            }
        }
        EXPECT_GT(std::count_if(a.begin(), a.end(), [](u32 p) { return p != BG; }), 100);
        W->t = 777.25;
        fill(W, BG);
        draw_mid_decor(W);
        EXPECT_TRUE(std::equal(a.begin(), a.end(), W->px));
    }
}

// Moving the camera by 10 px moves the decorations by 7 columns.
TEST_F(FrameTest, MidDecorScrollsAtSevenTenths) {
    W->cam_x = 50000.0;
    fill(W, BG);
    draw_mid_decor(W);
    std::vector<u32> a(W->px, W->px + W->w * W->h);
    W->cam_x = 50010.0;
    fill(W, BG);
    draw_mid_decor(W);
    for (i32 y = 0; y < W->h; ++y)
        for (i32 x = 0; x + 7 < W->w; ++x) ASSERT_EQ(at(W, x, y), a[(size_t)y * W->w + x + 7]) << x << "," << y;
}

// The scratch field written for the round tree's touches is the hash of
// the last decoration drawn; it changes with the scene.
TEST_F(FrameTest, MidDecorWritesItsScratchSeed) {
    W->deco_seed = 0;
    draw_mid_decor(W);
    u32 first = W->deco_seed;
    EXPECT_NE(first, 0u);
    W->cam_x += 3000.0;
    draw_mid_decor(W);
    EXPECT_NE(W->deco_seed, first);
}

// Decorations take their kind from the theme at their own spot: a world
// whose theme position is moved by whole cycles of nine themes shows the
// same scenery, and a move by one theme changes it.
TEST_F(FrameTest, MidDecorFollowsTheThemeAtItsSpot) {
    W->pal_off = 900.0;
    fill(W, BG);
    draw_mid_decor(W);
    std::vector<u32> a(W->px, W->px + W->w * W->h);
    W->pal_off = 900.0 + 9 * 1800.0;
    fill(W, BG);
    draw_mid_decor(W);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), W->px));
    W->pal_off = 900.0 + 1800.0;
    fill(W, BG);
    draw_mid_decor(W);
    EXPECT_FALSE(std::equal(a.begin(), a.end(), W->px));
}
