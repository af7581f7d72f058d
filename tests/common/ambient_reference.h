// One ambient layer as written: every particle hashed, placed with fmodf
// and plotted on its own, one after another. The form the layer's fast
// paths (kept draws, wraps four at a time) are checked against.
#pragma once

#include <cmath>

#include "core/pl_core.h"
#include "core/pl_draw.h"

namespace ambient_reference {

// Wraps v into [0, M) even for negative v, because fmodf keeps the sign of v; for example, v = -3
// and M = 10 give fmodf = -3 and then 7.
inline f32 wrap_direct(f32 v, f32 M) {
    f32 r = fmodf(v, M);
    if (r < 0.0f) r += M;
    return r;
}

// Any value that is not strictly between -1e6 and 1e6, NaN included, becomes -1000000 instead of
// being cast. Casting an out-of-range float to int is undefined behaviour in C++.
inline i32 trunc_direct(f32 v) {
    if (!(v > -1e6f && v < 1e6f)) return -1000000;
    return (i32)v;
}

inline void ambient_direct(pl_world *W, i32 kind, f32 amount) {
    // Only kinds 1 to 7 and amounts of at least 0.02 draw anything; a NaN amount fails the negated
    // comparison and draws nothing.
    if (kind <= 0 || kind > 7 || !(amount >= 0.02f)) return;
    // The base count scales with canvas width and is clamped to 24..170; a width of 384 gives 70,
    // and 320 gives 22400 / 384 = 58.
    i32 base = (i32)(70 * (int64_t)W->w / 384);
    if (base < 24) base = 24;
    if (base > 170) base = 170;
    const f32 nf = amount * (f32)base;
    // The product is capped before conversion, and the loop count is capped again at 1360. For
    // example, amount 0.5 at base 58 gives 29 particles.
    const i32 n = nf < 1e6f ? (i32)nf : 1000000;
    if (n <= 0) return;
    const i32 cnt = n < 170 * 8 ? n : 170 * 8;
    const f32 Wf = (f32)W->w, G = (f32)W->ground_y, tf = (f32)W->t, cx = (f32)W->cam_x;
    // Mixing the kind into the key gives each kind its own particle hashes for the same seed.
    const u32 key = (W->seed ^ (u32)(31 * kind + 41136)) * PL_G;
    const u32 leaf0 = pal_leaf0(W), acc0 = pal_acc0(W), acc1 = pal_acc1(W);
    for (i32 i = 0; i < cnt; i++) {
        const u32 K = cell_hash(key, i);
        // d lies between 0.35 and 1 for hash01 values in [0, 1]. It scales each particle's camera
        // parallax and, for most kinds, its speed.
        const f32 d = 0.35f + 0.65f * hash01(K, 0);
        const f32 ox = hash01(K, 1) * Wf;
        const f32 oy = hash01(K, 2) * G;
        const f32 h3 = hash01(K, 3);
        const f32 h4 = hash01(K, 4);
        const f32 fi = (f32)i;
        switch (kind) {
            case 1: {
                // Kind 1 sways on a sine, scrolls at 0.6 d of the camera, drifts left 6 px per
                // time unit and falls at 7 d + 9, with both axes wrapped.
                const i32 x = trunc_direct(wrap_direct(9.0f * sinf(2.0f * fi + 1.1f * tf) + ox - 0.6f * d * cx - 6.0f * tf, Wf));
                const i32 y = trunc_direct(wrap_direct((7.0f * d + 9.0f) * tf + oy, G));
                const u32 col = h3 < 0.34f ? leaf0 : (h3 < 0.67f ? acc0 : acc1);
                R(W, x, y, 2, 1, col);
                pset(W, x + 1, y + 1, mulc(col, 0.7f));
                break;
            }
            case 2: {
                const i32 x = trunc_direct(wrap_direct(8.0f * sinf(0.9f * tf + fi) + ox - 0.6f * d * cx + 4.0f * tf, Wf));
                const i32 y = trunc_direct(wrap_direct((6.0f * d + 6.0f) * tf + oy, G));
                R(W, x, y, 2, 1, h3 < 0.5f ? 0xFFFFFFu : acc0);
                break;
            }
            case 3: {
                // Kind 3 hides a particle while this sine is at or below -0.6.
                if (!(sinf(9.0f * tf + 4.0f * fi) > -0.6f)) break;
                const i32 x = trunc_direct(wrap_direct(6.0f * sinf(1.5f * tf + 1.3f * fi) + ox - 0.6f * d * cx, Wf));
                const f32 v = wrap_direct((14.0f * d + 9.0f) * tf + oy, G);
                // Kind 3 rises from the ground row. q is the share of the rise completed, and it
                // picks the colour.
                const i32 y = trunc_direct(G - v);
                const f32 q = v / G;
                const u32 col = q < 0.45f ? acc1 : (q < 0.75f ? acc0 : mulc(acc0, 0.55f));
                pset(W, x, y, col);
                if (d > 0.8f && q < 0.6f) pset(W, x, y - 1, mulc(col, 0.6f));
                break;
            }
            case 4: {
                const i32 x = trunc_direct(wrap_direct(5.0f * sinf(0.7f * tf + fi) + ox - 0.6f * d * cx - 3.0f * tf, Wf));
                const i32 y = trunc_direct(wrap_direct((14.0f * d + 12.0f) * tf + oy, G));
                const i32 s = d > 0.75f ? 2 : 1;
                R(W, x, y, s, s, 0xFFFFFFu);
                break;
            }
            case 5: {
                const f32 s = sinf(1.7f * tf + 3.1f * fi);
                if (!(s > -0.1f)) break;
                const i32 x = trunc_direct(wrap_direct(14.0f * sinf(0.5f * tf + 1.7f * fi) + ox - 0.7f * d * cx, Wf));
                const i32 y = trunc_direct((0.35f + 0.6f * h4) * G + 6.0f * sinf(0.9f * tf + fi));
                // Because s > -0.1 here, the centre alpha ranges from 128 to 255, and the four
                // neighbours get a quarter of it.
                const i32 a = (i32)((0.55f + 0.45f * s) * 255.0f);
                blend_px(W, x, y, 0xFFF59Au, a);
                blend_px(W, x - 1, y, 0xFFF59Au, a / 4);
                blend_px(W, x + 1, y, 0xFFF59Au, a / 4);
                blend_px(W, x, y - 1, 0xFFF59Au, a / 4);
                blend_px(W, x, y + 1, 0xFFF59Au, a / 4);
                break;
            }
            case 6: {
                // Kind 6 streaks left at 36 d + 46 px per time unit, with a strong 0.9 d camera
                // parallax.
                const i32 x = trunc_direct(wrap_direct(-(36.0f * d + 46.0f) * tf + ox - 0.9f * d * cx, Wf));
                const i32 y = trunc_direct((0.5f + 0.5f * h4) * G + 1.5f * sinf(2.0f * tf + fi));
                blend_px(W, x, y, 0xF0D89Au, 150);
                blend_px(W, x + 1, y, 0xF0D89Au, 110);
                blend_px(W, x + 2, y, 0xF0D89Au, 70);
                break;
            }
            // Only kind 7 reaches this branch, given the range check at entry.
            default: {
                const f32 s = sinf(1.9f * tf + 5.0f * fi);
                // Kind 7 shows only while s > 0.35, and it adds a four-pixel halo once s passes
                // 0.7.
                if (!(s > 0.35f)) break;
                const i32 x = trunc_direct(wrap_direct(ox - 0.5f * d * cx, Wf));
                const i32 y = trunc_direct(0.9f * oy);
                const u32 col = h3 < 0.33f ? 0xFFFFFFu : (h3 < 0.66f ? acc0 : acc1);
                pset(W, x, y, col);
                if (s > 0.7f) {
                    blend_px(W, x - 1, y, col, 140);
                    blend_px(W, x + 1, y, col, 140);
                    blend_px(W, x, y - 1, col, 140);
                    blend_px(W, x, y + 1, col, 140);
                }
                break;
            }
        }
    }
}

}  // namespace ambient_reference
