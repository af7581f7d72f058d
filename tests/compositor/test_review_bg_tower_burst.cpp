// The New Year's Day burst ring of the year tower widens over the last two
// seconds of each 40-s cycle and is gone from m = 39.8 (B = 0.9) on.
#include <cmath>

#include "frame_fixture.h"

namespace {

using frame_test::at;
using frame_test::fill;

TEST_F(FrameTest, YearTowerBurstEndsAtNineTenths) {
    W->holiday = PL_HOL_NEW_YEAR;
    const i32 tx = (i32)(0.9f * (f32)W->w), top = W->ground_y - (i32)(0.46f * (f32)W->ground_y);
    const i32 by = top - 4;  // the ball has landed
    struct row {
        f64 t;
        bool ring;
    };
    const row rows[] = {{38.0, true}, {39.0, true}, {39.79, true}, {39.8, false}, {39.9, false}, {78.5, true}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.t);
        W->t = r.t;
        f32 f, B;
        year_tower_ball(W, &f, &B);
        EXPECT_EQ(f, 1.0f);
        EXPECT_EQ(B < 0.9f, r.ring);
        fill(W, 0);
        draw_year_tower(W);
        // The dot at angle 9 * 0.349 (about pi) lies some D = 6 + 26 B
        // columns left of the mast, on the canvas at every B.
        f32 m = std::fmod((f32)r.t, 40.0f);
        f32 D = 6.0f + 26.0f * ((m - 38.0f) / 2.0f);
        f32 ang = 0.349f * 9.0f;
        u32 c = at(W, tx + (i32)(std::cos(ang) * D), by + (i32)(std::sin(ang) * D * 0.8f) + W->cam_dy);
        if (r.ring) {
            EXPECT_EQ(c, lerpc(0xFFFFFFu, 0xFFD23Fu, B));
        } else {
            EXPECT_EQ(c, 0u);
        }
    }
}

}  // namespace
