// Small finds scattered through the soil on a jittered grid: boulders,
// stone stacks, layered slabs, dark lumps, ore stones, geodes, fossil slabs,
// crystal clusters, bones and pebbles. They keep clear of the surface, the
// caves and the buried pieces and darken with depth.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "core/pl_spans.h"
#include "underground/ug_internal.h"

namespace {

constexpr i32 ROW_H = 30, COL_W = 40;

}  // namespace

i32 u_find_kind(f32 e, i64 d) {
    if (e < 0.2f || (e >= 0.5f && e < 0.57f && d <= 30)) return PL_FIND_BOULDER;
    if (e < 0.3f) return PL_FIND_STACK;
    if (e < 0.38f) return PL_FIND_SLAB;
    if (e < 0.44f) return PL_FIND_CHAIN;
    if (e < 0.5f) return PL_FIND_ROUND;
    if (e < 0.57f) return PL_FIND_GOLD;
    if (e < 0.64f) return PL_FIND_GEODE;
    if (e < 0.78f && d > 18) return PL_FIND_FOSSIL;
    if (e < 0.92f) return PL_FIND_CRYSTAL;
    if (e > 0.968f && d > 12) return PL_FIND_BONE;
    return PL_FIND_PEBBLE;
}

bool u_find_cell(const pl_world *W, i64 r, i64 c, u_find *f) {
    const u32 row_salt = ((u32)(r + 64) * PL_G) ^ 0xD16u;
    const u32 H = cell_hash(salt_key(W->seed, row_salt), (i32)c);
    if (!(hash01(H, 0) <= 0.66f)) return false;
    f->key = H;
    f->wx = COL_W * c + 8 + (i32)(24.0f * hash01(H, 1));
    f->d = ROW_H * r + 5 + (i32)(20.0f * hash01(H, 2));
    return true;
}

bool u_find_dropped(const pl_world *W, const u_find *f, const u_lists *L) {
    const i64 wx = f->wx;
    const i64 d = f->d;
    if (d < 11 - u_gh(W, wx)) return true;
    for (i32 k = 0; k < L->n_cave; ++k) {
        const u_cave &cv = L->cave[k];
        const i64 adx = cv.x > wx ? cv.x - wx : wx - cv.x;
        if (adx < cv.half_w + 14 && cv.row - cv.roof_h - 8 < d && d < cv.row + cv.floor_d + 8) return true;
    }
    for (i32 k = 0; k < L->n_piece; ++k) {
        const u_piece &p = L->piece[k];
        if (p.x0 - 14 < wx && wx < p.x1 + 14 && p.y0 - 9 < d && d - 9 < p.y1) return true;
    }
    return false;
}

namespace {

// What a find leaves whatever the time: every colour it stores (not the
// crystal's glow, which blends into what lies below it, nor the sparkles).
void find_body(pl_world *W, i32 kind, u32 H, i64 sx, i64 d) {
    auto h = [H](u32 n) { return hash01(H, n); };
    const i64 y = (i64)W->ground_y + d;
    const u32 target = h(12) < 0.35f ? 0xA89A86u : 0x9A9AA8u;
    f32 dk = (f32)d / 110.0f;
    if (dk > 1.0f) dk = 1.0f;
    const u32 S = mulc(lerpc(target, pal_dirt0(W), 0.28f), 1.0f - 0.25f * dk);
    const i32 bw = 10 + (i32)(12.0f * h(4)), bh = 6 + (i32)(7.0f * h(5));
    const f32 rx = (f32)bw / 2.0f, ry = (f32)bh / 2.0f;
    const u32 *GEM = u_draw_cave_t::GEM;

    switch (kind) {
    case PL_FIND_BOULDER:
        u_ell(W, sx, y + 1, rx + 0.5f, ry + 0.5f, mulc(S, 0.55f));
        u_ell(W, sx, y, rx, ry, S);
        u_rect(W, sx - bw / 3, y - bh / 2 + 1, bw / 3 > 2 ? bw / 3 : 2, 1, mulc(S, 1.35f));
        u_rect(W, sx - bw / 4, y + bh / 2 - 1, bw / 2 >= 4 ? bw / 2 : 3, 1, mulc(S, 0.78f));
        if (h(6) < 0.6f) {
            const u32 c = mulc(S, 0.5f);
            u_px(W, sx + 1, y - bh / 2 + 1, c);
            u_px(W, sx + 2, y - 1, c);
            u_px(W, sx + 2, y, c);
            u_px(W, sx + 3, y + 1, c);
        }
        break;
    case PL_FIND_STACK: {
        const i32 q = bw / 2;
        for (i32 i = 0; i < 3; ++i) {
            const i32 r = 3 + (i32)(3.0f * h(7 + i));
            const u32 Si = mulc(S, 0.85f + 0.15f * (f32)i);
            const i64 ccol = sx - q - 1 + i * (q + 1);
            const i64 yi = i == 1 ? y - 2 : y + 1;
            u_ell(W, ccol, yi + 1, (f32)r + 0.5f, 0.7f * (f32)r + 0.5f, mulc(Si, 0.55f));
            u_ell(W, ccol, yi, (f32)r, 0.7f * (f32)r, Si);
            u_rect(W, ccol - r / 2, yi - r / 2, r / 2 > 1 ? r / 2 : 1, 1, mulc(Si, 1.35f));
        }
        break;
    }
    case PL_FIND_SLAB: {
        const i32 sw = 14 + (i32)(10.0f * h(7)), sh = 7 + (i32)(4.0f * h(8));
        const i64 x0 = sx - sw / 2, y0 = y - sh / 2;
        u_rect(W, x0 - 1, y0 + 1, sw + 2, sh - 2, mulc(S, 0.5f));
        u_rect(W, x0, y0, sw, sh, S);
        const u32 lite = mulc(S, 1.12f), dark = mulc(S, 0.82f);
        for (i32 j = 1; j < sh; j += 2) u_rect(W, x0, y0 + j, sw, 1, j % 4 == 1 ? lite : dark);
        u_rect(W, x0, y0, sw, 1, mulc(S, 1.3f));
        u_px(W, x0, y0, mulc(S, 0.5f));
        u_px(W, sx + sw / 2 - 1, y0, mulc(S, 0.5f));
        break;
    }
    case PL_FIND_CHAIN: {
        const i32 q = bw / 2;
        for (i32 i = 0; i < 4; ++i) {
            const i64 lx = sx - q + (i32)((f32)bw * h(7 + i));
            const i64 ly = y - 2 + (i32)(5.0f * h(11 + i));
            const f32 a = (i & 1) ? 3.0f : 2.0f;
            u_ell(W, lx, ly, a, 0.8f * a, 0x23232Bu);
            u_px(W, lx - 1, ly - 1, 0x5C6070u);
        }
        break;
    }
    case PL_FIND_ROUND:
    case PL_FIND_GOLD: {
        u_ell(W, sx, y + 1, rx, ry, mulc(S, 0.6f));
        u_ell(W, sx, y, rx, ry, S);
        const bool gold = kind == PL_FIND_GOLD;
        const i32 n = gold ? 5 : 6;
        for (i32 i = 0; i < n; ++i) {
            const u32 Hi = cell_hash(H, 40 + i);
            const i64 px = sx - bw / 3 + (i32)(hash01(Hi, 0) * (f32)((2 * bw) / 3));
            const i64 py = y + (i32)(hash01(Hi, 1) * (f32)(bh / 2 + 1)) - bh / 4;
            u_px(W, px, py, gold ? 0xFFD23Fu : ((i & 1) ? 0xC4552Au : 0x8E3A20u));
        }
        break;
    }
    case PL_FIND_GEODE: {
        const u32 g = d < 24 ? 0xB58CFFu : GEM[(i32)(5.0f * h(6)) % 5];
        const i32 s = 6 + (i32)(2.0f * h(7));
        const f32 fs = (f32)s;
        u_ell(W, sx, y + 1, fs + 1.0f, 0.85f * fs + 1.0f, mulc(S, 0.5f));
        u_ell(W, sx, y, fs, 0.85f * fs, S);
        u_ell(W, sx, y, fs - 2.0f, 0.85f * fs - 2.0f, mulc(g, 0.55f));
        u_ell(W, sx, y + 1, fs - 3.0f, 0.85f * fs - 3.0f, g);
        const u32 glint = lerpc(g, 0xFFFFFFu, 0.55f);
        for (i32 i = 0; i < 6; ++i) {
            const f32 a = 1.047f * (f32)i + 6.0f * h(8);
            u_px(W, sx + (i32)(std::cos(a) * (f32)(s - 3)), y + (i32)(std::sin(a) * (f32)(s - 3) * 0.85f), glint);
        }
        break;
    }
    case PL_FIND_FOSSIL: {
        const u32 F = lerpc(0x8A8478u, pal_dirt0(W), 0.3f);
        const i32 v = (i32)(3.0f * h(6));
        if (v == 1) {
            u_slab(W, sx, y, 22, 14, F);
            u_trilo(W, sx, y);
        } else if (v == 2) {
            u_slab(W, sx, y, 24, 14, F);
            u_fern(W, sx, y);
        } else {
            u_slab(W, sx, y, 28, 14, F);
            u_fish(W, sx, y, h(7) < 0.5f ? 1 : -1);
        }
        break;
    }
    case PL_FIND_CRYSTAL: {
        const u32 g = GEM[(i32)(5.0f * h(6)) % 5];
        const i32 n = 3 + (i32)(3.0f * h(9));
        const u32 tip = lerpc(g, 0xFFFFFFu, 0.6f), light = lerpc(g, 0xFFFFFFu, 0.45f), dark = mulc(g, 0.7f);
        for (i32 k = 0; k < n; ++k) {
            const i64 xk = sx + 3 * (k - n / 2);
            i32 hk = 2 + (i32)(7.0f * h(7 + k % 3));
            if (k == n / 2) hk += 3;
            if (k != 0 && k != n - 1) hk += 2;
            if (hk < 4) hk = 3;
            u_rect(W, xk - 1, y - hk, 3, hk, g);
            u_px(W, xk, y - hk - 1, tip);
            u_rect(W, xk - 1, y - hk, 1, hk, light);
            u_rect(W, xk + 1, y - hk / 2, 1, hk / 2, dark);
        }
        u_rect(W, sx - 1 - (3 * n) / 2, y, 3 * n + 2, 2, mulc(S, 0.8f));
        break;
    }
    case PL_FIND_BONE:
        u_rect(W, sx - 6, y, 12, 2, 0xEFE6D2u);
        u_rect(W, sx - 8, y - 1, 3, 4, 0xEFE6D2u);
        u_rect(W, sx + 5, y - 1, 3, 4, 0xEFE6D2u);
        u_rect(W, sx - 6, y + 1, 12, 1, 0xCFC4A8u);
        u_px(W, sx - 8, y + 2, 0xCFC4A8u);
        u_px(W, sx + 7, y + 2, 0xCFC4A8u);
        u_px(W, sx - 7, y - 1, 0xFFFFFFu);
        break;
    default:  // PL_FIND_PEBBLE
        u_rect(W, sx - 4, y, 3, 2, mulc(S, 0.9f));
        u_rect(W, sx + 1, y + 1, 2, 1, mulc(S, 1.1f));
        u_px(W, sx + 3, y, mulc(S, 0.8f));
        u_rect(W, sx - 1, y + 2, 2, 1, mulc(S, 0.75f));
        u_px(W, sx - 4, y, mulc(S, 1.2f));
        break;
    }
}

// The crystal's glow, blended before its body is stored over it.
void find_glow(pl_world *W, i32 kind, u32 H, i64 sx, i64 d) {
    if (kind != PL_FIND_CRYSTAL) return;
    const i64 y = (i64)W->ground_y + d;
    const u32 g = u_draw_cave_t::GEM[(i32)(5.0f * hash01(H, 6)) % 5];
    u_glow(W, U_FIND_RUNS, sx, y, g, 30);
}

// The sparkles of gold, geodes and crystals at time t, stored after the body.
void find_sparkle(pl_world *W, i32 kind, u32 H, i64 sx, i64 d, i64 wx, f32 t) {
    const i64 y = (i64)W->ground_y + d;
    if (kind == PL_FIND_GOLD) {
        if (std::sin(2.2f * t + (f32)wx) > 0.85f) u_px(W, sx, y - 1, 0xFFFFFFu);
    } else if (kind == PL_FIND_GEODE) {
        if (std::sin(2.0f * t + 0.2f * (f32)wx) > 0.75f) u_px(W, sx, y - 1, 0xFFFFFFu);
    } else if (kind == PL_FIND_CRYSTAL) {
        if (std::sin(2.6f * t + 0.3f * (f32)wx) > 0.72f) {
            const u32 g = u_draw_cave_t::GEM[(i32)(5.0f * hash01(H, 6)) % 5];
            const u32 half = lerpc(g, 0xFFFFFFu, 0.5f);
            u_px(W, sx, y - 12, 0xFFFFFFu);
            u_px(W, sx - 1, y - 12, half);
            u_px(W, sx + 1, y - 12, half);
        }
    }
}

// The bodies of the finds in view are remembered from frame to frame as
// stamps: the box of columns -17..17 and rows -15..9 around the find (every
// find keeps inside it), each pixel the colour the body leaves there or
// STAMP_NONE. A body depends on its kind, key, depth and the soil colour
// alone. The stamps sit in sets by key, four to a set, the longest unused
// making way; a find whose set is all in use this frame, or that finds the
// memory in use by another thread, is painted directly. The keys sit in a
// table of their own, so that looking a find up reads one set's keys, not
// four stamps.
constexpr i32 STAMP_L = 17, STAMP_T = 15, STAMP_W = 35, STAMP_H = 25, STAMP_SETS = 32, STAMP_WAYS = 4;
constexpr u32 STAMP_NONE = U_STAMP_NONE;
struct find_key {
    bool valid;
    i32 kind;
    u32 key, d0;
    i64 d;
    uint64_t used;  // when last drawn
};
// A crystal's glow is blended before its body is stored: the glow's cells
// the body covers are left out of its runs (g_*), the rest kept run by run.
constexpr i32 GLOW_RUNS = 96;
struct find_stamp {
    i32 r0, r1;                       // the rows that hold a colour
    int8_t lo[STAMP_H], hi[STAMP_H];  // the columns of each row that hold a colour (none when lo > hi)
    int16_t off[STAMP_H];             // where each row starts in px
    i32 g_n;                          // -1: the whole ring (no runs kept)
    int8_t g_dy[GLOW_RUNS], g_x0[GLOW_RUNS], g_x1[GLOW_RUNS];
    i32 g_cells;                      // the same cells one by one
    int8_t g_cdx[200], g_cdy[200];
    u32 px[STAMP_H * (STAMP_W + 3)];  // the rows packed (u_stamp_pack)
};
struct stamp_memory {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    uint64_t clock;
    pl_world canvas;  // the stamp's own small canvas while a body is recorded
    u32 rec[STAMP_H * STAMP_W];
    find_key keys[STAMP_SETS * STAMP_WAYS];
    find_stamp slot[STAMP_SETS * STAMP_WAYS];
};
stamp_memory STAMPS;

void record_stamp(const pl_world *W, const find_key *K, find_stamp *S) {
    pl_world &C = STAMPS.canvas;
    std::memcpy(C.pal, W->pal, sizeof C.pal);
    C.w = STAMP_W;
    C.h = STAMP_H;
    C.cam_dy = 0;
    C.ground_y = STAMP_T - (i32)K->d;  // the find's row lands on row STAMP_T
    C.px = STAMPS.rec;
    std::fill(C.px, C.px + STAMP_H * STAMP_W, STAMP_NONE);
    find_body(&C, K->kind, K->key, STAMP_L, K->d);
    // The glow's cells (every other one along each ring run) that the body
    // leaves uncovered, as runs of their own.
    S->g_n = 0;
    if (K->kind == PL_FIND_CRYSTAL) {
        const u_glow_runs &R = U_FIND_RUNS;
        for (i32 k = 0; k < R.n && S->g_n >= 0; ++k) {
            const u32 *row = C.px + (STAMP_T + R.dy[k]) * STAMP_W + STAMP_L;
            bool open = false;
            for (i32 x = R.x0[k]; x <= R.x1[k]; x += 2) {
                if (row[x] != STAMP_NONE) {
                    open = false;
                    continue;
                }
                if (open) {
                    S->g_x1[S->g_n - 1] = (int8_t)x;
                    continue;
                }
                if (S->g_n == GLOW_RUNS) {
                    S->g_n = -1;
                    break;
                }
                S->g_dy[S->g_n] = R.dy[k], S->g_x0[S->g_n] = S->g_x1[S->g_n] = (int8_t)x;
                ++S->g_n;
                open = true;
            }
        }
    }
    S->g_cells = 0;
    for (i32 k = 0; k < S->g_n; ++k)
        for (i32 x = S->g_x0[k]; x <= S->g_x1[k]; x += 2) {
            S->g_cdx[S->g_cells] = (int8_t)x;
            S->g_cdy[S->g_cells++] = S->g_dy[k];
        }
    u_stamp_bounds(C.px, STAMP_W, STAMP_H, S->lo, S->hi, &S->r0, &S->r1);
    u_stamp_pack(C.px, STAMP_W, S->lo, S->hi, S->r0, S->r1, S->off, S->px);
}

// The stamp of a find's body, recorded when missing; nullptr when the find's
// set is all in use since `frame`, or the depth is too far out for the
// stamp's own canvas.
find_stamp *body_stamp(const pl_world *W, i32 kind, u32 H, i64 d, uint64_t frame) {
    if (d < -(1 << 30) || d > (1 << 30)) return nullptr;
    const u32 d0 = pal_dirt0(W);
    const i32 first = STAMP_WAYS * (i32)(lowbias32(H ^ (u32)kind) % STAMP_SETS);
    find_key *set = STAMPS.keys + first;
    i32 pick = 0;
    bool hit = false;
    for (i32 i = 0; i < STAMP_WAYS; ++i) {
        const find_key &T = set[i];
        if (T.valid && T.kind == kind && T.key == H && T.d == d && T.d0 == d0) {
            pick = i;
            hit = true;
            break;
        }
        if (!T.valid || (set[pick].valid && T.used < set[pick].used)) pick = i;
    }
    find_key &K = set[pick];
    find_stamp &S = STAMPS.slot[first + pick];
    if (!hit) {
        if (K.valid && K.used > frame) return nullptr;
        K.kind = kind;
        K.key = H;
        K.d = d;
        K.d0 = d0;
        record_stamp(W, &K, &S);
        K.valid = true;
    }
    K.used = ++STAMPS.clock;
    return &S;
}

// The crystal's glow over the cells its body leaves uncovered (the body,
// stored next, covers the others): run by run, or cell by cell when the
// whole ring lies on the canvas.
void stamp_glow(pl_world *W, const find_stamp &S, u32 H, i64 sx, i64 d) {
    const i64 y = (i64)W->ground_y + d;
    const u32 g = u_draw_cave_t::GEM[(i32)(5.0f * hash01(H, 6)) % 5];
    const i64 w = W->w;
    if (sx + 9 < 0 || sx - 9 >= w) return;
    const i64 yc = y + W->cam_dy;
    if (sx - 9 >= 0 && sx + 9 < w && yc - 9 >= 0 && yc + 9 < W->h) {
        u_blend_cells(W->px + yc * w + sx, w, S.g_cdx, S.g_cdy, S.g_cells, g, 30);
        return;
    }
    for (i32 k = 0; k < S.g_n; ++k) {
        const i64 yy = yc + S.g_dy[k];
        if (yy < 0 || yy >= W->h) continue;
        pl_span::blend_every_other(W->px + yy * w, W->w, sx + S.g_x0[k], sx + S.g_x1[k], sx + S.g_x0[k], g, 30);
    }
}

}  // namespace

void u_paint_find(pl_world *W, i32 kind, u32 H, i64 sx, i64 d, i64 wx, f32 t) {
    find_glow(W, kind, H, sx, d);
    find_body(W, kind, H, sx, d);
    find_sparkle(W, kind, H, sx, d, wx, t);
}

void u_find_range(const pl_world *W, i64 cx, i64 *r0, i64 *r1, i64 *c0, i64 *c1) {
    const i64 gs = (i64)W->ground_y + W->cam_dy;
    *r0 = (-24 - gs > 8 ? -24 - gs : 8) / ROW_H, *r1 = (W->h - gs + 24) / ROW_H;
    *c0 = u_fdiv(cx - 24, COL_W), *c1 = u_fdiv(cx + W->w + 24, COL_W);
}

i32 u_find_items(const pl_world *W, i64 r0, i64 r1, i64 c0, i64 c1, const u_lists *L, u_find_item *out, i32 cap) {
    i32 n = 0;
    for (i64 r = r0; r <= r1; ++r)
        for (i64 c = c0; c <= c1; ++c) {
            u_find f;
            if (!u_find_cell(W, r, c, &f) || u_find_dropped(W, &f, L)) continue;
            if (n == cap) return -1;
            out[n++] = {f.key, u_find_kind(hash01(f.key, 3), f.d), f.wx, f.d};
        }
    return n;
}

namespace {

// One find of the list: its glow, its body (from a stamp while the stamps
// are this thread's) and its sparkle, unless nothing of it reaches the canvas.
inline void draw_find(pl_world *W, i64 cx, const u_find_item &f, f32 t, bool mine, uint64_t frame) {
    // Nothing of a find reaches beyond 24 columns and 24 rows of it.
    const i64 sx = f.wx - cx, y = (i64)W->ground_y + f.d;
    if (u_off(W, sx - 24, sx + 24, y - 24, y + 24)) return;
    const find_stamp *S = mine ? body_stamp(W, f.kind, f.key, f.d, frame) : nullptr;
    if (S && S->g_n >= 0)
        stamp_glow(W, *S, f.key, sx, f.d);
    else
        find_glow(W, f.kind, f.key, sx, f.d);
    if (S)
        u_stamp_put(W, S->px, S->off, S->lo, S->hi, S->r0, S->r1, STAMP_L, STAMP_T, sx, (i64)W->ground_y + f.d);
    else
        find_body(W, f.kind, f.key, sx, f.d);
    find_sparkle(W, f.kind, f.key, sx, f.d, f.wx, t);
}

}  // namespace

void u_draw_find_items(pl_world *W, i64 cx, const u_find_item *f, i32 n, f32 t) {
    // The stamps are this thread's for the whole step, or not at all.
    const bool mine = !STAMPS.busy.test_and_set(std::memory_order_acquire);
    const uint64_t frame = mine ? STAMPS.clock : 0;
    for (i32 k = 0; k < n; ++k) draw_find(W, cx, f[k], t, mine, frame);
    if (mine) STAMPS.busy.clear(std::memory_order_release);
}

void u_draw_finds(pl_world *W, i64 cx, const u_lists *L, f32 t) {
    i64 r0, r1, c0, c1;
    u_find_range(W, cx, &r0, &r1, &c0, &c1);
    const bool mine = !STAMPS.busy.test_and_set(std::memory_order_acquire);
    const uint64_t frame = mine ? STAMPS.clock : 0;
    for (i64 r = r0; r <= r1; ++r)
        for (i64 c = c0; c <= c1; ++c) {
            u_find f;
            if (!u_find_cell(W, r, c, &f)) continue;
            const i64 sx = f.wx - cx, y = (i64)W->ground_y + f.d;
            if (u_off(W, sx - 24, sx + 24, y - 24, y + 24) || u_find_dropped(W, &f, L)) continue;
            draw_find(W, cx, {f.key, u_find_kind(hash01(f.key, 3), f.d), f.wx, f.d}, t, mine, frame);
        }
    if (mine) STAMPS.busy.clear(std::memory_order_release);
}
