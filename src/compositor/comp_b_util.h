// Small helpers shared by the foreground layers.
#pragma once

#include "pl_engine.h"

// Floor division of integers (rounds toward minus infinity).
inline i32 floordiv_i(i32 a, i32 b) {
    i32 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) q--;
    return q;
}

// True where the zone fade of [x0, x1] at world column x is positive: the
// distance to the nearer bound, taken in single precision from the bounds
// converted to single precision, is above zero.
inline bool in_zone_strict(i64 x, f64 x0, f64 x1) {
    const f32 xf = (f32)x;
    const f32 a = (f32)x1 - xf, b = xf - (f32)x0;
    const f32 e = (a < b ? a : b) / 48.0f;
    if (!(e > 0.0f)) return false;
    const f32 f = e >= 1.0f ? 1.0f : e * e * (3.0f - 2.0f * e);
    return f > 0.0f;
}
