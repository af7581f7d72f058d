// A layer's kept image copied onto the canvas, down to the frame's cover:
// whole ring blocks sixteen columns at a time (eight an instruction on a
// processor with AVX2, four otherwise), rows of one colour without reading
// the ring.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PL_KEPT_AVX2 1
#endif

#include "skyline_kept.h"

namespace {

std::atomic<bool> KEPT_NARROW{false};  // whole ring blocks copied four columns at a time even with AVX2

// Rows of one ring block's sixteen canvas columns from the ring: dst and src
// step a row each time; each pixel is taken where the kept one is painted
// and the row lies above the column's bottom.
inline void kept_sel16(u32 *dst, i32 w, const u32 *src, const i32 *bot, i64 r0, i64 r1) {
#if defined(__SSE2__)
    const __m128i none = _mm_set1_epi32((i32)KEPT_NONE);
    const __m128i b0 = _mm_loadu_si128((const __m128i *)bot), b1 = _mm_loadu_si128((const __m128i *)(bot + 4));
    const __m128i b2 = _mm_loadu_si128((const __m128i *)(bot + 8)), b3 = _mm_loadu_si128((const __m128i *)(bot + 12));
    for (i64 r = r0; r < r1; ++r, dst += w, src += KEPT_BW) {
        const __m128i rr = _mm_set1_epi32((i32)r);
        auto one = [&](i32 q, __m128i b) {
            const __m128i k = _mm_loadu_si128((const __m128i *)(src + q));
            const __m128i d = _mm_loadu_si128((const __m128i *)(dst + q));
            const __m128i m = _mm_andnot_si128(_mm_cmpeq_epi32(k, none), _mm_cmpgt_epi32(b, rr));
            _mm_storeu_si128((__m128i *)(dst + q), _mm_or_si128(_mm_and_si128(m, k), _mm_andnot_si128(m, d)));
        };
        one(0, b0);
        one(4, b1);
        one(8, b2);
        one(12, b3);
    }
#else
    for (i64 r = r0; r < r1; ++r, dst += w, src += KEPT_BW)
        for (i32 j = 0; j < 16; ++j) dst[j] = src[j] != KEPT_NONE && r < bot[j] ? src[j] : dst[j];
#endif
}

// Rows of one ring block's sixteen canvas columns copied from the ring.
inline void kept_copy16(u32 *dst, i32 w, const u32 *src, i64 r0, i64 r1) {
    for (i64 r = r0; r < r1; ++r, dst += w, src += KEPT_BW) {
#if defined(__SSE2__)
        const __m128i k0 = _mm_loadu_si128((const __m128i *)src), k1 = _mm_loadu_si128((const __m128i *)(src + 4));
        const __m128i k2 = _mm_loadu_si128((const __m128i *)(src + 8)), k3 = _mm_loadu_si128((const __m128i *)(src + 12));
        _mm_storeu_si128((__m128i *)dst, k0);
        _mm_storeu_si128((__m128i *)(dst + 4), k1);
        _mm_storeu_si128((__m128i *)(dst + 8), k2);
        _mm_storeu_si128((__m128i *)(dst + 12), k3);
#else
        std::memcpy(dst, src, 16 * sizeof(u32));
#endif
    }
}

// Rows of one ring block's sixteen canvas columns taking the colours c
// (every one painted): all of them, or (bot given) those above the
// column's bottom.
inline void kept_fill16(u32 *dst, i32 w, const u32 *c, const i32 *bot, i64 r0, i64 r1) {
#if defined(__SSE2__)
    const __m128i c0 = _mm_loadu_si128((const __m128i *)c), c1 = _mm_loadu_si128((const __m128i *)(c + 4));
    const __m128i c2 = _mm_loadu_si128((const __m128i *)(c + 8)), c3 = _mm_loadu_si128((const __m128i *)(c + 12));
    if (!bot) {
        for (i64 r = r0; r < r1; ++r, dst += w) {
            _mm_storeu_si128((__m128i *)dst, c0);
            _mm_storeu_si128((__m128i *)(dst + 4), c1);
            _mm_storeu_si128((__m128i *)(dst + 8), c2);
            _mm_storeu_si128((__m128i *)(dst + 12), c3);
        }
        return;
    }
    const __m128i b0 = _mm_loadu_si128((const __m128i *)bot), b1 = _mm_loadu_si128((const __m128i *)(bot + 4));
    const __m128i b2 = _mm_loadu_si128((const __m128i *)(bot + 8)), b3 = _mm_loadu_si128((const __m128i *)(bot + 12));
    for (i64 r = r0; r < r1; ++r, dst += w) {
        const __m128i rr = _mm_set1_epi32((i32)r);
        auto one = [&](i32 q, __m128i b, __m128i k) {
            const __m128i d = _mm_loadu_si128((const __m128i *)(dst + q));
            const __m128i m = _mm_cmpgt_epi32(b, rr);
            _mm_storeu_si128((__m128i *)(dst + q), _mm_or_si128(_mm_and_si128(m, k), _mm_andnot_si128(m, d)));
        };
        one(0, b0, c0);
        one(4, b1, c1);
        one(8, b2, c2);
        one(12, b3, c3);
    }
#else
    for (i64 r = r0; r < r1; ++r, dst += w)
        for (i32 j = 0; j < 16; ++j) dst[j] = !bot || r < bot[j] ? c[j] : dst[j];
#endif
}

#if defined(PL_KEPT_AVX2)
// kept_sel16, kept_copy16 and kept_fill16 for processors with AVX2: a row's
// sixteen columns as two halves of eight instead of four groups of four,
// each pixel chosen by the same test (a blend by masks of whole lanes takes
// what the and/or select takes).
__attribute__((target("avx2"))) inline void kept_sel16_avx2(u32 *dst, i32 w, const u32 *src, const i32 *bot, i64 r0,
                                                             i64 r1) {
    const __m256i none = _mm256_set1_epi32((i32)KEPT_NONE);
    const __m256i b0 = _mm256_loadu_si256((const __m256i *)bot), b1 = _mm256_loadu_si256((const __m256i *)(bot + 8));
    for (i64 r = r0; r < r1; ++r, dst += w, src += KEPT_BW) {
        const __m256i rr = _mm256_set1_epi32((i32)r);
        const __m256i k0 = _mm256_loadu_si256((const __m256i *)src);
        const __m256i k1 = _mm256_loadu_si256((const __m256i *)(src + 8));
        const __m256i d0 = _mm256_loadu_si256((const __m256i *)dst);
        const __m256i d1 = _mm256_loadu_si256((const __m256i *)(dst + 8));
        const __m256i m0 = _mm256_andnot_si256(_mm256_cmpeq_epi32(k0, none), _mm256_cmpgt_epi32(b0, rr));
        const __m256i m1 = _mm256_andnot_si256(_mm256_cmpeq_epi32(k1, none), _mm256_cmpgt_epi32(b1, rr));
        _mm256_storeu_si256((__m256i *)dst, _mm256_blendv_epi8(d0, k0, m0));
        _mm256_storeu_si256((__m256i *)(dst + 8), _mm256_blendv_epi8(d1, k1, m1));
    }
}

__attribute__((target("avx2"))) inline void kept_copy16_avx2(u32 *dst, i32 w, const u32 *src, i64 r0, i64 r1) {
    for (i64 r = r0; r < r1; ++r, dst += w, src += KEPT_BW) {
        const __m256i k0 = _mm256_loadu_si256((const __m256i *)src);
        const __m256i k1 = _mm256_loadu_si256((const __m256i *)(src + 8));
        _mm256_storeu_si256((__m256i *)dst, k0);
        _mm256_storeu_si256((__m256i *)(dst + 8), k1);
    }
}

__attribute__((target("avx2"))) inline void kept_fill16_avx2(u32 *dst, i32 w, const u32 *c, const i32 *bot, i64 r0,
                                                              i64 r1) {
    const __m256i c0 = _mm256_loadu_si256((const __m256i *)c), c1 = _mm256_loadu_si256((const __m256i *)(c + 8));
    if (!bot) {
        for (i64 r = r0; r < r1; ++r, dst += w) {
            _mm256_storeu_si256((__m256i *)dst, c0);
            _mm256_storeu_si256((__m256i *)(dst + 8), c1);
        }
        return;
    }
    const __m256i b0 = _mm256_loadu_si256((const __m256i *)bot), b1 = _mm256_loadu_si256((const __m256i *)(bot + 8));
    for (i64 r = r0; r < r1; ++r, dst += w) {
        const __m256i rr = _mm256_set1_epi32((i32)r);
        const __m256i d0 = _mm256_loadu_si256((const __m256i *)dst);
        const __m256i d1 = _mm256_loadu_si256((const __m256i *)(dst + 8));
        _mm256_storeu_si256((__m256i *)dst, _mm256_blendv_epi8(d0, c0, _mm256_cmpgt_epi32(b0, rr)));
        _mm256_storeu_si256((__m256i *)(dst + 8), _mm256_blendv_epi8(d1, c1, _mm256_cmpgt_epi32(b1, rr)));
    }
}
#endif

// Rows of N canvas columns (sixteen or four, their ring columns inside one
// ring block) from the ring: dst steps a canvas row and src a ring row each
// time; each pixel is taken where the kept one is painted and the row lies
// above the column's bottom.
template <i32 N, bool WIDE = false>
inline void kept_sel(u32 *dst, i32 w, const u32 *src, const i32 *bot, i64 r0, i64 r1) {
    if constexpr (N == 16) {
#if defined(PL_KEPT_AVX2)
        if constexpr (WIDE) {
            kept_sel16_avx2(dst, w, src, bot, r0, r1);
            return;
        }
#endif
        kept_sel16(dst, w, src, bot, r0, r1);
        return;
    }
#if defined(__SSE2__)
    const __m128i none = _mm_set1_epi32((i32)KEPT_NONE);
    __m128i b[N / 4];
    for (i32 q = 0; q < N / 4; ++q) b[q] = _mm_loadu_si128((const __m128i *)(bot + 4 * q));
    for (i64 r = r0; r < r1; ++r, dst += w, src += KEPT_BW) {
        const __m128i rr = _mm_set1_epi32((i32)r);
        for (i32 q = 0; q < N / 4; ++q) {
            const __m128i k = _mm_loadu_si128((const __m128i *)(src + 4 * q));
            const __m128i d = _mm_loadu_si128((const __m128i *)(dst + 4 * q));
            const __m128i m = _mm_andnot_si128(_mm_cmpeq_epi32(k, none), _mm_cmpgt_epi32(b[q], rr));
            _mm_storeu_si128((__m128i *)(dst + 4 * q), _mm_or_si128(_mm_and_si128(m, k), _mm_andnot_si128(m, d)));
        }
    }
#else
    for (i64 r = r0; r < r1; ++r, dst += w, src += KEPT_BW)
        for (i32 j = 0; j < N; ++j) dst[j] = src[j] != KEPT_NONE && r < bot[j] ? src[j] : dst[j];
#endif
}

// Rows of N canvas columns copied from the ring.
template <i32 N, bool WIDE = false>
inline void kept_copy(u32 *dst, i32 w, const u32 *src, i64 r0, i64 r1) {
    if constexpr (N == 16) {
#if defined(PL_KEPT_AVX2)
        if constexpr (WIDE) {
            kept_copy16_avx2(dst, w, src, r0, r1);
            return;
        }
#endif
        kept_copy16(dst, w, src, r0, r1);
        return;
    }
    for (i64 r = r0; r < r1; ++r, dst += w, src += KEPT_BW) {
#if defined(__SSE2__)
        __m128i k[N / 4];
        for (i32 q = 0; q < N / 4; ++q) k[q] = _mm_loadu_si128((const __m128i *)(src + 4 * q));
        for (i32 q = 0; q < N / 4; ++q) _mm_storeu_si128((__m128i *)(dst + 4 * q), k[q]);
#else
        std::memcpy(dst, src, N * sizeof(u32));
#endif
    }
}

// Rows of N canvas columns taking the colours c (every one painted): all
// of them, or (bot given) those above the column's bottom.
template <i32 N, bool WIDE = false>
inline void kept_fill(u32 *dst, i32 w, const u32 *c, const i32 *bot, i64 r0, i64 r1) {
    if constexpr (N == 16) {
#if defined(PL_KEPT_AVX2)
        if constexpr (WIDE) {
            kept_fill16_avx2(dst, w, c, bot, r0, r1);
            return;
        }
#endif
        kept_fill16(dst, w, c, bot, r0, r1);
        return;
    }
#if defined(__SSE2__)
    __m128i cv[N / 4];
    for (i32 q = 0; q < N / 4; ++q) cv[q] = _mm_loadu_si128((const __m128i *)(c + 4 * q));
    if (!bot) {
        for (i64 r = r0; r < r1; ++r, dst += w)
            for (i32 q = 0; q < N / 4; ++q) _mm_storeu_si128((__m128i *)(dst + 4 * q), cv[q]);
        return;
    }
    __m128i b[N / 4];
    for (i32 q = 0; q < N / 4; ++q) b[q] = _mm_loadu_si128((const __m128i *)(bot + 4 * q));
    for (i64 r = r0; r < r1; ++r, dst += w) {
        const __m128i rr = _mm_set1_epi32((i32)r);
        for (i32 q = 0; q < N / 4; ++q) {
            const __m128i d = _mm_loadu_si128((const __m128i *)(dst + 4 * q));
            const __m128i m = _mm_cmpgt_epi32(b[q], rr);
            _mm_storeu_si128((__m128i *)(dst + 4 * q), _mm_or_si128(_mm_and_si128(m, cv[q]), _mm_andnot_si128(m, d)));
        }
    }
#else
    for (i64 r = r0; r < r1; ++r, dst += w)
        for (i32 j = 0; j < N; ++j) dst[j] = !bot || r < bot[j] ? c[j] : dst[j];
#endif
}

// Canvas columns x0 .. x0 + N - 1 from the kept image, their ring columns
// c0 .. c0 + N - 1 lying inside one ring block:
// from their first painted row down to their last painted row or the
// cover, whichever is lower in some column. The rows where every column is
// painted and uncovered down to the fill's end are plain copies, the others
// take each pixel by itself; rows within every column's run of one colour
// down to the fill's end take those colours without reading the ring.
// Canvas row r shows kept row r - off; fe is the fill's end on the canvas.
template <i32 N, bool WIDE = false>
void kept_blit_cols(u32 *px, i32 w, i32 h, const kept_layer &K, i64 c0, i32 x0, const i32 *bot, i64 off, i64 fe) {
    i32 t = INT32_MAX, q = INT32_MIN, e = INT32_MIN, mn = INT32_MAX, mx = INT32_MIN, f = INT32_MIN;
    const i16 *const kt = K.top + c0, *const kq = K.opq + c0, *const ke = K.end + c0;
    const i16 *const kf = K.ffrom + c0;
    const i32 *const bb = bot + x0;
    for (i32 j = 0; j < N; ++j) {
        t = std::min<i32>(t, kt[j]);
        q = std::max<i32>(q, kq[j]);
        e = std::max<i32>(e, ke[j]);
        f = std::max<i32>(f, kf[j]);
        mn = std::min(mn, bb[j]);
        mx = std::max(mx, bb[j]);
    }
    const i64 rt = std::max<i64>(t + off, 0), re = std::min<i64>({e + off, (i64)mx, (i64)h});
    if (re <= rt) return;
    u32 *const d = px + (size_t)rt * w + x0;
    const u32 *const s = ring_at(K, rt - off, c0);
    // Plain copies: rows [a, b) (from the row where every column is
    // painted down to where one is covered or the fill ends).
    const i64 a = std::clamp<i64>(q + off, rt, re);
    const i64 b = std::clamp<i64>(std::min<i64>(mn, fe), a, re);
    // From row fr down to the fill's end every column holds its run.
    const i64 fr = std::clamp<i64>(f + off, a, re);
    const u32 *const fc = K.fcol + c0;
    auto ring = [&](i64 r) { return s + (size_t)(r - rt) * KEPT_BW; };
    auto can = [&](i64 r) { return d + (size_t)(r - rt) * w; };
    if (a > rt) kept_sel<N, WIDE>(d, w, s, bb, rt, a);
    const i64 ca = std::min(b, fr);  // copies from the ring, then the runs' colours
    if (ca > a) kept_copy<N, WIDE>(can(a), w, ring(a), a, ca);
    if (b > ca) kept_fill<N, WIDE>(can(ca), w, fc, nullptr, ca, b);
    // Below: from the ring, the runs' colours down to the fill's end, the
    // ring again.
    const i64 p = std::clamp<i64>(fr, b, re), p2 = std::clamp<i64>(fe, p, re);
    if (p > b) kept_sel<N, WIDE>(can(b), w, ring(b), bb, b, p);
    if (p2 > p) kept_fill<N, WIDE>(can(p), w, fc, bb, p, p2);
    if (re > p2) kept_sel<N, WIDE>(can(p2), w, ring(p2), bb, p2, re);
}

#if defined(PL_KEPT_AVX2)
// A whole ring block (kept_blit_cols<16>) with the AVX2 row helpers, all of
// it compiled for AVX2 so that they are inlined.
__attribute__((target("avx2"), flatten)) void kept_blit_block_avx2(u32 *px, i32 w, i32 h, const kept_layer &K, i64 c0,
                                                                   i32 x0, const i32 *bot, i64 off, i64 fe) {
    kept_blit_cols<KEPT_BW, true>(px, w, h, K, c0, x0, bot, off, fe);
}
#endif

// Whether whole blocks take the AVX2 helpers: where the processor has them,
// unless bg_kept_copy_narrow asked for the others.
inline bool kept_wide() {
#if defined(PL_KEPT_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 && !KEPT_NARROW.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

}  // namespace

// The canvas from the kept image: every canvas row r < bot[x] of column x
// takes the kept pixel where one was painted. Ring block by ring block:
// a whole block sixteen columns at a time (kept_blit_cols), the columns of
// a block cut by the canvas's edges four at a time, the last four ending
// with the block's last column on the canvas (a column taken twice gets
// the same pixels), and fewer than four pixel by pixel.
void kept_blit(pl_world *W, const kept_layer &K, i64 o, const i32 *bot) {
    const i32 w = W->w, h = W->h;
    constexpr i64 M = KEPT_W - 1;
    u32 *const px = W->px;
    // Canvas row r shows kept row r - off.
    const i64 off = (i64)kept_y0(K.key.gy) + W->cam_dy;
    const i64 fe = (i64)(KEPT_H - KEPT_BELOW) + off;  // the fill's end
    [[maybe_unused]] const bool wide = kept_wide();
    for (i32 x0 = 0; x0 < w;) {
        const i64 c0 = (o + x0) & M;
        // The block's columns on the canvas from x0 on.
        const i32 in = (i32)(c0 % KEPT_BW), m = std::min(KEPT_BW - in, w - x0);
        if (m == KEPT_BW) {
#if defined(PL_KEPT_AVX2)
            if (wide)
                kept_blit_block_avx2(px, w, h, K, c0, x0, bot, off, fe);
            else
#endif
                kept_blit_cols<KEPT_BW>(px, w, h, K, c0, x0, bot, off, fe);
        } else if (m >= 4) {
            for (i32 j = 0; j < m; j += 4) {
                const i32 s = std::min(j, m - 4);
                kept_blit_cols<4>(px, w, h, K, c0 + s, x0 + s, bot, off, fe);
            }
        } else {
            i32 t = INT32_MAX, e = INT32_MIN, mx = INT32_MIN;
            for (i32 j = 0; j < m; ++j) {
                t = std::min<i32>(t, K.top[c0 + j]);
                e = std::max<i32>(e, K.end[c0 + j]);
                mx = std::max(mx, bot[x0 + j]);
            }
            const i64 rt = std::max<i64>(t + off, 0), re = std::min<i64>({e + off, (i64)mx, (i64)h});
            for (i64 r = rt; r < re; ++r) {
                const u32 *const srow = ring_at(K, r - off, c0);
                u32 *const drow = px + (size_t)r * w + x0;
                for (i32 j = 0; j < m; ++j)
                    if (srow[j] != KEPT_NONE && r < bot[x0 + j]) drow[j] = srow[j];
            }
        }
        x0 += m;
    }
}

bool bg_kept_copy_narrow(bool on) { return KEPT_NARROW.exchange(on, std::memory_order_relaxed); }
