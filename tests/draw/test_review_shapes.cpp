// Shapes whose centre lies far off the canvas: what shows is the part of
// the whole shape that falls on the canvas, however far away the centre.
#include "draw_fixture.h"

namespace {

struct FarCase { i32 cx, cy; f32 rx, ry; bool covers; };

TEST(ReviewShapes, EllipseFarFromTheCanvasStillReachesIt) {
    const FarCase cases[] = {
        {20, -3000000, 4.0e6f, 4.0e6f, true},   // a huge disc whose centre is far above
        {-2500000, 20, 3.0e6f, 3.0e6f, true},   // far to the left
        {20, 3000000, 2.0e6f, 2.0e6f, false},   // too small to reach up to the canvas
        {2000000000, 20, 1.0e30f, 1.0e30f, true},
    };
    for (const FarCase &c : cases) {
        DrawCanvas C(40, 40);
        ell_fill(C.W.get(), c.cx, c.cy, 0x00FF00, PL_NO_CUT, c.rx, c.ry, 0.0f);
        EXPECT_EQ(C.count_not(0x00FF00), c.covers ? 0u : 40u * 40u) << c.cx << " " << c.cy;
    }
    // The cut still applies: rows at or below y_end stay empty.
    DrawCanvas C(40, 40);
    ell_fill(C.W.get(), 20, -3000000, 0x00FF00, 25, 4.0e6f, 4.0e6f, 0.0f);
    EXPECT_EQ(C.count_not(0x00FF00), 15u * 40u);
    EXPECT_EQ(C.at(5, 24), 0x00FF00u);
    EXPECT_EQ(C.at(5, 25), 0u);
}

}  // namespace

namespace {

PL_SPRITE(T_HOOK, "RRRR", "R...", "R.K.");

TEST(ReviewShapes, TurnedSpriteInAHugeFrame) {
    // The sprite sits near the pivot of a frame far larger than the canvas:
    // it turns exactly as in a small frame.
    struct FrameCase { i32 fw, fh; };
    for (FrameCase f : {FrameCase{8, 6}, FrameCase{70000, 70000}, FrameCase{2000000000, 3}}) {
        for (i32 dir = 0; dir < 8; dir++) {
            DrawCanvas A(40, 30), B(40, 30);
            blit_rot(A.W.get(), &T_HOOK, 1000, 2000, f.fw, f.fh, 1003.0f, 2001.0f, 20, 15, dir);
            blit_rot(B.W.get(), &T_HOOK, 1, 2, 8, 6, 4.0f, 3.0f, 20, 15, dir);
            EXPECT_EQ(A.buf, B.buf) << f.fw << " dir " << dir;
            EXPECT_GE(A.count_not(0), 5u) << f.fw << " dir " << dir;
        }
    }
    // The same turn with the pivot landing off the canvas still shows the
    // part of the sprite that falls on it.
    DrawCanvas A(40, 30), B(40, 30);
    blit_rot(A.W.get(), &T_HOOK, 1000, 2000, 70000, 70000, 1003.0f, 2001.0f, 20, -1, 0);
    blit(B.W.get(), &T_HOOK, 17, -2, 0);
    EXPECT_EQ(A.buf, B.buf);
    EXPECT_FALSE(A.not_equal(0).empty());
}

}  // namespace
