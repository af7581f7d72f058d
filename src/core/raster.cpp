// Raster primitives: the clamped rectangle, the cut rotated ellipse, the lit
// dithered disc, the sky gradient and the night factor.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pl_draw.h"

f32 night_k(const pl_world *W) {
    f32 k = (150.0f - luma(pal_sky_mid(W))) / 90.0f;
    k = std::clamp(k, 0.0f, 1.0f);
    return std::max(k, W->space_k);
}

void pl_fill_block(u32 *p, int64_t n, int64_t rows, int64_t stride, u32 c) {
    for (int64_t r = 0; r < rows; r++, p += stride) pl_fill_words(p, n, c);
}

#if defined(__SSE2__)
namespace {
// One channel per 16-bit lane: d + (((s - d) * a) >> 8). The 32-bit product
// is put together from its low and high halves; the shifted value lies in
// -255..254, so its low 16 bits are the whole of it.
inline __m128i mix_lanes(__m128i d, __m128i s, __m128i a) {
    const __m128i diff = _mm_sub_epi16(s, d);
    const __m128i lo = _mm_mullo_epi16(diff, a), hi = _mm_mulhi_epi16(diff, a);
    return _mm_add_epi16(d, _mm_or_si128(_mm_slli_epi16(hi, 8), _mm_srli_epi16(lo, 8)));
}
}  // namespace
#endif

void mix_span(u32 *p, i32 n, u32 c, i32 a) {
    i32 i = 0;
#if defined(__SSE2__)
    // For alphas 0..255 every channel lands between dst and c, so mixc's
    // clamp never acts and the lanes need none.
    if (a >= 0 && a <= 255) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i cs = _mm_unpacklo_epi8(_mm_set1_epi32((int)(c & 0xFFFFFFu)), zero);
        const __m128i av = _mm_set1_epi16((short)a);
        const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
        for (; i + 4 <= n; i += 4) {
            const __m128i d = _mm_loadu_si128((const __m128i *)(p + i));
            const __m128i lo = mix_lanes(_mm_unpacklo_epi8(d, zero), cs, av);
            const __m128i hi = mix_lanes(_mm_unpackhi_epi8(d, zero), cs, av);
            _mm_storeu_si128((__m128i *)(p + i), _mm_and_si128(_mm_packus_epi16(lo, hi), rgb));
        }
    }
#endif
    for (; i < n; i++) p[i] = mixc(p[i], c, a);
}

void mix_above(u32 *p, const i32 *lim, i32 y, i32 n, u32 c, i32 a) {
    i32 i = 0;
#if defined(__SSE2__)
    if (a >= 0 && a <= 255) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i cs = _mm_unpacklo_epi8(_mm_set1_epi32((int)(c & 0xFFFFFFu)), zero);
        const __m128i av = _mm_set1_epi16((short)a);
        const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
        const __m128i yv = _mm_set1_epi32(y);
        for (; i + 4 <= n; i += 4) {
            const __m128i m = _mm_cmpgt_epi32(_mm_loadu_si128((const __m128i *)(lim + i)), yv);
            if (_mm_movemask_epi8(m) == 0) continue;
            const __m128i d = _mm_loadu_si128((const __m128i *)(p + i));
            const __m128i lo = mix_lanes(_mm_unpacklo_epi8(d, zero), cs, av);
            const __m128i hi = mix_lanes(_mm_unpackhi_epi8(d, zero), cs, av);
            const __m128i mixed = _mm_and_si128(_mm_packus_epi16(lo, hi), rgb);
            _mm_storeu_si128((__m128i *)(p + i), _mm_or_si128(_mm_and_si128(m, mixed), _mm_andnot_si128(m, d)));
        }
    }
#endif
    for (; i < n; i++)
        if (y < lim[i]) p[i] = mixc(p[i], c, a);
}

void blend_alphas(u32 *p, const i32 *a, i32 n, u32 c) {
    i32 i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i cs = _mm_unpacklo_epi8(_mm_set1_epi32((int)(c & 0xFFFFFFu)), zero);
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF), top = _mm_set1_epi32(254);
    for (; i + 4 <= n; i += 4) {
        const __m128i av = _mm_loadu_si128((const __m128i *)(a + i));
        const __m128i keep = _mm_cmplt_epi32(av, zero);
        const int km = _mm_movemask_epi8(keep);
        if (km == 0xFFFF) continue;
        if (_mm_movemask_epi8(_mm_cmpgt_epi32(av, top)) != 0) {
            // A full alpha stores c: the word form.
            for (i32 k = i; k < i + 4; k++)
                if (a[k] >= 0) p[k] = blendc(p[k], c, a[k]);
            continue;
        }
        // Each word's alpha in its four 16-bit channel lanes (0 where kept).
        const __m128i a16 = _mm_packs_epi32(_mm_andnot_si128(keep, av), zero);
        const __m128i a2 = _mm_unpacklo_epi16(a16, a16);
        const __m128i alo = _mm_unpacklo_epi32(a2, a2), ahi = _mm_unpackhi_epi32(a2, a2);
        const __m128i d = _mm_loadu_si128((const __m128i *)(p + i));
        const __m128i lo = mix_lanes(_mm_unpacklo_epi8(d, zero), cs, alo);
        const __m128i hi = mix_lanes(_mm_unpackhi_epi8(d, zero), cs, ahi);
        const __m128i mixed = _mm_and_si128(_mm_packus_epi16(lo, hi), rgb);
        _mm_storeu_si128((__m128i *)(p + i), _mm_or_si128(_mm_andnot_si128(keep, mixed), _mm_and_si128(keep, d)));
    }
#endif
    for (; i < n; i++)
        if (a[i] >= 0) p[i] = blendc(p[i], c, a[i]);
}

void blend_run(pl_world *W, i32 x0, i32 y, const i32 *a, i32 n, u32 c) {
    const int64_t sy = (int64_t)y + W->cam_dy;
    if ((uint64_t)sy >= (uint64_t)(int64_t)W->h) return;
    int64_t k0 = 0, k1 = n;
    if ((int64_t)x0 + k0 < 0) k0 = -(int64_t)x0;
    if ((int64_t)x0 + k1 > W->w) k1 = (int64_t)W->w - x0;
    if (k0 >= k1) return;
    blend_alphas(W->px + sy * W->w + x0 + k0, a + k0, (i32)(k1 - k0), c);
}

namespace {

// Whether ell_fill draws offset (k, j): the test in single precision.
inline bool ell_in(int64_t k, int64_t j, f32 cs, f32 sn, f32 rx, f32 ry) {
    f32 u = ((f32)k * cs + (f32)j * sn) / rx;
    f32 v = ((f32)j * cs - (f32)k * sn) / ry;
    return u * u + v * v <= 1.0f;
}

// The row j of ell_fill (canvas row row, centre column cx), offsets ka..kb,
// with the row's terms worked out once: the same single-precision
// expression, four offsets at a time.
void ell_row(u32 *row, int64_t cx, int64_t j, int64_t ka, int64_t kb, f32 cs, f32 sn, f32 rx, f32 ry, u32 col) {
    const f32 js = (f32)j * sn, jc = (f32)j * cs;
    int64_t k = ka;
#if defined(__SSE2__)
    const __m128 vcs = _mm_set1_ps(cs), vsn = _mm_set1_ps(sn), vrx = _mm_set1_ps(rx), vry = _mm_set1_ps(ry);
    const __m128 vjs = _mm_set1_ps(js), vjc = _mm_set1_ps(jc), one = _mm_set1_ps(1.0f);
    const __m128i vcol = _mm_set1_epi32((int)col), step = _mm_set_epi32(3, 2, 1, 0);
    for (; k + 4 <= kb + 1; k += 4) {
        const __m128 fk = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32((int)k), step));
        const __m128 u = _mm_div_ps(_mm_add_ps(_mm_mul_ps(fk, vcs), vjs), vrx);
        const __m128 v = _mm_div_ps(_mm_sub_ps(vjc, _mm_mul_ps(fk, vsn)), vry);
        const __m128i in = _mm_castps_si128(_mm_cmple_ps(_mm_add_ps(_mm_mul_ps(u, u), _mm_mul_ps(v, v)), one));
        if (_mm_movemask_epi8(in) == 0) continue;
        const __m128i d = _mm_loadu_si128((const __m128i *)(row + (cx + k)));
        _mm_storeu_si128((__m128i *)(row + (cx + k)), _mm_or_si128(_mm_and_si128(in, vcol), _mm_andnot_si128(in, d)));
    }
#endif
    for (; k <= kb; k++) {
        f32 u = ((f32)k * cs + js) / rx;
        f32 v = (jc - (f32)k * sn) / ry;
        if (u * u + v * v <= 1.0f) row[cx + k] = col;
    }
}

}  // namespace

void ell_fill(pl_world *W, i32 cx, i32 cy, u32 col, i32 y_end, f32 rx, f32 ry, f32 angle) {
    f32 sn = std::sin(angle), cs = std::cos(angle);
    f32 m = std::ceil(std::max(rx, ry));
    if (!(m >= -1.0f)) return;  // n < -1 (or not a number): nothing to draw
    // Offsets beyond the canvas pixel farthest from the centre are clipped
    // anyway, so a radius reaching past it draws the same as one reaching
    // just that far: a huge radius costs no more than the canvas itself,
    // and a centre far off the canvas still paints the part that falls on it.
    int64_t sy0 = (int64_t)cy + W->cam_dy;
    const int64_t reach = std::max(std::abs((int64_t)cx) + W->w, std::abs(sy0) + W->h);
    const int64_t n = m > (f32)reach ? reach : (int64_t)m;
    int64_t j0 = -n - 1, j1 = n + 1;
    int64_t k0 = j0, k1 = j1;
    // Clip the offsets to the rows and columns that can be written.
    j0 = std::max<int64_t>(j0, -sy0);
    j1 = std::min<int64_t>(j1, (int64_t)W->h - 1 - sy0);
    k0 = std::max<int64_t>(k0, -(int64_t)cx);
    k1 = std::min<int64_t>(k1, (int64_t)W->w - 1 - cx);
    if (j1 < j0 || k1 < k0) return;
    const int64_t cw = W->w;
    u32 *const px = W->px;
    // Each row's offsets inside the ellipse lie between the roots of a
    // quadratic in k. Worked out in double precision with a threshold T a
    // little above 1, enough to cover the rounding of the single-precision
    // test, the offsets outside the roots (checked against T with a margin
    // for double rounding) can never pass the test; the ones between are
    // tested exactly as ever. Offsets are then whole numbers below 2^24 in
    // single precision and the radii ordinary, or every offset is tested.
    const int64_t K = std::max(std::abs(k0), std::abs(k1)), J = std::max(std::abs(j0), std::abs(j1));
    const f32 arx = std::fabs(rx), ary = std::fabs(ry);
    const bool spans = std::isfinite(cs) && std::isfinite(sn) && arx >= 1.0e-3f && arx <= 1.0e6f && ary >= 1.0e-3f &&
                       ary <= 1.0e6f && K < (1 << 22) && J < (1 << 22);
    if (!spans) {
        for (int64_t j = j0; j <= j1; j++) {
            if ((int64_t)cy + j >= y_end) break;
            for (int64_t k = k0; k <= k1; k++)
                if (ell_in(k, j, cs, sn, rx, ry)) pset(W, (i32)(cx + k), (i32)(cy + j), col);
        }
        return;
    }
    const f64 c = cs, s = sn, irx2 = 1.0 / ((f64)rx * rx), iry2 = 1.0 / ((f64)ry * ry);
    const f64 eps = 1.0 / 16777216.0;
    // |u| and |v| as single precision works them out are within E of their
    // true values (three roundings each, relative to the terms' sizes).
    const f64 Mu = ((f64)K * std::fabs(c) + (f64)J * std::fabs(s)) / arx;
    const f64 Mv = ((f64)J * std::fabs(c) + (f64)K * std::fabs(s)) / ary;
    const f64 E = 3.01 * eps * (Mu + Mv);
    const f64 T = (1.0 + E + 2.0 * eps) * (1.0 + E + 2.0 * eps);
    const f64 A = c * c * irx2 + s * s * iry2;
    // Unturned, the test is (k / rx)^2 + (j / ry)^2 <= 1 exactly as single
    // precision works it out (k * 1 + j * 0 is k, j * 1 - k * 0 is j); each
    // step rounds monotonically and u(-k) = -u(k), so in every row the
    // offsets that pass are those with |k| up to some bound: one run.
    const bool upright = sn == 0.0f && cs == 1.0f;
    for (int64_t j = j0; j <= j1; j++) {
        if ((int64_t)cy + j >= y_end) break;
        const f64 fj = (f64)j;
        const f64 B = 2.0 * fj * c * s * (irx2 - iry2), C = fj * fj * (s * s * irx2 + c * c * iry2);
        // q(k) = A k^2 + B k + C, and whether it surely stays above T: the
        // margin covers the double rounding of the coefficients (B's before
        // its difference cancels) and of the sum.
        const f64 Bmag = 2.0 * std::fabs(fj * c * s) * (irx2 + iry2);
        auto clear = [&](f64 k) {
            const f64 a = A * k * k, b = B * k;
            return a + b + C - 1e-12 * (a + Bmag * std::fabs(k) + C) > T;
        };
        int64_t ka = k0, kb = k1;
        const f64 kv = -B / (2.0 * A), disc = B * B - 4.0 * A * (C - T);
        if (disc < 0.0) {
            if (clear(kv)) continue;
        } else {
            const f64 h = std::sqrt(disc) / (2.0 * A);
            const f64 lo = std::floor(kv - h) - 1.0, hi = std::ceil(kv + h) + 1.0;
            // q is convex with its least value at kv: clear at lo <= kv, it
            // is clear at every offset left of lo; likewise right of hi.
            if (lo <= kv && clear(lo)) {
                if (lo >= (f64)k1) continue;
                if (lo >= (f64)k0) ka = (int64_t)lo + 1;
            }
            if (hi >= kv && clear(hi)) {
                if (hi <= (f64)k0) continue;
                if (hi <= (f64)k1) kb = (int64_t)hi - 1;
            }
        }
        if (ka > kb) continue;
        if (upright) {
            // The offsets that pass form one run: trim the window's ends
            // to it and fill.
            while (ka <= kb && !ell_in(ka, j, cs, sn, rx, ry)) ka++;
            while (kb >= ka && !ell_in(kb, j, cs, sn, rx, ry)) kb--;
            if (ka <= kb) pl_fill_words(px + (sy0 + j) * cw + cx + ka, kb - ka + 1, col);
            continue;
        }
        ell_row(px + (sy0 + j) * cw, cx, j, ka, kb, cs, sn, rx, ry, col);
    }
}

void shaded_ball(pl_world *W, i32 cx, i32 cy, i32 r, u32 light, u32 base, u32 dark, u32 stripe, i32 period) {
    if (r < 0) return;
    if (r == 0) {
        pset(W, cx, cy, base);
        return;
    }
    const int64_t lim = (int64_t)r * r + r / 2;
    const f32 fr = (f32)r;
    // Rows and columns off the canvas are skipped; the cells written are the
    // same as visiting the whole disc.
    int64_t sy0 = (int64_t)cy + W->cam_dy;
    int64_t i0 = std::max<int64_t>(-(int64_t)r, -sy0), i1 = std::min<int64_t>(r, (int64_t)W->h - 1 - sy0);
    int64_t j0 = std::max<int64_t>(-(int64_t)r, -(int64_t)cx), j1 = std::min<int64_t>(r, (int64_t)W->w - 1 - cx);
    for (int64_t i = i0; i <= i1; i++) {
        for (int64_t j = j0; j <= j1; j++) {
            if (i * i + j * j > lim) continue;
            u32 c = base;
            if (period > 0 && ((4 * (int64_t)r + i) / period) % 2 == 1) c = stripe;
            f32 t = 0.62f * (f32)j / fr + 0.48f * (f32)i / fr;
            bool odd = ((i + j) & 1) != 0;
            if (t < -0.38f) {
                c = lerpc(c, light, 0.55f);
            } else if (t > 0.3f) {
                c = odd ? dark : mulc(c, 0.7f);
            } else if (t > 0.12f) {
                if (odd) c = mulc(c, 0.82f);
            }
            pset(W, (i32)(cx + j), (i32)(cy + i), c);
        }
    }
}

u32 sky_at_alt(const pl_world *W, f32 alt) {
    const f32 gy = (f32)W->ground_y;
    if (alt <= gy) {
        f32 u = gy > 0.0f ? std::max(0.0f, 1.0f - alt / gy) : 1.0f;
        if (u < 0.5f) return lerpc(pal_sky_top(W), pal_sky_mid(W), 2.0f * u);
        return lerpc(pal_sky_mid(W), pal_sky_low(W), 2.0f * (u - 0.5f));
    }
    f32 span = 0.8f * (f32)W->h;
    f32 x = span > 0.0f ? std::clamp((alt - gy) / span, 0.0f, 1.0f) : 1.0f;
    f32 s = x * x * (3.0f - 2.0f * x);
    return lerpc(pal_sky_top(W), PL_SPACE_COL, s);
}
