// Wheels of the hero's vehicles: the generic road wheel, the spoked bicycle
// wheel, the treaded off-road wheel and the flying car's small wheel. The
// road wheels turn with the distance travelled (hero_x), so they roll exactly
// as fast as the ground moves under them.
#include <cmath>
#include <cstddef>

#include "core/pl_core.h"
#include "rides/pl_rides.h"

namespace {

constexpr u32 TYRE = 0x1D1020u;
constexpr u32 CENTRE = 0x6A7084u;
constexpr u32 MARK = 0xFFFFFFu;

// Spoke pixel of the flying car's wheel by phase & 3, as (column, row).
constexpr i32 DRAW_WHEEL_SP[4][2] = {{2, 1}, {4, 2}, {3, 4}, {1, 3}};

inline void put(pl_world *W, i32 x, i32 y, u32 c) {
    i32 yy = y + W->cam_dy;
    if ((u32)x < (u32)W->w && (u32)yy < (u32)W->h) W->px[(size_t)yy * (size_t)W->w + (size_t)x] = c;
}

inline void hline(pl_world *W, i32 x0, i32 x1, i32 y, u32 c) {
    for (i32 x = x0; x <= x1; x++) put(W, x, y, c);
}

}  // namespace

void vwheel(pl_world *W, i32 x, i32 y, i32 d, u32 hub) {
    if (d <= 0) return;
    f32 c = (f32)(d - 1) * 0.5f;
    f32 e = (f32)d * 0.5f;
    for (i32 i = 0; i < d; i++) {
        for (i32 l = 0; l < d; l++) {
            f32 dx = (f32)l - c, dy = (f32)i - c;
            f32 g = sqrtf(dx * dx + dy * dy);
            if (g > e - 0.1f) continue;
            u32 col = g > e - 1.3f ? TYRE : (g > 0.36f * e ? hub : CENTRE);
            put(W, x + l, y - d + i, col);
        }
    }
    f32 A = (f32)(W->hero_x / (f64)e);
    for (i32 k = 0; k < 2; k++) {
        f32 a = k == 0 ? A : A + 3.14159f;
        i32 mx = x + (i32)floorf(cosf(a) * e * 0.55f + c + 0.5f);
        i32 my = y - d + (i32)floorf(sinf(a) * e * 0.55f + c + 0.5f);
        put(W, mx, my, MARK);
    }
}

void vwheel_bike(pl_world *W, i32 x, i32 y) {
    for (i32 j = 0; j < 8; j++) {
        for (i32 l = 0; l < 8; l++) {
            f32 dx = (f32)l - 3.5f, dy = (f32)j - 3.5f;
            f32 g = sqrtf(dx * dx + dy * dy);
            if (g >= 2.85f && g <= 3.9f) put(W, x + l, y - 8 + j, TYRE);
        }
    }
    static constexpr f32 RADII[4] = {-2.6f, -1.3f, 1.3f, 2.6f};
    f32 turn = (f32)(W->hero_x * 0.25);
    for (i32 s = 0; s < 3; s++) {
        f32 a = (f32)s * 1.0472f + turn;
        f32 ca = cosf(a), sa = sinf(a);
        for (f32 r : RADII) {
            put(W, x + (i32)floorf(ca * r + 3.5f + 0.5f), y - 8 + (i32)floorf(sa * r + 3.5f + 0.5f), 0xD8D8E6u);
        }
    }
    put(W, x + 3, y - 5, 0x8A90A0u);
}

void vwheel_4x4(pl_world *W, i32 x, i32 y) {
    f32 c = (f32)(W->hero_x / 5.5);
    for (i32 j = 0; j < 11; j++) {
        for (i32 k = 0; k < 11; k++) {
            f32 dx = (f32)(k - 5), dy = (f32)(j - 5);
            f32 g = sqrtf(dx * dx + dy * dy);
            if (g > 5.4f) continue;
            u32 col;
            if (g > 4.0f) {
                // The block index grows with the distance travelled; only its
                // parity matters, so it is taken through 64 bits, saturated.
                i64 n = sat_i64(floorf((atan2f(dy, dx) - c) * 12.0f / 6.28318f + 120.0f));
                col = (n & 1) ? 0x4A4F5Cu : 0x15101Au;
            } else if (g > 3.41f) {
                col = 0x23232Eu;
            } else if (g > 1.54f) {
                col = 0xC8CCD8u;
            } else {
                col = CENTRE;
            }
            put(W, x + k, y - 11 + j, col);
        }
    }
    static constexpr f32 LUG[4] = {0.0f, 1.5708f, 3.1416f, 4.7124f};
    for (f32 off : LUG) {
        f32 a = c + off;
        put(W, x + (i32)floorf(cosf(a) * 5.5f * 0.45f + 5.0f + 0.5f),
            y - 11 + (i32)floorf(sinf(a) * 5.5f * 0.45f + 5.0f + 0.5f), 0x3A3F4Cu);
    }
}

void draw_wheel(pl_world *W, i32 x, i32 y, i32 phase) {
    hline(W, x + 1, x + 4, y, TYRE);
    for (i32 r = 1; r <= 4; r++) hline(W, x, x + 5, y + r, TYRE);
    hline(W, x + 1, x + 4, y + 5, TYRE);
    hline(W, x + 2, x + 3, y + 2, 0xA9A9B8u);
    hline(W, x + 2, x + 3, y + 3, 0xA9A9B8u);
    const i32 *sp = DRAW_WHEEL_SP[phase & 3];
    put(W, x + sp[0], y + sp[1], MARK);
}
