// The frame cover's working-out (see cover.h); the frame's context it
// fills lives in core/frame_ctx.cpp.
#include "cover.h"

#include <algorithm>
#include <atomic>
#include <climits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "backdrop/pl_backdrop.h"
#include "core/pl_core.h"
#include "panels/pl_panels.h"

namespace {

constexpr i32 COVER_MAX_W = FRAME_CTX_MAX_W;

// The frame's context, which the bracket below fills.
pl_frame_ctx &COV = FRAME_CTX;

void stage_bounds(pl_cover *c) {
    i32 lo = INT32_MAX, hi = INT32_MIN;
    for (i32 x = 0; x < c->n; ++x) {
        lo = std::min(lo, c->row[x]);
        hi = std::max(hi, c->row[x]);
    }
    c->lo = lo;
    c->hi = hi;
}

// The fill of a skyline layer with ridge heights ht paints canvas rows
// gy - ht[x] + cam_dy down to min(gy + cam_dy, h) - 1 of every column x,
// opaquely. Down to the cover of its own stage that run is its own; it
// joins that cover only where it reaches it, and then covers every stage
// painted before it. The three skylines, nearest first, in one pass over
// the columns (cover_lower's rule, once per layer), which also turns the
// grass heights gh[x] into the terrain's canvas rows (the cover of the
// ground stage) and takes every stage's least and greatest entry.
//
// The rows are clamp(base - v, 0, h) with base = gy + cam_dy for a height
// v. Where base and base - h fit 32 bits that is v >= base ? 0 : (v <=
// base - h ? h : base - v) in 32-bit words (base - v then lies in 1..h-1),
// four columns at a time; other bases take the 64-bit sums one by one.
void stage_rows(const pl_world *W, const i32 *gh, const i32 *const ht[3]) {
    const i64 base = (i64)W->ground_y + W->cam_dy, h = W->h;
    const i64 ylim = std::min(base, h);
    const i32 n = W->w;
    i32 *const ground = COV.row[COVER_GROUND], *const near = COV.row[COVER_NEAR], *const far = COV.row[COVER_FAR],
               *const sky = COV.row[COVER_SKY];
    i32 *const out[COVER_STAGES] = {sky, far, near, ground};
    const i32 *const h2 = ht[2], *const h1 = ht[1], *const h0 = ht[0];
    i32 lo[COVER_STAGES], hi[COVER_STAGES];
    for (i32 s = 0; s < COVER_STAGES; ++s) {
        lo[s] = INT32_MAX;
        hi[s] = INT32_MIN;
    }
    i32 x = 0;
#if defined(__SSE2__)
    if (base - h >= INT32_MIN && base <= INT32_MAX) {
        const __m128i vb1 = _mm_set1_epi32((i32)(base - 1)), vbh1 = _mm_set1_epi32((i32)(base - h + 1));
        const __m128i vb = _mm_set1_epi32((i32)base), vh = _mm_set1_epi32((i32)h), vyl = _mm_set1_epi32((i32)ylim);
        // clamp(base - v, 0, h) of four heights.
        auto row_of = [&](__m128i v) {
            const __m128i top = _mm_cmpgt_epi32(v, vb1);    // v >= base: row 0
            const __m128i bot = _mm_cmplt_epi32(v, vbh1);   // v <= base - h: row h
            const __m128i mid = _mm_sub_epi32(vb, v);
            const __m128i r = _mm_or_si128(_mm_and_si128(bot, vh), _mm_andnot_si128(bot, mid));
            return _mm_andnot_si128(top, r);
        };
        // min and max four lanes at a time, as SSE2 lacks them for 32 bits.
        auto vmin = [](__m128i a, __m128i b) {
            const __m128i gt = _mm_cmpgt_epi32(a, b);
            return _mm_or_si128(_mm_and_si128(gt, b), _mm_andnot_si128(gt, a));
        };
        auto vmax = [](__m128i a, __m128i b) {
            const __m128i gt = _mm_cmpgt_epi32(a, b);
            return _mm_or_si128(_mm_and_si128(gt, a), _mm_andnot_si128(gt, b));
        };
        // c lowered to t where the cover reaches the fill (ylim >= c) and t < c.
        auto lower = [&](__m128i c, __m128i t) {
            const __m128i take = _mm_andnot_si128(_mm_cmpgt_epi32(c, vyl), _mm_cmplt_epi32(t, c));
            return _mm_or_si128(_mm_and_si128(take, t), _mm_andnot_si128(take, c));
        };
        __m128i vlo[COVER_STAGES], vhi[COVER_STAGES];
        for (i32 s = 0; s < COVER_STAGES; ++s) {
            vlo[s] = _mm_set1_epi32(INT32_MAX);
            vhi[s] = _mm_set1_epi32(INT32_MIN);
        }
        for (; x + 4 <= n; x += 4) {
            __m128i c = row_of(_mm_loadu_si128((const __m128i *)(gh + x)));
            __m128i v[COVER_STAGES];
            v[COVER_GROUND] = c;
            c = lower(c, row_of(_mm_loadu_si128((const __m128i *)(h2 + x))));
            v[COVER_NEAR] = c;
            c = lower(c, row_of(_mm_loadu_si128((const __m128i *)(h1 + x))));
            v[COVER_FAR] = c;
            c = lower(c, row_of(_mm_loadu_si128((const __m128i *)(h0 + x))));
            v[COVER_SKY] = c;
            for (i32 s = 0; s < COVER_STAGES; ++s) {
                _mm_storeu_si128((__m128i *)(out[s] + x), v[s]);
                vlo[s] = vmin(vlo[s], v[s]);
                vhi[s] = vmax(vhi[s], v[s]);
            }
        }
        for (i32 s = 0; s < COVER_STAGES; ++s) {
            alignas(16) i32 a[4], b[4];
            _mm_store_si128((__m128i *)a, vlo[s]);
            _mm_store_si128((__m128i *)b, vhi[s]);
            for (i32 k = 0; k < 4; ++k) {
                lo[s] = std::min(lo[s], a[k]);
                hi[s] = std::max(hi[s], b[k]);
            }
        }
    }
#endif
    for (; x < n; ++x) {
        i32 c = (i32)std::clamp<i64>(base - gh[x], 0, h);
        ground[x] = c;
        const i32 t2 = (i32)std::clamp<i64>(base - h2[x], 0, h);
        if (ylim >= c && t2 < c) c = t2;
        near[x] = c;
        const i32 t1 = (i32)std::clamp<i64>(base - h1[x], 0, h);
        if (ylim >= c && t1 < c) c = t1;
        far[x] = c;
        const i32 t0 = (i32)std::clamp<i64>(base - h0[x], 0, h);
        if (ylim >= c && t0 < c) c = t0;
        sky[x] = c;
        for (i32 s = 0; s < COVER_STAGES; ++s) {
            lo[s] = std::min(lo[s], out[s][x]);
            hi[s] = std::max(hi[s], out[s][x]);
        }
    }
    for (i32 s = 0; s < COVER_STAGES; ++s) {
        COV.cv[s].n = n;
        COV.cv[s].row = COV.row[s];
        COV.cv[s].lo = lo[s];
        COV.cv[s].hi = hi[s];
    }
}

}  // namespace

void cover_frame_begin(pl_world *W) {
    const pl_world *none = nullptr;
    if (!W || W->w < 1 || W->w > COVER_MAX_W || W->h < 1) return;
    if (!COV.owner.compare_exchange_strong(none, W, std::memory_order_acquire)) return;
    // The grass heights of the canvas columns (the terrain's), the
    // skylines' ridges, then every stage's rows in one pass.
    i32 *const gh = COV.gh;
    COV.gh_wx0 = (i32)wcol(W->cam_x);
    ground_h_run(W, COV.gh_wx0, W->w, gh);
    i32 *const ht[3] = {COV.ht[0], COV.ht[1], COV.ht[2]};
    bg_frame_ridges(W, ht, COV.ridge);
    stage_rows(W, gh, ht);
    // The lake-bed boards, in order of their left column (the panels paint
    // them in order of their slots, which is nearly always that).
    i32 nb = W->lake_on ? lake_board_rects(W, COV.board, COVER_BOARDS_MAX) : 0;
    for (i32 i = 1; i < nb; ++i)
        for (i32 j = i; j > 0 && COV.board[j].x0 < COV.board[j - 1].x0; --j) std::swap(COV.board[j], COV.board[j - 1]);
    COV.boards.n = nb;
    COV.boards.r = COV.board;
    COV.valid = true;
}

void cover_frame_end(pl_world *W) {
    const pl_world *mine = W;
    if (COV.owner.load(std::memory_order_relaxed) != W) return;
    COV.valid = false;
    COV.owner.compare_exchange_strong(mine, nullptr, std::memory_order_release);
}

void cover_lower(const pl_world *W, i32 before_stage, const i32 *top, i32 n) {
    if (COV.owner.load(std::memory_order_relaxed) != W || !COV.valid || !top) return;
    if (before_stage <= 0 || before_stage >= COVER_STAGES) return;
    n = std::min(n, COV.cv[0].n);
    const i32 *own = COV.row[before_stage];
    i32 x = 0;
#if defined(__SSE2__)
    // Four columns at a time (top is the caller's, not one of the rows).
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= n; x += 4) {
        __m128i t = _mm_loadu_si128((const __m128i *)(top + x));
        t = _mm_and_si128(t, _mm_cmpgt_epi32(t, zero));
        const __m128i joins = _mm_cmplt_epi32(t, _mm_loadu_si128((const __m128i *)(own + x)));
        if (_mm_movemask_epi8(joins) == 0) continue;
        for (i32 s = 0; s < before_stage; ++s) {
            i32 *const r = COV.row[s] + x;
            const __m128i v = _mm_loadu_si128((const __m128i *)r);
            const __m128i lower = _mm_and_si128(joins, _mm_cmplt_epi32(t, v));
            _mm_storeu_si128((__m128i *)r, _mm_or_si128(_mm_and_si128(lower, t), _mm_andnot_si128(lower, v)));
        }
    }
#endif
    for (; x < n; ++x) {
        // Only a run that reaches the cover below it joins it.
        const i32 t = std::max(top[x], 0);
        if (t >= own[x]) continue;
        for (i32 s = 0; s < before_stage; ++s)
            if (t < COV.row[s][x]) COV.row[s][x] = t;
    }
    for (i32 s = 0; s < before_stage; ++s) stage_bounds(&COV.cv[s]);
}
