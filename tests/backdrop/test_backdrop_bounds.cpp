// Properties of all three backdrop layers: every write lands inside the
// canvas for any camera, vertical offset, clock and size; drawing allocates
// nothing; the same world state always gives the same pixels.
#include <cmath>
#include <vector>

#include "backdrop_fixture.h"
#include "common/alloc_counter.h"

using namespace bd_test;

namespace {

void all_layers(pl_world *W) {
    const f32 s = (f32)W->h / 180.0f;
    draw_clouds(W, 0, 150, 18, 36, 0.03, 1.2, 0.06f, 0.26f);
    draw_clouds(W, 1, 190, 28, 54, 0.06, 2.0, 0.20f, 0.42f);
    draw_bg_layer(W, 0, (i32)(26.0f * s), (i32)(72.0f * s), W->pal[PW_BG0], 1, 0.10);
    draw_clouds(W, 2, 230, 34, 70, 0.14, 3.0, 0.38f, 0.58f);
    draw_bg_layer(W, 1, (i32)(16.0f * s), (i32)(46.0f * s), W->pal[PW_BG1], 0, 0.26);
    draw_bg_layer(W, 2, (i32)(8.0f * s), (i32)(26.0f * s), W->pal[PW_BG2], 0, 0.46);
    draw_landmarks(W, LM_PASS_MONUMENT);
    draw_landmarks(W, LM_PASS_PLAQUE);
}

constexpr u32 GUARD = 0xDEADBEEFu;
constexpr i64 PAD = 4096;

// Cameras near the origin, far in both directions and at the horizon of a
// machine that never reboots; clocks from 0 to 1e12 s.
const f64 CAMS[] = {0.0, -0.75, -12345.6, 98765.4, -4.0e9, 3.0e10, 9007199254740992.0, -9007199254740992.0};
const f64 TIMES[] = {0.0, 0.5, 86399.9, 3.15e7, 1.0e12};

}  // namespace

TEST(BackdropBounds, WritesStayInsideTheCanvas) {
    const i32 sizes[][2] = {{64, 64}, {320, 180}, {480, 270}, {1000, 120}};
    for (const auto &sz : sizes) {
        pl_world *W = pl_create(sz[0], sz[1], 11);
        ASSERT_NE(W, nullptr);
        day_palette(W);
        set_f32(W, PW_MOUNT, 0.7f);
        set_f32(W, PW_SNOW_K, 0.9f);
        set_night(W, 1.0f);
        const i64 n = (i64)W->w * W->h;
        std::vector<u32> buf((size_t)(n + 2 * PAD), GUARD);
        u32 *own = W->px;
        W->px = buf.data() + PAD;
        for (f64 cam : CAMS)
            for (i32 dy : {-60, 0, 60})
                for (f64 t : TIMES) {
                    W->cam_x = cam;
                    W->cam_dy = dy;
                    W->t = t;
                    // A road and a lake with piers near the camera, for the
                    // landmark tests.
                    W->road_on = 1;
                    W->road_x0 = cam + 300.0;
                    W->road_x1 = cam + 900.0;
                    W->road_h = 4;
                    W->lake_on = 1;
                    W->lake_x0 = cam - 700.0;
                    W->lake_x1 = cam - 400.0;
                    W->lake_max_depth = 30.0f;
                    W->pier = 46;
                    all_layers(W);
                    W->road_on = 0;
                    W->lake_on = 0;
                    all_layers(W);
                }
        for (i64 i = 0; i < PAD; ++i) {
            ASSERT_EQ(buf[(size_t)i], GUARD) << "before the canvas, size " << sz[0] << "x" << sz[1];
            ASSERT_EQ(buf[(size_t)(PAD + n + i)], GUARD) << "after the canvas, size " << sz[0] << "x" << sz[1];
        }
        W->px = own;
        pl_destroy(W);
    }
}

// Every monument and board at anchors around and beyond all four edges.
TEST(BackdropBounds, MonumentsStayInsideTheCanvas) {
    pl_world *W = pl_create(96, 80, 5);
    const i64 n = (i64)W->w * W->h;
    std::vector<u32> buf((size_t)(n + 2 * PAD), GUARD);
    u32 *own = W->px;
    W->px = buf.data() + PAD;
    for (i32 dy : {-60, 0, 60})
        for (i32 type = -1; type <= 10; ++type)
            for (i32 x = -260; x <= 360; x += 13)
                for (i32 y = -120; y <= 260; y += 17) {
                    W->cam_dy = dy;
                    lm_draw(W, type, x, y, 1);
                    lm_draw(W, type, x, y, -1);
                    lm_plaque(W, type, x, y);
                }
    for (i64 i = 0; i < PAD; ++i) {
        ASSERT_EQ(buf[(size_t)i], GUARD);
        ASSERT_EQ(buf[(size_t)(PAD + n + i)], GUARD);
    }
    W->px = own;
    pl_destroy(W);
}

TEST(BackdropBounds, DrawingAllocatesNothing) {
    ASSERT_TRUE(alloc_counter_works());
    pl_world *W = pl_create(480, 270, 17);
    day_palette(W);
    set_night(W, 0.8f);
    set_f32(W, PW_MOUNT, 0.5f);
    const long before = g_news.load();
    for (f64 cam : CAMS) {
        W->cam_x = cam;
        W->t = 1234.5;
        all_layers(W);
    }
    EXPECT_EQ(g_news.load(), before);
    pl_destroy(W);
}

// The same state gives the same pixels, frame after frame.
TEST(BackdropBounds, RepeatsExactly) {
    pl_world *W = pl_create(320, 180, 23);
    day_palette(W);
    set_night(W, 0.6f);
    set_f32(W, PW_MOUNT, 0.4f);
    set_f32(W, PW_SNOW_K, 0.8f);
    for (f64 cam : {0.0, 5555.5, -77777.7}) {
        W->cam_x = cam;
        W->t = 321.0;
        fill(W, 0x102030u);
        all_layers(W);
        const std::vector<u32> a = snap(W);
        fill(W, 0x102030u);
        all_layers(W);
        EXPECT_EQ(snap(W), a) << "cam " << cam;
    }
    pl_destroy(W);
}
