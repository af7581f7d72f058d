// Lake-bed rocks and the diver's swim fin.
#include <cmath>
#include <cstddef>

#include "underground/pl_underground.h"

namespace {

inline void put(pl_world *W, i32 x, i32 y, u32 c) {
    i32 yy = y + W->cam_dy;
    if ((u32)x < (u32)W->w && (u32)yy < (u32)W->h) W->px[(size_t)yy * (size_t)W->w + (size_t)x] = c;
}

// Axis-aligned filled ellipse: every pixel with ((col - ex)/A)^2 +
// ((row - ey)/B)^2 <= 1 over its bounding box; rows at or below clip are left
// out. A zero or non-finite semi-axis draws nothing.
void rock_ell(pl_world *W, i32 ex, i32 ey, f32 A, f32 B, i32 clip, u32 col) {
    const f32 aa = fabsf(A), ab = fabsf(B);
    if (!(aa > 0.0f && aa < 1e6f) || !(ab > 0.0f && ab < 1e6f)) return;
    const i32 nx = (i32)aa + 1, ny = (i32)ab + 1;
    for (i32 j = -ny; j <= ny; j++) {
        const i32 row = ey + j;
        if (row >= clip) break;
        const f32 v = (f32)j / B;
        for (i32 i = -nx; i <= nx; i++) {
            const f32 u = (f32)i / A;
            if (u * u + v * v <= 1.0f) put(W, ex + i, row, col);
        }
    }
}

}  // namespace

void dv_rock(pl_world *W, i32 cx, i32 cy, i32 clip, f32 rx, f32 ry) {
    rock_ell(W, cx, cy, rx, ry, clip, 0x45485Au);
    rock_ell(W, cx - 1, cy - 1, rx - 1.5f, ry - 1.5f, clip, 0x6B6F7Eu);
    rock_ell(W, cx - 3, cy - 2, 0.55f * rx, 0.5f * ry, clip, 0x8A8FA2u);
}

void dv_fin(pl_world *W, i32 x, i32 y, i32 slope) {
    for (i32 i = 0; i < 8; i++) {
        i32 r = y + (i * slope) / 4;
        put(W, x - i, r, 0x1D3A78u);
        put(W, x - i, r + 1, i < 6 ? 0x2F5FA8u : 0x4FA6F5u);
        if (i >= 1 && i <= 6) put(W, x - i, r + 2, 0x1D3A78u);
    }
}
