// The year tower's glow ring is blended row by row, two runs of checkered
// cells a row: every ring cell must be mixed as the written test has it
// (26 <= dx^2 + dy^2 <= 80, dx + dy even, at the pulsing alpha), cut by
// the canvas edges and the camera, and no other cell.
#include <cmath>

#include "compositor/pl_comp.h"
#include "prop_canvas.h"

TEST(YearTowerRing, CellsAreTheWrittenRing) {
    struct place {
        i32 w, h, cam_dy;
    };
    const place places[] = {{96, 72, 0}, {97, 80, 0}, {64, 64, 3}, {200, 120, -9}, {90, 72, 40}, {11, 9, 0}};
    auto texture = [](i32 x, i32 y) { return (u32)(x * 0x0B1F37u + y * 0x3A0917u) & 0xFFFFFFu; };
    for (const place &p : places)
        for (f64 t : {0.0, 0.31, 2.9, 1234.5}) {
            prop_test::Canvas c(p.w, p.h, 0);
            pl_world *W = c.W.get();
            for (i32 y = 0; y < p.h; y++)
                for (i32 x = 0; x < p.w; x++) W->px[(size_t)y * p.w + x] = texture(x, y);
            W->holiday = PL_HOL_NEW_YEARS_EVE;
            W->hour = 20, W->min = 0, W->sec = 0, W->year = 2026;
            W->cam_dy = p.cam_dy;
            W->t = t;
            draw_year_tower(W);
            ASSERT_TRUE(c.guards_intact());
            const f32 tf = (f32)t;
            const i32 tx = (i32)(0.9f * (f32)p.w), th = (i32)(0.46f * (f32)W->ground_y), top = W->ground_y - th;
            const i32 by = top - 19;  // the ball hangs at the top of its pole until the last minute
            const i32 ga = (i32)(34.0f + 30.0f * (0.5f + 0.5f * std::sin(5.0f * tf)));
            for (i32 y = 0; y < p.h; y++)
                for (i32 x = 0; x < p.w; x++) {
                    const i32 dx = x - tx, dy = y - p.cam_dy - by, d2 = dx * dx + dy * dy;
                    if (std::abs(dx) > 9 || std::abs(dy) > 9 || d2 <= 28 || dx == 0) continue;  // ball, pole
                    if (y - p.cam_dy == top - 24 && std::abs(dx) <= 1) continue;                // pole's cap
                    if (y - p.cam_dy >= top) continue;                                          // the tower
                    const bool ring = d2 >= 26 && d2 <= 80 && ((dx + dy) & 1) == 0;
                    const u32 want = ring ? mixc(texture(x, y), 0xFFE9A0u, ga) : texture(x, y);
                    ASSERT_EQ(c.at(x, y), want) << p.w << "x" << p.h << " cam " << p.cam_dy << " t " << t << " at "
                                                << x << "," << y;
                }
        }
}
