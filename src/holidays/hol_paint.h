// Small painting steps the Christmas, Thanksgiving and Halloween props share:
// inclusive-range fills, fills mirrored by facing, the ellipse scan and the
// clock readings the animations switch on.
#pragma once

#include <cmath>

#include "core/pl_core.h"
#include "core/pl_draw.h"
#include "core/pl_spans.h"

namespace hol_paint {

// Fills columns x0..x1 and rows y0..y1, both ends included (clamped by R).
inline void fill(pl_world *W, i32 x0, i32 x1, i32 y0, i32 y1, u32 c) {
    if (x1 < x0 || y1 < y0) return;
    R(W, x0, y0, x1 - x0 + 1, y1 - y0 + 1, c);
}

// Fills the columns ax + dir*c0 .. ax + dir*c1 (either order) over rows
// y0..y1: a part given for facing right, mirrored about ax for dir = -1.
inline void fill_m(pl_world *W, i32 ax, i32 dir, i32 c0, i32 c1, i32 y0, i32 y1, u32 c) {
    const i32 a = ax + dir * c0, b = ax + dir * c1;
    fill(W, a < b ? a : b, a < b ? b : a, y0, y1, c);
}

// Pixel (ax + dir*c, y): a single pixel mirrored about ax for dir = -1.
inline void px_m(pl_world *W, i32 ax, i32 dir, i32 c, i32 y, u32 col) { pset(W, ax + dir * c, y, col); }

// The runs of the filled ellipse: for dy = -ry..ry in order, row(dy, hi)
// with hi the last offset |dx| <= rx of row dy that passes
// (dx/a)^2 + (dy/b)^2 <= 1 in single precision, or -1 when none does. The
// squares are tabled per column, and since they grow with |dx| each row's
// passing offsets form one run. Needs 0 <= rx < ELL_N.
constexpr i32 ELL_N = 32;
template <class Row>
inline void ellipse_walk(f32 a, f32 b, i32 rx, i32 ry, Row row) {
    f32 p2[ELL_N];
    for (i32 dx = 0; dx <= rx; dx++) {
        const f32 p = (f32)dx / a;
        p2[dx] = p * p;
    }
    // A row's run ends where the previous row's did, give or take the few
    // offsets the step in dy moves it: walked from there, down while the
    // last offset fails and up while the next one passes.
    i32 hi = -1;
    for (i32 dy = -ry; dy <= ry; dy++) {
        const f32 q = (f32)dy / b;
        const f32 q2 = q * q;
        while (hi >= 0 && !(p2[hi] + q2 <= 1.0f)) hi--;
        while (hi < rx && p2[hi + 1] + q2 <= 1.0f) hi++;
        row(dy, hi);
    }
}

// Paints (cx + dx, cy + dy) for every offset with |dx| <= rx, |dy| <= ry
// and (dx/a)^2 + (dy/b)^2 <= 1 in single precision, each row's run filled
// at once: the same pixels as testing every offset.
inline void ellipse(pl_world *W, i32 cx, i32 cy, f32 a, f32 b, i32 rx, i32 ry, u32 c) {
    if (rx < 0 || ry < 0 || rx >= ELL_N) return;
    ellipse_walk(a, b, rx, ry, [&](i32 dy, i32 hi) {
        if (hi >= 0) R(W, cx - hi, cy + dy, 2 * hi + 1, 1, c);
    });
}

// The runs of an ellipse whose arguments never change at a call site,
// worked out once by the same walk: ellipse_kept(W, cx, cy, E, c) with
// E = ellipse_runs_of<ry>(a, b, rx) paints what ellipse(W, cx, cy, a, b,
// rx, ry, c) does.
template <i32 RY>
struct ellipse_runs {
    i32 hi[2 * RY + 1];
};
template <i32 RY>
inline ellipse_runs<RY> ellipse_runs_of(f32 a, f32 b, i32 rx) {
    static_assert(RY >= 0);
    ellipse_runs<RY> E{};
    for (i32 &h : E.hi) h = -1;
    if (rx >= 0 && rx < ELL_N) ellipse_walk(a, b, rx, RY, [&](i32 dy, i32 hi) { E.hi[dy + RY] = hi; });
    return E;
}
template <i32 RY>
inline void ellipse_kept(pl_world *W, i32 cx, i32 cy, const ellipse_runs<RY> &E, u32 c) {
    for (i32 dy = -RY; dy <= RY; dy++)
        if (E.hi[dy + RY] >= 0) R(W, cx - E.hi[dy + RY], cy + dy, 2 * E.hi[dy + RY] + 1, 1, c);
}

// A checkered glow: blendc toward c at alpha a into the cells
// (cx + dx, cy + dy) with dx + dy even, for rows dy = dy0 .. dy1, over
// |dx| <= half(dy) (no cell where half(dy) < 0). half(dy) is the widest
// offset the disc's test passes on that row, which the test, growing with
// |dx|, makes one span. Each row's span is clipped to the canvas once and
// blended four words at a time where the machine allows: the same pixels
// as testing and blending every cell.
template <class Half>
inline void glow_checker(pl_world *W, i32 cx, i32 cy, i32 dy0, i32 dy1, Half half, u32 c, i32 a) {
    for (i32 dy = dy0; dy <= dy1; dy++) {
        const int64_t sy = (int64_t)cy + dy + W->cam_dy;
        if (sy < 0 || sy >= W->h) continue;
        const i32 hw = half(dy);
        if (hw < 0) continue;
        pl_span::blend_every_other(W->px + sy * W->w, W->w, (int64_t)cx - hw, (int64_t)cx + hw, (int64_t)cx + dy,
                                      c, a);
    }
}

// The world clock in single precision, as the animations read it.
inline f32 tf(const pl_world *W) { return (f32)W->t; }

// (int)(k*t) in single precision, saturated for the long run; within the
// first years it is the plain cast.
inline i64 ticks(const pl_world *W, f32 k) { return sat_i64((f64)(k * tf(W))); }

}  // namespace hol_paint
