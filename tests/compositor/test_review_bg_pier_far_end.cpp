// A pier whose far end lies beyond the 32-bit column range: the part on the
// canvas is drawn as for a pier of the same pile phase whose end fits, and
// ends that are not finite draw nothing.
#include <cmath>
#include <limits>
#include <vector>

#include "backdrop/pl_backdrop.h"
#include "frame_fixture.h"

namespace {

using frame_test::count;
using frame_test::fill;

std::vector<u32> pixels(const pl_world *W) { return std::vector<u32>(W->px, W->px + (int64_t)W->w * W->h); }

TEST_F(FrameTest, PierWithAFarEndBeyondTheColumnRange) {
    i32 c0 = (i32)std::floor(W->cam_x);
    frame_test::put_lake(W, c0 - 400, c0 + 400, PL_LAKE_NORMAL, 120, 60.0f);
    W->cam_dy = -20;
    const f64 far = 13.0 * 1.0e11;  // a whole number of pile spacings
    struct span_case {
        i32 side;
        f64 xa, xb;      // ends that fit in 32 bits
        f64 xa2, xb2;    // the same pier with one end moved far away
    };
    const span_case cases[] = {
        {1, c0 - 1300.0 + 5.5, c0 + 70.25, c0 - 1300.0 + 5.5 - far, c0 + 70.25},
        {0, c0 - 1300.0 + 5.5, c0 + 70.25, c0 - 1300.0 + 5.5 - far, c0 + 70.25},
        {1, c0 + 40.0, c0 + 1500.0, c0 + 40.0, c0 + 1500.0 + far},
        {0, c0 + 40.0, c0 + 1500.0, c0 + 40.0, c0 + 1500.0 + far},
    };
    for (const auto &sc : cases) {
        SCOPED_TRACE(sc.side);
        fill(W, 0);
        pier_span(W, sc.side, c0, sc.xa, sc.xb, 1.0f);
        std::vector<u32> want = pixels(W);
        EXPECT_LT(count(W, 0), (int64_t)W->w * W->h);
        fill(W, 0);
        pier_span(W, sc.side, c0, sc.xa2, sc.xb2, 1.0f);
        EXPECT_TRUE(pixels(W) == want);
    }
    // Ends that are not numbers or infinite draw nothing.
    const f64 inf = std::numeric_limits<f64>::infinity(), nan = std::numeric_limits<f64>::quiet_NaN();
    const f64 bad[][2] = {{-inf, c0 + 50.0}, {c0 + 10.0, inf}, {-inf, inf}, {nan, c0 + 50.0}, {c0 + 10.0, nan}};
    for (const auto &b : bad) {
        fill(W, 0);
        pier_span(W, 1, c0, b[0], b[1], 1.0f);
        pier_span(W, 0, c0, b[0], b[1], 1.0f);
        EXPECT_EQ(count(W, 0), (int64_t)W->w * W->h) << b[0] << " " << b[1];
    }
}

}  // namespace
