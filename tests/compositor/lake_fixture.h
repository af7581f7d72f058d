// A world looking into a lake: the camera pans down so the whole water
// column shows, and helpers to run one painter on a marker canvas and list
// the pixels it changed.
#pragma once

#include <vector>

#include "frame_fixture.h"

namespace lake_test {

constexpr u32 BG = 0x405060u;

struct px_at {
    i32 x, y;  // canvas column and row (before cam_dy)
    u32 c;
};

// Pixels that differ from BG, rows given before cam_dy.
inline std::vector<px_at> changed(const pl_world *W) {
    std::vector<px_at> v;
    for (i32 s = 0; s < W->h; ++s)
        for (i32 x = 0; x < W->w; ++x) {
            u32 c = W->px[(int64_t)s * W->w + x];
            if (c != BG) v.push_back({x, s - W->cam_dy, c});
        }
    return v;
}

inline bool has_colour(const std::vector<px_at> &v, u32 c) {
    for (const px_at &p : v)
        if (p.c == c) return true;
    return false;
}

}  // namespace lake_test

// 160 x 120 (ground row 91) panned down 60 rows, with a lake from world
// column 1000 to 1600 under a camera at 1200.
class LakeTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        W->cam_x = 1200.0;
        W->cam_dy = -60;
        W->t = 3.0;
        frame_test::put_lake(W, 1000.0, 1600.0, PL_LAKE_DEEP, 0, 60.0f);
    }
    void blank() { frame_test::fill(W, lake_test::BG); }
    template <class F>
    std::vector<lake_test::px_at> run(F f) {
        blank();
        f(W);
        return lake_test::changed(W);
    }
    i32 bed_row(i64 X) const { return W->ground_y - ground_h(W, (i32)X); }
};
