// Monuments II: the waisted tower with its saucer and mast, the lattice
// tower on curved legs with its beacon, and the copper statue raising its
// torch on a stone pedestal.
#include <algorithm>
#include <cmath>

#include "bg_internal.h"

void lm_seattle(pl_world *W, i32 x, i32 y) {
    // Leg half-width h = trunc((1 - 0.15u)(1 + 0.8 sin(-2.6u)) * 13) + 3: u = 0 gives 16, widened
    // to 17 on the three lowest rows, and u = 0.5 gives 5 at the waist. Each row sets two columns
    // per leg, lit left and shaded right, plus the core column, and rows with k % 9 == 4 add a
    // full brace.
    for (i32 k = 0; k < 60; ++k) {
        const f32 u = (f32)k / 60.0f;
        i32 h = (i32)((1.0f - 0.15f * u) * ((1.0f + 0.8f * std::sin(-2.6f * u)) * 13.0f)) + 3;
        if (k < 3) h += 1;
        const i32 r = y - k;
        lm_box(W, x - h, x - h + 1, r, r, 0xF2F2F2u);
        lm_box(W, x + h - 1, x + h, r, r, 0xC8CCD8u);
        pset(W, x, r, 0xC8CCD8u);
        if (k % 9 == 4) lm_box(W, x - h, x + h, r, r, 0xC8CCD8u);
    }
    lm_ellipse(W, x, y - 64, 21.0f, 4.0f, -22, 22, -22, 22, 0xF2F2F2u);
    lm_box(W, x - 20, x + 20, y - 65, y - 64, 0xF2F2F2u);
    lm_box(W, x - 18, x + 18, y - 69, y - 66, 0x4A6A98u);
    for (i32 n = 0; n < 12; ++n) pset(W, x - 17 + 3 * n, y - 68, 0xA8C8F0u);
    lm_box(W, x - 20, x + 20, y - 63, y - 62, 0xE8742Au);
    lm_ellipse(W, x, y - 71, 14.0f, 3.0f, -15, 15, -15, 15, 0xF2F2F2u);
    lm_box(W, x - 9, x + 9, y - 73, y - 71, 0xDDE4F0u);
    lm_box(W, x - 1, x + 1, y - 92, y - 71, 0xF2F2F2u);
    lm_box(W, x - 1, x - 1, y - 92, y - 71, 0xFFFFFFu);
    lm_box(W, x, x, y - 98, y - 93, 0xF2F2F2u);
    if (lm_odd(1.6f * (f32)W->t, 0)) pset(W, x, y - 99, 0xFF3030u);
}

void lm_paris(pl_world *W, i32 x, i32 y) {
    // Half-width hw = trunc(22 (1 - u)^2.3) + 2 runs from 24 at the base down to 2 near the top;
    // leg thickness th is 3 below u = 0.3, 2 below 0.62, then 1.
    for (i32 k = 0; k < 92; ++k) {
        const f32 u = (f32)k / 92.0f;
        const i32 hw = (i32)(22.0f * std::pow(1.0f - u, 2.3f)) + 2;
        const i32 th = u < 0.3f ? 3 : (u < 0.62f ? 2 : 1);
        const i32 r = y - k;
        lm_box(W, x - hw, x - hw + th - 1, r, r, 0x7A6450u);
        lm_box(W, x + hw - th + 1, x + hw, r, r, 0x4A3A2Cu);
        pset(W, x - hw, r, 0xA88C70u);
        const bool mid = 0.34f < u && u < 0.6f;
        // Odd rows between u = 0.16 and 0.3 fill the lower lattice, the colour flipping with bit 1
        // of k + hw.
        if ((k & 1) && 0.16f < u && u < 0.3f)
            lm_box(W, x - hw + th, x + hw - th, r, r, ((k + hw) & 2) ? 0x7A6450u : 0x4A3A2Cu);
        if (k % 3 == 0 && mid) lm_box(W, x - hw + th, x + hw - th, r, r, 0x7A6450u);
        if ((k & 1) && u > 0.64f) pset(W, x, r, 0x7A6450u);
        // In the mid section every fifth row puts dots one row lower, stepped inward by 0, 1 or 2
        // columns as k / 5 cycles.
        if (k % 5 == 2 && mid) {
            const i32 m = (k / 5) % 3;
            pset(W, x - hw + th + m, r + 1, 0xA88C70u);
            pset(W, x + hw - th - m, r + 1, 0xA88C70u);
        }
    }
    lm_box(W, x - 14, x + 14, y - 28, y - 26, 0x7A6450u);
    lm_box(W, x - 14, x + 14, y - 28, y - 28, 0xA88C70u);
    lm_box(W, x - 7, x + 7, y - 58, y - 57, 0x7A6450u);
    lm_box(W, x - 7, x + 7, y - 58, y - 58, 0xA88C70u);
    lm_box(W, x - 3, x + 3, y - 74, y - 73, 0x7A6450u);
    lm_box(W, x, x, y - 97, y - 92, 0x7A6450u);
    // The beacon doubles the clock in double precision.
    if ((sat_i64(std::floor(2.0 * W->t)) & 1) != 0) pset(W, x, y - 98, 0xFFE27Au);
    // Arch under the first platform: e = trunc(8 sqrt(1 - m^2 / 306)) gives 8 at m = 0, row y -
    // 20, and 1 at m = 17, row y - 13; only e > 0 is drawn.
    for (i32 m = -17; m <= 17; ++m) {
        const i32 e = (i32)(8.0f * std::sqrt(std::max(0.0f, 1.0f - (f32)(m * m) / 306.0f)));
        if (e > 0) pset(W, x + m, y - 12 - e, 0x7A6450u);
    }
}

void lm_new_york(pl_world *W, i32 x, i32 y, i32 f) {
    const bool R = f > 0;
    const i32 c = x + 7 * f;
    lm_box(W, x - 16, x + 16, y - 6, y - 1, 0x8A8A94u);
    lm_box(W, x - 16, x + 16, y - 6, y - 6, 0xB4B4BEu);
    lm_box(W, x - 10, x + 10, y - 26, y - 7, 0xA8A8B0u);
    lm_box(W, x - 10, x + 10, y - 26, y - 26, 0xCFCFD8u);
    lm_box(W, x + 6, x + 10, y - 26, y - 7, 0x8A8A94u);
    lm_box(W, x - 12, x + 12, y - 28, y - 27, 0xB4B4BEu);
    for (i32 p = -5; p <= 5; p += 5) lm_box(W, x + p - 1, x + p + 1, y - 22, y - 15, 0x7A7A86u);
    for (i32 n = 0; n < 30; ++n) {
        // Robe half-width by row: 3 for the lowest two, 5 up to n = 7, 6 up to 21, 5 up to 24,
        // then 4.
        const i32 w = n < 2 ? 3 : (n <= 7 ? 5 : (n <= 21 ? 6 : (n <= 24 ? 5 : 4)));
        const i32 r = y - 28 - n;
        lm_box(W, x - w, x + w, r, r, 0x6FBFA0u);
        pset(W, x - w, r, 0x9AE0C8u);
        lm_box(W, x + w - 1, x + w, r, r, 0x4A9A80u);
        if (n % 5 == 2) {
            const i32 fc = x - 3 + (n / 5) % 3;
            lm_box(W, fc, fc, r, y - 26 - n, 0x4A9A80u);
        }
    }
    // The raised arm climbs 18 rows on the facing side, one column farther out every 6 rows.
    for (i32 m = 0; m < 18; ++m) {
        const i32 r = y - 52 - m, e = m / 6;
        if (R)
            lm_box(W, x + 4 + e, x + 6 + e, r, r, 0x6FBFA0u);
        else
            lm_box(W, x - 5 - e, x - 3 - e, r, r, 0x6FBFA0u);
    }
    // fl truncates 1.2 + 1.2 sin(9t), so it is 0, 1 or 2 and lifts the flame's top by that many
    // rows.
    const i32 fl = (i32)(1.2f + 1.2f * std::sin(9.0f * (f32)W->t));
    lm_box(W, c - 3, c + 3, y - 71, y - 70, 0xFFD23Fu);
    lm_box(W, c - 1, c + 1, y - 70, y - 67, 0xD8A820u);
    lm_box(W, c - 2, c + 2, y - 78 - fl, y - 73, 0xFFB020u);
    lm_box(W, c - 1, c + 1, y - 80 - fl, y - 78 - fl, 0xFFE27Au);
    pset(W, c, y - 81 - fl, 0xFFFFFFu);
    // The glow blends every other pixel, by parity of i + j, within radius 7 of the flame; the
    // loop's outer ring of offsets never passes the test.
    for (i32 j = -8; j <= 8; ++j)
        for (i32 i = -8; i <= 8; ++i)
            if (i * i + j * j <= 49 && ((i + j) & 1) == 0) blend_px(W, c + i, y - 76 + j, 0xFFD060u, 22);
    if (R) {
        lm_box(W, x - 10, x - 7, y - 45, y - 36, 0x4A9A80u);
        lm_box(W, x - 11, x - 7, y - 49, y - 42, 0xB8E8D4u);
    } else {
        lm_box(W, x + 7, x + 10, y - 45, y - 36, 0x4A9A80u);
        lm_box(W, x + 9, x + 13, y - 49, y - 42, 0xB8E8D4u);
    }
    lm_box(W, x - 3, x + 3, y - 62, y - 56, 0x6FBFA0u);
    lm_box(W, x - 3, x - 3, y - 62, y - 56, 0x9AE0C8u);
    pset(W, x - 1, y - 59, 0x2A5A4Au);
    pset(W, x + 2, y - 59, 0x2A5A4Au);
    static constexpr i32 SHORT[4] = {-7, -5, 4, 6}, TALL[3] = {-3, 0, 2};
    for (i32 d : SHORT) lm_box(W, x + d, x + d, y - 66, y - 64, 0x6FBFA0u);
    for (i32 d : TALL) lm_box(W, x + d, x + d, y - 66, y - 63, 0x6FBFA0u);
    lm_box(W, x - 3, x + 3, y - 64, y - 63, 0x4A9A80u);
}
