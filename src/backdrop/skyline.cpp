// Parallax skyline layers: a ridge line filled solid down to the ground row,
// whose landscape changes style every 1,500 px of camera travel (hills,
// meadow, forest, city, suburb, farm, mesa). The ridge profile blends into
// the neighbouring segment's near the segment ends; the fill is tinted by
// style and carries snow caps, field strips and mesa strata.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PL_KEPT_AVX2 1
#endif

#include "bg_items.h"
#include "core/frame_ctx.h"

namespace {

// Floor division of 64-bit integers by a positive divisor.
inline i64 fdiv(i64 a, i64 b) {
    i64 q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}

// Noise of a layer x through the memo's channel ch: the same arithmetic as
// value_noise, with the two lattice values reused while the cell stays the
// same. The lattice works on the column in single precision; a column
// beyond the 32-bit range is first wrapped into it (modular, as for
// hashing), which keeps the lattice cell inside its integer range.
[[gnu::always_inline]] inline f32 lnoise(bg_memo *mm, i32 ch, u32 key, f32 P, i64 x) {
    const f32 q = (f32)(i32)x / P;
    // floor(q) without the library call: |q| stays below 2^31 here.
    i32 c = (i32)q;
    if ((f32)c > q) --c;
    const f32 f = q - (f32)c;
    if (!mm->ok[ch] || mm->c[ch] != c) {
        mm->a[ch] = hash01(cell_hash(key, c), 0);
        mm->b[ch] = hash01(cell_hash(key, (i32)((u32)c + 1u)), 0);
        mm->c[ch] = c;
        mm->ok[ch] = true;
    }
    const f32 a = mm->a[ch], b = mm->b[ch];
    return a + (b - a) * f * f * (3.0f - 2.0f * f);
}

using seg_cache = bg_seg_cache;

// The segment's own style, its neighbour and the own style's weight at a
// layer x.
struct seg_mix {
    i32 S, N;
    f32 wS;
};

// The smallest distance d from a segment end at which the own style's
// weight reaches 1: d / (0.14 len) >= 1 in single precision. The quotient
// never falls as d grows, so every d beyond it clamps to full weight too.
i64 seg_full_from(i32 len) {
    const f32 q = 0.14f * (f32)len;
    i64 d = (i64)q;
    while (d > 0 && (f32)(d - 1) / q >= 1.0f) --d;
    while ((f32)d / q < 1.0f) ++d;
    return d;
}

// The mix for segment k at offset u (0 <= u < len) into it; full is
// seg_full_from(len).
[[gnu::always_inline]] inline seg_mix seg_mix_at(const pl_world *W, i64 k, i64 u, i32 len, i64 full, seg_cache *sc) {
    sc->at(W, k);
    seg_mix r;
    r.S = sc->own;
    r.N = u >= len / 2 ? sc->next : sc->prev;
    const i64 d = std::min(u, (i64)len - 1 - u);
    if (d >= full) {
        r.wS = 1.0f;
        return r;
    }
    f32 a = (f32)d / (0.14f * (f32)len);
    a = std::clamp(a, 0.0f, 1.0f);
    r.wS = 0.5f + 0.5f * (a * a * (3.0f - 2.0f * a));
    return r;
}

seg_mix seg_at(const pl_world *W, i64 x, i32 len, seg_cache *sc) {
    const i64 k = fdiv(x, len);
    return seg_mix_at(W, k, x - k * len, len, seg_full_from(len), sc);
}

i32 style_height(const pl_world *W, i64 x, i32 layer, i32 lo, i32 hi, i32 style, bg_memo *mm);

i32 height_mixed(const pl_world *W, i64 x, i32 layer, i32 lo, i32 hi, const seg_mix &m, bg_memo *mm) {
    const i32 hS = style_height(W, x, layer, lo, hi, m.S, mm);
    // With the own style at full weight the blend is hS * 1 + hN * 0, which
    // is hS exactly: the neighbour's profile is needed only near the ends.
    if (m.N == m.S || m.wS == 1.0f) return hS;
    const i32 hN = style_height(W, x, layer, lo, hi, m.N, mm);
    const f32 H = (f32)hS * m.wS + (f32)hN * (1.0f - m.wS);
    return (i32)H & ~1;
}

i32 style_height(const pl_world *W, i64 x, i32 layer, i32 lo, i32 hi, i32 style, bg_memo *mm) {
    const u32 m = (W->seed + 1000u * (u32)layer) * PL_G;
    const f32 X = (f32)(i32)x;
    f32 H;
    if (style == BG_HILLS) {
        const f32 n = 0.55f * lnoise(mm, 0, m, (f32)(20 * layer + 60), x) +
                      0.30f * lnoise(mm, 1, m + 0x538453D7u, 23.0f, x) +
                      0.15f * lnoise(mm, 2, m + 0x08D12DFDu, 9.0f, x);
        H = (f32)lo + (f32)(hi - lo) * n;
        const f32 k = pal_mount(W);
        if (k > 0.01f) {
            const i32 F = 10 * layer + 56;
            const i64 x32 = (i32)x;
            // The peak cell holds x32 in [pc F, pc F + F): no division while
            // the columns stay inside it.
            const bool hit = mm->pok && x32 >= mm->pc * F && x32 < mm->pc * F + F;
            const i64 c = hit ? mm->pc : fdiv(x32, F);
            if (!hit) {
                for (i32 q = 0; q < 3; ++q) {
                    const i64 j = c - 1 + q;
                    const u32 Hj = cell_hash(m + 0x2F740F73u, (i32)j);
                    mm->pj[q] = (f32)(j * F) + hash01(Hj, 0) * (f32)F;
                    mm->qj[q] = (f32)lo + (f32)(hi - lo) * (0.35f + 0.65f * hash01(Hj, 1));
                }
                mm->pc = c;
                mm->pok = true;
            }
            f32 M = 0.0f;
            for (i32 q = 0; q < 3; ++q) M = std::max(M, mm->qj[q] - 0.85f * std::fabs(X - mm->pj[q]));
            H = H * (1.0f - k) + k * std::max(0.35f * (f32)lo, M);
        }
    } else {
        const i32 st = style < 0 || style > 6 ? BG_MEADOW : style;
        const f32 l2 = (f32)lo * BG_HF[st], h2 = (f32)hi * BG_HF[st];
        f32 n;
        if (st == BG_CITY || st == BG_SUBURB) {
            n = 0.8f * lnoise(mm, 3, m + 0x8D810100u, (f32)(40 * layer + 120), x) +
                0.2f * lnoise(mm, 4, m + 0x1D744839u, 41.0f, x);
        } else if (st == BG_MESA) {
            const f32 q = (f32)(i32)(lnoise(mm, 5, m + 0xB638BD6Fu, (f32)(16 * layer + 46), x) * 3.99f) / 3.0f;
            n = 0.8f * q + 0.2f * lnoise(mm, 6, m + 0xA4966175u, 30.0f, x);
        } else {
            n = 0.68f * lnoise(mm, 7, m + 0x8D810100u, (f32)(30 * layer + 84), x) +
                0.32f * lnoise(mm, 8, m + 0x1D744839u, (f32)(10 * layer + 31), x);
        }
        H = l2 + (h2 - l2) * n;
    }
    return (i32)H & ~1;
}

// Columns handled by one pass of the column-wise profile.
constexpr i32 RUN = 256;

// The element-wise steps below run over whole blocks of eight columns, a
// fixed count the compiler vectorizes; a run's arrays hold RUN columns, so
// the last block may go a few columns past the run (those values are
// computed and never used).
constexpr i32 pad8(i32 n) { return (n + 7) & ~7; }

// lnoise of the columns x0 .. x0 + n8 - 1 (n8 a multiple of eight, at most
// RUN) into out: the same arithmetic, each step taken over the whole run
// so that it vectorizes, with the lattice values fetched once per cell.
void lnoise_cols(u32 key, f32 P, i64 x0, i32 n8, f32 *__restrict out) {
    f32 q[RUN], A[RUN], B[RUN];
    i32 c[RUN];
    const u32 ux = (u32)x0;
    for (i32 j0 = 0; j0 < n8; j0 += 8)
        for (i32 j = j0; j < j0 + 8; ++j) q[j] = (f32)(i32)(ux + (u32)j) / P;
    for (i32 j0 = 0; j0 < n8; j0 += 8)
        for (i32 j = j0; j < j0 + 8; ++j) {
            const i32 ci = (i32)q[j];
            c[j] = (f32)ci > q[j] ? ci - 1 : ci;
        }
    i32 cur = c[0];
    f32 a = hash01(cell_hash(key, cur), 0), b = hash01(cell_hash(key, (i32)((u32)cur + 1u)), 0);
    for (i32 j = 0; j < n8; ++j) {
        if (c[j] != cur) {
            a = c[j] == (i32)((u32)cur + 1u) ? b : hash01(cell_hash(key, c[j]), 0);
            b = hash01(cell_hash(key, (i32)((u32)c[j] + 1u)), 0);
            cur = c[j];
        }
        A[j] = a;
        B[j] = b;
    }
    for (i32 j0 = 0; j0 < n8; j0 += 8)
        for (i32 j = j0; j < j0 + 8; ++j) {
            const f32 f = q[j] - (f32)c[j];
            out[j] = A[j] + (B[j] - A[j]) * f * f * (3.0f - 2.0f * f);
        }
}

// style_height of the columns x0 .. x0 + n - 1 (n <= RUN) into out, column
// by column the same arithmetic.
void style_cols(const pl_world *W, i64 x0, i32 n, i32 layer, i32 lo, i32 hi, i32 style, i32 *__restrict out) {
    const u32 m = (W->seed + 1000u * (u32)layer) * PL_G;
    const u32 ux = (u32)x0;
    const i32 n8 = pad8(n);
    f32 n0[RUN], n1[RUN], n2[RUN], H[RUN];
    if (style == BG_HILLS) {
        lnoise_cols(m, (f32)(20 * layer + 60), x0, n8, n0);
        lnoise_cols(m + 0x538453D7u, 23.0f, x0, n8, n1);
        lnoise_cols(m + 0x08D12DFDu, 9.0f, x0, n8, n2);
        const f32 flo = (f32)lo, fd = (f32)(hi - lo);
        for (i32 j0 = 0; j0 < n8; j0 += 8)
            for (i32 j = j0; j < j0 + 8; ++j) {
                const f32 nn = 0.55f * n0[j] + 0.30f * n1[j] + 0.15f * n2[j];
                H[j] = flo + fd * nn;
            }
        const f32 k = pal_mount(W);
        if (k > 0.01f) {
            // The three peaks around each column's peak cell, per column.
            const i32 F = 10 * layer + 56;
            f32 pj[3][RUN], qj[3][RUN];
            i64 pc = 0;
            bool pok = false;
            f32 cp[3] = {0.0f, 0.0f, 0.0f}, cq[3] = {0.0f, 0.0f, 0.0f};
            for (i32 j = 0; j < n8; ++j) {
                const i64 x32 = (i32)(ux + (u32)j);
                if (!pok || x32 < pc * F || x32 >= pc * F + F) {
                    pc = fdiv(x32, F);
                    for (i32 q = 0; q < 3; ++q) {
                        const i64 jj = pc - 1 + q;
                        const u32 Hj = cell_hash(m + 0x2F740F73u, (i32)jj);
                        cp[q] = (f32)(jj * F) + hash01(Hj, 0) * (f32)F;
                        cq[q] = (f32)lo + (f32)(hi - lo) * (0.35f + 0.65f * hash01(Hj, 1));
                    }
                    pok = true;
                }
                for (i32 q = 0; q < 3; ++q) {
                    pj[q][j] = cp[q];
                    qj[q][j] = cq[q];
                }
            }
            const f32 base = 0.35f * (f32)lo;
            for (i32 j0 = 0; j0 < n8; j0 += 8)
                for (i32 j = j0; j < j0 + 8; ++j) {
                    const f32 X = (f32)(i32)(ux + (u32)j);
                    f32 M = 0.0f;
                    for (i32 q = 0; q < 3; ++q) M = std::max(M, qj[q][j] - 0.85f * std::fabs(X - pj[q][j]));
                    H[j] = H[j] * (1.0f - k) + k * std::max(base, M);
                }
        }
    } else {
        const i32 st = style < 0 || style > 6 ? BG_MEADOW : style;
        const f32 l2 = (f32)lo * BG_HF[st], h2 = (f32)hi * BG_HF[st];
        if (st == BG_CITY || st == BG_SUBURB) {
            lnoise_cols(m + 0x8D810100u, (f32)(40 * layer + 120), x0, n8, n0);
            lnoise_cols(m + 0x1D744839u, 41.0f, x0, n8, n1);
            for (i32 j0 = 0; j0 < n8; j0 += 8)
                for (i32 j = j0; j < j0 + 8; ++j) n2[j] = 0.8f * n0[j] + 0.2f * n1[j];
        } else if (st == BG_MESA) {
            lnoise_cols(m + 0xB638BD6Fu, (f32)(16 * layer + 46), x0, n8, n0);
            lnoise_cols(m + 0xA4966175u, 30.0f, x0, n8, n1);
            for (i32 j0 = 0; j0 < n8; j0 += 8)
                for (i32 j = j0; j < j0 + 8; ++j) {
                    const f32 q = (f32)(i32)(n0[j] * 3.99f) / 3.0f;
                    n2[j] = 0.8f * q + 0.2f * n1[j];
                }
        } else {
            lnoise_cols(m + 0x8D810100u, (f32)(30 * layer + 84), x0, n8, n0);
            lnoise_cols(m + 0x1D744839u, (f32)(10 * layer + 31), x0, n8, n1);
            for (i32 j0 = 0; j0 < n8; j0 += 8)
                for (i32 j = j0; j < j0 + 8; ++j) n2[j] = 0.68f * n0[j] + 0.32f * n1[j];
        }
        for (i32 j0 = 0; j0 < n8; j0 += 8)
            for (i32 j = j0; j < j0 + 8; ++j) H[j] = l2 + (h2 - l2) * n2[j];
    }
    for (i32 j = 0; j < n; ++j) out[j] = (i32)H[j] & ~1;
}

// Green tint share by style (meadow, forest, suburb, farm); 0 for the rest.
constexpr f32 GREEN_F[7] = {0.0f, 0.5f, 0.42f, 0.0f, 0.22f, 0.34f, 0.0f};

// Widest canvas the per-frame column tables cover (the world's cap).
constexpr i32 BG_MAX_W = 16384;

// Columns filled per pass: the per-column values of one chunk are tabled,
// then its rows are written left to right.
constexpr i32 CHUNK = 256;

// Sixteen columns of one row: each takes its colour when the row lies at or
// below the column's top and above its bottom. Branch-free with a fixed
// count, so it vectorizes.
inline void fill_run16(u32 *__restrict row, const i32 *__restrict top, const i32 *__restrict bot,
                       const u32 *__restrict c, i32 yy) {
    for (i32 j = 0; j < 16; ++j) {
        // All ones where top <= yy < bot.
        const u32 mask = (u32)((top[j] - yy - 1) >> 31) & (u32)((yy - bot[j]) >> 31);
        row[j] ^= (row[j] ^ c[j]) & mask;
    }
}

inline u32 sel(u32 m, u32 x, u32 y) { return (x & m) | (y & ~m); }
inline u32 neg_mask(i32 v) { return (u32)(v >> 31); }  // all ones where v < 0

// One pixel of a column by its depth t below the top (nothing above the
// top, nor from the column's bottom row bot on): snow for t < snow depth; else the field bands, two rows each with
// the light one on top, for t <= 21; the mesa rim for t < 2 and strata
// where t mod 7 < 2 (the row's phase y7 less the top's phase ph); else the
// column colour. Written with masks so that sixteen columns vectorize.
inline void fill_depth1(u32 *px, i32 top, i32 bot, u32 c, u32 a, u32 b, u32 fm, u32 mm, i32 snow, i32 ph, i32 yy,
                        i32 y7, u32 snowc) {
    const i32 t = yy - top;
    i32 d7 = y7 - ph;
    d7 += (d7 >> 31) & 7;
    const u32 band = sel(0u - (u32)((t >> 1) & 1), a, b);
    const u32 mesa = sel(neg_mask(t - 2), a, sel(neg_mask(d7 - 2), b, c));
    u32 col = sel(fm, sel(neg_mask(t - 22), band, c), sel(mm, mesa, c));
    col = sel(neg_mask(t - snow), snowc, col);
    *px = sel(~neg_mask(t) & neg_mask(yy - bot), col, *px);
}

inline void fill_depth16(u32 *__restrict row, const i32 *__restrict top, const i32 *__restrict bot,
                         const u32 *__restrict c,
                         const u32 *__restrict a, const u32 *__restrict b, const u32 *__restrict fm,
                         const u32 *__restrict mm, const i32 *__restrict snow, const i32 *__restrict ph, i32 yy,
                         i32 y7, u32 snowc) {
    for (i32 j = 0; j < 16; ++j) {
        const i32 t = yy - top[j];
        i32 d7 = y7 - ph[j];
        d7 += (d7 >> 31) & 7;
        const u32 band = sel(0u - (u32)((t >> 1) & 1), a[j], b[j]);
        const u32 mesa = sel(neg_mask(t - 2), a[j], sel(neg_mask(d7 - 2), b[j], c[j]));
        u32 col = sel(fm[j], sel(neg_mask(t - 22), band, c[j]), sel(mm[j], mesa, c[j]));
        col = sel(neg_mask(t - snow[j]), snowc, col);
        row[j] = sel(~neg_mask(t) & neg_mask(yy - bot[j]), col, row[j]);
    }
}

enum fill_kind : uint8_t { FILL_PLAIN = 0, FILL_FIELDS = 1, FILL_MESA = 2 };

}  // namespace

i32 bg_seg_len(f64 parallax) {
    f64 v = parallax * 1500.0;
    i32 len = v >= 60.0 ? sat_i32(v) : 60;
    return len < 60 ? 60 : len;
}

i32 bg_style_seg(const pl_world *W, i32 seg) {
    const u32 sg = W->seed * PL_G;
    const u32 stride = 3u + (lowbias32(sg ^ 0x87E64F84u) & 1u);
    const u32 offset = lowbias32(sg ^ 0xBE72D505u) % 7u;
    const u32 jitter = cell_hash(salt_key(W->seed, 0xB603u), seg) & 1u;
    // Wrapping 32-bit arithmetic, then the signed remainder into 0..6.
    const i32 a = (i32)((u32)seg * stride + jitter + offset);
    i32 i = a % 7;
    if (i < 0) i += 7;
    return bg_style_seg_t::PERM[i];
}

i32 bg_style_height(const pl_world *W, i64 x, i32 layer, i32 lo, i32 hi, i32 style) {
    bg_memo mm;
    bg_memo_clear(&mm);
    return style_height(W, x, layer, lo, hi, style, &mm);
}

i32 bg_height_m(const pl_world *W, i64 x, i32 layer, i32 lo, i32 hi, i32 len, bg_memo *memo) {
    if (len <= 0) len = 60;
    return height_mixed(W, x, layer, lo, hi, seg_at(W, x, len, &memo->segs), memo);
}

i32 bg_height(const pl_world *W, i64 x, i32 layer, i32 lo, i32 hi, i32 len) {
    bg_memo mm;
    bg_memo_clear(&mm);
    return bg_height_m(W, x, layer, lo, hi, len, &mm);
}

void bg_height_run(const pl_world *W, i64 x0, i32 n, i32 layer, i32 lo, i32 hi, i32 len, i32 *out) {
    if (len <= 0) len = 60;
    seg_cache sc;
    const i64 full = seg_full_from(len), L = len;
    i64 k = fdiv(x0, len), u = x0 - k * len;
    i32 hs[RUN], hp[RUN], hx[RUN];
    i32 j = 0;
    while (j < n) {
        // Columns up to the next zone edge of the segment: its blended
        // start, its middle, where the own style has full weight, or its
        // blended end. Each profile is taken over the whole run at once.
        const bool mid = u >= full && u <= L - 1 - full;
        const i64 zend = u < full ? std::min(full, L) : (mid ? L - full : L);
        const i32 cnt = (i32)std::min<i64>({zend - u, (i64)(n - j), (i64)RUN});
        sc.at(W, k);
        if (mid) {
            style_cols(W, x0 + j, cnt, layer, lo, hi, sc.own, out + j);
        } else {
            style_cols(W, x0 + j, cnt, layer, lo, hi, sc.own, hs);
            // The neighbour is the previous segment's style in the first
            // half, the next one's in the second.
            const bool need_p = u < L / 2 && sc.prev != sc.own;
            const bool need_x = u + cnt - 1 >= L / 2 && sc.next != sc.own;
            if (need_p) style_cols(W, x0 + j, cnt, layer, lo, hi, sc.prev, hp);
            if (need_x) style_cols(W, x0 + j, cnt, layer, lo, hi, sc.next, hx);
            for (i32 q = 0; q < cnt; ++q) {
                const seg_mix m = seg_mix_at(W, k, u + q, len, full, &sc);
                if (m.N == m.S || m.wS == 1.0f) {
                    out[j + q] = hs[q];
                    continue;
                }
                const i32 hN = u + q >= L / 2 ? hx[q] : hp[q];
                const f32 H = (f32)hs[q] * m.wS + (f32)hN * (1.0f - m.wS);
                out[j + q] = (i32)H & ~1;
            }
        }
        j += cnt;
        u += cnt;
        if (u == L) {
            u = 0;
            ++k;
        }
    }
}

namespace {

// Recomputes, of the table t of n columns from layer x o, the columns in
// [c0, c1) whose ridge the mountain amount can move: those of hill
// segments, and those near a segment end that blend with a hill neighbour.
// Every other style's profile ignores the mountain amount.
void ridges_remount(const pl_world *W, i32 *t, i64 o, i32 c0, i32 c1, i32 layer, i32 lo, i32 hi, i32 len) {
    if (c1 <= c0) return;
    const i64 full = seg_full_from(len), L = len;
    const i64 x0 = o + c0, x1 = o + c1;  // layer columns [x0, x1)
    i64 a = 0, b = 0;                    // the pending run, [a, b)
    bool open = false;
    auto flush = [&] {
        if (!open) return;
        const i64 p0 = std::max(a, x0), p1 = std::min(b, x1);
        if (p1 > p0) bg_height_run(W, p0, (i32)(p1 - p0), layer, lo, hi, len, t + (p0 - o));
        open = false;
    };
    auto add = [&](i64 p, i64 q) {
        if (open && p <= b) {
            b = std::max(b, q);
            return;
        }
        flush();
        a = p;
        b = q;
        open = true;
    };
    const i64 k0 = fdiv(x0, len), k1 = fdiv(x1 - 1, len);
    i32 prev = bg_style_seg(W, (i32)(k0 - 1)), own = bg_style_seg(W, (i32)k0);
    for (i64 k = k0; k <= k1; ++k) {
        const i32 next = bg_style_seg(W, (i32)(k + 1));
        const i64 s = k * L;
        if (own == BG_HILLS) {
            add(s, s + L);
        } else {
            // Within `full` of an end the neighbour has weight.
            if (prev == BG_HILLS) add(s, s + std::min(full, L));
            if (next == BG_HILLS) add(s + L - std::min(full, L), s + L);
        }
        prev = own;
        own = next;
    }
    flush();
}

}  // namespace

void bg_frame_ridges(const pl_world *W, i32 *const ht[3], pl_ridge r[3]) {
    const f32 s = (f32)W->h / 180.0f;
    const i32 nw = std::min(W->w, BG_MAX_W);
    const u32 mount = W->pal[PW_MOUNT];
    for (i32 l = 0; l < 3; ++l) {
        const i32 lo = bg_layer_lo(s, l), hi = bg_layer_hi(s, l), len = bg_seg_len(BG_PARALLAX[l]);
        const i64 o = bg_layer_origin(W->cam_x, BG_PARALLAX[l]);
        // A column's height depends on its layer x, the seed, the mountain
        // amount and the layer's arguments only: with those unchanged, the
        // columns last frame's table shares with this one move over. With
        // only the mountain amount changed they move over too, and those
        // it reaches (the hills and their blends) are worked out again.
        const pl_ridge &was = r[l];
        const bool same = was.ht == ht[l] && was.n == nw && was.lo == lo && was.hi == hi && was.len == len &&
                          was.seed == W->seed;
        const bool remount = was.mount != mount;
        const i64 d = o - was.o;
        i32 *const t = ht[l];
        if (same && d > 0 && d < nw) {
            std::memmove(t, t + d, (size_t)(nw - d) * sizeof(i32));
            if (remount) ridges_remount(W, t, o, 0, (i32)(nw - d), l, lo, hi, len);
            bg_height_run(W, o + nw - d, (i32)d, l, lo, hi, len, t + nw - d);
        } else if (same && d < 0 && -d < nw) {
            std::memmove(t - d, t, (size_t)(nw + d) * sizeof(i32));
            if (remount) ridges_remount(W, t, o, (i32)-d, nw, l, lo, hi, len);
            bg_height_run(W, o, (i32)-d, l, lo, hi, len, t);
        } else if (same && d == 0) {
            if (remount) ridges_remount(W, t, o, 0, nw, l, lo, hi, len);
        } else {
            bg_height_run(W, o, nw, l, lo, hi, len, t);
        }
        r[l].lo = lo;
        r[l].hi = hi;
        r[l].len = len;
        r[l].o = o;
        r[l].n = nw;
        r[l].ht = t;
        r[l].seed = W->seed;
        r[l].mount = mount;
    }
}

namespace {

// Paints skyline layer `layer` with layer x o at canvas column 0. framed:
// the frame's cover and ridge table apply (the direct form); otherwise the
// canvas is a piece of the layer's kept image, painted whole, items being
// looked at pad columns further each side and noted in rec. known: the
// ridge heights of the canvas columns when the caller has them (this
// frame's, for the same layer and arguments). run_y, run_c (when given):
// for each canvas column whose fill reaches the canvas, the layer row
// from which the fill paints one colour down to its end, and that colour
// (INT32_MIN: the fill does not reach the canvas).
void paint_layer(pl_world *W, i32 layer, i32 lo, i32 hi, u32 col, i32 far, i64 o, i32 len, f32 scale, bool framed,
                 bg_rec *rec, i32 pad, i32 blades = BG_BLADES, const i32 *known = nullptr, i32 *run_y = nullptr,
                 u32 *run_c = nullptr) {
    bg_memo memo;
    bg_memo_clear(&memo);
    bg_ctx C;
    C.memo = &memo;
    C.layer = layer;
    C.lo = lo;
    C.hi = hi;
    C.col = col;
    C.o = o;
    C.len = len;
    C.rec = rec;
    C.pad = pad;
    C.blades = blades;
    C.nk = night_k(W);
    C.s = scale;

    // Ridge heights of the canvas columns, once per frame: the items and
    // the fill both read them from here. Inside a frame they were worked
    // out before the sky, with the cover.
    const i64 full = seg_full_from(C.len);
    const i32 nw = std::min(W->w, BG_MAX_W);
    i32 ht_own[BG_MAX_W];
    const i32 *ht = ht_own;
    const pl_ridge *fr = framed ? frame_ridge(W, layer) : nullptr;
    if (known)
        ht = known;
    else if (fr && fr->lo == lo && fr->hi == hi && fr->len == C.len && fr->o == C.o && fr->n == nw)
        ht = fr->ht;
    else
        bg_height_run(W, C.o, nw, layer, lo, hi, C.len, ht_own);
    C.ht = ht;
    C.ht_x0 = C.o;
    C.ht_n = nw;

    // Items of every segment that can reach the canvas, left to right;
    // columns off the table take their ridge through a memo of their own.
    bg_memo imemo;
    bg_memo_clear(&imemo);
    C.memo = &imemo;
    // The fill below paints every canvas column from its ridge top down to
    // row ylim whatever the items left there.
    const i64 ylim = std::min<i64>(W->ground_y, (i64)W->h - W->cam_dy);  // rows y < ylim reach the canvas
    // Later layers paint every row of column x from canvas row fc[x] down.
    const pl_cover *fcv = framed ? frame_cover(W, COVER_FAR + layer) : nullptr;
    const i32 *fc = fcv && fcv->n == W->w ? fcv->row : nullptr;
    bg_cover cover;
    cover.ht = ht;
    cover.n = nw;
    cover.gy = W->ground_y;
    cover.ylim = ylim;
    cover.fc = fc;
    if (fc && nw == W->w) {
        // Only the world that owns the frame cover gets one, so this table
        // is never shared between two frames at once.
        static i32 hid[BG_MAX_W];
        const i64 dy = W->cam_dy, yl = ylim + dy, gy = W->ground_y;
        for (i32 x = 0; x < nw; ++x) {
            const i64 f = fc[x];
            const i64 s = yl >= f ? std::min<i64>(gy - ht[x] + dy, f) : f;
            hid[x] = (i32)std::max<i64>(s, 0);
        }
        cover.hid = hid;
    }
    if (nw == W->w) C.cover = &cover;
    const i64 k0 = fdiv(C.o - 70 - pad, C.len), k1 = fdiv(C.o + W->w + 70 + pad, C.len);
    for (i64 k = k0; k <= k1; ++k) bg_items(W, C, k, bg_style_seg(W, (i32)k));

    // Ridge fill.
    const f32 nk = C.nk;
    const u32 Gc = lerpc(col, mulc(0x3E9A52u, 1.0f - 0.7f * nk), 1.0f);
    const u32 Mc = mulc(0xC8683Au, 1.0f - 0.65f * nk);
    const f32 K = layer == 0 ? 0.75f : 1.0f, J = layer == 0 ? 0.5f : 0.62f;
    const f32 L = (f32)lo + 0.55f * (f32)(hi - lo);
    const bool snowy = far != 0 && pal_snow_k(W) > 0.5f;
    const u32 snow = pal_snow(W);
    const u32 fkey = salt_key(W->seed, 0xF1E1u);
    u32 pch[4];
    for (i32 i = 0; i < 4; ++i) pch[i] = mulc(draw_bg_layer_t::PCH[i], 1.0f - 0.6f * nk);

    i32 h_t[CHUNK], top_t[CHUNK], bot_t[CHUNK], snow_t[CHUNK];
    i64 deep_t[CHUNK];
    u32 c_t[CHUNK], a_t[CHUNK], b_t[CHUNK], fm_t[CHUNK], mm_t[CHUNK];
    i32 ph_t[CHUNK];
    const i32 gy = W->ground_y;
    seg_cache sc;
    bool tint_ok = false, field_ok = false;
    i32 tS = 0, tN = 0;
    f32 twS = 0.0f;
    u32 tint = col, field_a = 0, field_b = 0;
    bool mesa_ok = false;
    u32 mesa_c = 0, mesa_a = 0, mesa_b = 0;  // rim and strata colours of the tint mesa_c
    i64 field_i = 0;
    u32 field_c = 0;  // the tint field_a and field_b were made from
    // Segment and field of the current column, stepped along with it
    // rather than divided out for every column.
    i64 seg_k = fdiv(C.o, C.len), seg_u = C.o - seg_k * C.len;
    i64 fld = fdiv(C.o, 34), fld_u = C.o - fld * 34;
    for (i32 c0 = 0; c0 < W->w; c0 += CHUNK) {
        const i32 n = std::min(CHUNK, W->w - c0);
        // Each column's ridge, top and bottom: the fill paints rows top ..
        // bot - 1, stopping where the later layers take over.
        if (c0 + n <= nw) {
            for (i32 j = 0; j < n; ++j) h_t[j] = ht[c0 + j];
        } else {
            for (i32 j = 0; j < n; ++j)
                h_t[j] = c0 + j < nw ? ht[c0 + j] : bg_height_m(W, C.o + c0 + j, layer, lo, hi, C.len, &memo);
        }
        for (i32 j = 0; j < n; ++j) top_t[j] = gy - h_t[j];
        if (fc) {
            const i64 cdy = W->cam_dy;
            for (i32 j = 0; j < n; ++j) bot_t[j] = (i32)std::min<i64>(ylim, (i64)fc[c0 + j] - cdy);
        } else {
            for (i32 j = 0; j < n; ++j) bot_t[j] = (i32)ylim;
        }
        // Their colours, run by run of columns that share the segment mix:
        // a run is one column near a segment end, or the middle of a
        // segment, where the own style has full weight (the neighbour's
        // weight is 0 there, so which neighbour it is changes nothing). A
        // column none of whose rows reach the canvas needs no colours.
        const i64 ytop = -(i64)W->cam_dy;  // the layer row of canvas row 0
        i64 ymin = ylim, ydeep = INT64_MIN, yend = INT64_MIN;
        i32 j = 0;
        while (j < n) {
            const seg_mix m = seg_mix_at(W, seg_k, seg_u, C.len, full, &sc);
            const i32 run =
                seg_u >= full && seg_u <= C.len - 1 - full ? (i32)std::min<i64>(n - j, C.len - full - seg_u) : 1;
            const f32 wN = 1.0f - m.wS;
            // The tint changes only with the styles and the weight, which
            // is constant away from the segment ends.
            if (!tint_ok || m.S != tS || m.N != tN || m.wS != twS) {
                tint = col;
                const i32 st[2] = {m.S, m.N};
                const f32 wt[2] = {m.wS, wN};
                for (i32 q = 0; q < 2; ++q) {
                    if (GREEN_F[st[q]] > 0.0f)
                        tint = lerpc(tint, Gc, wt[q] * GREEN_F[st[q]] * K);
                    else if (st[q] == BG_MESA)
                        tint = lerpc(tint, Mc, wt[q] * J);
                }
                tS = m.S;
                tN = m.N;
                twS = m.wS;
                tint_ok = true;
            }
            const u32 cc = tint;
            bool snow_on = false;
            if (snowy) {
                const f32 hw = (m.S == BG_HILLS ? m.wS : 0.0f) + (m.N == BG_HILLS ? wN : 0.0f);
                snow_on = hw > 0.5f;
            }
            uint8_t kind = FILL_PLAIN;
            if (layer != 0) {
                auto fieldish = [](i32 s) { return s == BG_MEADOW || s == BG_FARM; };
                const f32 fw = (fieldish(m.S) ? m.wS : 0.0f) + (fieldish(m.N) ? wN : 0.0f);
                const f32 mw = (m.S == BG_MESA ? m.wS : 0.0f) + (m.N == BG_MESA ? wN : 0.0f);
                if (fw > 0.5f) {
                    kind = FILL_FIELDS;
                } else if (mw > 0.5f) {
                    if (!mesa_ok || cc != mesa_c) {
                        mesa_a = lerpc(cc, 0xFFE0B0u, 0.2f);
                        mesa_b = lerpc(cc, 0x8A3A22u, 0.22f);
                        mesa_c = cc;
                        mesa_ok = true;
                    }
                    kind = FILL_MESA;
                }
            }
            const u32 fm = kind == FILL_FIELDS ? ~0u : 0u, mmk = kind == FILL_MESA ? ~0u : 0u;
            if (kind == FILL_PLAIN && !snow_on && run >= 16) {
                // One colour all the way down in every column of the run.
                const i32 jend = j + run;
                std::fill(c_t + j, c_t + jend, cc);
                std::fill(a_t + j, a_t + jend, 0u);
                std::fill(b_t + j, b_t + jend, 0u);
                std::fill(fm_t + j, fm_t + jend, 0u);
                std::fill(mm_t + j, mm_t + jend, 0u);
                std::fill(snow_t + j, snow_t + jend, 0);
                std::fill(ph_t + j, ph_t + jend, 0);
                std::fill(deep_t + j, deep_t + jend, INT64_MIN);
                fld_u += run;
                while (fld_u >= 34) {
                    fld_u -= 34;
                    ++fld;
                }
                j = jend;
            } else {
                for (const i32 jend = j + run; j < jend; ++j) {
                    const i32 top = top_t[j];
                    u32 a = 0, b = 0;
                    i32 sd = 0, ph = 0;
                    if (std::max<i64>(top, ytop) < bot_t[j]) {
                        const i32 height = h_t[j];
                        if (snow_on && (f32)height > L) sd = (i32)(((f32)height - L) / 5.0f) + 2;
                        i64 span = sd;  // rows below the top whose colour differs from cc
                        if (kind == FILL_FIELDS) {
                            const i64 fi = fld;
                            if (!field_ok || fi != field_i || cc != field_c) {
                                const u32 i = cell_hash(fkey, (i32)(fi + 91 * layer)) & 3u;
                                field_a = lerpc(cc, pch[i], 0.3f);
                                field_b = lerpc(field_a, 0xFFFFFFu, 0.06f);
                                field_i = fi;
                                field_c = cc;
                                field_ok = true;
                            }
                            a = field_a;
                            b = field_b;
                            span = std::max<i64>(span, 22);
                        } else if (kind == FILL_MESA) {
                            a = mesa_a;
                            b = mesa_b;
                            span = ylim - top;
                        }
                        deep_t[j] = span > 0 ? top + span : INT64_MIN;
                        if (span > 0) ydeep = std::max<i64>(ydeep, top + span);
                        const i32 r7 = top % 7;
                        ph = r7 < 0 ? r7 + 7 : r7;
                    } else {
                        deep_t[j] = INT64_MIN;
                    }
                    snow_t[j] = sd;
                    c_t[j] = cc;
                    a_t[j] = a;
                    b_t[j] = b;
                    fm_t[j] = fm;
                    mm_t[j] = mmk;
                    ph_t[j] = ph;
                    if (++fld_u == 34) {
                        fld_u = 0;
                        ++fld;
                    }
                }
            }
            seg_u += run;
            if (seg_u == C.len) {
                seg_u = 0;
                ++seg_k;
            }
        }
        // Below the snow, the field bands and the mesa's strata (to the
        // fill's end there) each column takes its colour.
        if (run_y)
            for (i32 q = 0; q < n; ++q) {
                const bool vis = std::max<i64>(top_t[q], ytop) < bot_t[q];
                run_y[c0 + q] = !vis ? INT32_MIN : deep_t[q] == INT64_MIN ? top_t[q] : (i32)deep_t[q];
                run_c[c0 + q] = c_t[q];
            }
        // The rows any column paints: from the highest top to the lowest
        // bottom of the columns that reach the canvas.
        for (i32 q = 0; q < n; ++q) {
            const bool vis = std::max<i64>(top_t[q], ytop) < bot_t[q];
            ymin = vis ? std::min<i64>(ymin, top_t[q]) : ymin;
            yend = vis ? std::max<i64>(yend, bot_t[q]) : yend;
        }
        // Per block of sixteen columns: the highest and the lowest top, the
        // highest and the lowest bottom (of every column, so that a block
        // is filled whole only where each of its columns paints the row),
        // and the last row whose colour depends on the depth.
        i64 bmin[CHUNK / 16], bmax[CHUNK / 16], bdeep[CHUNK / 16], blo[CHUNK / 16], bhi[CHUNK / 16];
        for (i32 b = 0; b < n / 16; ++b) {
            i32 tlo = top_t[16 * b], thi = tlo, lo_b = bot_t[16 * b], hi_b = lo_b;
            i64 dp = deep_t[16 * b];
            for (i32 q = 16 * b + 1; q < 16 * b + 16; ++q) {
                tlo = std::min(tlo, top_t[q]);
                thi = std::max(thi, top_t[q]);
                lo_b = std::min(lo_b, bot_t[q]);
                hi_b = std::max(hi_b, bot_t[q]);
                dp = std::max(dp, deep_t[q]);
            }
            bmin[b] = tlo;
            bmax[b] = thi;
            blo[b] = lo_b;
            bhi[b] = hi_b;
            bdeep[b] = dp;
        }
        // Rows top to the ground row (or to where the cover starts),
        // row-major over the chunk. Down to the last row where a column's
        // colour still changes with the depth (snow, field bands, strata)
        // every column goes through the full rule; below it each column
        // simply takes its colour.
        const i64 y0 = std::max<i64>(ymin, -(i64)W->cam_dy);
        for (i64 y = y0; y < yend; ++y) {
            u32 *row = W->px + (y + W->cam_dy) * W->w + c0;
            const i32 yy = (i32)y;  // ylim <= ground_y keeps it in range
            const i32 y7 = ((yy % 7) + 7) % 7;
            i32 j = 0;
            for (; j + 16 <= n; j += 16) {
                const i32 b = j / 16;
                if (y < bmin[b] || y >= bhi[b]) continue;  // above every top or below every bottom
                if (y < bdeep[b])
                    fill_depth16(row + j, top_t + j, bot_t + j, c_t + j, a_t + j, b_t + j, fm_t + j, mm_t + j,
                                 snow_t + j, ph_t + j, yy, y7, snow);
                else if (y >= bmax[b] && y < blo[b])  // between every top and every bottom
                    std::memcpy(row + j, c_t + j, 16 * sizeof(u32));
                else
                    fill_run16(row + j, top_t + j, bot_t + j, c_t + j, yy);
            }
            if (y < ydeep)
                for (; j < n; ++j)
                    fill_depth1(row + j, top_t[j], bot_t[j], c_t[j], a_t[j], b_t[j], fm_t[j], mm_t[j], snow_t[j],
                                ph_t[j], yy, y7, snow);
            else
                for (; j < n; ++j) row[j] = yy >= top_t[j] && yy < bot_t[j] ? c_t[j] : row[j];
        }
    }
}


// ---- The layers' kept images ---------------------------------------------------
//
// A layer's pixels depend on its layer x, not on where the camera stands:
// each layer keeps the columns it showed last frame, painted whole (every
// pixel, no cover), in a ring of KEPT_W columns over KEPT_H layer rows
// around the ground row, with KEPT_NONE where nothing was painted. A frame
// paints only the columns that came into view, the columns near a ridge
// that changed (the hills follow the mountain amount), and the rows of
// items that move with the clock (turbine blades, mast lights); then copies
// the window onto the canvas, shifted by the camera's lift, down to the
// frame's cover. When only the colours change (a theme's blend), the rows
// a frame copies are painted again with the new ones as it copies them;
// the rows below stay stale until then. Layers whose key (sizes, seed,
// night factor) changes often, that move fast, or that the later layers
// mostly hide, are painted directly instead.
//
// Why the pieces agree with the layer painted for the whole canvas: an item
// reaches less than the margin in which the painter looks for items (for
// skylines up to KEPT_H rows), so every item that touches a piece is picked
// for it and for the canvas alike, in the same order; the only exception,
// an item picked at zero edge fade (standing at or past its segment's end),
// is looked for KEPT_PAD columns further each side and sends the layer back
// to the direct form while one is near.
constexpr i32 KEPT_W = 1024;  // ring columns (a power of two), the widest canvas kept
constexpr i32 KEPT_H = 360;   // the tallest canvas kept
// The ring is kept in blocks of KEPT_BW columns, each block's rows one
// after the other (KEPT_BW words a row): the rows a frame copies of one
// block lie together in a few pages and come in as one stream, where rows
// of the whole ring width would each take a page of their own.
constexpr i32 KEPT_BW = 16;
constexpr i32 KEPT_BLOCK = KEPT_H * KEPT_BW;  // words of one block
constexpr i32 KEPT_PAD = 130;
constexpr i32 KEPT_JOIN = 24;  // pieces closer than this are painted as one
// Columns painted ahead of the window's leading edge with the columns that
// come into view, for the frames that follow (see kept_layer's ahead).
constexpr i32 KEPT_AHEAD = 32;
constexpr i32 KEPT_AHEAD_WAIT = 64;  // frames with no columns painted ahead after some went unused
constexpr i32 KEPT_REACH = 64;  // an item's pixels lie within this many columns of where it reads its ridge
constexpr u32 KEPT_NONE = 0xFF000000u;  // no colour has its top byte set
constexpr i32 KEPT_CALM = 3;
constexpr i32 KEPT_LIFE = 16;      // a picture that served fewer frames was not worth it
constexpr i32 KEPT_NEED_MAX = 256;
constexpr i32 KEPT_SKIP = 256;  // frames painted directly after an item at a segment's end
// Kept rows are layer rows y0 .. y0 + KEPT_H - 1, the last KEPT_BELOW rows
// under the ground row: a layer paints nothing lower than ground row + 6
// (items stand at most 5 rows into the ridge), nor higher than its tallest
// ridge (72 s) plus its tallest item (a city tower with its mast, about
// 96 s + 6), which fits for canvases up to KEPT_H rows (s <= 2).
constexpr i32 KEPT_BELOW = 8;
constexpr i32 KEPT_HOLD = 4;  // frames a key must hold before a change paints the picture again rather than drops it
constexpr i32 KEPT_STALE_STEP = 16;  // rows taking new colours beyond those a frame reads
inline i32 kept_y0(i32 gy) { return gy + KEPT_BELOW - KEPT_H; }
// Rows above its ridge that an item reaches, at most, on a canvas 180 rows
// high: a piece is first painted from there down (the rows above it are
// painted too only when something reaches its top row).
constexpr i32 KEPT_ITEM_H = 112;
std::atomic<i32> KEPT_ITEM_ROWS{KEPT_ITEM_H};  // KEPT_ITEM_H, or what a test set

// Everything a layer's pixels read apart from the layer x, the ridge
// heights (compared column by column) and the clock (volatile columns).
struct kept_key {
    u32 seed;
    i32 h, gy, lo, hi, len, far;
    u32 col, nk, sky_mid, sky_low, snow, snowy;
    bool operator==(const kept_key &) const = default;
};

// Whether two keys differ at most in their colours: the pixels a layer
// paints, and where, are the same under both. The night factor moves only
// colours (lit windows are painted over their walls either way), but for
// the masts' lights: they show, and follow the clock, above 0.3.
bool kept_same_shape(const kept_key &a, const kept_key &b) {
    const bool lights_a = std::bit_cast<f32>(a.nk) > 0.3f, lights_b = std::bit_cast<f32>(b.nk) > 0.3f;
    return a.seed == b.seed && a.h == b.h && a.gy == b.gy && a.lo == b.lo && a.hi == b.hi && a.len == b.len &&
           a.far == b.far && lights_a == lights_b && a.snowy == b.snowy;
}

// A turbine whose blades the picture moves by itself: the pixels of the
// square its blades may take (KT_N x KT_N around the hub) as they are with
// no blades, and where a blade shows when drawn (nothing painted over it
// later). A blade pixel shows the blade colour where it shows, every other
// pixel of the square its pixel with no blades: the same as painting the
// square again.
constexpr i32 KT_R = 12;  // blades reach at most 11 + 1 pixels from the hub
constexpr i32 KT_N = 2 * KT_R + 1;
constexpr i32 KT_SLOTS = 8;  // turbines moved by the picture at once; the others are painted again
struct kept_turb {
    bool ok = false;
    i64 x = 0, hy = 0;  // the hub: layer column, kept row
    i64 plot = 0;
    i32 BL = 0;
    f64 t = 0.0;        // the clock of the blades in the ring
    // The blade pixels put at the clock t (offsets from the hub, in the
    // order kept_blade_px puts them): at most 4 (BL - 1 + BL / 2).
    i32 nb = 0;
    int8_t bx[4 * (KT_R + KT_R / 2)], by[4 * (KT_R + KT_R / 2)];
    u32 bc = 0;
    u32 bg[KT_N * KT_N];
    uint8_t vis[KT_N * KT_N];
};

struct kept_layer {
    bool ready = false;  // the ring was cleared
    i32 calm = 0;        // frames in a row with the same key and little motion
    i32 need = 3;        // calm frames wanted before a picture is made (KEPT_CALM at first)
    i32 life = 0;        // frames the picture has served
    i64 last_o = 0;      // the layer x of the last frame
    bool valid = false;
    bool have_key = false;
    i32 skip = 0;
    i32 held = 0;        // frames the key has held
    // Kept rows from this one down may still hold the colours of an
    // earlier key that differed only in its colours (KEPT_H: none do).
    i32 stale = KEPT_H;
    kept_key key;
    i64 x0 = 0, x1 = 0;  // layer columns held, [x0, x1)
    f64 t = 0.0;         // the clock the volatile columns were painted at
    u32 mount = 0;       // the mountain amount (its bits) the ridges were worked out with
    bg_rec rec;          // the volatile columns of the held ones
    kept_turb turb[KT_SLOTS];
    i32 ht[KEPT_W];      // ridge height each held column was painted with
    i16 top[KEPT_W];     // first painted row of each held column (h: none)
    i16 opq[KEPT_W];     // first row from which every row down to the fill's end is painted
    i16 end[KEPT_W];     // one past the last painted row
    // Rows ffrom .. fe - 1 of each held column (fe the fill's end), as far
    // as they hold this key's colours (above `stale`), are all fcol: the
    // copy writes them without reading the ring (ffrom = fe: no such run).
    i16 ffrom[KEPT_W];
    u32 fcol[KEPT_W];
    // Layer columns [ax0, ax1) just right of the held ones (ax0 = x1) are
    // painted in the ring too, with the key akey and the mountain amount
    // amount, and no place that follows the clock reaches them: a frame
    // moving on takes the ones coming into view as they are, as long as the
    // key and the amount are still those, instead of painting a piece of a
    // column or two every frame. Whatever paints the window anew, or drops
    // the picture, forgets them.
    bool ahead = false;
    bool used = false;  // some of them were taken
    i32 wait = 0;       // frames before columns are painted ahead again
    i64 ax0 = 0, ax1 = 0;
    kept_key akey;
    u32 amount = 0;
    u32 px[KEPT_H * KEPT_W];  // block by block (ring_at)
};

// The ring word of kept row r, ring column c (0 .. KEPT_W - 1).
inline u32 *ring_at(kept_layer &K, i64 r, i64 c) {
    return K.px + (size_t)(c / KEPT_BW) * KEPT_BLOCK + (size_t)r * KEPT_BW + (size_t)(c % KEPT_BW);
}
inline const u32 *ring_at(const kept_layer &K, i64 r, i64 c) {
    return K.px + (size_t)(c / KEPT_BW) * KEPT_BLOCK + (size_t)r * KEPT_BW + (size_t)(c % KEPT_BW);
}

struct kept_store {
    std::atomic<bool> busy{false};
    kept_layer L[3];
    u32 scratch[KEPT_H * KEPT_W];
};

kept_store KEPT;
std::atomic<bool> KEPT_ON{true};
std::atomic<bool> KEPT_NARROW{false};  // whole ring blocks copied four columns at a time even with AVX2
std::atomic<i64> KEPT_COPIES{0};  // layers copied from their kept pictures

// Paints layer columns [x, x + n) into the scratch (n words a row) as the
// canvas of the kept rows r0 .. r0 + h - 1 of a picture whose ground row is
// gy, cleared to KEPT_NONE first, at the scale of the world's canvas; the
// world's canvas is put back afterwards.
void paint_scratch(pl_world *W, i32 gy, i32 layer, i32 lo, i32 hi, u32 col, i32 far, i64 x, i32 len, i32 n, i64 r0,
                   i32 h, bg_rec *rec, i32 pad, i32 blades, const i32 *known, i32 *run_y = nullptr,
                   u32 *run_c = nullptr) {
    u32 *const sp = KEPT.scratch;
    std::fill(sp, sp + (size_t)n * h, KEPT_NONE);
    u32 *const px = W->px;
    const i32 w = W->w, ch = W->h, cdy = W->cam_dy;
    W->px = sp;
    W->w = n;
    W->h = h;
    W->cam_dy = (i32)(-(i64)kept_y0(gy) - r0);
    paint_layer(W, layer, lo, hi, col, far, x, len, (f32)ch / 180.0f, false, rec, pad, blades, known, run_y, run_c);
    W->px = px;
    W->w = w;
    W->h = ch;
    W->cam_dy = cdy;
}

// Whether a hill segment's profile (the only one the mountain amount
// changes) reaches any of the layer columns x0 .. x1: a segment blends with
// both neighbours near its ends.
bool hills_near(const pl_world *W, i64 x0, i64 x1, i32 len) {
    const i64 k0 = fdiv(x0, len), k1 = fdiv(x1, len), full = seg_full_from(len);
    if (k1 - k0 > 64) return true;
    for (i64 k = k0; k <= k1; ++k) {
        const i64 a = k * len, b = a + len;
        if (bg_style_seg(W, (i32)k) == BG_HILLS) return true;
        // The first and last `full` columns blend with the neighbour.
        if (x0 < a + full && x1 >= a && bg_style_seg(W, (i32)(k - 1)) == BG_HILLS) return true;
        if (x1 >= b - full && x0 < b && bg_style_seg(W, (i32)(k + 1)) == BG_HILLS) return true;
    }
    return false;
}

// n words from src to dst, four at a time.
inline void kept_words(u32 *__restrict dst, const u32 *__restrict src, i64 n) {
    i64 j = 0;
#if defined(__SSE2__)
    for (; j + 4 <= n; j += 4) _mm_storeu_si128((__m128i *)(dst + j), _mm_loadu_si128((const __m128i *)(src + j)));
#endif
    for (; j < n; ++j) dst[j] = src[j];
}

// The scratch's rows ra .. rb - 1 of n words a row (layer columns [x, x +
// n); scratch row 0 is kept row r0) put into the kept rows ra .. rb - 1 of
// K's ring, and the ring's rows fa .. ra - 1 of those columns cleared to
// KEPT_NONE. Block by block, each block's rows in order.
void scratch_to_ring(kept_layer &K, const u32 *sp, i64 x, i32 n, i64 r0, i64 fa, i64 ra, i64 rb) {
    constexpr i64 M = KEPT_W - 1;
    for (i32 j = 0; j < n;) {
        const i64 c0 = (x + j) & M;
        const i32 m = (i32)std::min<i64>(n - j, KEPT_BW - c0 % KEPT_BW);
        u32 *d = ring_at(K, fa, c0);
        for (i64 r = fa; r < ra; ++r, d += KEPT_BW) std::fill(d, d + m, KEPT_NONE);
        const u32 *src = sp + (size_t)(ra - r0) * n + j;
        for (i64 r = ra; r < rb; ++r, d += KEPT_BW, src += n) kept_words(d, src, m);
        j += m;
    }
}

// Whether any of the layer columns x0 .. x1 lies in a city segment.
bool city_near(const pl_world *W, i64 x0, i64 x1, i32 len) {
    const i64 k0 = fdiv(x0, len), k1 = fdiv(x1, len);
    if (k1 - k0 > 64) return true;
    for (i64 k = k0; k <= k1; ++k)
        if (bg_style_seg(W, (i32)k) == BG_CITY) return true;
    return false;
}

// The columns to look for items beyond a piece [x, x + n): an item picked
// at zero edge fade stands within a cell of a segment's end, so only
// pieces near one need the wider look.
i32 kept_pad(i64 x, i32 n, i32 len) {
    const i64 lo = x - 2 * KEPT_PAD, hi = x + n + 2 * KEPT_PAD;
    const i64 a = (fdiv(lo - 1, len) + 1) * len;  // the first segment end from lo on
    return a <= hi ? KEPT_PAD : 0;
}

// Forgets the turbines whose square reaches layer columns [x, x + n): the
// picture there is painted anew.
void kept_turb_drop(kept_layer &K, i64 x, i64 n) {
    for (kept_turb &T : K.turb)
        if (T.ok && T.x + KT_R >= x && T.x - KT_R < x + n) T.ok = false;
}

// The runs of one colour down to the fill's end of ring columns [x, x + n)
// as a painting of them gave them (run_y, run_c: paint_layer's, layer
// rows): a column the fill reached takes its run, a column it did not
// keeps the one it had (then no row of the run was painted, nor is one
// read before the next painting).
void kept_runs(kept_layer &K, i64 x, i32 n, const i32 *run_y, const u32 *run_c) {
    constexpr i64 M = KEPT_W - 1;
    constexpr i32 fe = KEPT_H - KEPT_BELOW;
    const i64 y0 = kept_y0(K.key.gy);
    for (i32 j = 0; j < n; ++j) {
        if (run_y[j] == INT32_MIN) continue;
        const i64 c = (x + j) & M;
        K.ffrom[c] = (i16)std::clamp<i64>((i64)run_y[j] - y0, 0, fe);
        K.fcol[c] = run_c[j];
    }
}

// Painting kept rows [ry0, ry1) of ring columns [x, x + n) ends their runs
// down to the fill's end below those rows.
void kept_runs_cut(kept_layer &K, i64 x, i64 n, i64 ry0, i64 ry1) {
    constexpr i64 M = KEPT_W - 1;
    constexpr i32 fe = KEPT_H - KEPT_BELOW;
    if (ry0 >= fe || ry1 <= ry0) return;
    const i16 cut = (i16)std::min<i64>(ry1, fe);
    for (i64 j = 0; j < n; ++j) {
        const i64 c = (x + j) & M;
        K.ffrom[c] = std::max(K.ffrom[c], cut);
    }
}

// Paints layer columns [x, x + n) (n <= KEPT_W) of the kept image K,
// recording its volatile columns in K.rec; items are looked for pad
// columns further each side.
void kept_paint(pl_world *W, kept_layer &K, i32 layer, i32 lo, i32 hi, u32 col, i32 far, i32 len, i64 x, i32 n,
                i32 pad, i32 hmax, const i32 *known) {
    if (n <= 0) return;
    kept_turb_drop(K, x, n);
    constexpr i64 M = KEPT_W - 1;
    if (!K.ready) {
        // Every ring row outside a column's [top, end) holds KEPT_NONE.
        std::fill(K.px, K.px + (size_t)KEPT_H * KEPT_W, KEPT_NONE);
        std::fill(K.top, K.top + KEPT_W, (i16)KEPT_H);
        std::fill(K.end, K.end + KEPT_W, (i16)0);
        std::fill(K.opq, K.opq + KEPT_W, (i16)KEPT_H);
        std::fill(K.ffrom, K.ffrom + KEPT_W, (i16)(KEPT_H - KEPT_BELOW));
        std::fill(K.fcol, K.fcol + KEPT_W, KEPT_NONE);
        K.ready = true;
    }
    // The piece is painted on a canvas of kept rows ra .. KEPT_H - 1 (the
    // last KEPT_BELOW rows under the ground row), at the real canvas's
    // scale: first from a little above the highest ridge an item reaching
    // the piece may stand on (hmax) with the tallest item on it, and over
    // all KEPT_H rows when something reached that row after all.
    constexpr i32 h = KEPT_H;
    const i32 fe = h - KEPT_BELOW;  // the fill's end
    const i32 ch = W->h;
    u32 *const sp = KEPT.scratch;
    i32 ra = std::max(0, fe - hmax - (i32)((f32)KEPT_ITEM_ROWS.load(std::memory_order_relaxed) * ((f32)ch / 180.0f)) - 8);
    i32 r0 = 0, r1 = 0;
    i32 ct[KEPT_W], ce[KEPT_W], cu[KEPT_W], run_y[KEPT_W];
    u32 run_c[KEPT_W];
    for (;;) {
        const i32 ph = h - ra;
        paint_scratch(W, K.key.gy, layer, lo, hi, col, far, x, len, n, ra, ph, &K.rec, pad, BG_BLADES, known, run_y,
                      run_c);
        // Per column, in one pass down the rows: the first painted row
        // (h: none), one past the last, and one past the last unpainted
        // row above the fill's end.
        for (i32 j = 0; j < n; ++j) {
            ct[j] = h;
            ce[j] = 0;
            cu[j] = ra;
        }
        i32 empty = ra;  // one past the last row with nothing painted above the fill's end
        for (i32 r = ra; r < h; ++r) {
            const u32 *const row = sp + (size_t)(r - ra) * n;
            const bool above = r < fe;
            // A row with nothing painted (most rows above the items) only
            // moves every column's last unpainted row, done at the end.
            if (above) {
                u32 any = 0;
                for (i32 j0 = 0; j0 < n; j0 += 16) {
                    const i32 m = std::min(16, n - j0);
                    for (i32 j = j0; j < j0 + m; ++j) any |= row[j] ^ KEPT_NONE;
                    if (any != 0) break;
                }
                if (any == 0) {
                    empty = r + 1;
                    continue;
                }
            }
            i32 j = 0;
#if defined(__SSE2__)
            const __m128i none = _mm_set1_epi32((i32)KEPT_NONE), hh = _mm_set1_epi32(h);
            const __m128i rr = _mm_set1_epi32(r), r1v = _mm_set1_epi32(r + 1);
            for (; j + 4 <= n; j += 4) {
                const __m128i un = _mm_cmpeq_epi32(_mm_loadu_si128((const __m128i *)(row + j)), none);
                const __m128i t = _mm_loadu_si128((const __m128i *)(ct + j));
                const __m128i e = _mm_loadu_si128((const __m128i *)(ce + j));
                // The first painted row: taken while none is known yet.
                const __m128i tn = _mm_andnot_si128(un, _mm_cmpeq_epi32(t, hh));
                _mm_storeu_si128((__m128i *)(ct + j), _mm_or_si128(_mm_and_si128(tn, rr), _mm_andnot_si128(tn, t)));
                _mm_storeu_si128((__m128i *)(ce + j), _mm_or_si128(_mm_and_si128(un, e), _mm_andnot_si128(un, r1v)));
                if (above) {
                    const __m128i u = _mm_loadu_si128((const __m128i *)(cu + j));
                    _mm_storeu_si128((__m128i *)(cu + j), _mm_or_si128(_mm_and_si128(un, r1v), _mm_andnot_si128(un, u)));
                }
            }
#endif
            for (; j < n; ++j) {
                const bool p = row[j] != KEPT_NONE;
                ct[j] = p && ct[j] == h ? r : ct[j];
                ce[j] = p ? r + 1 : ce[j];
                if (above) cu[j] = p ? cu[j] : r + 1;
            }
        }
        for (i32 j = 0; j < n; ++j) cu[j] = std::max(cu[j], empty);
        // The rows the piece painted (kept rows; none: r0 = r1 = h).
        r0 = h;
        r1 = 0;
        for (i32 j = 0; j < n; ++j) {
            r0 = std::min(r0, ct[j]);
            r1 = std::max(r1, ce[j]);
        }
        if (r1 <= r0) r1 = r0 = h;
        if (ra == 0 || r0 > ra || r1 <= r0) break;
        ra = 0;
    }
    // Something reaching the piece's top or bottom row may reach beyond it.
    if ((r0 == 0 && r1 > 0) || r1 == h) K.rec.over = true;
    // Those rows and the ones its columns held before.
    i32 c0r = r0, c1r = r1;
    for (i32 j = 0; j < n; ++j) {
        const i64 c = (x + j) & M;
        c0r = std::min<i32>(c0r, K.top[c]);
        c1r = std::max<i32>(c1r, K.end[c]);
    }
    // Above the piece nothing is painted.
    if (c1r > c0r) scratch_to_ring(K, sp, x, n, ra, c0r, std::clamp(ra, c0r, c1r), c1r);
    for (i32 j = 0; j < n; ++j) {
        const i64 c = (x + j) & M;
        i32 t = ct[j], e = ce[j];
        // The painted run ending at the fill's end (none: q = fe).
        const i32 q = e >= fe ? cu[j] : fe;
        if (t >= e) t = h, e = 0;
        K.top[c] = (i16)t;
        K.end[c] = (i16)e;
        K.opq[c] = (i16)q;
        K.ffrom[c] = (i16)fe;
    }
    kept_runs(K, x, n, run_y, run_c);
}

// Paints kept rows [ry0, ry1) of layer columns [x, x + n) again (items that
// move with the clock): every pixel there is painted anew, the rest of the
// columns stays; their first and last painted rows only widen, and the
// run of painted rows down to the fill's end is taken to start below them.
void kept_paint_rows(pl_world *W, kept_layer &K, i32 layer, i32 lo, i32 hi, u32 col, i32 far, i32 len, i64 x,
                     i32 n, i64 ry0, i64 ry1, const i32 *known) {
    ry0 = std::max<i64>(ry0, 0);
    ry1 = std::min<i64>(ry1, KEPT_H);
    if (n <= 0 || ry1 <= ry0) return;
    kept_turb_drop(K, x, n);
    constexpr i64 M = KEPT_W - 1;
    const i32 h = (i32)(ry1 - ry0);
    u32 *const sp = KEPT.scratch;
    paint_scratch(W, K.key.gy, layer, lo, hi, col, far, x, len, n, ry0, h, &K.rec, 0, BG_BLADES, known);
    const i32 fe = KEPT_H - KEPT_BELOW;
    scratch_to_ring(K, sp, x, n, ry0, ry0, ry0, ry0 + h);
    kept_runs_cut(K, x, n, ry0, ry1);
    for (i32 j = 0; j < n; ++j) {
        const i64 c = (x + j) & M;
        i32 t = 0;
        while (t < h && sp[(size_t)t * n + j] == KEPT_NONE) ++t;
        i32 e = h;
        while (e > t && sp[(size_t)(e - 1) * n + j] == KEPT_NONE) --e;
        if (t < e) {
            K.top[c] = (i16)std::min<i64>(K.top[c], ry0 + t);
            K.end[c] = (i16)std::max<i64>(K.end[c], ry0 + e);
        }
        if (ry0 < fe && ry1 > K.opq[c]) K.opq[c] = (i16)std::min<i64>(ry1, fe);
    }
}

// The pixels of turbine T's blades at the clock t, each once through
// put(dx, dy), the offsets from the hub.
template <class F>
void kept_blade_px(const kept_turb &T, f64 t, F put) {
    for (i32 b = 0; b < 4; ++b) {
        f64 cs, sn;
        bg_blade(t, T.plot, b, &cs, &sn);
        const i32 ax = sn > 0.3 ? 1 : 0, by = cs <= 0.3 ? 1 : 0;
        for (i32 d = 2; d <= T.BL; ++d) {
            const i32 dx = (i32)bg_floor((f64)d * cs + 0.5), dy = (i32)bg_floor((f64)d * sn + 0.5);
            put(dx, dy);
            if (d > T.BL / 2) put(dx + ax, dy + by);
        }
    }
}

// T's blade pixels at the clock t into bx, by; returns their count.
i32 kept_blade_list(const kept_turb &T, f64 t, int8_t *bx, int8_t *by) {
    i32 n = 0;
    kept_blade_px(T, t, [&](i32 dx, i32 dy) {
        bx[n] = (int8_t)dx;
        by[n] = (int8_t)dy;
        ++n;
    });
    return n;
}

// T's blade pixels at the clock t noted as the ones in the ring.
void kept_blade_note(kept_turb &T, f64 t) {
    T.nb = kept_blade_list(T, t, T.bx, T.by);
    T.t = t;
}

// Paints kept rows [ra, rb) of the held layer columns [x, x + n) again,
// as far as the columns hold rows there, after the key changed only in its
// colours: which pixels a layer paints does not depend on them, so every
// pixel there takes its colour at this key and at the clock W->t, and each
// column keeps its first, last and opaque rows, but for the places that
// follow the clock (K.rec): their rows are painted too, and their columns'
// rows widened as when such a place alone is painted again. Where nothing
// is painted the ring holds KEPT_NONE, and the painting leaves it so.
// The rows are painted with no blades: a turbine whose square lies in the
// columns takes the square's pixels there from the painting and its blades
// from the square's mask, and any other turbine there is painted again on
// its own.
void kept_recolour(pl_world *W, kept_layer &K, i32 layer, i32 lo, i32 hi, u32 col, i32 far, i32 len, i64 x, i32 n,
                   i32 ra, i32 rb, const i32 *known) {
    if (n <= 0) return;
    constexpr i64 M = KEPT_W - 1;
    i32 r0 = KEPT_H, r1 = 0;
    for (i32 j = 0; j < n; ++j) {
        const i64 c = (x + j) & M;
        r0 = std::min<i32>(r0, K.top[c]);
        r1 = std::max<i32>(r1, K.end[c]);
    }
    const i64 ky0 = kept_y0(K.key.gy);
    for (i32 i = 0; i < K.rec.n; ++i)
        if (K.rec.x1[i] >= x && K.rec.x0[i] < x + n) {
            r0 = (i32)std::clamp<i64>(K.rec.y0[i] - ky0, 0, r0);
            r1 = (i32)std::clamp<i64>(K.rec.y1[i] + 1 - ky0, r1, KEPT_H);
        }
    r0 = std::max(r0, ra);
    r1 = std::min(r1, rb);
    if (r1 <= r0) return;
    // A square reaching those rows but not lying in the columns is
    // forgotten.
    for (kept_turb &T : K.turb)
        if (T.ok && T.x + KT_R >= x && T.x - KT_R < x + n && T.hy + KT_R >= r0 && T.hy - KT_R < r1 &&
            (T.x - KT_R < x || T.x + KT_R >= x + n))
            T.ok = false;
    const i32 h = r1 - r0;
    u32 *const sp = KEPT.scratch;
    bg_rec scrap;
    i32 run_y[KEPT_W];
    u32 run_c[KEPT_W];
    paint_scratch(W, K.key.gy, layer, lo, hi, col, far, x, len, n, r0, h, &scrap, 0, BG_NO_BLADES, known, run_y, run_c);
    if (scrap.edge) K.rec.edge = true;
    scratch_to_ring(K, sp, x, n, r0, r0, r0, r0 + h);
    kept_runs(K, x, n, run_y, run_c);
    // The squares' rows painted: their pixels with no blades, the blade
    // colour, and the blades at this clock where they show.
    const u32 bc = bg_blade_colour(layer, night_k(W), col);
    for (kept_turb &T : K.turb) {
        if (!T.ok || T.hy + KT_R < r0 || T.hy - KT_R >= r1 || T.x - KT_R < x || T.x + KT_R >= x + n) continue;
        for (i32 dy = -KT_R; dy <= KT_R; ++dy) {
            const i64 r = T.hy + dy;
            if (r < r0 || r >= r1) continue;
            std::copy_n(sp + (size_t)(r - r0) * n + (T.x - KT_R - x), KT_N, T.bg + (dy + KT_R) * KT_N);
        }
        T.bc = bc;
        kept_blade_px(T, W->t, [&](i32 dx, i32 dy) {
            const i64 r = T.hy + dy;
            if (r >= r0 && r < r1 && T.vis[(dy + KT_R) * KT_N + dx + KT_R])
                *ring_at(K, r, (T.x + dx) & M) = bc;
        });
        kept_runs_cut(K, T.x - KT_R, KT_N, T.hy - KT_R, T.hy + KT_R + 1);
        kept_blade_note(T, W->t);
    }
    // The other turbines' places in those rows, painted again with their
    // blades.
    for (i32 i = 0; i < K.rec.n; ++i) {
        if (K.rec.kind[i] != bg_rec::TURBINE) continue;
        const i32 BL = K.rec.arg2[i];
        const i64 tx = K.rec.x0[i] + BL + 4, thy = K.rec.y0[i] + BL + 3 - ky0;
        bool sq = false;
        for (const kept_turb &T : K.turb)
            sq = sq || (T.ok && T.x == tx && T.hy == thy && T.plot == K.rec.arg[i] && T.BL == BL);
        const i64 p0 = std::max(K.rec.x0[i], x), p1 = std::min(K.rec.x1[i] + 1, x + n);
        const i64 q0 = std::max<i64>(K.rec.y0[i] - ky0, r0), q1 = std::min<i64>(K.rec.y1[i] + 1 - ky0, r1);
        if (sq || p1 <= p0 || q1 <= q0) continue;
        kept_paint_rows(W, K, layer, lo, hi, col, far, len, p0, (i32)(p1 - p0), q0, q1,
                        known ? known + (p0 - x) : nullptr);
    }
    const i32 fe = KEPT_H - KEPT_BELOW;
    for (i32 i = 0; i < K.rec.n; ++i) {
        const i64 a = std::max(K.rec.x0[i], x), b = std::min(K.rec.x1[i] + 1, x + n);
        const i64 ry0 = std::max<i64>(K.rec.y0[i] - ky0, r0), ry1 = std::min<i64>(K.rec.y1[i] + 1 - ky0, r1);
        if (b <= a || ry1 <= ry0) continue;
        for (i64 xc = a; xc < b; ++xc) {
            const i64 c = xc & M;
            K.top[c] = (i16)std::min<i64>(K.top[c], ry0);
            K.end[c] = (i16)std::max<i64>(K.end[c], ry1);
            if (ry0 < fe && ry1 > K.opq[c]) K.opq[c] = (i16)std::min<i64>(ry1, fe);
        }
    }
}

// The turbine of rec entry i moved to the clock W->t by itself, when its
// square lies inside the held columns [o, o + w) and in the kept rows and
// no other place that follows the clock reaches it: its square is worked
// out once (painted with no blades and with every blade pixel marked),
// then each frame the old blades give way to the square's pixels and the
// new ones are drawn where they show (nothing is drawn when the blades
// show the same pixels). 1: done; 0: paint the place again; -1 (only when
// fresh is false): no square yet, which fresh would make.
i32 kept_turb_move(pl_world *W, kept_layer &K, i32 layer, i32 lo, i32 hi, u32 col, i32 far, i32 len, i64 o, i32 w,
                   const bg_rec &v, i32 i, f64 t0, const i32 *ht, bool fresh) {
    const i32 BL = v.arg2[i];
    if (BL < 2 || BL + 1 > KT_R) return 0;
    const i64 x = v.x0[i] + BL + 4, hy = v.y0[i] + BL + 3 - kept_y0(K.key.gy);
    if (x - KT_R < o || x + KT_R >= o + w || hy - KT_R < 0 || hy + KT_R >= KEPT_H - KEPT_BELOW) return 0;
    for (i32 j = 0; j < v.n; ++j)
        if (j != i && v.x1[j] >= x - KT_R && v.x0[j] <= x + KT_R && v.y1[j] - kept_y0(K.key.gy) >= hy - KT_R &&
            v.y0[j] - kept_y0(K.key.gy) <= hy + KT_R)
            return 0;
    constexpr i64 M = KEPT_W - 1;
    kept_turb *T = nullptr;
    for (kept_turb &q : K.turb)
        if (q.ok && q.x == x && q.hy == hy && q.plot == v.arg[i] && q.BL == BL) T = &q;
    if (!T) {
        if (!fresh) return -1;
        for (kept_turb &q : K.turb)
            if (!q.ok) T = &q;
        if (!T) return 0;
        // The square painted twice: with no blades, and with every pixel a
        // blade may take marked.
        u32 *const sp = KEPT.scratch;
        bg_rec scrap;
        for (i32 pass = 0; pass < 2; ++pass) {
            paint_scratch(W, K.key.gy, layer, lo, hi, col, far, x - KT_R, len, KT_N, hy - KT_R, KT_N, &scrap, 0,
                          pass == 0 ? BG_NO_BLADES : BG_BLADE_SQUARE, ht + (x - KT_R - o));
            if (pass == 0)
                std::copy(sp, sp + KT_N * KT_N, T->bg);
            else
                for (i32 q = 0; q < KT_N * KT_N; ++q) T->vis[q] = sp[q] == BG_BLADE_MARK;
        }
        T->x = x;
        T->hy = hy;
        T->plot = v.arg[i];
        T->BL = BL;
        kept_blade_note(*T, t0);
        T->bc = bg_blade_colour(layer, night_k(W), col);
        T->ok = true;
        // Every row of the square may change between painted and not.
        const i32 fe = KEPT_H - KEPT_BELOW;
        for (i64 c = x - KT_R; c <= x + KT_R; ++c) {
            const i64 rc = c & M;
            K.top[rc] = (i16)std::min<i64>(K.top[rc], hy - KT_R);
            K.end[rc] = (i16)std::max<i64>(K.end[rc], hy + KT_R + 1);
            K.opq[rc] = (i16)std::max<i64>(K.opq[rc], std::min<i64>(hy + KT_R + 1, fe));
        }
    }
    auto ring = [&](i32 dx, i32 dy) -> u32 & {
        return *ring_at(K, T->hy + dy, (T->x + dx) & M);
    };
    // The blades at this clock; the same pixels as in the ring: nothing
    // to draw.
    int8_t nx[sizeof T->bx], ny[sizeof T->by];
    const i32 nn = kept_blade_list(*T, W->t, nx, ny);
    if (nn == T->nb && std::equal(nx, nx + nn, T->bx) && std::equal(ny, ny + nn, T->by)) {
        T->t = W->t;
        return 1;
    }
    for (i32 k = 0; k < T->nb; ++k) {
        const i32 dx = T->bx[k], dy = T->by[k];
        ring(dx, dy) = T->bg[(dy + KT_R) * KT_N + dx + KT_R];
    }
    for (i32 k = 0; k < nn; ++k) {
        const i32 dx = nx[k], dy = ny[k];
        const i32 q = (dy + KT_R) * KT_N + dx + KT_R;
        if (T->vis[q]) ring(dx, dy) = T->bc;
    }
    kept_runs_cut(K, T->x - KT_R, KT_N, T->hy - KT_R, T->hy + KT_R + 1);
    T->nb = nn;
    std::copy(nx, nx + nn, T->bx);
    std::copy(ny, ny + nn, T->by);
    T->t = W->t;
    return 1;
}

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

}  // namespace

void bg_kept_use(bool on) { KEPT_ON.store(on, std::memory_order_relaxed); }

bool bg_kept_copy_narrow(bool on) { return KEPT_NARROW.exchange(on, std::memory_order_relaxed); }

i64 bg_kept_copies() { return KEPT_COPIES.load(std::memory_order_relaxed); }

void bg_kept_item_rows(i32 rows) { KEPT_ITEM_ROWS.store(rows < 0 ? KEPT_ITEM_H : rows, std::memory_order_relaxed); }

namespace {

// What a layer's frame leaves for the canvas: its kept picture to copy
// down to bot (copy), or the layer to paint directly.
struct kept_job {
    bool copy = false;
    const kept_layer *K = nullptr;
    i64 o = 0;
    i32 bot[KEPT_W];  // canvas columns 0 .. w - 1
};

// Whether the caller now holds the kept pictures.
bool kept_take() {
    if (!KEPT_ON.load(std::memory_order_relaxed)) return false;
    bool idle = false;
    return KEPT.busy.compare_exchange_strong(idle, true, std::memory_order_acquire);
}

void kept_give(bool mine) {
    if (mine) KEPT.busy.store(false, std::memory_order_release);
}

// A layer's frame of its kept picture (mine: the caller holds the kept
// pictures): keeps the picture and paints into it what changed, and says
// in job whether the canvas is to take it or the layer is painted
// directly. Nothing is put on the canvas.
void kept_frame(pl_world *W, i32 layer, i32 lo, i32 hi, u32 col, i32 far, f64 parallax, bool mine, kept_job *job) {
    job->copy = false;
    const i64 o = bg_layer_origin(W->cam_x, parallax);
    const i32 len = bg_seg_len(parallax);
    const i32 w = W->w, h = W->h;
    kept_key key;
    key.seed = W->seed;
    key.h = h;
    key.gy = W->ground_y;
    key.lo = lo;
    key.hi = hi;
    key.len = len;
    key.far = far;
    key.col = col;
    key.nk = std::bit_cast<u32>(night_k(W));
    // The sky colours reach only city windows and far city walls.
    const bool city = city_near(W, o - 128, o + w + 128, len);
    key.sky_mid = city ? pal_sky_mid(W) : 0u;
    key.sky_low = city ? pal_sky_low(W) : 0u;
    key.snow = pal_snow(W);
    key.snowy = far != 0 && pal_snow_k(W) > 0.5f;  // all the fill reads of it
    const bool fits = w >= 1 && w <= KEPT_W && h >= 1 && h <= KEPT_H && W->ground_y > -(1 << 28) &&
                      W->ground_y < (1 << 28) && ((col | key.sky_mid | key.sky_low | key.snow) >> 24) == 0;
    if (!mine || !fits) return;
    kept_layer &K = KEPT.L[layer];
    // A key seen for the first time paints directly: keys that change every
    // frame never pay for a kept image.
    bool direct = false;
    // A picture thrown away soon after it was made was not worth making:
    // the next one waits for twice as many calm frames.
    auto lose = [&K] {
        if (K.valid) K.need = K.life < KEPT_LIFE ? std::min(2 * K.need, KEPT_NEED_MAX) : KEPT_CALM;
        K.valid = false;
        K.ahead = false;
    };
    // Any other key that held a while and changes where the picture's rows
    // lie the same (the night factor moving with the hour) paints the
    // window again into the picture instead of throwing it away.
    bool repaint = false;
    // A key that changed only in its colours (every few frames of a
    // theme's blend, in a flight or a dive) keeps the picture whenever it
    // happens: the rows a frame copies are painted again with the new
    // colours when it copies them. It counts as the same key for the calm
    // frames a new picture waits for.
    bool recolour = false;
    K.held = std::min(K.held + 1, 1 << 20);
    if (K.have_key && !(K.key == key) && kept_same_shape(K.key, key)) {
        K.key = key;
        recolour = K.valid;
    } else if (K.have_key && !(K.key == key) && K.valid && K.held > KEPT_HOLD && K.key.h == key.h &&
               K.key.gy == key.gy) {
        K.key = key;
        K.held = 0;
        repaint = true;
    }
    if (!K.have_key || !(K.key == key)) {
        K.held = 0;
        K.key = key;
        K.have_key = true;
        lose();
        direct = true;
    }
    if (K.skip > 0) {
        --K.skip;
        direct = true;
    }
    // A picture is worth keeping once the key has held and the layer has
    // moved little for a few frames; a layer moving by more than an eighth
    // of the canvas a frame (a jump, a flight) is painted directly.
    const i64 moved = K.last_o > o ? K.last_o - o : o - K.last_o;
    K.last_o = o;
    const bool calm = !direct && moved <= w / 8;
    K.calm = calm ? std::min(K.calm + 1, 1000) : 0;
    if (!calm) lose();
    if (!K.valid && K.calm < K.need) direct = true;
    // A layer the later ones mostly hide is cheaper painted directly (it
    // skips what they cover, or clips away a layer off the canvas): kept
    // only while at least a quarter of the canvas rows between its highest
    // ridge and the ground show.
    const pl_cover *fcv = frame_cover(W, COVER_FAR + layer);
    if (!direct && fcv && fcv->n == w) {
        const i64 top = std::max<i64>((i64)W->ground_y - hi + W->cam_dy, 0);
        const i64 end = std::min<i64>((i64)W->ground_y + W->cam_dy, h);
        i64 shown = 0;
        if (end > top) {
            // Rows 0 .. h of at most KEPT_W columns: the sum fits 32 bits.
            const i32 *const fr = fcv->row;
            const i32 t32 = (i32)top, e32 = (i32)end;
            i32 sh = 0;
            for (i32 x = 0; x < w; ++x) sh += std::max(0, std::min(fr[x], e32) - t32);
            shown = sh;
        }
        if (end <= top || 4 * shown < (end - top) * w) {
            direct = true;
            lose();
            K.calm = 0;
        }
    }
    if (direct) return;
    // This frame's ridge heights over the canvas.
    i32 ht_own[KEPT_W];
    const i32 *ht = ht_own;
    const pl_ridge *fr = frame_ridge(W, layer);
    if (fr && fr->lo == lo && fr->hi == hi && fr->len == len && fr->o == o && fr->n == w)
        ht = fr->ht;
    else
        bg_height_run(W, o, w, layer, lo, hi, len, ht_own);
    constexpr i64 M = KEPT_W - 1;
    // This frame's ridges of layer columns [x, x + n) when the window holds
    // them all.
    auto known = [&](i64 x, i64 n) -> const i32 * { return x >= o && x + n <= o + w ? ht + (x - o) : nullptr; };
    // The highest ridge within an item's reach of the window: the table's
    // columns and those worked out just beyond both its ends.
    auto window_hmax = [&] {
        i32 hm = 0, side[KEPT_REACH];
        for (i32 x = 0; x < w; ++x) hm = std::max(hm, ht[x]);
        bg_height_run(W, o - KEPT_REACH, KEPT_REACH, layer, lo, hi, len, side);
        for (i32 x : side) hm = std::max(hm, x);
        bg_height_run(W, o + w, KEPT_REACH, layer, lo, hi, len, side);
        for (i32 x : side) hm = std::max(hm, x);
        return hm;
    };
    if (!K.valid || repaint || o >= K.x1 || o + w <= K.x0) {
        if (!K.valid) K.life = 0;
        K.ahead = false;
        K.rec = bg_rec();
        kept_paint(W, K, layer, lo, hi, col, far, len, o, w, kept_pad(o, w, len), window_hmax(), ht);
        K.stale = KEPT_H;
    } else {
        // New colours reach the rows the copy reads, and those only,
        // when it reads them.
        if (recolour) K.stale = 0;
        // Volatile columns no longer in view are dropped.
        i32 m = 0;
        for (i32 i = 0; i < K.rec.n; ++i)
            if (K.rec.x1[i] >= o && K.rec.x0[i] < o + w) {
                K.rec.x0[m] = K.rec.x0[i];
                K.rec.x1[m] = K.rec.x1[i];
                K.rec.y0[m] = K.rec.y0[i];
                K.rec.y1[m] = K.rec.y1[i];
                K.rec.kind[m] = K.rec.kind[i];
                K.rec.arg[m] = K.rec.arg[i];
                K.rec.arg2[m] = K.rec.arg2[i];
                ++m;
            }
        K.rec.n = m;
        // The columns painted ahead that came into view join the held ones
        // as they are: painted with this key and this amount (so over
        // these very ridges, which this frame's table gives), with no
        // place that follows the clock.
        const u32 mnow = W->pal[PW_MOUNT];
        if (K.ahead && K.ax0 == K.x1 && o >= K.x0 && K.akey == key && K.amount == mnow && K.mount == mnow) {
            const i64 e = std::min(o + w, K.ax1);
            for (i64 x = K.x1; x < e; ++x) K.ht[x & M] = ht[x - o];
            K.x1 = std::max(K.x1, e);
            K.ax0 = K.x1;
            K.ahead = K.ax0 < K.ax1;
            K.used = true;
        } else {
            // Columns painted ahead and dropped before any was taken (the
            // colours or the amount moving every few frames): none are
            // painted ahead for a while.
            if (K.ahead && !K.used) K.wait = KEPT_AHEAD_WAIT;
            K.ahead = false;
        }
        K.wait = std::max(K.wait - 1, 0);
        // Columns to paint again, as layer column ranges: those held whose
        // ridge changed (with every column within an item's reach), and
        // the volatile ones when the clock moved.
        i64 dx0[2 * bg_rec::MAX + 12], dx1[2 * bg_rec::MAX + 12];
        i32 nd = 0;
        const i64 h0 = std::max(K.x0, o), h1 = std::min(K.x1, o + w);
        bool over = false;
        for (i64 x = h0; x < h1; ++x) {
            // Equal columns eight at a time, up to the ring's wrap.
            for (i64 xe = std::min(h1, x + (KEPT_W - (x & M))); x + 8 <= xe;) {
                const i32 *const a = K.ht + (x & M), *const b = ht + (x - o);
                i32 diff = 0;
                for (i32 j = 0; j < 8; ++j) diff |= a[j] ^ b[j];
                if (diff != 0) break;
                x += 8;
            }
            if (x >= h1) break;
            if (K.ht[x & M] == ht[x - o]) continue;
            i64 e = x;
            while (e + 1 < h1 && K.ht[(e + 1) & M] != ht[e + 1 - o]) ++e;
            if (nd == 2 * bg_rec::MAX + 8) {
                over = true;
                break;
            }
            dx0[nd] = x - KEPT_REACH;
            dx1[nd] = e + KEPT_REACH;
            ++nd;
            x = e;
        }
        // Items read the ridges up to KEPT_REACH columns beyond the
        // window's ends, and at the columns that came into view, none of
        // which were compared above: with the mountain amount moved, those
        // are worked out with the amount the picture was painted with and
        // with this frame's, and the columns within an item's reach of one
        // that differs are painted again too.
        if (W->pal[PW_MOUNT] != K.mount && hills_near(W, o - KEPT_REACH, o + w + KEPT_REACH, len)) {
            const u32 now = W->pal[PW_MOUNT];
            for (i32 side = 0; side < 2; ++side) {
                const i64 s0 = side == 0 ? o - KEPT_REACH : std::min(h1, o + w);
                const i64 s1 = side == 0 ? std::max(h0, o) : o + w + KEPT_REACH;
                const i32 n = (i32)(s1 - s0);  // at most KEPT_REACH + w
                if (!hills_near(W, s0, s1 - 1, len)) continue;
                i32 was[KEPT_REACH + KEPT_W], cur[KEPT_REACH + KEPT_W];
                bg_height_run(W, s0, n, layer, lo, hi, len, cur);
                // The ridge profile reads the amount from the palette.
                W->pal[PW_MOUNT] = K.mount;
                bg_height_run(W, s0, n, layer, lo, hi, len, was);
                W->pal[PW_MOUNT] = now;
                i32 a = 0, b = n - 1;
                while (a < n && was[a] == cur[a]) ++a;
                if (a == n) continue;
                while (was[b] == cur[b]) --b;
                dx0[nd] = s0 + a - KEPT_REACH;
                dx1[nd] = s0 + b + KEPT_REACH;
                ++nd;
            }
        }
        // The columns that came into view.
        if (o < K.x0) {
            dx0[nd] = o;
            dx1[nd] = std::min(K.x0, o + w) - 1;
            ++nd;
        }
        // Moving on, the columns coming into view on the right are painted
        // with KEPT_AHEAD more (the ring holds them beside the window).
        const i32 ahead = o >= K.x0 && w + KEPT_AHEAD <= KEPT_W && K.wait == 0 ? KEPT_AHEAD : 0;
        bool fresh = false;  // columns ahead painted
        if (o + w > K.x1) {
            dx0[nd] = std::max(K.x1, o);
            dx1[nd] = o + w - 1 + ahead;
            ++nd;
            fresh = ahead > 0;
        }
        if (over) {
            K.ahead = false;
            K.rec = bg_rec();
            kept_paint(W, K, layer, lo, hi, col, far, len, o, w, kept_pad(o, w, len), window_hmax(), ht);
            K.stale = KEPT_H;
        } else {
            // Sorted, and pieces closer than KEPT_JOIN painted as one.
            for (i32 i = 1; i < nd; ++i)
                for (i32 j = i; j > 0 && dx0[j] < dx0[j - 1]; --j) {
                    std::swap(dx0[j], dx0[j - 1]);
                    std::swap(dx1[j], dx1[j - 1]);
                }
            i64 a = 0, b = -1;
            bool open = false;
            for (i32 i = 0; i <= nd; ++i) {
                if (i < nd && open && dx0[i] <= b + KEPT_JOIN) {
                    b = std::max(b, dx1[i]);
                    continue;
                }
                if (open) {
                    const i64 p0 = std::max(a, o), p1 = std::min(b + 1, o + w + ahead);
                    // Columns painted before were looked around then.
                    const bool seen = p0 >= K.x0 && p1 <= K.x1;
                    if (p1 > p0) {
                        // The highest ridge within an item's reach of the
                        // piece, where this frame's table covers it.
                        i32 hm = hi;
                        if (p0 - KEPT_REACH >= o && p1 + KEPT_REACH <= o + w) {
                            hm = 0;
                            for (i64 c = p0 - KEPT_REACH; c < p1 + KEPT_REACH; ++c) hm = std::max(hm, ht[c - o]);
                        }
                        kept_paint(W, K, layer, lo, hi, col, far, len, p0, (i32)(p1 - p0),
                                   seen ? 0 : kept_pad(p0, (i32)(p1 - p0), len), hm, known(p0, p1 - p0));
                    }
                }
                if (i < nd) {
                    a = dx0[i];
                    b = dx1[i];
                    open = true;
                }
            }
            if (fresh) {
                K.ahead = true;
                K.ax0 = o + w;
                K.ax1 = o + w + ahead;
                K.akey = key;
                K.amount = mnow;
                K.used = false;
                // A place that follows the clock is moved only in view:
                // none is painted ahead while one stands at the right edge.
                for (i32 i = 0; i < K.rec.n; ++i)
                    if (K.rec.x1[i] >= o + w) K.ahead = false;
                if (!K.ahead) K.wait = KEPT_AHEAD_WAIT;
            }
            // With the clock moved, the places that follow it, each alone
            // (a mast's light only when it went on or off, a turbine only
            // when a blade moved by a pixel).
            if (W->t != K.t) {
                const i64 y0 = kept_y0(K.key.gy);
                const bg_rec v = K.rec;
                const f32 t0 = (f32)K.t, t1 = (f32)W->t;
                for (i32 i = 0; i < v.n; ++i) {
                    if (v.kind[i] == bg_rec::MAST && bg_mast_lit(t0, v.arg[i]) == bg_mast_lit(t1, v.arg[i])) continue;
                    if (v.kind[i] == bg_rec::TURBINE) {
                        // A turbine with a square compares its blades
                        // with those it drew; the others first ask
                        // whether a blade moved by a pixel.
                        const i32 m = kept_turb_move(W, K, layer, lo, hi, col, far, len, o, w, v, i, K.t, ht, false);
                        if (m == 1) continue;
                        if (bg_turbine_same(K.t, W->t, v.arg[i], v.arg2[i])) continue;
                        if (m == -1 && kept_turb_move(W, K, layer, lo, hi, col, far, len, o, w, v, i, K.t, ht, true) == 1)
                            continue;
                    }
                    const i64 p0 = std::max(v.x0[i], o), p1 = std::min(v.x1[i] + 1, o + w);
                    if (p1 > p0)
                        kept_paint_rows(W, K, layer, lo, hi, col, far, len, p0, (i32)(p1 - p0), v.y0[i] - y0,
                                        v.y1[i] + 1 - y0, known(p0, p1 - p0));
                }
            }
        }
    }
    K.x0 = o;
    K.x1 = o + w;
    K.life = std::min(K.life + 1, 1 << 20);
    K.t = W->t;
    K.mount = W->pal[PW_MOUNT];
    {
        const i64 c0 = o & M;
        const i32 n1 = (i32)std::min<i64>(w, KEPT_W - c0);
        std::memcpy(K.ht + c0, ht, (size_t)n1 * sizeof(i32));
        std::memcpy(K.ht, ht + n1, (size_t)(w - n1) * sizeof(i32));
    }
    K.valid = true;
    // Down to the frame's cover of this layer, or the whole canvas.
    i32 *const bot = job->bot;
    if (fcv && fcv->n == w)
        std::copy(fcv->row, fcv->row + w, bot);
    else
        std::fill(bot, bot + w, h);
    if (K.stale < KEPT_H) {
        // The kept rows the copy reads at most (canvas row r shows kept
        // row r - off) take this key's colours first, with a few more so
        // that a camera moving on does not paint a few rows every frame.
        const i64 off = (i64)kept_y0(K.key.gy) + W->cam_dy;
        i32 mb = 0, me = 0;
        for (i32 x = 0; x < w; ++x) {
            mb = std::max(mb, bot[x]);
            me = std::max<i32>(me, K.end[(o + x) & M]);
        }
        const i64 need = std::min<i64>({(i64)me, (i64)mb - off, (i64)h - off});
        if (need > K.stale) {
            const i32 rb = (i32)std::min<i64>(need + KEPT_STALE_STEP, KEPT_H);
            kept_recolour(W, K, layer, lo, hi, col, far, len, o, w, K.stale, rb, ht);
            K.stale = rb;
        }
    }
    if (K.rec.edge || K.rec.over) {
        // An item at a segment's end is near: paint directly for a while.
        K.valid = false;
        K.ahead = false;
        K.rec = bg_rec();
        K.skip = KEPT_SKIP;
        return;
    }
    job->copy = true;
    job->K = &K;
    job->o = o;
}

// The canvas's part of a layer's frame: its kept picture copied, or the
// layer painted directly.
void kept_finish(pl_world *W, i32 layer, i32 lo, i32 hi, u32 col, i32 far, f64 parallax, const kept_job &job) {
    if (job.copy) {
        kept_blit(W, *job.K, job.o, job.bot);
        KEPT_COPIES.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    paint_layer(W, layer, lo, hi, col, far, bg_layer_origin(W->cam_x, parallax), bg_seg_len(parallax),
                (f32)W->h / 180.0f, true, nullptr, 0);
}

// The middle layer's copy (m) left off in each column where the near
// layer's copy (n), painted right after it, paints every row down to where
// the middle one stops: from the near picture's first row of its painted
// run down to the fill's end, where that run reaches the middle layer's
// bottom. Only the near layer's fill is in the frame's cover; its items
// standing on the ridge (trees, houses, towers) hide the middle layer too.
void kept_hide_under(const pl_world *W, kept_job *m, const kept_job &n) {
    constexpr i64 M = KEPT_W - 1;
    const kept_layer &K = *n.K;
    const i32 w = W->w;
    const i64 off = (i64)kept_y0(K.key.gy) + W->cam_dy;
    const i64 lim = std::min<i64>((i64)(KEPT_H - KEPT_BELOW) + off, W->h);  // the fill's end, or the canvas's
    for (i32 x = 0; x < w;) {
        // Columns up to the ring's wrap.
        const i64 c0 = (n.o + x) & M;
        const i32 run = (i32)std::min<i64>(w - x, KEPT_W - c0);
        const i16 *const q = K.opq + c0;
        const i32 *const nb = n.bot + x;
        i32 *const mb = m->bot + x;
        for (i32 j = 0; j < run; ++j) {
            const i64 a = std::max<i64>(q[j] + off, 0), b = std::min<i64>(lim, nb[j]);
            mb[j] = a < mb[j] && b >= mb[j] ? (i32)a : mb[j];
        }
        x += run;
    }
}

}  // namespace

void draw_bg_layer(pl_world *W, i32 layer, i32 lo, i32 hi, u32 col, i32 far, f64 parallax) {
    if (layer < 0 || layer > 2) return;
    const bool mine = kept_take();
    kept_job job;
    kept_frame(W, layer, lo, hi, col, far, parallax, mine, &job);
    kept_finish(W, layer, lo, hi, col, far, parallax, job);
    kept_give(mine);
}

void draw_bg_layers_near(pl_world *W, i32 lo1, i32 hi1, u32 col1, f64 par1, i32 lo2, i32 hi2, u32 col2, f64 par2) {
    const bool mine = kept_take();
    kept_job j1, j2;
    kept_frame(W, 1, lo1, hi1, col1, 0, par1, mine, &j1);
    // Painted directly, the middle layer goes first; its kept picture is
    // copied once the near layer's is ready (the near layer's frame puts
    // nothing on the canvas), down to where the near layer's copy hides it.
    if (!j1.copy) kept_finish(W, 1, lo1, hi1, col1, 0, par1, j1);
    kept_frame(W, 2, lo2, hi2, col2, 0, par2, mine, &j2);
    if (j1.copy) {
        if (j2.copy) kept_hide_under(W, &j1, j2);
        kept_finish(W, 1, lo1, hi1, col1, 0, par1, j1);
    }
    kept_finish(W, 2, lo2, hi2, col2, 0, par2, j2);
    kept_give(mine);
}
