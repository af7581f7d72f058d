// Parallax skyline layers: a ridge line filled solid down to the ground row,
// whose landscape changes style every 1,500 px of camera travel (hills,
// meadow, forest, city, suburb, farm, mesa). The ridge profile blends into
// the neighbouring segment's near the segment ends; the fill is tinted by
// style and carries snow caps, field strips and mesa strata.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/frame_ctx.h"
#include "skyline_kept.h"

namespace {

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
                 bg_rec *rec, i32 pad, i32 blades, const i32 *known, i32 *run_y, u32 *run_c) {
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
    const bool snowy = far != 0 && pal_snow_k(W) > BG_SNOW_CAPS;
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
