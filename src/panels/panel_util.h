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

}  // namespace panel_util
