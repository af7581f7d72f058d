// The lake water paints every wet cell from the surface row down to the
// bed, so the frame cover lets the stages before it skip those rows. Checked
// by poisoning every pixel a stage's cover names at the start of the stage:
// the finished frame must be the one painted without it. Lakes ending
// inside the canvas and past the 2^31 wrap of the columns, the surface above,
// on, inside and below the canvas, odd, the smallest and multi-chunk widths.
#include <climits>
#include <cstring>
#include <vector>

#include "compositor/cover.h"
#include "frame_fixture.h"

namespace {

using frame_test::frame_hash;

constexpr u32 POISON = 0x00D10F0Du;

pl_world *g_world = nullptr;
bool g_missing = false;

i32 stage_of(const char *layer) {
    if (std::strcmp(layer, "sky bands") == 0) return COVER_SKY;
    if (std::strcmp(layer, "skyline 0") == 0) return COVER_FAR;
    if (std::strcmp(layer, "skylines 1 2") == 0) return COVER_NEAR;
    if (std::strcmp(layer, "monuments") == 0) return COVER_GROUND;
    return -1;
}

void poison(const char *layer) {
    const i32 st = stage_of(layer);
    if (st < 0) return;
    pl_world *W = g_world;
    const pl_cover *cv = frame_cover(W, st);
    if (!cv) {
        g_missing = true;
        return;
    }
    for (i32 x = 0; x < W->w; ++x)
        for (i32 y = cv->row[x]; y < W->h; ++y) W->px[(i64)y * W->w + x] = POISON;
}

// The sky stage's cover rows of a frame, grabbed while it is painted.
std::vector<i32> g_sky_rows;
void grab_sky(const char *layer) {
    if (std::strcmp(layer, "sky bands") != 0) return;
    const pl_cover *cv = frame_cover(g_world, COVER_SKY);
    if (cv) g_sky_rows.assign(cv->row, cv->row + cv->n);
}

struct lake_view {
    f64 cam, x0, x1;  // the lake's ends are absolute columns here
};

}  // namespace

TEST(LakeCover, CoveredLakeRowsNeverShowAndTheSurfaceIsCovered) {
    const lake_view VIEWS[] = {
        {1200.0, 1000.0, 1600.0},                      // wet across the canvas
        {-350.0, -420.0, -95.0},                       // the lake ends inside it
        {2147483400.0, -2147483700.0, -2147483000.0},  // wet only past the wrap
        {2147483600.0, 2147483500.0, 2147485000.0},    // wet up to it
    };
    i64 covered_wet = 0;  // wet columns whose surface row the sky stage skips
    for (auto [cw, ch] : {std::pair{320, 180}, std::pair{64, 64}, std::pair{161, 97}, std::pair{700, 120}}) {
        pl_world *W = pl_create(cw, ch, 5);
        ASSERT_NE(W, nullptr);
        const i32 w = W->w, h = W->h;
        for (const lake_view &v : VIEWS)
            for (i32 kind : {PL_LAKE_DEEP, PL_LAKE_SHALLOW})
                // The surface row on the canvas: far above, on row 0, inside,
                // on the last row, below.
                for (i32 sr : {-300, -1, 0, h / 3, h - 1, h, h + 40}) {
                    frame_test::put_lake(W, v.x0, v.x1, kind, 0, 110.0f);
                    W->cam_x = v.cam;
                    W->t = 77.7;
                    W->cam_dy = sr - W->ground_y;
                    g_world = W;
                    g_sky_rows.clear();
                    pl_render_hook = grab_sky;
                    pl_render(W);
                    pl_render_hook = nullptr;
                    const uint64_t plain = frame_hash(W);
                    g_missing = false;
                    pl_render_hook = poison;
                    pl_render(W);
                    pl_render_hook = nullptr;
                    EXPECT_FALSE(g_missing);
                    ASSERT_EQ(frame_hash(W), plain)
                        << w << "x" << h << " cam " << v.cam << " surface row " << sr << " kind " << kind;
                    // Every wet column's rows from the surface down are
                    // covered for the sky.
                    ASSERT_EQ((i32)g_sky_rows.size(), w);
                    const i32 wx0 = (i32)wcol(W->cam_x);
                    const i32 top = sr < 0 ? 0 : (sr > h ? h : sr);
                    for (i32 x = 0; x < w; ++x)
                        if (ground_h(W, (i32)((u32)wx0 + (u32)x)) < 0) {
                            EXPECT_LE(g_sky_rows[x], top) << w << "x" << h << " column " << x << " surface " << sr;
                            covered_wet += top < h;
                        }
                }
        pl_destroy(W);
    }
    // The check means something only if lakes were in view.
    EXPECT_GT(covered_wet, 10000);
}
