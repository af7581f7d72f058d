// Spans of one canvas row that several painters share: a word fill and a
// blend into every other pixel (the checkered glows of lanterns, lamps,
// crystals and pumpkins), four words at a time where the machine allows.
// The caller has picked the row; blend_every_other clips to it.
#pragma once

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pl_draw.h"

namespace pl_span {

// Stores c into the n words at p, four at a time where the machine allows.
inline void fill_words(u32 *p, int64_t n, u32 c) {
    int64_t i = 0;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32((int)c);
    for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i *>(p + i), v);
#endif
    for (; i < n; i++) p[i] = c;
}

// blendc(p, col, a) into the pixels of one canvas row at columns x0..x1
// (inclusive, clipped to 0..w-1) whose column x has x - ref even.
inline void blend_every_other(u32 *row, i32 w, int64_t x0, int64_t x1, int64_t ref, u32 col, i32 a) {
    if (x0 < 0) x0 = 0;
    if (x1 > (int64_t)w - 1) x1 = (int64_t)w - 1;
    if ((x0 - ref) & 1) x0++;
    int64_t c = x0;
#if defined(__SSE2__)
    // Four words at a time (after the eight-word steps below), the first
    // and third blended: per channel
    // d + (((s - d) * a) >> 8) in 16-bit lanes, the 32-bit product put
    // together from its halves (its shifted value lies in -255..254, and
    // for 0 <= a < 255 the sum stays in 0..255, so mixc's clamp never
    // acts); the top byte is cleared as mixc clears it.
    if (a >= 0 && a < 255) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32((int)(col & 0xFFFFFFu)), zero);
        const __m128i a16 = _mm_set1_epi16((short)a);
        const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
        const __m128i pick = _mm_set_epi32(0, -1, 0, -1);  // words 0 and 2
        // Up to an alpha of 128 the product lies within +-32640: its low
        // half is all of it and is shifted as it stands.
        const bool small = a <= 128;
        auto mix = [&](__m128i d) {
            const __m128i diff = _mm_sub_epi16(s16, d);
            const __m128i lo = _mm_mullo_epi16(diff, a16);
            if (small) return _mm_add_epi16(d, _mm_srai_epi16(lo, 8));
            const __m128i hi = _mm_mulhi_epi16(diff, a16);
            return _mm_add_epi16(d, _mm_or_si128(_mm_slli_epi16(hi, 8), _mm_srli_epi16(lo, 8)));
        };
        // Eight words at a time: the four to blend gathered into one
        // register, blended, and put back between the others.
        for (; c + 7 <= x1; c += 8) {
            __m128i *q = reinterpret_cast<__m128i *>(row + c);
            const __m128 A = _mm_castsi128_ps(_mm_loadu_si128(q)), B = _mm_castsi128_ps(_mm_loadu_si128(q + 1));
            const __m128i even = _mm_castps_si128(_mm_shuffle_ps(A, B, _MM_SHUFFLE(2, 0, 2, 0)));
            const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(A, B, _MM_SHUFFLE(3, 1, 3, 1)));
            const __m128i m = _mm_and_si128(
                _mm_packus_epi16(mix(_mm_unpacklo_epi8(even, zero)), mix(_mm_unpackhi_epi8(even, zero))), rgb);
            _mm_storeu_si128(q, _mm_unpacklo_epi32(m, odd));
            _mm_storeu_si128(q + 1, _mm_unpackhi_epi32(m, odd));
        }
        for (; c + 3 <= x1; c += 4) {
            __m128i *q = reinterpret_cast<__m128i *>(row + c);
            const __m128i px = _mm_loadu_si128(q);
            const __m128i m = _mm_packus_epi16(mix(_mm_unpacklo_epi8(px, zero)), mix(_mm_unpackhi_epi8(px, zero)));
            const __m128i out = _mm_and_si128(m, rgb);
            _mm_storeu_si128(q, _mm_or_si128(_mm_and_si128(pick, out), _mm_andnot_si128(pick, px)));
        }
    }
#endif
    for (; c <= x1; c += 2) row[c] = blendc(row[c], col, a);
}

}  // namespace pl_span
