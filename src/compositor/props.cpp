// Ground props: one possible prop per 14 world px on dry, level grass, away
// from the road zone and the piers. The palette's prop style picks flowers,
// mushrooms or stones; the hash of the cell picks presence, place and variant.
#include <cmath>

#include "backdrop/pl_backdrop.h"
#include "compositor/comp_b_util.h"
#include "compositor/pl_comp_b.h"
#include "core/pl_draw.h"

enum pl_props : i32 { PL_PROPS_FLOWERS = 0, PL_PROPS_MUSHROOMS = 1, PL_PROPS_STONES = 2 };

void draw_ground_props(pl_world *W) {
    const i64 wx0 = wcol(W->cam_x);
    const u32 key = salt_key(W->seed, 0xF10Au);
    const i32 style = pal_props(W);
    const i64 c0 = floordiv64(wx0 - 8, 14), c1 = floordiv64(wx0 + W->w + 8, 14);
    for (i64 c = c0; c <= c1; c++) {
        const u32 hc = cell_hash(key, (i32)c);
        if (!(hash01(hc, 0) <= 0.3f)) continue;
        const i32 off = (i32)(hash01(hc, 1) * 10.0f);
        const i64 X0 = 14 * c + off;
        const i64 X = X0 + 2;
        const i32 g = ground_h(W, (i32)X);
        if (g < 0 || ground_h(W, (i32)X0) != g || ground_h(W, (i32)(X0 + 4)) != g) continue;
        if (W->road_on && (in_zone_strict(X0 - 1, W->road_x0, W->road_x1) || in_zone_strict(X0 + 5, W->road_x0, W->road_x1)))
            continue;
        if (pier_near(W, (f64)X)) continue;
        const i32 sx = (i32)(X - wx0);
        const i32 b = W->ground_y - g;
        const i32 v = (i32)(hash01(hc, 2) * 4.0f);
        if (style == PL_PROPS_FLOWERS) {
            const u32 heads[4] = {pal_acc0(W), pal_acc1(W), 0xFFFFFFu, 0xFF8FB8u};
            R(W, sx, b - 3, 1, 3, pal_grass2(W));
            R(W, sx - 1, b - 5, 3, 2, heads[v & 3]);
            pset(W, sx, b - 4, 0xFFE066u);
        } else if (style == PL_PROPS_MUSHROOMS) {
            R(W, sx, b - 2, 1, 2, 0xEFE6D2u);
            R(W, sx - 1, b - 4, 3, 2, (v & 1) ? pal_acc0(W) : pal_acc1(W));
            blend_px(W, sx, b - 3, pal_acc0(W), 60);
        } else {
            const u32 s = lerpc(0x9A9AA8u, pal_bg2(W), 0.3f);
            R(W, sx - 1, b - 2, 3, 2, s);
            if (v & 1) R(W, sx + 2, b - 1, 2, 1, mulc(s, 0.85f));
            pset(W, sx - 1, b - 2, mulc(s, 1.2f));
        }
    }
}
