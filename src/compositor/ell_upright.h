// Upright filled ellipses of the lake's creatures and bed items: the pixels
// of ell_fill(W, cx, cy, col, y_end, rx, ry, 0.0f) without its turned-case
// set-up (a sine, a cosine and a square root per row).
#pragma once

#include <cmath>
#include <cstdint>

#include "core/pl_draw.h"

// Unturned, ell_fill paints offset (k, j) from the centre when
// (k / rx)^2 + (j / ry)^2 <= 1 in single precision (k * cos 0 + j * sin 0
// is k, and j * cos 0 - k * sin 0 is j), on the canvas and above row y_end.
// The test only grows with |k| and |j| (each step rounds monotonically), so
// row j paints the run |k| <= hw(j), and hw shrinks as |j| grows: each row's
// bound is found from the last one's. Radii outside 0.5 .. 4096 (or not a
// number) go to ell_fill itself.
inline void ell_upright(pl_world *W, i32 cx, i32 cy, u32 col, i32 y_end, f32 rx, f32 ry) {
    if (!(rx >= 0.5f && rx <= 4096.0f && ry >= 0.5f && ry <= 4096.0f)) {
        ell_fill(W, cx, cy, col, y_end, rx, ry, 0.0f);
        return;
    }
    const i64 w = W->w, h = W->h, n = (i64)std::ceil(rx > ry ? rx : ry) + 1;
    auto in = [rx, ry](i64 k, i64 j) {
        const f32 u = (f32)k / rx, v = (f32)j / ry;
        return u * u + v * v <= 1.0f;
    };
    auto run = [&](i64 j, i64 hw) {
        const i64 y = (i64)cy + j, sy = y + W->cam_dy;
        if (y >= (i64)y_end || sy < 0 || sy >= h) return;
        const i64 a = (i64)cx - hw < 0 ? 0 : (i64)cx - hw, b = (i64)cx + hw > w - 1 ? w - 1 : (i64)cx + hw;
        if (a <= b) pl_fill_words(W->px + sy * w + a, b - a + 1, col);
    };
    i64 hw = n;
    for (i64 j = 0; j <= n; ++j) {
        while (hw >= 0 && !in(hw, j)) --hw;
        if (hw < 0) break;
        run(j, hw);
        if (j > 0) run(-j, hw);
    }
}
