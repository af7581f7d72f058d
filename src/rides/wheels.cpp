// Wheels of the hero's vehicles: the generic road wheel, the spoked bicycle
// wheel, the treaded off-road wheel and the flying car's small wheel. The
// road wheels turn with the distance travelled (hero_x), so they roll exactly
// as fast as the ground moves under them.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/pl_core.h"
#include "rides/pl_rides.h"

namespace {

constexpr u32 TYRE = 0x1D1020u;
constexpr u32 CENTRE = 0x6A7084u;
constexpr u32 MARK = 0xFFFFFFu;

// Spoke pixel of the flying car's wheel by phase & 3, as (column, row).
namespace draw_wheel_t {
constexpr i32 sp[4][2] = {{2, 1}, {4, 2}, {3, 4}, {1, 3}};
}

inline void put(pl_world *W, i32 x, i32 y, u32 c) {
    i32 yy = y + W->cam_dy;
    if ((u32)x < (u32)W->w && (u32)yy < (u32)W->h) W->px[(size_t)yy * (size_t)W->w + (size_t)x] = c;
}

inline void hline(pl_world *W, i32 x0, i32 x1, i32 y, u32 c) {
    for (i32 x = x0; x <= x1; x++) put(W, x, y, c);
}

// A wheel's rings depend only on the cell, never on the frame: each cell's
// ring is worked out once, with the very expressions a per-cell square root
// (and, for the tread, arctangent) would evaluate every frame.

// Rings of the generic wheel for sizes up to VW_MAX_D; larger wheels are
// worked out cell by cell.
constexpr i32 VW_MAX_D = 16;
enum : uint8_t { VW_NONE = 0, VW_TYRE = 1, VW_HUB = 2, VW_CENTRE = 3 };

uint8_t vwheel_ring(i32 d, i32 l, i32 i) {
    const f32 c = (f32)(d - 1) * 0.5f, e = (f32)d * 0.5f;
    const f32 dx = (f32)l - c, dy = (f32)i - c;
    const f32 g = sqrtf(dx * dx + dy * dy);
    if (g > e - 0.1f) return VW_NONE;
    return g > e - 1.3f ? VW_TYRE : (g > 0.36f * e ? VW_HUB : VW_CENTRE);
}

struct vwheel_rings {
    uint8_t ring[VW_MAX_D + 1][VW_MAX_D][VW_MAX_D];
};

const vwheel_rings &vwheel_table() {
    static const vwheel_rings T = [] {
        vwheel_rings t{};
        for (i32 d = 1; d <= VW_MAX_D; d++)
            for (i32 i = 0; i < d; i++)
                for (i32 l = 0; l < d; l++) t.ring[d][i][l] = vwheel_ring(d, l, i);
        return t;
    }();
    return T;
}

// The bicycle wheel's ring: cells at a distance of 2.85 to 3.9 from the middle.
struct bike_ring {
    bool on[8][8];
};

const bike_ring &bike_table() {
    static const bike_ring T = [] {
        bike_ring t{};
        for (i32 j = 0; j < 8; j++)
            for (i32 l = 0; l < 8; l++) {
                const f32 dx = (f32)l - 3.5f, dy = (f32)j - 3.5f;
                const f32 g = sqrtf(dx * dx + dy * dy);
                t.on[j][l] = g >= 2.85f && g <= 3.9f;
            }
        return t;
    }();
    return T;
}

// The off-road wheel: each cell's ring, and a tread cell's angle.
enum : uint8_t { W4_NONE = 0, W4_TREAD = 1, W4_BAND = 2, W4_RIM = 3, W4_HUB = 4 };

struct w4_cells {
    uint8_t ring[11][11];
    f32 angle[11][11];
};

const w4_cells &w4_table() {
    static const w4_cells T = [] {
        w4_cells t{};
        for (i32 j = 0; j < 11; j++)
            for (i32 k = 0; k < 11; k++) {
                const f32 dx = (f32)(k - 5), dy = (f32)(j - 5);
                const f32 g = sqrtf(dx * dx + dy * dy);
                uint8_t r = W4_HUB;
                if (g > 5.4f) r = W4_NONE;
                else if (g > 4.0f) r = W4_TREAD;
                else if (g > 3.41f) r = W4_BAND;
                else if (g > 1.54f) r = W4_RIM;
                t.ring[j][k] = r;
                t.angle[j][k] = r == W4_TREAD ? atan2f(dy, dx) : 0.0f;
            }
        return t;
    }();
    return T;
}

}  // namespace

void vwheel(pl_world *W, i32 x, i32 y, i32 d, u32 hub) {
    if (d <= 0) return;
    f32 c = (f32)(d - 1) * 0.5f;
    f32 e = (f32)d * 0.5f;
    const u32 COL[4] = {0, TYRE, hub, CENTRE};
    const vwheel_rings *T = d <= VW_MAX_D ? &vwheel_table() : nullptr;
    for (i32 i = 0; i < d; i++) {
        for (i32 l = 0; l < d; l++) {
            const uint8_t r = T ? T->ring[d][i][l] : vwheel_ring(d, l, i);
            if (r != VW_NONE) put(W, x + l, y - d + i, COL[r]);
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
    const bike_ring &T = bike_table();
    for (i32 j = 0; j < 8; j++) {
        for (i32 l = 0; l < 8; l++) {
            if (T.on[j][l]) put(W, x + l, y - 8 + j, TYRE);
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
    const w4_cells &T = w4_table();
    static constexpr u32 COL[5] = {0, 0, 0x23232Eu, 0xC8CCD8u, CENTRE};
    for (i32 j = 0; j < 11; j++) {
        for (i32 k = 0; k < 11; k++) {
            const uint8_t r = T.ring[j][k];
            if (r == W4_NONE) continue;
            u32 col = COL[r];
            if (r == W4_TREAD) {
                // The block index grows with the distance travelled; only its
                // parity matters, so it is taken through 64 bits, saturated.
                const f32 v = (T.angle[j][k] - c) * 12.0f / 6.28318f + 120.0f;
                i64 n;
                if (v > -1.0e9f && v < 1.0e9f) {
                    n = (i32)v;  // the floor by truncation, stepped down below zero
                    n -= (f32)n > v;
                } else {
                    n = sat_i64(floorf(v));
                }
                col = (n & 1) ? 0x4A4F5Cu : 0x15101Au;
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
    const i32 *sp = draw_wheel_t::sp[phase & 3];
    put(W, x + sp[0], y + sp[1], MARK);
}
