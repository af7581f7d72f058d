// What the lake water and the water tint share: the colour of the water's
// bands of five rows, and the runs of columns a row of the lake covers.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>

#include "core/pl_draw.h"

// The band colours of the lake water, worked out once per frame.
struct lake_bands {
    u32 w0, top, deep;
    f32 kscale;
};

inline lake_bands lake_bands_of(const pl_world *W) {
    lake_bands B;
    B.w0 = pal_water0(W);
    B.top = lerpc(pal_water1(W), B.w0, 0.45f);
    B.deep = lerpc(mulc(B.w0, 0.38f), 0x07122Eu, 0.45f);
    B.kscale = 0.46f * (f32)W->h;
    return B;
}

// The colour the lake water gives row d below the surface before its
// caustics and sparkles: the same for the five rows of a band.
inline u32 lake_band_colour(const lake_bands &B, i32 d) {
    f32 k = (f32)(5 * (d / 5)) / B.kscale;
    k = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
    return k < 0.3f ? lerpc(B.top, B.w0, k / 0.3f) : lerpc(B.w0, B.deep, (k - 0.3f) / 0.7f);
}

// The runs of a chunk's rows, from each column's row limit lim[0..n-1]
// (the row where the lake ends in that column; INT32_MIN where there is
// none): env[i] becomes the lower of the greatest limit to the left of i and
// to the right of i (both including i), and core[i] the least limit between
// i and the column c of the greatest (both included). Both rise to c and
// fall after it, so the columns with env[i] > y form one run, holding every
// column whose limit lies below row y, and those with core[i] > y another,
// inside it, of such columns only.
inline void lake_row_runs(const i32 *lim, i32 *env, i32 *core, i32 n) {
    i32 hi = INT32_MIN, c = 0;
    for (i32 i = 0; i < n; ++i) {
        if (lim[i] > hi) {
            hi = lim[i];
            c = i;
        }
        env[i] = hi;
    }
    hi = INT32_MIN;
    for (i32 i = n - 1; i >= 0; --i) {
        if (lim[i] > hi) hi = lim[i];
        if (hi < env[i]) env[i] = hi;
    }
    i32 lo = INT32_MAX;
    for (i32 i = c; i >= 0; --i) {
        if (lim[i] < lo) lo = lim[i];
        core[i] = lo;
    }
    lo = INT32_MAX;
    for (i32 i = c; i < n; ++i) {
        if (lim[i] < lo) lo = lim[i];
        core[i] = lo;
    }
}

// The run of columns lo .. hi-1 with v > y (v rising and then falling),
// narrowed from the run of a row above (the runs only narrow going down).
inline void lake_row_run(const i32 *v, i32 y, i32 *lo, i32 *hi) {
    while (*lo < *hi && !(v[*lo] > y)) ++*lo;
    while (*hi > *lo && !(v[*hi - 1] > y)) --*hi;
}

// The water tint paints its rows eight cells at a time on a processor with
// AVX2, four at a time otherwise. water_tint_narrow(true) makes it take the
// four-cell path everywhere, so that a test can compare the two; it returns
// the setting it replaces.
bool water_tint_narrow(bool on);

// The spans of k = 0 .. n-1 where the single-precision sine
// sin((f32)(c0 + k) * a + ph) (a > 0, the columns not wrapping) can come
// out above 0.25 (side > 0) or below -0.25 (side < 0), as first and last k
// in order, at most cap of them (cap >= 1); returns how many. Outside them
// it certainly does not: the argument's two roundings (each within 2^-24 of
// its size) and the sine's own error are taken as a margin around the
// crossings of each period, one more column at each end; where the
// arguments or columns are too large for that to tell much, or are not
// numbers, the one span is 0 .. n-1.
inline i32 lake_sine_spans(i32 c0, i32 n, f32 a, f32 ph, i32 side, i32 (*span)[2], i32 cap) {
    if (n <= 0) return 0;
    const int64_t c1 = (int64_t)c0 + n - 1;
    const f64 A = (f64)a, P = (f64)ph, x0 = (f64)c0 * A + P, x1 = (f64)c1 * A + P;
    auto mag = [](f64 v) { return v < 0.0 ? -v : v; };
    // The largest size among them; not a number if the phase is not one.
    const f64 vs[4] = {x0, x1, (f64)c0 * A, (f64)c1 * A};
    f64 big = mag(P);
    for (f64 v : vs) big = mag(v) > big ? mag(v) : big;
    // Columns beyond 2^24 do not convert exactly; beyond 2^20 the margin
    // passes a quarter of a turn.
    if (c1 > INT32_MAX || !(A > 0.0) || c0 < -(1 << 24) || c1 > (1 << 24) || !(big <= 1048576.0)) {
        span[0][0] = 0;
        span[0][1] = n - 1;
        return 1;
    }
    const f64 delta = big * 0x1p-22 + 1e-6;
    const f64 PI = 3.14159265358979323846, TWO_PI = 2.0 * PI, T1 = std::asin(0.25);
    const f64 s = (side > 0 ? T1 : PI + T1) - delta, e = (side > 0 ? PI - T1 : TWO_PI - T1) + delta;
    i32 ns = 0;
    for (f64 p = std::floor((x0 - e) / TWO_PI);; p += 1.0) {
        const f64 ls = s + TWO_PI * p, le = e + TWO_PI * p;
        if (ls > x1) break;
        f64 k0 = std::floor((ls - x0) / A), k1 = std::ceil((le - x0) / A);
        if (k1 < 0.0) continue;
        if (k0 < 0.0) k0 = 0.0;
        if (k1 > (f64)(n - 1)) k1 = (f64)(n - 1);
        if (k0 > k1) continue;
        if (ns == cap) {
            span[ns - 1][1] = n - 1;  // out of room: the last span reaches the end
            break;
        }
        span[ns][0] = (i32)k0;
        span[ns][1] = (i32)k1;
        ++ns;
    }
    return ns;
}
