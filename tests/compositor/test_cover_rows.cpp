// The frame cover's rows against their direct form: each column's grass row
// clamp(gy - ground_h + cam_dy, 0, h) for the ground stage, lowered stage
// by stage to a skyline's fill row where the fill reaches the cover below
// it, with every stage's least and greatest entry. The cover works four
// columns at a time in 32-bit words when the ground row and the camera
// allow it; narrow and odd widths, and cameras at and past that limit,
// must give the very same rows. The grass heights it was worked out from
// are handed to the terrain for the frame's first column only.
#include <algorithm>
#include <climits>
#include <vector>

#include "compositor/cover.h"
#include "frame_fixture.h"

namespace {

struct rows_case {
    i32 w, h;
    u32 seed;
    f64 cam_x;
    i64 cam_dy;  // relative to a limit where one of these is set:
    bool rel_min, rel_max, rel_bottom;  // INT32_MIN + h - gy, INT32_MAX - gy, h - gy
};

const rows_case CASES[] = {
    {320, 180, 11, 0.0, 0, false, false, false},
    {333, 197, 3, 812.5, -50, false, false, false},
    {333, 197, 3, 812.5, 35, false, false, false},
    {64, 64, 4, -91234.0, 400, false, false, false},
    {65, 67, 5, 7.0, -400, false, false, false},
    {66, 67, 5, 7.0, 120, false, false, false},
    {67, 70, 5, 7.0, 0, false, false, false},
    {480, 270, 5, 3.0e9, 0, false, false, false},
    {481, 271, 9, -4.5e12, -7, false, false, false},
    // The grass and the ridges about the bottom row: rows h - 1, h and
    // beyond it.
    {333, 197, 3, 812.5, 1, false, false, true},
    {333, 197, 3, 812.5, 4, false, false, true},
    {320, 180, 11, 0.0, 9, false, false, true},
    {320, 180, 11, 0.0, 30, false, false, true},
    // base - h exactly the least 32-bit value, one either side of it.
    {333, 197, 3, 100.0, 0, true, false, false},
    {333, 197, 3, 100.0, 1, true, false, false},
    {333, 197, 3, 100.0, -1, true, false, false},
    // base exactly the greatest 32-bit value, and one past it.
    {335, 197, 3, 100.0, 0, false, true, false},
    {335, 197, 3, 100.0, 1, false, true, false},
    {335, 197, 3, 100.0, -1, false, true, false},
};

}  // namespace

TEST(CoverRows, MatchTheDirectForm) {
    i32 checked = 0, at_bottom = 0;
    for (const rows_case &c : CASES) {
        pl_world *W = pl_create(c.w, c.h, c.seed);
        ASSERT_NE(W, nullptr);
        for (i32 s = 0; s < 20; ++s) pl_step(W, 1.0 / 30.0);
        W->cam_x = c.cam_x;
        i64 dy = c.cam_dy;
        if (c.rel_min) dy += (i64)INT32_MIN + W->h - W->ground_y;
        if (c.rel_max) dy += (i64)INT32_MAX - W->ground_y;
        if (c.rel_bottom) dy += (i64)W->h - W->ground_y;
        if (dy < INT32_MIN || dy > INT32_MAX) {
            pl_destroy(W);
            continue;
        }
        W->cam_dy = (i32)dy;
        const i32 w = W->w, h = W->h;
        const std::string tag = std::to_string(w) + "x" + std::to_string(h) + " dy " + std::to_string(dy);
        cover_frame_begin(W);
        const pl_cover *cv[COVER_STAGES];
        for (i32 s = 0; s < COVER_STAGES; ++s) {
            cv[s] = frame_cover(W, s);
            ASSERT_NE(cv[s], nullptr) << tag;
            ASSERT_EQ(cv[s]->n, w) << tag;
        }
        const pl_ridge *rg[3];
        for (i32 l = 0; l < 3; ++l) {
            rg[l] = frame_ridge(W, l);
            ASSERT_NE(rg[l], nullptr) << tag;
        }
        const i64 gy = W->ground_y, cdy = W->cam_dy, ylim = std::min<i64>(gy + cdy, h);
        const i32 wx0 = (i32)wcol(W->cam_x);
        i32 lo[COVER_STAGES], hi[COVER_STAGES];
        std::fill(lo, lo + COVER_STAGES, INT32_MAX);
        std::fill(hi, hi + COVER_STAGES, INT32_MIN);
        // The grass heights the cover was worked out from, for the terrain;
        // for no other first column.
        const i32 *gh = frame_ground_h(W, wx0);
        ASSERT_NE(gh, nullptr) << tag;
        EXPECT_EQ(frame_ground_h(W, (i32)((u32)wx0 + 1u)), nullptr) << tag;
        for (i32 x = 0; x < w; ++x) ASSERT_EQ(gh[x], ground_h(W, (i32)((u32)wx0 + (u32)x))) << tag << " column " << x;
        for (i32 x = 0; x < w; ++x) {
            i32 want[COVER_STAGES];
            i32 r = (i32)std::clamp<i64>(gy - ground_h(W, (i32)((u32)wx0 + (u32)x)) + cdy, 0, h);
            want[COVER_GROUND] = r;
            for (i32 l = 2; l >= 0; --l) {
                const i32 t = (i32)std::clamp<i64>(gy - rg[l]->ht[x] + cdy, 0, h);
                if (ylim >= r && t < r) r = t;
                want[l] = r;  // layer 2 lowers the near stage, 1 the far, 0 the sky
            }
            for (i32 s = 0; s < COVER_STAGES; ++s) {
                ASSERT_EQ(cv[s]->row[x], want[s]) << tag << " stage " << s << " column " << x;
                lo[s] = std::min(lo[s], want[s]);
                hi[s] = std::max(hi[s], want[s]);
                ++checked;
                at_bottom += want[s] == h - 1;
            }
        }
        for (i32 s = 0; s < COVER_STAGES; ++s) {
            EXPECT_EQ(cv[s]->lo, lo[s]) << tag << " stage " << s;
            EXPECT_EQ(cv[s]->hi, hi[s]) << tag << " stage " << s;
        }
        cover_frame_end(W);
        EXPECT_EQ(frame_ground_h(W, wx0), nullptr) << tag;
        pl_destroy(W);
    }
    EXPECT_GT(checked, 4 * 4000);
    // The cases reach the bottom row's edge: some entries are h - 1.
    EXPECT_GT(at_bottom, 0);
}
