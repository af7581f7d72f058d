// Lake-bed rocks and the diver's swim fin.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/pl_draw.h"
#include "underground/pl_underground.h"

namespace {

inline void put(pl_world *W, int64_t x, int64_t y, u32 c) {
    const int64_t yy = y + W->cam_dy;
    if (x >= 0 && x < W->w && yy >= 0 && yy < W->h) W->px[(size_t)yy * (size_t)W->w + (size_t)x] = c;
}

// Axis-aligned filled ellipse: every pixel with ((col - ex)/A)^2 +
// ((row - ey)/B)^2 <= 1 over its bounding box; rows at or below clip are left
// out. A zero or non-finite semi-axis draws nothing. Only the part of the
// bounding box that lies on the canvas is visited, so a huge semi-axis fills
// what it covers and costs no more than the canvas.
void rock_ell(pl_world *W, int64_t ex, int64_t ey, f32 A, f32 B, int64_t clip, u32 col) {
    const f32 aa = fabsf(A), ab = fabsf(B);
    if (!(aa > 0.0f && aa <= FLT_MAX) || !(ab > 0.0f && ab <= FLT_MAX)) return;
    // Offsets beyond the canvas cell farthest from the centre are clipped anyway.
    const int64_t sy = ey + W->cam_dy;
    const int64_t reach = std::max(std::llabs(ex) + W->w, std::llabs(sy) + W->h);
    const int64_t nx = aa >= (f32)reach ? reach : (int64_t)aa + 1;
    const int64_t ny = ab >= (f32)reach ? reach : (int64_t)ab + 1;
    const int64_t j0 = std::max(-ny, -sy), j1 = std::min({ny, (int64_t)W->h - 1 - sy, clip - 1 - ey});
    const int64_t i0 = std::max(-nx, -ex), i1 = std::min(nx, (int64_t)W->w - 1 - ex);
    // Row j paints the offsets |i| <= hw where the test holds: it only
    // fails more as |i| grows ((f32)i / A and its square never shrink, and
    // i and -i give the same square), so hw is found by halving the range
    // 0 .. nx rather than by testing every cell of the row.
    for (int64_t j = j0; j <= j1; j++) {
        const f32 v = (f32)j / B, vv = v * v;
        auto in = [&](int64_t i) {
            const f32 u = (f32)i / A;
            return u * u + vv <= 1.0f;
        };
        if (!in(0)) continue;
        int64_t lo = 0, hi = nx;  // in(lo) holds; beyond hi nothing is tested
        if (in(hi)) lo = hi;
        while (hi - lo > 1) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (in(mid)) lo = mid;
            else hi = mid;
        }
        const int64_t a = std::max(-lo, i0), b = std::min(lo, i1);
        if (a <= b) pl_fill_words(W->px + (size_t)(sy + j) * (size_t)W->w + (size_t)(ex + a), b - a + 1, col);
    }
}

}  // namespace

void dv_rock(pl_world *W, i32 cx, i32 cy, i32 clip, f32 rx, f32 ry) {
    const int64_t x = cx, y = cy;
    rock_ell(W, x, y, rx, ry, clip, 0x45485Au);
    rock_ell(W, x - 1, y - 1, rx - 1.5f, ry - 1.5f, clip, 0x6B6F7Eu);
    rock_ell(W, x - 3, y - 2, 0.55f * rx, 0.5f * ry, clip, 0x8A8FA2u);
}

void dv_fin(pl_world *W, i32 x, i32 y, i32 slope) {
    for (i32 i = 0; i < 8; i++) {
        const int64_t r = (int64_t)y + ((int64_t)i * slope) / 4;
        put(W, (int64_t)x - i, r, 0x1D3A78u);
        put(W, (int64_t)x - i, r + 1, i < 6 ? 0x2F5FA8u : 0x4FA6F5u);
        if (i >= 1 && i <= 6) put(W, (int64_t)x - i, r + 2, 0x1D3A78u);
    }
}
