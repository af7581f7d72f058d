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
    for (int64_t j = j0; j <= j1; j++) {
        if ((int64_t)cy + j >= y_end) break;
        for (int64_t k = k0; k <= k1; k++) {
            f32 u = ((f32)k * cs + (f32)j * sn) / rx;
            f32 v = ((f32)j * cs - (f32)k * sn) / ry;
            if (u * u + v * v <= 1.0f) pset(W, (i32)(cx + k), (i32)(cy + j), col);
        }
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
