// The lake's upright ellipses (ell_upright) against ell_fill at angle 0,
// whose pixels they must be: radii of every creature and bed item, radii a
// hair below or above a whole number (where the edge cell is decided by
// the last rounding), tiny and large radii, centres on, at the edges of and
// far beyond the canvas, cuts above, through and below the ellipse, odd and
// tiny canvases and pans.
#include <vector>

#include "compositor/ell_upright.h"
#include "frame_fixture.h"

namespace {

std::vector<u32> paint(pl_world *W, bool upright, i32 cx, i32 cy, i32 y_end, f32 rx, f32 ry) {
    for (i64 i = 0; i < (i64)W->w * W->h; ++i) W->px[i] = lowbias32((u32)i * 0x9E3779B9u) & 0xFFFFFFu;
    if (upright)
        ell_upright(W, cx, cy, 0xABCDEFu, y_end, rx, ry);
    else
        ell_fill(W, cx, cy, 0xABCDEFu, y_end, rx, ry, 0.0f);
    return std::vector<u32>(W->px, W->px + (size_t)W->w * W->h);
}

}  // namespace

TEST(UprightEllipse, PaintsTheUnturnedEllipseFillsPixels) {
    const f32 RADII[][2] = {{3.8f, 2.2f},       {6.0f, 5.0f},   {3.0f, 2.2f},  {26.0f, 10.0f},    {22.0f, 4.0f},
                            {6.0f, 4.0f},       {6.5f, 4.0f},   {3.5f, 2.5f},  {3.0f, 3.0f},      {7.0f, 6.0f},
                            {3.5f, 2.4f},       {4.37f, 4.14f}, {0.5f, 0.5f},  {0.7f, 9.3f},      {1.0f, 1.0f},
                            {2.9999998f, 4.0f}, {3.0000002f, 1.9999999f},      {5.0f, 2.0000002f}, {61.5f, 40.25f},
                            {0.3f, 2.0f},       {5000.0f, 3.0f}};
    struct canvas {
        i32 w, h, dy;
    };
    const canvas CANVASES[] = {{160, 120, 0}, {33, 17, -9}, {7, 5, 3}, {1, 1, 0}, {200, 60, 40}};
    i32 compared = 0;
    for (const canvas &cv : CANVASES) {
        pl_world *W = pl_create(cv.w, cv.h, 7);
        ASSERT_NE(W, nullptr);
        W->cam_dy = cv.dy;
        const i32 xs[] = {0, cv.w / 2, cv.w - 1, -5, cv.w + 4, -2000000000, 2000000000};
        const i32 ys[] = {0 - cv.dy, cv.h / 2 - cv.dy, cv.h - 1 - cv.dy, -30, cv.h + 30, -2000000000};
        for (const auto &r : RADII)
            for (i32 cx : xs)
                for (i32 cy : ys)
                    for (i32 cut : {PL_NO_CUT, cy, cy + 2, cy - 1, INT32_MIN})
                        if (paint(W, true, cx, cy, cut, r[0], r[1]) != paint(W, false, cx, cy, cut, r[0], r[1])) {
                            ADD_FAILURE() << "radii " << r[0] << " " << r[1] << " centre " << cx << "," << cy
                                          << " cut " << cut << " canvas " << cv.w << "x" << cv.h;
                            pl_destroy(W);
                            return;
                        } else {
                            ++compared;
                        }
        pl_destroy(W);
    }
    EXPECT_GT(compared, 1000);
}
