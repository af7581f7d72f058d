// The terrain painted run by run (columns sharing a surface row), with the
// soil below every top row and the top rows filled from their patterns,
// against terrain_colour pixel by pixel: runs of one column and runs across
// chunks, the 2^31 wrap of the columns (where the sand's phase modulo 11
// jumps), top rows cut by either canvas edge, deep and upward pans, tiny,
// odd and wide canvases, and the heights and view changing from one frame
// to the next over the same canvas. Pixels above a column's top row keep
// what was there.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frame_fixture.h"

namespace {

struct view {
    i32 w, h;
    f64 cam_x;
    i32 cam_dy;
    i32 ground;  // 0 hills only, 1 a shallow lake over part, 2 a lake over every column, 3 waves
};

const view VIEWS[] = {
    {1, 1, 10.0, 0, 0},
    {1, 1, 10.0, -3, 1},
    {3, 7, 511.5, -2, 1},
    {17, 9, -40.25, 4, 1},
    {37, 23, 100.5, 0, 3},
    {320, 180, 1234.0, 0, 1},
    {320, 180, 2147483647.0 - 160.0, 0, 1},    // the columns wrap in the middle of the canvas
    {320, 180, 2147483647.0 - 160.0, -20, 2},  // lake bed on both sides of the wrap
    {300, 60, -2147483648.0 - 90.0, -30, 2},   // left of -2^31
    {515, 40, -77.0, -12, 1},                  // one chunk and three columns more
    {1100, 30, 98765.5, 3, 3},                 // three chunks, the ground row near the bottom
    {200, 90, 515.0, -3000, 1},                // far below: soil shades repeating
    {150, 100, 700.25, 22, 0},                 // top rows cut by the canvas bottom
    {333, 17, -77.0, -46, 1},                  // lake bed's top rows cut by the canvas top
    {64, 50, 1.0e12, -5, 1},                   // huge camera: columns taken modulo 2^32
    {90, 40, 5000.0, 300, 0},                  // ground row below the canvas: nothing painted
};

// Lays the ground of a view over W, from the canvas's first world column
// wx0 (in double precision: near the wrap the zone's ends lie past 2^31).
void lay_ground(pl_world *W, const view &v, i32 wx0, i32 shift) {
    const f64 x = (f64)wx0 + v.w / 4 + shift;
    W->lake_on = 0;
    W->wave_on = 0;
    if (v.ground == 1) frame_test::put_lake(W, x, x + 150.0, PL_LAKE_SHALLOW, 0, 40.0f);
    if (v.ground == 2) frame_test::put_lake(W, -4.0e9, 4.0e9, PL_LAKE_SHALLOW, 0, 3.0f + (f32)shift);
    if (v.ground == 3) frame_test::put_waves(W, (f64)wx0 - 50.0 + shift, (f64)wx0 + v.w + 50.0);
}

// A world painting on a canvas of the view's size exactly (the engine makes
// no canvas below its least side, so a smaller one uses the first rows of
// the canvas it made, w words apart).
pl_world *made_at(const view &v, u32 seed) {
    pl_world *W = pl_create(v.w, v.h, seed);
    if (W && v.w <= W->w && v.h <= W->h) {
        W->w = v.w;
        W->h = v.h;
    }
    return W;
}

// A canvas of W's size painted by the terrain (after), checked against
// terrain_colour: every pixel at or below its column's top row takes it,
// and every other pixel holds what `before` held (not checked without it).
void expect_terrain_pixels(const pl_world *W, const u32 *after, const u32 *before, const std::string &what) {
    const i32 wx0 = (i32)wcol(W->cam_x);
    for (i32 x = 0; x < W->w; ++x) {
        const i32 wx = (i32)((u32)wx0 + (u32)x);
        const i32 gy = W->ground_y - ground_h(W, wx);
        for (i32 s = 0; s < W->h; ++s) {
            const int64_t y = (int64_t)s - W->cam_dy, k = (int64_t)s * W->w + x;
            if (y < gy && !before) continue;
            const u32 want = y >= gy ? terrain_colour(W, wx, gy, (i32)y) : before[k];
            ASSERT_EQ(after[k], want) << what << " column " << x << " row " << s;
        }
    }
}

// draw_terrain over what W holds, checked by expect_terrain_pixels.
void check_terrain_view(pl_world *W, const std::string &what) {
    const std::vector<u32> before(W->px, W->px + (int64_t)W->w * W->h);
    draw_terrain(W);
    expect_terrain_pixels(W, W->px, before.data(), what);
}

}  // namespace

TEST(TerrainRuns, MatchTerrainColourOverEveryView) {
    pl_set_clock(frame_test::fixed_clock, &frame_test::fixed_date());
    for (const view &v : VIEWS) {
        pl_world *W = made_at(v, 5);
        ASSERT_NE(W, nullptr);
        W->cam_x = v.cam_x;
        W->cam_dy = v.cam_dy;
        lay_ground(W, v, (i32)wcol(v.cam_x), 0);
        frame_test::fill(W, 0x00FF00FFu);
        check_terrain_view(W, std::to_string(v.w) + "x" + std::to_string(v.h) + " at " + std::to_string(v.cam_x));
        pl_destroy(W);
    }
    pl_set_clock(nullptr, nullptr);
}

// Frame after frame over the same canvas: the view pans and drops, the
// lake and the waves move (so the runs and their heights change), and
// the soil words change once.
TEST(TerrainRuns, HeightsAndViewChangingBetweenFrames) {
    pl_set_clock(frame_test::fixed_clock, &frame_test::fixed_date());
    for (const view &v : VIEWS) {
        pl_world *W = made_at(v, 9);
        ASSERT_NE(W, nullptr);
        frame_test::fill(W, 0x123456u);
        for (i32 f = 0; f < 6; ++f) {
            W->cam_x = v.cam_x + 37.5 * f;
            W->cam_dy = v.cam_dy - 3 * f;
            lay_ground(W, v, (i32)wcol(v.cam_x), 11 * f);
            if (f == 3) W->pal[PW_DIRT1] ^= 0x0A0B0Cu;
            check_terrain_view(W, std::to_string(v.w) + "x" + std::to_string(v.h) + " frame " + std::to_string(f));
        }
        pl_destroy(W);
    }
    pl_set_clock(nullptr, nullptr);
}

// Inside pl_render the terrain takes the grass heights the frame's cover
// was worked out from; the canvas right after it holds the same terrain.
namespace {
pl_world *g_frame_world;
std::vector<u32> g_after_terrain;
bool g_in_terrain;
void snap_after_terrain(const char *layer) {
    if (g_in_terrain) {
        g_after_terrain.assign(g_frame_world->px, g_frame_world->px + (int64_t)g_frame_world->w * g_frame_world->h);
        g_in_terrain = false;
    }
    if (std::strcmp(layer, "terrain") == 0) g_in_terrain = true;
}
}  // namespace

TEST(TerrainRuns, InsideTheFrameMatchTerrainColour) {
    pl_set_clock(frame_test::fixed_clock, &frame_test::fixed_date());
    for (const view &v : VIEWS) {
        pl_world *W = pl_create(v.w, v.h, 5);
        ASSERT_NE(W, nullptr);
        W->cam_x = v.cam_x;
        W->cam_dy = v.cam_dy;
        lay_ground(W, v, (i32)wcol(v.cam_x), 0);
        g_frame_world = W;
        g_after_terrain.clear();
        g_in_terrain = false;
        pl_render_hook = snap_after_terrain;
        pl_render(W);
        pl_render_hook = nullptr;
        ASSERT_EQ(g_after_terrain.size(), (size_t)((int64_t)W->w * W->h));
        expect_terrain_pixels(W, g_after_terrain.data(), nullptr, std::to_string(v.w) + "x" + std::to_string(v.h));
        if (::testing::Test::HasFatalFailure()) {
            pl_destroy(W);
            break;
        }
        pl_destroy(W);
    }
    pl_set_clock(nullptr, nullptr);
}
