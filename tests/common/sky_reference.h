// The star field and the sun or moon as written, every cell hashed and
// every pixel plotted on its own: the forms the sky painters' fast paths are
// checked against.
#pragma once

#include <cmath>

#include "core/pl_core.h"
#include "core/pl_draw.h"

namespace sky_reference {

// Rounds the quotient toward negative infinity for nonzero b; -1 / 11 truncates to 0, then drops
// to -1.
inline i32 floordiv_direct(i32 a, i32 b) {
    i32 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Stars sit at most one per 11-px cell of a grid shifted by g. Each cell's hash depends only on
// its indices, so a star stays with its cell as the view scrolls.
inline void stars_direct(pl_world *W) {
    i32 g = (i32)wcol(0.02 * W->cam_x);
    i32 ylim = (7 * W->ground_y) / 10;
    i32 top = W->h - W->cam_dy;
    // Rows stop at the lower of the visible top and 70% of the ground row.
    if (top > ylim) top = ylim;
    i32 cy0 = floordiv_direct(-W->cam_dy, 11), cy1 = floordiv_direct(top, 11);
    // (W->w + 10) / 11 rounds W->w / 11 up, and the extra cell on the left covers the partial cell
    // entering there.
    i32 cx0 = floordiv_direct(g, 11) - 1, cx1 = floordiv_direct(g, 11) + (W->w + 10) / 11;
    u32 m = salt_key(W->seed, 0x57A2u);
    f32 tf = (f32)W->t;
    f32 pstars = pal_stars(W);
    for (i32 cy = cy0; cy <= cy1; ++cy) {
        u32 ry = lowbias32((u32)cy + 4000u + 0x7F4A7C15u);
        for (i32 cx = cx0; cx <= cx1; ++cx) {
            u32 i = lowbias32(((u32)cx * PL_G) ^ ry);
            u32 H = cell_hash(m, (i32)i);
            i32 y = 11 * cy + (i32)(10.0f * hash01(H, 2));
            if (y > ylim) continue;
            // The star level is a smoothstep of height above row 0 over 0.8 h, floored at
            // pal_stars. For example, y = -0.4 h gives v = 0.5 and a level of 0.5.
            f32 v = (f32)(-y) / (0.8f * (f32)W->h);
            v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
            f32 lv = v * v * (3.0f - 2.0f * v);
            if (pstars > lv) lv = pstars;
            if (lv < 0.02f) continue;
            // The cell keeps its star only when hash01(H, 0) is at most 0.3 times the level.
            if (hash01(H, 0) > 0.3f * lv) continue;
            // Unsigned arithmetic keeps the subtraction defined if it wraps.
            i32 x = (i32)(11u * (u32)cx - (u32)g) + (i32)(10.0f * hash01(H, 1));
            u32 c = hash01(H, 5) < 0.25f ? 0xFFE9A8u : 0xFFFFFFu;
            f32 tw = std::sin(tf * (1.0f + 2.0f * hash01(H, 3)) + 6.28f * hash01(H, 4));
            // Stars above the twinkle threshold plot at full colour, and some add a dimmed cross.
            // Darker phases show half-bright on about half the stars, judging by the hash.
            if (tw > -0.5f) {
                pset(W, x, y, c);
                if (hash01(H, 6) < 0.18f && tw > 0.5f) {
                    u32 d = mulc(c, 0.6f);
                    pset(W, x - 1, y, d);
                    pset(W, x + 1, y, d);
                    pset(W, x, y - 1, d);
                    pset(W, x, y + 1, d);
                }
            } else if (hash01(H, 7) < 0.5f) {
                pset(W, x, y, mulc(c, 0.5f));
            }
        }
    }
}

inline void disc_direct(pl_world *W, i32 cx, i32 cy, i32 q, u32 col) {
    // The extra q / 2 rounds the rim outward; q = 4 gives a limit of 18, which includes (4, 1) at
    // 17.
    i32 lim = q * q + q / 2;
    for (i32 dy = -q; dy <= q; ++dy)
        for (i32 dx = -q; dx <= q; ++dx)
            if (dx * dx + dy * dy <= lim) pset(W, cx + dx, cy + dy, col);
}

inline void sky_body_direct(pl_world *W) {
    i32 cx = (i32)(0.72f * (f32)W->w);
    i32 cy = (i32)((f32)W->ground_y * W->body_y);
    i32 R = W->h / 22;
    // Canvases under 132 rows all get radius 5.
    if (R < 6) R = 5;
    u32 B = W->body_col;
    i32 ro = 2 * R + 2;
    // The glow spans radii R to 2R + 2. Inside 70% of the outer squared radius a checkerboard
    // mixes at 46, and farther out only even-x, even-y pixels mix at 26. For example, R = 8 gives
    // ro2 = 324 and inner = 226.
    i32 ro2 = ro * ro, inner = (7 * ro2) / 10;
    for (i32 dy = -ro; dy <= ro; ++dy)
        for (i32 dx = -ro; dx <= ro; ++dx) {
            i32 d2 = dx * dx + dy * dy;
            // The disc interior is skipped here because disc_direct paints it afterwards.
            if (d2 <= R * R || d2 > ro2) continue;
            i32 x = cx + dx, y = cy + dy;
            if (((x + y) & 1) == 0 && d2 < inner)
                mix_px(W, x, y, B, 46);
            else if ((x & 1) == 0 && (y & 1) == 0)
                mix_px(W, x, y, B, 26);
        }
    disc_direct(W, cx, cy, R, B);
    // A moon gets three darker craters of at least radius 1, and a sun gets an inner disc
    // lightened 35% toward white.
    if (W->body_kind == PL_BODY_MOON) {
        u32 cc = mulc(B, 0.86f);
        disc_direct(W, cx - R / 3, cy - R / 3, R / 4 > 1 ? R / 4 : 1, cc);
        disc_direct(W, cx + R / 3, cy + R / 4, R / 5 > 1 ? R / 5 : 1, cc);
        disc_direct(W, cx - R / 4, cy + R / 2, R / 6 > 1 ? R / 6 : 1, cc);
    } else {
        disc_direct(W, cx, cy, R - 2, lerpc(B, 0xFFFFFFu, 0.35f));
    }
}

}  // namespace sky_reference
