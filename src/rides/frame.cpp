// The road-vehicle frame: the ride's look hash, the jolt, the ground shadow,
// the headlight beam and the dispatch to the kind painters; with the drawing
// aids every ride painter shares (parts-table anchor, line, rider forms).
#include <algorithm>
#include <cstdlib>

#include "rides/pl_rides_int.h"

namespace {

inline i32 clamp_i32(int64_t v) {
    return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : (i32)v);
}

// Stores c at canvas column x, row y + cam_dy, when that lies on the canvas.
inline void put64(pl_world *W, int64_t x, int64_t y, u32 c) {
    const int64_t yy = y + W->cam_dy;
    if (x < 0 || x >= W->w || yy < 0 || yy >= W->h) return;
    W->px[yy * W->w + x] = c;
}

}  // namespace

// ---- Shared aids -------------------------------------------------------------

void vfig::rect(i32 a, i32 b, i32 c, i32 d, u32 col) const {
    int64_t xa = (int64_t)x0 + a, xb = (int64_t)x0 + b;
    int64_t ya = (int64_t)y0 + c, yb = (int64_t)y0 + d;
    // Clip here so that the rectangle handed on fits in 32 bits.
    xa = std::max<int64_t>(xa, 0);
    xb = std::min<int64_t>(xb, (int64_t)W->w - 1);
    ya = std::max<int64_t>(ya, -(int64_t)W->cam_dy);
    yb = std::min<int64_t>(yb, (int64_t)W->h - 1 - W->cam_dy);
    if (xa > xb || ya > yb) return;
    R(W, (i32)xa, (i32)ya, (i32)(xb - xa + 1), (i32)(yb - ya + 1), col);
}

void vfig::dot(i32 a, i32 c, u32 col) const { put64(W, (int64_t)x0 + a, (int64_t)y0 + c, col); }

void vfig::line(i32 xa, i32 ya, i32 xb, i32 yb, u32 col) const {
    veh_line(W, clamp_i32((int64_t)x0 + xa), clamp_i32((int64_t)y0 + ya), clamp_i32((int64_t)x0 + xb),
             clamp_i32((int64_t)y0 + yb), col);
}

void veh_rider(pl_world *W, i32 form, i32 x, i32 y, i32 blink) {
    switch (form) {
    case PL_RIDER_WINDOW:
        holo_draw_rows(W, blink ? holo_window::FB : holo_window::F, 4, 7, x, y, 0);
        break;
    case PL_RIDER_STANDING:
        // The standing figure's rows through the shader with its halo.
        draw_glim(W, x, y, PL_LEGS_STAND, blink, 0);
        break;
    default:
        draw_glim(W, x, y, PL_LEGS_HIDDEN, blink, 0);
        break;
    }
}

void veh_line(pl_world *W, i32 xa, i32 ya, i32 xb, i32 yb, u32 col) {
    const int64_t dx = std::llabs((int64_t)xb - xa), dy = std::llabs((int64_t)yb - ya);
    const i32 kx = xa < xb ? 1 : -1, ky = ya < yb ? 1 : -1;
    int64_t err = dx - dy;
    int64_t x = xa, y = ya;
    for (i32 n = 0; n < 64; n++) {
        put64(W, x, y, col);
        if (x == xb && y == yb) break;
        const int64_t e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += kx;
        }
        if (e2 < dx) {
            err += dx;
            y += ky;
        }
    }
}

// ---- Road-vehicle frame ------------------------------------------------------

u32 veh_hash(const pl_world *W) {
    // The zone's start truncated toward zero; a start beyond 32 bits wraps,
    // which only matters for hashing.
    const u32 cell = (u32)sat_i64(W->road_x0);
    return lowbias32(lowbias32(cell + 0x7F4A7C15u) ^ ((W->seed ^ 0x70ADu) * PL_G));
}

i32 veh_bump(const pl_world *W) { return (W->speed > 8.0f && sinf((f32)W->t * 8.0f) > 0.7f) ? 1 : 0; }

void veh_shadow(pl_world *W, i32 x0, i32 len, i32 sy) {
    const int64_t a = (int64_t)x0 + 2;
    int64_t b = (int64_t)x0 + len - 2;
    if (b < a) b = a;
    const int64_t row = (int64_t)sy + W->cam_dy;
    if (row < 0 || row >= W->h) return;
    u32 *p = W->px + row * W->w;
    for (int64_t x = std::max<int64_t>(a, 0); x <= std::min<int64_t>(b, (int64_t)W->w - 1); x++) {
        const u32 c = p[x];
        u32 out = 0;
        for (i32 sh = 16; sh >= 0; sh -= 8) {
            const i32 v = (i32)((c >> sh) & 255u);
            out |= (u32)(v + ((v * -70) >> 8)) << sh;
        }
        p[x] = out;
    }
}

void vheadlight(pl_world *W, i32 x, i32 y, f32 k) {
    if (!(k >= 0.25f)) return;
    // From a strength of 65536 + 42 on, every column moves each channel by at
    // least 256 toward its warm value (or away from it), so the clamp pins it
    // at 0 or 255 and a still channel stays put: holding the strength there
    // draws the same pixels and keeps the products far inside 32 bits.
    const i32 a = std::min(sat_i32(k * 46.0f), 1 << 17);
    for (i32 i = 0; i < 22; i++) {
        const i32 q = i / 4;
        const int64_t top = (int64_t)y - 1 - q + i / 7;
        const i32 e = a - 2 * i;
        const int64_t cx = (int64_t)x + 2 + i;
        if (cx < 0 || cx >= W->w) continue;
        for (i32 j = 0; j < 2 * q + 3; j++) {
            if ((i - 1 - q + j) % 2 != 0) continue;
            const int64_t row = top + j + W->cam_dy;
            if (row < 0 || row >= W->h) continue;
            u32 &p = W->px[row * W->w + cx];
            const i32 r = (i32)((p >> 16) & 255u), g = (i32)((p >> 8) & 255u), b = (i32)(p & 255u);
            p = ((u32)pl_clamp255(r + (((255 - r) * e) >> 8)) << 16) |
                ((u32)pl_clamp255(g + (((242 - g) * e) >> 8)) << 8) | (u32)pl_clamp255(b + (((176 - b) * e) >> 8));
        }
    }
}

void draw_h_road(pl_world *W, i32 sx, i32 sy, i32 blink) {
    // A kind out of range draws as the bus, decided once for the whole call.
    const i32 kind = (W->veh >= 0 && W->veh <= PL_VEH_JEEP) ? W->veh : PL_VEH_BUS;
    const u32 hash = veh_hash(W);
    const f32 nk = night_k(W);
    const i32 bump = veh_bump(W);
    if (kind == PL_VEH_JEEP) {
        veh_jeep(W, sx, sy, blink, 0, hash, bump, nk);
        return;
    }
    const pl_vehp &V = VEHP[kind];
    const i32 x0 = sx - V.len / 2;
    veh_shadow(W, x0, V.len, sy);
    if (kind != PL_VEH_FORKLIFT && kind != PL_VEH_SKATEBOARD) vheadlight(W, x0 + V.light_dx, sy - V.light_dy - 1, nk);
    VEH_PAINTERS[kind](W, sx, sy, blink, x0, hash, bump, nk);
}
