// The skyline layers' kept images: each layer keeps the columns it showed
// last frame and paints only what changed (columns coming into view, ridges
// that moved, items that follow the clock, new colours), or sends the layer
// to be painted directly; draw_bg_layer and draw_bg_layers_near run a
// layer's frame through it.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "core/frame_ctx.h"
#include "skyline_kept.h"

namespace {

std::atomic<i32> KEPT_ITEM_ROWS{KEPT_ITEM_H};  // KEPT_ITEM_H, or what a test set

// Whether two keys differ at most in their colours: the pixels a layer
// paints, and where, are the same under both. The night factor moves only
// colours (lit windows are painted over their walls either way), but
// across the thresholds of BG_NK_SHAPE_THRESHOLDS: the masts' lights show,
// and follow the clock, above BG_NK_MAST_LIGHT.
bool kept_same_shape(const kept_key &a, const kept_key &b) {
    const f32 nka = std::bit_cast<f32>(a.nk), nkb = std::bit_cast<f32>(b.nk);
    bool lights = true;
    for (const f32 t : BG_NK_SHAPE_THRESHOLDS) lights = lights && bg_nk_same_side(nka, nkb, t);
    return a.seed == b.seed && a.h == b.h && a.gy == b.gy && a.lo == b.lo && a.hi == b.hi && a.len == b.len &&
           a.far == b.far && lights && a.snowy == b.snowy;
}

struct kept_store {
    std::atomic<bool> busy{false};
    kept_layer L[3];
    u32 scratch[KEPT_H * KEPT_W];
};

kept_store KEPT;
std::atomic<bool> KEPT_ON{true};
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
    bg_blade_px(t, T.plot, T.BL, put);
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
        const i64 tx = bg_rec_hub_x(K.rec, i), thy = bg_rec_hub_y(K.rec, i) - ky0;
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
    const i64 x = bg_rec_hub_x(v, i), hy = bg_rec_hub_y(v, i) - kept_y0(K.key.gy);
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

}  // namespace

void bg_kept_use(bool on) { KEPT_ON.store(on, std::memory_order_relaxed); }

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
    key.snowy = far != 0 && pal_snow_k(W) > BG_SNOW_CAPS;  // all the fill reads of it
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
