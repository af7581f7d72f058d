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
        if (y0 > y1) continue;
        // Rows y0..y1 lie on the canvas: store straight down the column.
        // The speck test 5X + 7y = 0 (mod 9) steps by 7 with each row.
        i32 m9 = (i32)((5 * (int64_t)X + 7 * (int64_t)y0) % 9);
        if (m9 < 0) m9 += 9;
        u32 *p = W->px + ((int64_t)y0 + W->cam_dy) * W->w + x;
        for (i32 y = y0; y <= y1; y++, p += W->w, m9 = m9 + 7 >= 9 ? m9 - 2 : m9 + 7) {
            const i32 e = std::min(y - (c - r), (c + r) - y);
            *p = e == 0 ? rim : (e == 1 || m9 != 0 ? fill : speck);
        }
    }
}

namespace {

// The lamp's cells: every offset of the cone's box with dx + dy even and a
// distance of 1 to 54, with its angle and the distance's share of the light
// (58 * (1 - d/54)). They depend on the offset alone, so they are worked
// out once, sorted by angle so that a frame visits only the cells near the
// lamp's direction. Each cell is its own pixel, so the order of the blends
// does not matter.
struct lamp_cell {
    int8_t dx, dy;
    f32 lit, ang;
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
                t.c[t.n++] = lamp_cell{(int8_t)dx, (int8_t)dy, 58.0f * (1.0f - d / 54.0f), atan2f((f32)dy, (f32)dx)};
            }
        std::sort(t.c, t.c + t.n, [](const lamp_cell &a, const lamp_cell &b) { return a.ang < b.ang; });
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
    // Cells within 0.55 of the lamp's angle lie inside the wider window
    // a0 -+ 0.56 of the sorted table; a direction that is not a number
    // visits them all.
    const bool num = a0 == a0;
    i32 j = 0, end = L.n;
    if (num) {
        const f32 lo = a0 - 0.56f, hi = a0 + 0.56f;
        j = (i32)(std::lower_bound(L.c, L.c + L.n, lo, [](const lamp_cell &e, f32 v) { return e.ang < v; }) - L.c);
        end = (i32)(std::upper_bound(L.c, L.c + L.n, hi, [](f32 v, const lamp_cell &e) { return v < e.ang; }) - L.c);
    }
    for (; j < end; j++) {
        const lamp_cell &e = L.c[j];
        const f32 da = fabsf(e.ang - a0);
        if (da > 0.55f) continue;
        const i32 k = (i32)(e.lit * (1.0f - 0.6f * da / 0.55f));
        if (k >= 1) blend_px(W, ox + e.dx, oy + e.dy, 0xFFE9A0u, k);
    }
}
