// Sines of runs of arguments (see pl_sines.h).
#include "pl_sines.h"

#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pl_core.h"

void near_sines(const f32 *x, f32 *out, i32 n) {
    // x = n pi/2 + r with |r| <= pi/4 in double precision: pi/2 in a head
    // of 33 bits (n times it is exact for |n| < 2^20) and a tail. Then sin
    // and cos of r (rounded to float) by their series to the 9th and 8th
    // powers in single precision: errors under 3e-8 and 2.5e-8, and a few
    // roundings of at most 3e-8 each.
    constexpr f64 INV_PIO2 = 0.636619772367581343076, SHIFT = 6755399441055744.0;  // 1.5 * 2^52
    constexpr f64 PIO2_HI = 1.57079632673412561417e+00, PIO2_LO = 6.07710050650619224932e-11;
    constexpr f32 S3 = -1.0f / 6.0f, S5 = 1.0f / 120.0f, S7 = -1.0f / 5040.0f, S9 = 1.0f / 362880.0f;
    constexpr f32 C2 = -0.5f, C4 = 1.0f / 24.0f, C6 = -1.0f / 720.0f, C8 = 1.0f / 40320.0f;
    constexpr f32 LIMIT = 524288.0f;
    i32 k = 0;
#if defined(__SSE2__)
    const __m128d inv = _mm_set1_pd(INV_PIO2), sh = _mm_set1_pd(SHIFT), hi = _mm_set1_pd(PIO2_HI),
                  lo = _mm_set1_pd(PIO2_LO);
    const __m128i one = _mm_set1_epi32(1), two = _mm_set1_epi32(2);
    // The reduced argument of two lanes, and the shifted sums whose low
    // bits hold their quarter turns.
    auto reduce = [&](__m128d X, __m128d *t) {
        *t = _mm_add_pd(_mm_mul_pd(X, inv), sh);
        const __m128d q = _mm_sub_pd(*t, sh);
        return _mm_sub_pd(_mm_sub_pd(X, _mm_mul_pd(q, hi)), _mm_mul_pd(q, lo));
    };
    for (; k + 4 <= n; k += 4) {
        const __m128 xs = _mm_loadu_ps(x + k);
        __m128d t0, t1;
        const __m128d r0 = reduce(_mm_cvtps_pd(xs), &t0), r1 = reduce(_mm_cvtps_pd(_mm_movehl_ps(xs, xs)), &t1);
        const __m128 r = _mm_movelh_ps(_mm_cvtpd_ps(r0), _mm_cvtpd_ps(r1));
        const __m128i quarter = _mm_castps_si128(
            _mm_shuffle_ps(_mm_castpd_ps(t0), _mm_castpd_ps(t1), _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128 r2 = _mm_mul_ps(r, r);
        __m128 ps = _mm_add_ps(_mm_set1_ps(S7), _mm_mul_ps(r2, _mm_set1_ps(S9)));
        ps = _mm_add_ps(_mm_set1_ps(S5), _mm_mul_ps(r2, ps));
        ps = _mm_add_ps(_mm_set1_ps(S3), _mm_mul_ps(r2, ps));
        const __m128 s = _mm_add_ps(r, _mm_mul_ps(_mm_mul_ps(r, r2), ps));
        __m128 pc = _mm_add_ps(_mm_set1_ps(C6), _mm_mul_ps(r2, _mm_set1_ps(C8)));
        pc = _mm_add_ps(_mm_set1_ps(C4), _mm_mul_ps(r2, pc));
        pc = _mm_add_ps(_mm_set1_ps(C2), _mm_mul_ps(r2, pc));
        const __m128 c = _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(r2, pc));
        // Odd quarters take the cosine; quarters 2 and 3 change the sign.
        const __m128 odd = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(quarter, one), one));
        const __m128 sign = _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(quarter, two), 30));
        _mm_storeu_ps(out + k, _mm_xor_ps(_mm_or_ps(_mm_and_ps(odd, c), _mm_andnot_ps(odd, s)), sign));
        // Lanes at or beyond LIMIT in size (or not numbers) take the library's sine.
        const __m128 mag = _mm_andnot_ps(_mm_set1_ps(-0.0f), xs);
        const i32 near = _mm_movemask_ps(_mm_cmplt_ps(mag, _mm_set1_ps(LIMIT)));
        if (__builtin_expect(near != 15, 0))
            for (i32 l = 0; l < 4; ++l)
                if (!((near >> l) & 1)) out[k + l] = std::sin(x[k + l]);
    }
#endif
    for (; k < n; ++k) {
        const f64 X = (f64)x[k];
        const f64 t = X * INV_PIO2 + SHIFT, q = t - SHIFT;
        const f32 r = (f32)((X - q * PIO2_HI) - q * PIO2_LO), r2 = r * r;
        const f32 s = r + r * r2 * (S3 + r2 * (S5 + r2 * (S7 + r2 * S9)));
        const f32 c = 1.0f + r2 * (C2 + r2 * (C4 + r2 * (C6 + r2 * C8)));
        const u32 quarter = (u32)std::bit_cast<uint64_t>(t) & 3u;
        const f32 v = (quarter & 1u) ? c : s;
        out[k] = (quarter & 2u) ? -v : v;
        if (!(std::fabs(x[k]) < LIMIT)) out[k] = std::sin(x[k]);
    }
}

void sine_floors(const f32 *x, const f32 *amp, i32 *out, i32 n) {
    f32 s[64];
    for (i32 k0 = 0; k0 < n; k0 += 64) {
        const i32 m = n - k0 < 64 ? n - k0 : 64;
        near_sines(x + k0, s, m);
        // Entry k one by one.
        auto one = [&](i32 k) {
            const f32 a = amp[k0 + k];
            const f32 y = s[k] * a + 0.5f;
            const f32 fl = std::floor(y);
            // The near sine errs by at most 2e-7, so the sum by at most
            // about 5e-7 (1 + |a|) with its roundings: a sum farther than
            // twenty times that from a whole number floors alike.
            const f32 tol = 1e-5f * (1.0f + std::fabs(a));
            const f32 fr = y - fl;
            if (fr > tol && fr < 1.0f - tol) out[k0 + k] = (i32)fl;
            else out[k0 + k] = sat_i32(std::floor(std::sin(x[k0 + k]) * a + 0.5f));
        };
        i32 k = 0;
#if defined(__SSE2__)
        // Four at a time: the same sums, floored by truncation where they
        // lie within 2^22; four with a sum near a whole number (or beyond
        // that) go one by one.
        const __m128 one_v = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f), sign = _mm_set1_ps(-0.0f);
        for (; k + 4 <= m; k += 4) {
            const __m128 a = _mm_loadu_ps(amp + k0 + k);
            const __m128 y = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(s + k), a), half);
            const __m128 tr = _mm_cvtepi32_ps(_mm_cvttps_epi32(y));
            const __m128 fl = _mm_sub_ps(tr, _mm_and_ps(_mm_cmpgt_ps(tr, y), one_v));
            const __m128 tol = _mm_mul_ps(_mm_set1_ps(1e-5f), _mm_add_ps(one_v, _mm_andnot_ps(sign, a)));
            const __m128 fr = _mm_sub_ps(y, fl);
            const __m128 ok = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(fr, tol), _mm_cmplt_ps(fr, _mm_sub_ps(one_v, tol))),
                                         _mm_cmplt_ps(_mm_andnot_ps(sign, y), _mm_set1_ps(4194304.0f)));
            if (__builtin_expect(_mm_movemask_ps(ok) == 15, 1)) {
                _mm_storeu_si128((__m128i *)(out + k0 + k), _mm_cvttps_epi32(fl));
            } else {
                for (i32 l = 0; l < 4; ++l) one(k + l);
            }
        }
#endif
        for (; k < m; ++k) one(k);
    }
}
