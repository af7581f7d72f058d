// The wooden lake piers: a plank deck on piles reaching into the water,
// with a bollard and a lamp post at the lake-side end, and the test other
// painters use to keep clear of them.
#include <cmath>

#include "core/pl_draw.h"
#include "pl_backdrop.h"

void pier_span(pl_world *W, i32 side, i64 c0, f64 xa, f64 xb, f32 night_k) {
    f64 fa = std::floor(xa), fb = std::floor(xb);
    // Far off either side of the canvas, or ends that are not numbers.
    if (!std::isfinite(fa) || !std::isfinite(fb)) return;
    if (!(fb - (f64)c0 >= -6.0) || !(fa - (f64)c0 <= W->w + 6.0)) return;
    // An end far beyond the canvas is pulled in to 64 columns outside it so
    // that the column arithmetic stays bounded: the left end keeps
    // its pile phase (fmod is exact), and whatever stands at a pulled-in
    // end is off the canvas either way.
    const int64_t lo = c0 - 64, hi = c0 + W->w + 64;
    int64_t a64, b64;
    if (fa < (f64)lo) {
        int64_t r = (int64_t)std::fmod(fa, 13.0);
        a64 = lo - (((lo - r) % 13) + 13) % 13;
    } else {
        a64 = (int64_t)fa;
    }
    b64 = fb > (f64)hi ? hi : (int64_t)fb;
    const i64 a = a64, b = b64;
    const i32 g = W->ground_y;
    if (a <= b) {
        // Only the columns that can reach the canvas; the piles keep their
        // 13-px spacing counted from the pier's left end. Columns are 64-bit;
        // the terrain is read at the column taken modulo 2^32.
        const i64 x0 = a > c0 - 2 ? a : c0 - 2;
        const i64 x1 = b < c0 + W->w + 1 ? b : c0 + W->w + 1;
        for (i64 x = x0; x <= x1; ++x) {
            if ((x - a) % 13 != 3) continue;
            const i32 sx = (i32)(x - c0);
            i32 bot = g - ground_h(W, (i32)x);
            if (bot > g + 36) bot = g + 36;
            for (i32 y = g; y < bot; ++y) {
                pset(W, sx, y, 0x6B4A2Au);
                pset(W, sx + 1, y, 0x4F351Eu);
            }
            pset(W, sx, g, 0x9A7040u);
        }
        for (i64 x = x0; x <= x1; ++x) {
            const i32 sx = (i32)(x - c0);
            u32 top = (x & 4) ? 0xC89A5Eu : 0xB88A52u;
            if ((x & 7) == 7) top = 0x7A5632u;
            pset(W, sx, g - 3, top);
            pset(W, sx, g - 2, 0x8A6236u);
            pset(W, sx, g - 1, 0x4F351Eu);
        }
    }
    const i32 bx = (i32)(side == 1 ? b - c0 - 4 : a - c0 + 3);
    R(W, bx, g - 6, 3, 3, 0x4A4F5Cu);
    R(W, bx, g - 6, 3, 1, 0x7A8090u);
    const i32 lx = (i32)(side == 1 ? b - c0 - 1 : a - c0 + 1);
    R(W, lx, g - 15, 1, 12, 0x3A3F4Cu);
    if (night_k > 0.25f) {
        i32 A = (i32)(70.0f * night_k);
        for (i32 dy = -9; dy <= 9; ++dy)
            for (i32 dx = -9; dx <= 9; ++dx) {
                i32 d2 = dx * dx + dy * dy;
                if (d2 > 80 || ((dx + dy) & 1) != 0) continue;
                mix_px(W, lx + dx, g - 15 + dy, 0xFFD27Au, ((81 - d2) * A) / 81);
            }
        R(W, lx - 1, g - 17, 3, 2, 0xFFE9A8u);
    } else {
        R(W, lx - 1, g - 17, 3, 2, 0xC8CCD8u);
    }
}

i32 pier_near(const pl_world *W, f64 x) {
    if (!W->lake_on || W->pier <= 0) return 0;
    f64 n0 = W->lake_x0 - 12.0, n1 = W->lake_x0 + W->pier;
    f64 f0 = W->lake_x1 - W->pier, f1 = W->lake_x1 + 12.0;
    const f64 probe[3] = {x, x - 7.0, x + 7.0};
    for (f64 p : probe) {
        if (p >= n0 && p <= n1) return 1;
        if (p >= f0 && p <= f1) return 1;
    }
    return 0;
}
