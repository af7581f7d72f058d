// Dug tunnels and the digger's head-lamp.
//
// The tunnels come from the tunnel ring the dig mode writes: one slice per
// world column (centre row and half-height), valid only for the column stored
// in its slot. Each slice is a vertical span with a lighter rim row at both
// ends and a dark speckled interior, cut off at the column's surface row.
#include <cmath>
#include <algorithm>
#include <cstdint>

#include "compositor/pl_comp_b.h"
#include "core/pl_draw.h"

void draw_tunnels(pl_world *W) {
    const u32 d = mulc(pal_dirt1(W), 0.55f);
    const u32 fill = lerpc(d, 0x0C0706u, 0.55f);
    const u32 rim = lerpc(pal_dirt1(W), 0x0C0706u, 0.30f);
    const u32 speck = lerpc(fill, 0x3A2418u, 0.60f);
    const i32 wx0 = (i32)wcol(W->cam_x);  // columns wrap modulo 2^32, as the ring's do
    for (i32 x = 0; x < W->w; x++) {
        const i32 X = (i32)((u32)wx0 + (u32)x);
        const u32 slot = (u32)X & (PL_TUN_SLOTS - 1);
        if (W->tun_x[slot] != (u32)X || W->tun_r[slot] < 0) continue;
        const i32 c = W->tun_y[slot];
        const i32 r = W->tun_r[slot];
        const i32 top = W->ground_y - ground_h(W, X);
        // Only rows that can land on the canvas are visited.
        i32 y0 = c - r, y1 = c + r;
        if (y0 < top) y0 = top;
        if (y0 < -W->cam_dy) y0 = -W->cam_dy;
        if (y1 > W->h - 1 - W->cam_dy) y1 = W->h - 1 - W->cam_dy;
        for (i32 y = y0; y <= y1; y++) {
            const i32 e = std::min(y - (c - r), (c + r) - y);
            u32 col;
            if (e == 0) {
                col = rim;
            } else if (e == 1) {
                col = fill;
            } else {
                const int64_t v = 5 * (int64_t)X + 7 * (int64_t)y;
                col = (v % 9 == 0) ? speck : fill;
            }
            pset(W, x, y, col);
        }
    }
}

namespace {

// The lamp's cells: every offset of the cone's box with dx + dy even and a
// distance of 1 to 54, with that distance and its angle. They depend on
// the offset alone, so they are worked out once.
struct lamp_cell {
    int8_t dx, dy;
    f32 d, ang;
};
constexpr i32 LAMP_MAX = 81 * 55;
struct lamp_cells {
    lamp_cell c[LAMP_MAX];
    i32 n = 0;
};

const lamp_cells &lamp_table() {
    static const lamp_cells T = [] {
        lamp_cells t{};
        for (i32 dy = -40; dy <= 40; dy++)
            for (i32 dx = 0; dx <= 54; dx++) {
                if ((dx + dy) & 1) continue;
                const f32 d = sqrtf((f32)(dx * dx + dy * dy));
                if (d < 1.0f || d > 54.0f) continue;
                t.c[t.n++] = lamp_cell{(int8_t)dx, (int8_t)dy, d, atan2f((f32)dy, (f32)dx)};
            }
        return t;
    }();
    return T;
}

}  // namespace

void draw_headlamp(pl_world *W) {
    if (W->mode != PL_MODE_DIG || !(W->alt <= -6.0f)) return;
    const i32 ox = (i32)(wcol(W->hero_x) - wcol(W->cam_x)) + 18;
    const i32 oy = sat_i32(floorf(W->hero_y)) - 8;
    const f32 a0 = atan2f(W->dig_slope, 1.0f);
    const lamp_cells &L = lamp_table();
    for (i32 j = 0; j < L.n; j++) {
        const lamp_cell &e = L.c[j];
        const f32 da = fabsf(e.ang - a0);
        if (da > 0.55f) continue;
        const i32 k = (i32)(58.0f * (1.0f - e.d / 54.0f) * (1.0f - 0.6f * da / 0.55f));
        if (k >= 1) blend_px(W, ox + e.dx, oy + e.dy, 0xFFE9A0u, k);
    }
}
