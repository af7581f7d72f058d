// Flat pixel clouds in three parallax layers: each cloud is a body slab with
// two narrower tiers above it and a darker underside row, at most one per
// cell, drifting left with time and scrolling with the camera.
#include <cmath>

#include "bg_internal.h"

namespace {

}  // namespace

void draw_clouds(pl_world *W, i32 layer, i32 cell, i32 min_w, i32 max_w, f64 parallax, f64 drift, f32 alt_lo,
                 f32 alt_hi) {
    if (cell <= 0 || max_w < min_w) return;
    // The offset grows with time and position: taken as a saturated 64-bit
    // column and kept well inside the range so the cell arithmetic cannot
    // overflow whatever the clock says. The clock is read in single
    // precision like every painter's; the products and the sum are double.
    const f32 tf = (f32)W->t;
    i64 off = wcol(parallax * W->cam_x + drift * (f64)tf);
    const i64 LIM = (i64)1 << 60;
    if (off > LIM) off = LIM;
    if (off < -LIM) off = -LIM;
    const u32 m = salt_key(W->seed, 977u * (u32)layer + 49421u);
    const i64 i0 = floordiv64(off - max_w, cell), i1 = floordiv64(off + W->w, cell);
    const u32 body = pal_cloud(W), under = pal_cloud_low(W);
    const f32 gy = (f32)W->ground_y;
    for (i64 i = i0; i <= i1; ++i) {
        const u32 H = cell_hash(m, (i32)i);
        if (!(hash01(H, 0) <= 0.72f)) continue;
        const i32 Wc = min_w + (i32)(hash01(H, 1) * (f32)(max_w - min_w));
        // i * cell - off lies within a cell or two of the canvas.
        const i32 X = (i32)(i * cell - off) + (i32)(hash01(H, 2) * (f32)cell);
        i32 Y = (i32)(gy * (alt_lo + hash01(H, 3) * (alt_hi - alt_lo)));
        Y = Y / 2 * 2;  // toward zero, to an even row
        const i32 M = (62 * Wc) / 100;
        const i32 a = (i32)(hash01(H, 10) * (f32)(Wc - M));
        const i32 T = (34 * Wc) / 100;
        const i32 b = (i32)(hash01(H, 11) * (f32)(M - T));
        R(W, X, Y, Wc, 4, body);
        R(W, X + a, Y - 2, M, 2, body);
        R(W, X + a + b, Y - 4, T, 2, body);
        R(W, X, Y + 3, Wc, 1, under);
    }
}
