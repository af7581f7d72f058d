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
