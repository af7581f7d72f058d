// What a skyline layer hands its items: the layer's parameters for this
// frame and the segment being furnished.
#pragma once

#include "bg_internal.h"

struct bg_ctx {
    i32 layer;  // 0 far .. 2 near
    i32 lo, hi;  // ridge height range, px
    u32 col;     // layer colour
    i64 o;       // layer x of screen column 0
    i32 len;     // segment length
    f32 nk;      // night factor
    f32 s;       // skyline scale, h / 180
};

// The layer x of screen column 0, floor(cam_x * parallax), as a 64-bit column
// held to +-2^60 so that the segment and cell arithmetic never overflows.
inline i64 bg_layer_origin(f64 cam_x, f64 parallax) {
    i64 o = wcol(cam_x * parallax);
    const i64 LIM = (i64)1 << 60;
    return o > LIM ? LIM : (o < -LIM ? -LIM : o);
}

// Paints the items of segment k in its style (none for hills and mesas).
void bg_items(pl_world *W, const bg_ctx &C, i64 k, i32 style);
