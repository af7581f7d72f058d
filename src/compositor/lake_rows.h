// What the lake water and the water tint share: the colour of the water's
// bands of five rows, and the runs of columns a row of the lake covers.
#pragma once

#include <atomic>
#include <climits>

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

// Set, the lake water lights its caustics four columns at a time even on a
// machine with eight-column lanes (AVX2), as one without them does; the
// pixels are the same either way. For tests that compare the two.
extern std::atomic<bool> lake_water_narrow;
