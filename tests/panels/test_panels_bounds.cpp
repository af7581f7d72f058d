// Every panel row and carrier writes only inside the canvas, with boards
// straddling each edge, on small and large canvases, far along the walk and
// late in a long run; and a whole frame with every row on still allocates
// nothing.
#include <cmath>
#include <ctime>

#include "common/alloc_counter.h"
#include "panel_fixture.h"

// Runs 4 sizes × 6 cameras × 7 offsets × 8 holidays, 1344 frames, each on a fresh canvas, and
// stops at the first frame whose guard cells were written.
TEST(PanelBounds, RowsWriteOnlyInsideTheCanvas) {
    struct Size {
        i32 w, h;
    } sizes[] = {{64, 64}, {97, 300}, {320, 180}, {480, 270}};
    // 9007199254740992.0 is 2^53, past which doubles are spaced two apart, so sums like cam + sz.w
    // and cam ± 300 below are rounded.
    const f64 cams[] = {-1.0e6 - 0.5, -3.5, 0.0, 123.7, 1.0e9, 9007199254740992.0};
    const i32 dys[] = {-400, -120, -30, 0, 21, 80, 500};
    for (const Size &sz : sizes)
        for (f64 cam : cams)
            for (i32 dy : dys)
                for (i32 hol : {0, 2, 3, 5, 6, 7, 8, 9}) {
                    PanelCanvas C(sz.w, sz.h, 0x123456u);
                    pl_world *W = C.W.get();
                    // The seed wraps in u32: holiday 0 gives 0x9E3779B1 and holiday 2 gives three
                    // times it, mod 2^32.
                    W->seed = 0x9E3779B1u * (u32)(hol + 1);
                    W->holiday = hol;
                    W->cam_x = cam;
                    W->cam_dy = dy;
                    // Holiday 9 gets the late clock 1.0e12; the others get 3600·hol + 0.37, e.g.
                    // 10800.37 for holiday 3.
                    W->t = hol == 9 ? 1.0e12 : 3600.0 * hol + 0.37;
                    W->wx_valid = 1, W->wx_code = 95, W->wx_temp = -40.0f, W->fahr = hol & 1;
                    W->clock24 = hol & 2;
                    W->mode = PL_MODE_DIG;
                    // The lake reaches 300 pixels past both canvas edges, so its rows cross each
                    // side.
                    W->lake_on = 1, W->lake_x0 = cam - 300, W->lake_x1 = cam + sz.w + 300;
                    W->lake_max_depth = 120, W->lake_seed = 77;
                    W->pier = 20;
                    W->road_on = 1, W->road_x0 = cam + 50, W->road_x1 = cam + 150, W->road_h = 4;
                    draw_panels(W);
                    // Both passes draw on one canvas before the guards are checked once.
                    draw_deep_panels(W);
                    ASSERT_TRUE(C.guards_intact()) << sz.w << "x" << sz.h << " cam " << cam << " dy " << dy << " hol " << hol;
                }
}

// Runs 3 scales × 7 centres × 6 rows × 4 phases, 504 placements on a 120×90 canvas, with centres
// and rows reaching past every edge.
TEST(PanelBounds, CarriersStraddlingEachEdge) {
    const i32 w = 120, h = 90;
    for (i32 s = 1; s <= 3; s++)
        for (i32 cx : {-70, -20, 0, 3, w - 4, w + 25, w + 80})
            for (i32 y : {-60, -5, 0, h / 2, h - 3, h + 30})
                for (u32 phi : {0u, 8u, 0xFFFFFFFFu, 0x1234567u}) {
                    PanelCanvas C(w, h, 0u);
                    pl_world *W = C.W.get();
                    // Early and very late clocks: the balloons' turning and
                    // moving shapes stay in their grids at any time.
                    W->t = (phi & 2u) ? 1.0e12 + 0.25 : 5.5;
                    // Here phi % 10 picks the holiday: 0 and 8 stay as they are, 0xFFFFFFFF gives
                    // 5 and 0x1234567 gives 3.
                    W->holiday = (i32)(phi % 10u);
                    i32 bw, bh;
                    // The board size comes first because every carrier below takes bw and bh from
                    // it.
                    panel_board_size(W, PL_PANEL_DATE, s, &bw, &bh);
                    carrier_sign(W, cx, y, PL_PANEL_DATE, s, bw, bh);
                    carrier_balloons(W, cx, phi, PL_PANEL_DATE, s, bw, bh);
                    carrier_blimp(W, cx, y, phi, PL_PANEL_DATE, s, bw, bh);
                    carrier_drone(W, cx, y, phi, PL_PANEL_DATE, s, bw, bh);
                    carrier_birds(W, cx, y, phi, phi * 3u, PL_PANEL_DATE, s, bw, bh);
                    // The sleigh gets y / 20, e.g. -60 gives -3 and h + 30 = 120 gives 6.
                    carrier_sleigh(W, cx, y / 20, PL_PANEL_DATE, s, bw, bh);
                    // Each d from -1 to 22 sets the offset 13·d − 50, from -63 to 236.
                    for (i32 d = -1; d <= 22; d++) draw_balloon(W, d, s, (i32)(phi & 1u), cx, y, 13 * d - 50, phi);
                    panel_face(W, cx, y, PL_PANEL_WEATHER, s);
                    ASSERT_TRUE(C.guards_intact()) << s << " " << cx << " " << y;
                }
}

namespace {

// Hands out one fixed time and returns 1; the second argument is ignored.
int fixed_clock(std::tm *out, void *) {
    std::tm d{};
    d.tm_year = 2026 - 1900, d.tm_mon = 11, d.tm_mday = 25, d.tm_hour = 21, d.tm_min = 7, d.tm_sec = 3;
    d.tm_wday = 5;
    *out = d;
    return 1;
}

}  // namespace

TEST(PanelBounds, FramesWithEveryRowAllocateNothing) {
    // A counter that does not see allocations would make the zero delta below prove nothing.
    ASSERT_TRUE(alloc_counter_works());
    pl_set_clock(fixed_clock, nullptr);
    pl_world *W = pl_create(320, 180, 11);
    ASSERT_NE(W, nullptr);
    pl_set_weather(W, 1, 61, 0, -3.5f);
    pl_set_prefs(W, 1, 0);
    // One step is taken before the rendering, then 4 holidays × 3 camera offsets are rendered.
    pl_step(W, 0.05);
    W->mode = PL_MODE_DIG;
    W->lake_on = 1, W->lake_x0 = W->cam_x - 100, W->lake_x1 = W->cam_x + 500, W->lake_max_depth = 90;
    for (i32 hol : {0, 2, 3, 8}) {
        W->holiday = hol;
        for (i32 dy : {0, 40, -100}) {
            W->cam_dy = dy;
            // The count is read after all setup, so only pl_render's allocations are measured.
            const long before = g_news.load();
            pl_render(W);
            EXPECT_EQ(g_news.load(), before) << hol << " " << dy;
        }
    }
    pl_destroy(W);
    // The hook is reset so later tests do not run on the fixed clock.
    pl_set_clock(nullptr, nullptr);
}
