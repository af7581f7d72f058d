// Monuments IV: the ring of standing stones with lintels and fallen
// stones, and the catenary gateway lit from the left beside its domed
// courthouse.
#include <algorithm>
#include <cmath>

#include "bg_internal.h"

void lm_stone(pl_world *W, i32 x, i32 y) {
    for (i32 k = 0; k < 5; ++k) {
        // Outer stones, k = 0 and 4, stand 18 rows tall and inner ones 22; their column offsets
        // come from lm_stone_t::X.
        const i32 c = x + lm_stone_t::X[k];
        const bool outer = k == 0 || k == 4;
        const i32 T = outer ? -18 : -22;
        lm_box(W, c - 4, c + 4, y + T, y - 1, 0x8E8A84u);
        lm_box(W, c - 4, c - 3, y + T, y - 1, 0xB4B0A8u);
        lm_box(W, c + 3, c + 4, y + T, y - 1, 0x625E5Au);
        lm_box(W, c - 4, c + 4, y + T, y + T, 0xB4B0A8u);
        const u32 L = outer ? 14u : 18u;
        // Four speckles per stone from a hash of k and i only, so they keep their places from
        // frame to frame: columns c - 2 to c + 2 and rows y - 3 up to y - 2 - L, which keeps them
        // inside the stone.
        for (u32 i = 0; i < 4; ++i) {
            const u32 h = lowbias32(((u32)k * 0x538453D7u + i * 0x9E3779B1u) ^ 0x901FD269u);
            pset(W, c - 2 + (i32)(h % 5u), y - 3 - (i32)((h >> 8) % L), 0x625E5Au);
        }
        // Lintels cap stones 1 and 3 on rows y - 27 to y - 23, lit on top and shaded below.
        if (k == 1 || k == 3) {
            lm_box(W, c - 12, c + 12, y + T - 5, y + T - 1, 0x8E8A84u);
            lm_box(W, c - 12, c + 12, y - 27, y - 27, 0xB4B0A8u);
            lm_box(W, c - 12, c + 12, y - 23, y - 23, 0x625E5Au);
        }
    }
    lm_box(W, x - 48, x - 38, y - 5, y - 1, 0x8E8A84u);
    lm_box(W, x - 48, x - 38, y - 5, y - 5, 0xB4B0A8u);
    lm_box(W, x + 40, x + 48, y - 3, y - 1, 0x8E8A84u);
    lm_box(W, x - 30, x - 24, y - 4, y - 1, 0x625E5Au);
    lm_box(W, x - 8, x + 8, y - 5, y - 4, 0x8E8A84u);
}

namespace {

// Height of the catenary of half-span S and peak P at column n, to the
// nearest integer with halves away from zero.
inline i32 catenary(i32 n, f32 S, f32 P) {
    // At n = 0 cosh is 1, giving P; at n = ±S, cosh(1.75) - 1 is about 1.9642 and cancels the
    // divisor, so the height reaches 0.
    return (i32)std::round(((std::cosh(1.75f * (f32)n / S) - 1.0f) / -1.9641883f + 1.0f) * P);
}

inline u32 per_channel(u32 c, f32 k) { return mulc(c, k); }

// Moves each channel 60 percent of the way toward 255, rounded: 100 becomes 100 + 93 = 193.
u32 lighten(u32 c) {
    u32 o = 0;
    for (i32 sh = 16; sh >= 0; sh -= 8) {
        const i32 ch = (i32)((c >> sh) & 255u);
        o |= (u32)pl_clamp255(ch + (i32)((f32)(255 - ch) * 0.6f + 0.5f)) << sh;
    }
    return o;
}

}  // namespace

void lm_st_louis(pl_world *W, i32 x, i32 y, i32 f) {
    const i32 cb = x + 62 * f;
    lm_box(W, cb - 15, cb + 15, y - 13, y - 1, 0xE8DCC0u);
    lm_box(W, cb - 15, cb + 15, y - 13, y - 13, 0xFFF7DCu);
    lm_box(W, cb + 9, cb + 15, y - 13, y - 1, 0xC8BC9Eu);
    for (i32 k = 0; k < 6; ++k) {
        lm_box(W, cb - 13 + 5 * k, cb - 12 + 5 * k, y - 11, y - 3, 0xFFF7DCu);
        lm_box(W, cb - 12 + 5 * k, cb - 12 + 5 * k, y - 11, y - 3, 0xB8A988u);
    }
    lm_box(W, cb - 12, cb + 12, y - 16, y - 14, 0xD8CCA8u);
    lm_box(W, cb - 12, cb + 12, y - 16, y - 16, 0xFFF7DCu);
    lm_ellipse(W, cb, y - 16, 8.0f, 8.0f, -9, 9, -9, -1, 0x78AE96u);
    lm_box(W, cb - 7, cb - 5, y - 21, y - 18, 0x9CC8B0u);
    lm_box(W, cb - 2, cb + 2, y - 28, y - 25, 0xE8DCC0u);
    lm_box(W, cb - 1, cb + 1, y - 31, y - 29, 0xFFF7DCu);
    pset(W, cb, y - 33, 0xD0402Au);
    lm_box(W, x - 39, x - 25, y - 2, y, 0xB8A888u);
    lm_box(W, x + 25, x + 39, y - 2, y, 0xB8A888u);
    // Each column fills from the inner curve Hi up to the outer Ho: n = 0 gives 68 to 74 and n =
    // 26 about 6 to 40, while from |n| = 27 Hi is 0, so the legs are solid.
    for (i32 n = -36; n <= 36; ++n) {
        const i32 Ho = catenary(n, 36.0f, 74.0f);
        const i32 Hi = std::abs(n) > 26 ? 0 : catenary(n, 27.0f, 68.0f);
        if (Ho < Hi) continue;
        // The arch is lit from the left: s is 0 up to n = -24 and 1 from n = 24, so the base
        // colour falls from 0xD6E0EE to 0x7D8BA7.
        const f32 s = std::clamp(0.75f * (f32)n / 36.0f + 0.5f, 0.0f, 1.0f);
        const u32 base = (u32)(214 + (i32)(0.5f - 90.0f * s)) << 16 | (u32)(224 + (i32)(0.5f - 86.0f * s)) << 8 |
                         (u32)(238 + (i32)(0.5f - 72.0f * s));
        const u32 lit = lighten(base), dark = per_channel(base, 0.74f);
        for (i32 h = Hi; h <= Ho; ++h) {
            u32 c = base;
            if (h == Ho)
                c = lit;
            else if (h == Hi)
                c = Hi == 0 ? base : dark;
            if (h % 8 == 7) c = per_channel(c, 0.92f);
            pset(W, x + n, y - h, c);
        }
    }
    // Two pairs of white glints take turns as lm_odd(0.9t, 0) changes.
    if (lm_odd(0.9f * (f32)W->t, 0)) {
        pset(W, x - 20, y - 41, 0xFFFFFFu);
        pset(W, x + 14, y - 63, 0xFFFFFFu);
    } else {
        pset(W, x - 9, y - 58, 0xFFFFFFu);
        pset(W, x + 25, y - 30, 0xFFFFFFu);
    }
}
