// Whole-frame properties: every pixel is painted each frame, and a frame
// depends only on the world record.
#include "frame_fixture.h"

namespace {

constexpr u32 MARKER = 0xFE01FDu;  // a colour no layer paints

struct scene {
    const char *name;
    i32 cam_dy;
    bool lake, road, waves;
    i32 holiday;
};

const scene SCENES[] = {
    {"level", 0, false, false, false, PL_HOL_NONE},
    {"camera high", 45, false, false, false, PL_HOL_NONE},
    {"camera far up, ground below the canvas", 400, false, false, false, PL_HOL_NONE},
    {"camera low", -35, false, false, false, PL_HOL_NONE},
    {"camera far down, no sky", -200, false, false, false, PL_HOL_NONE},
    {"level lake road waves", 0, true, true, true, PL_HOL_NONE},
    {"high lake road waves", 45, true, true, true, PL_HOL_NEW_YEAR},
    {"low lake road waves", -35, true, true, true, PL_HOL_XMAS},
    {"low lake only", -60, true, false, false, PL_HOL_NONE},
};

void set_scene(pl_world *W, const scene &s) {
    W->cam_dy = s.cam_dy;
    W->holiday = s.holiday;
    f64 c = W->cam_x;
    // The zones lie side by side across the canvas and beyond it.
    if (s.lake) frame_test::put_lake(W, c - 30, c + 90, PL_LAKE_NORMAL, 20, 70.0f);
    if (s.road) frame_test::put_road(W, c + 100, c + 140, 6);
    if (s.waves) frame_test::put_waves(W, c + 130, c + 400);
}

}  // namespace

TEST_F(FrameTest, EveryPixelIsPainted) {
    for (const auto &s : SCENES) {
        SCOPED_TRACE(s.name);
        pl_world saved = *W;
        set_scene(W, s);
        frame_test::fill(W, MARKER);
        pl_render(W);
        EXPECT_EQ(frame_test::count(W, MARKER), 0);
        *W = saved;
    }
}

TEST_F(FrameTest, EveryPixelIsPaintedOnATallNarrowCanvas) {
    pl_resize(W, 64, 300);
    for (const auto &s : SCENES) {
        SCOPED_TRACE(s.name);
        pl_world saved = *W;
        set_scene(W, s);
        frame_test::fill(W, MARKER);
        pl_render(W);
        EXPECT_EQ(frame_test::count(W, MARKER), 0);
        *W = saved;
    }
}

// Nothing carries over between frames: a second render of the same world
// over a scrambled canvas gives the same pixels.
TEST_F(FrameTest, SameWorldSamePixels) {
    for (const auto &s : SCENES) {
        SCOPED_TRACE(s.name);
        pl_world saved = *W;
        set_scene(W, s);
        frame_test::set_f32(W, PW_STARS, 1.0f);
        W->t = 1234.56;
        pl_render(W);
        std::vector<u32> first(W->px, W->px + (size_t)W->w * W->h);
        for (i32 i = 0; i < W->w * W->h; ++i) W->px[i] = (u32)i * 2654435761u & 0xFFFFFFu;
        pl_render(W);
        EXPECT_TRUE(std::equal(first.begin(), first.end(), W->px));
        *W = saved;
    }
}

// Frames after real steps (the simulation moving the hero, camera and
// palette) are painted completely too.
TEST_F(FrameTest, SteppedWorldIsPaintedCompletely) {
    for (int s = 0; s < 120; ++s) pl_step(W, 1.0 / 30.0);
    frame_test::fill(W, MARKER);
    pl_render(W);
    EXPECT_EQ(frame_test::count(W, MARKER), 0);
}
