// Small drawing helpers the panel carriers share.
#pragma once

#include <cmath>
#include <cstdlib>

#include "core/pl_draw.h"

namespace panel_util {

// The integer Bresenham walk from (x0, y0) to (x1, y1), both ends included,
// stopping after at most `cap` pixels; every pixel clipped.
inline void line(pl_world *W, i32 x0, i32 y0, i32 x1, i32 y1, u32 col, i32 cap = 160) {
    i64 x = x0, y = y0;
    const i64 dx = std::llabs((i64)x1 - x0), dy = -std::llabs((i64)y1 - y0);
    const i64 sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    i64 err = dx + dy;
    for (i32 n = 0; n < cap; n++) {
        pset(W, (i32)x, (i32)y, col);
        if (x == x1 && y == y1) break;
        const i64 e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        if (e2 <= dx) err += dx, y += sy;
    }
}

// floor(a*sin(arg) + 0.5): a whole-pixel bob, the argument in double.
inline i32 bob(f64 a, f64 arg) { return (i32)std::floor(a * std::sin(arg) + 0.5); }

// A pulse bit of a clock that runs with the world's time: (int)(rate*t)
// taken in 64 bits so it keeps running on a machine that never reboots.
inline i64 ticks(f64 rate_t) { return sat_i64(rate_t); }

// The filled ellipse: pixels (cx + dx, cy + dy) with
// (dy/ry)^2 + (dx/rx)^2 <= 1 in single precision. The test only grows with
// |dx|, so each row is one span, its end estimated by a square root and
// settled by the test itself.
inline bool ell_in(f32 a, i32 dx, i32 rx) {
    const f32 q = (f32)dx / (f32)rx;
    return a + q * q <= 1.0f;
}

inline void ellipse(pl_world *W, i32 cx, i32 cy, i32 rx, i32 ry, u32 col) {
    for (i32 dy = -ry; dy <= ry; dy++) {
        const int64_t sy = (int64_t)cy + dy + W->cam_dy;
        if (sy < 0 || sy >= W->h) continue;
        const f32 a = ((f32)dy / (f32)ry) * ((f32)dy / (f32)ry);
        if (!ell_in(a, 0, rx)) continue;
        i32 half = (i32)((f32)rx * std::sqrt(1.0f - a));
        if (half > rx) half = rx;
        while (half > 0 && !ell_in(a, half, rx)) half--;
        while (half < rx && ell_in(a, half + 1, rx)) half++;
        R(W, cx - half, cy + dy, 2 * half + 1, 1, col);
    }
}

// A dithered elliptic ring: over rows dy = -rows..rows and columns
// dx = -rx..rx with dx + dy even, every pixel with inner < e < 1,
// e = (dy/ry)^2 + (dx/rx)^2 in single precision, is blended toward col at
// alpha a. On each row those pixels form two spans, found like the
// ellipse's edge.
inline void ring_blend(pl_world *W, i32 cx, i32 cy, i32 rx, i32 ry, i32 rows, f32 inner, u32 col, i32 a) {
    for (i32 dy = -rows; dy <= rows; dy++) {
        const int64_t sy = (int64_t)cy + dy + W->cam_dy;
        if (sy < 0 || sy >= W->h) continue;
        const f32 qy = (f32)dy / (f32)ry;
        const f32 e0 = qy * qy;
        auto e_at = [&](i32 dx) {
            const f32 qx = (f32)dx / (f32)rx;
            return e0 + qx * qx;
        };
        i32 out = (i32)((f32)rx * std::sqrt(e0 < 1.0f ? 1.0f - e0 : 0.0f));
        if (out > rx) out = rx;
        while (out >= 0 && !(e_at(out) < 1.0f)) out--;
        while (out < rx && e_at(out + 1) < 1.0f) out++;
        i32 in = (i32)((f32)rx * std::sqrt(e0 < inner ? inner - e0 : 0.0f));
        if (in > rx + 1) in = rx + 1;
        while (in > 0 && e_at(in - 1) > inner) in--;
        while (in <= rx && !(e_at(in) > inner)) in++;
        for (i32 dx = in; dx <= out; dx++) {
            if (((dx + dy) & 1) == 0) blend_px(W, cx + dx, cy + dy, col, a);
            if (dx != 0 && ((dy - dx) & 1) == 0) blend_px(W, cx - dx, cy + dy, col, a);
        }
    }
}

}  // namespace panel_util
