// Small helpers shared by the foreground layers.
#pragma once

#include "core/pl_core.h"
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
    const i64 O = zone_origin(x0, x1);  // the zone's coordinates, as the terrain's
    const f32 xf = zone_col(x, O);
    const f32 a = zone_edge(x1, O) - xf, b = xf - zone_edge(x0, O);
    const f32 e = (a < b ? a : b) / 48.0f;
    if (!(e > 0.0f)) return false;
    const f32 f = e >= 1.0f ? 1.0f : e * e * (3.0f - 2.0f * e);
    return f > 0.0f;
}
