// The cut-away underground: the entry point, the cave and piece lists the
// later steps share, and the caves themselves with their wall texture,
// pools, stalactites, stalagmites, drips and crystal clusters.
#include <atomic>
#include <cmath>
#include <cstring>

#include "underground/ug_internal.h"

namespace {

constexpr i32 CAVE_CELL = 210, PIECE_CELL = 120;

struct cave_pass {
    u32 salt;
    i32 base, jitter;
};
constexpr cave_pass CAVE_PASSES[2] = {{0xCA7E5u, 27, 4}, {0x85E76D8Eu, 88, 24}};

struct piece_pass {
    u32 salt;
    f32 keep;
    i32 base, jitter;
};
constexpr piece_pass PIECE_PASSES[2] = {{0xB0E5u, 0.4f, 34, 5}, {0x27D45BCAu, 0.5f, 82, 40}};

}  // namespace

void u_cave_cells(const pl_world *W, i64 cx, i64 *c0, i64 *c1) {
    *c0 = u_fdiv(cx - 60, CAVE_CELL), *c1 = u_fdiv(cx + W->w + 60, CAVE_CELL);
}

void u_piece_cells(const pl_world *W, i64 cx, i64 *c0, i64 *c1) {
    *c0 = u_fdiv(cx - 60, PIECE_CELL), *c1 = u_fdiv(cx + W->w + 60, PIECE_CELL);
}

void u_build_caves(const pl_world *W, i64 cx, u_lists *L) {
    L->n_cave = 0;
    i64 c0, c1;
    u_cave_cells(W, cx, &c0, &c1);
    for (const cave_pass &P : CAVE_PASSES) {
        const u32 m = salt_key(W->seed, P.salt);
        for (i64 c = c0; c <= c1 && L->n_cave < U_MAX_CAVES; ++c) {
            const u32 r = u_raw(m, (u32)c);
            const u32 H = r * PL_G;
            if (!(hash01(H, 0) <= 0.5f)) continue;
            u_cave cv;
            cv.row = P.base + (i32)((f32)P.jitter * hash01(H, 4));
            cv.half_w = 22 + (i32)(15.0f * hash01(H, 1));
            cv.roof_h = 11 + (i32)(3.0f * hash01(H, 2));
            cv.floor_d = 6 + (i32)(2.0f * hash01(H, 6));
            cv.x = CAVE_CELL * c + 8 + cv.half_w + (i32)((f32)(194 - 2 * cv.half_w) * hash01(H, 3));
            cv.hash = r;
            bool drop = false;
            for (i32 dx = -cv.half_w; dx <= cv.half_w && !drop; dx += 5)
                drop = cv.row - cv.roof_h < 8 - u_gh(W, cv.x + dx);
            if (!drop) L->cave[L->n_cave++] = cv;
        }
    }
}

void u_build_pieces(const pl_world *W, i64 cx, u_lists *L) {
    L->n_piece = 0;
    i64 c0, c1;
    u_piece_cells(W, cx, &c0, &c1);
    for (const piece_pass &P : PIECE_PASSES) {
        const u32 m = salt_key(W->seed, P.salt);
        for (i64 c = c0; c <= c1 && L->n_piece < U_MAX_PIECES; ++c) {
            const u32 r = u_raw(m, (u32)c);
            const u32 H = r * PL_G;
            if (!(hash01(H, 0) <= P.keep)) continue;
            const i32 kind = (i32)(10.0f * hash01(H, 1)) % 10;
            const i32 HW = u_piece_box::HW[kind], HT = u_piece_box::HT[kind];
            i32 span = 108 - 2 * HW;
            if (span < 2) span = 1;
            const i64 x = PIECE_CELL * c + 6 + HW + (i32)((f32)span * hash01(H, 2));
            u_piece p;
            p.y1 = P.base + (i32)((f32)P.jitter * hash01(H, 3));
            p.x0 = x - HW - 2;
            p.x1 = x + HW + 2;
            p.y0 = p.y1 - HT - 2;
            if (p.y0 < 9 - u_gh(W, x) || p.y0 < 9 - u_gh(W, p.x0) || p.y0 < 9 - u_gh(W, p.x1)) continue;
            const i32 hh = (HT + 2) / 2, cy = p.y1 - hh;
            bool drop = false;
            for (i32 k = 0; k < L->n_cave && !drop; ++k) {
                const u_cave &cv = L->cave[k];
                const i64 adx = cv.x > x ? cv.x - x : x - cv.x;
                drop = adx < cv.half_w + HW + 5 && cv.row - cv.roof_h - hh - 3 < cy &&
                       cy < cv.row + cv.floor_d + hh + 3;
            }
            if (drop) continue;
            p.kind = kind;
            p.dir = hash01(H, 4) < 0.5f ? 1 : -1;
            p.hash = r;
            L->piece[L->n_piece++] = p;
        }
    }
}

bool u_cave_profile(const u_cave *cv, i32 *cave_top, i32 *cave_bot) {
    const i32 hw = cv->half_w;
    if (hw < 1 || hw > 99) return false;
    const u32 rough = salt_key(cv->hash, 0x77u);
    for (i32 i = 0; i <= 2 * hw; ++i) {
        const i32 dx = i - hw;
        const f32 q = (f32)dx / (f32)hw;
        f32 s2 = 1.0f - q * q;
        const f32 s = std::sqrt(s2 > 0.0f ? s2 : 0.0f);
        i32 j = 0;
        if (s > 0.3f) j = 1 - (i32)(2.99f * hash01(cell_hash(rough, (i32)u_fdiv(cv->x + dx, 2)), 0));
        cave_top[i] = cv->row - (i32)std::floor(std::pow(s, 0.8f) * (f32)cv->roof_h + 0.5f) + j;
        const f32 k = 2.4f * s < 1.0f ? 2.4f * s : 1.0f;
        cave_bot[i] = cv->row + (i32)std::floor(k * (f32)cv->floor_d + 0.5f);
        if (cave_bot[i] < cave_top[i]) cave_bot[i] = cave_top[i];
    }
    return true;
}

u_pool u_cave_pool(const u_cave *cv) {
    const u32 H = cv->hash * PL_G;
    const i32 hw = cv->half_w;
    u_pool p;
    p.on = hash01(H, 8) < 0.4f;
    p.pL = (i32)((f32)(hw / 2) * hash01(H, 9)) - (6 * hw) / 10;
    p.pR = p.pL + (7 * hw) / 10;
    return p;
}

i32 u_cave_mites(const u_cave *cv, const i32 *cave_top, const i32 *cave_bot, u_mite *out) {
    const u32 H = cv->hash * PL_G;
    const i32 hw = cv->half_w;
    const u_pool pool = u_cave_pool(cv);
    const i32 p = (i32)(6.0f * hash01(H, 12));
    const u32 m = salt_key(cv->hash, 0x57A2u);
    i32 n_out = 0;
    for (i32 dx = 5 - hw, j = 0; dx < hw - 4 && n_out < U_MAX_MITES; ++j) {
        if (pool.on && pool.pL - 1 <= dx && dx <= pool.pR + 1) {
            dx += 5;
            continue;
        }
        const u32 Hj = cell_hash(m, j);
        const i32 i = dx + hw;
        const i32 g = cave_bot[i] - cave_top[i];
        if (j == p && g >= 9) {
            out[n_out++] = {dx, g + 1, 1, true};
        } else {
            i32 n = 3 + (i32)(8.0f * hash01(Hj, 1));
            if (n > g - 3) n = g - 3;
            if (n >= 2) out[n_out++] = {dx, n, (2 * (i32)(1.99f * hash01(Hj, 0)) + 3) / 2, false};
        }
        dx += 5 + (i32)(6.0f * hash01(Hj, 2));
    }
    return n_out;
}

namespace {

// A cave's roof and floor depend on the cave alone: the profiles of the
// caves in view are remembered from frame to frame, the eight last drawn.
// Whoever finds the memory in use by another thread works its cave out
// afresh.
constexpr i32 PROFILE_SLOTS = 8;
struct cave_profile {
    bool valid;
    uint64_t used;  // when last drawn
    u_cave cave;
    i32 cave_top[199], cave_bot[199];
};
struct profile_memory {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    uint64_t clock;
    cave_profile slot[PROFILE_SLOTS];
};
profile_memory PROFILES;

bool same_cave(const u_cave &a, const u_cave &b) {
    return a.x == b.x && a.row == b.row && a.half_w == b.half_w && a.roof_h == b.roof_h && a.floor_d == b.floor_d &&
           a.hash == b.hash;
}

// u_cave_profile, from the memory when it holds the cave.
bool remembered_profile(const u_cave *cv, i32 *cave_top, i32 *cave_bot) {
    if (cv->half_w < 1 || cv->half_w > 99) return false;
    if (PROFILES.busy.test_and_set(std::memory_order_acquire)) return u_cave_profile(cv, cave_top, cave_bot);
    i32 pick = 0;
    bool hit = false;
    for (i32 i = 0; i < PROFILE_SLOTS; ++i) {
        const cave_profile &P = PROFILES.slot[i];
        if (P.valid && same_cave(P.cave, *cv)) {
            pick = i;
            hit = true;
            break;
        }
        if (!P.valid || (PROFILES.slot[pick].valid && P.used < PROFILES.slot[pick].used)) pick = i;
    }
    cave_profile &P = PROFILES.slot[pick];
    if (!hit) {
        u_cave_profile(cv, P.cave_top, P.cave_bot);
        P.cave = *cv;
        P.valid = true;
    }
    P.used = ++PROFILES.clock;
    const i32 n = 2 * cv->half_w + 1;
    std::memcpy(cave_top, P.cave_top, sizeof(i32) * n);
    std::memcpy(cave_bot, P.cave_bot, sizeof(i32) * n);
    PROFILES.busy.clear(std::memory_order_release);
    return true;
}

}  // namespace

namespace {

// The soil word each column phase q picks on a row with phase k (of 9).
void cave_row_words(const u_cave_colours *C, i32 k, u32 *by_q, u32 *fl_q) {
    for (i32 q = 0; q < 16; ++q) {
        i32 src_k = 0;
        if (k == 1 && (q == 5 || q == 6)) src_k = 1;
        else if ((k == 2 || k == 3) && (q == 10 || q == 11)) src_k = 2;
        else if ((k == 4 || k == 5) && q >= 1 && q <= 3) src_k = 2;
        else if ((k == 6 || k == 7) && (q == 14 || q == 15)) src_k = 1;
        by_q[q] = C->tex[src_k];
        fl_q[q] = C->fleck[src_k];
    }
}

// The columns ilo..ihi of the cave on the canvas and its rows dmin..dmax
// (depths) that can land on it; false when none.
bool cave_window(const pl_world *W, i64 cx, const u_cave *cv, const i32 *cave_top, const i32 *cave_bot, i32 *ilo, i32 *ihi, i32 *dmin,
                 i32 *dmax) {
    const i32 hw = cv->half_w;
    const i64 sx0 = cv->x - cx;
    *ilo = 0, *ihi = 2 * hw;
    if (sx0 - hw < 0) *ilo = (i32)(hw - sx0);
    if (sx0 + hw >= W->w) *ihi = (i32)(W->w - 1 - sx0 + hw);
    if (*ilo > *ihi) return false;
    i32 lo = cave_top[*ilo], hi = cave_bot[*ilo];
    for (i32 i = *ilo; i <= *ihi; ++i) {
        lo = cave_top[i] < lo ? cave_top[i] : lo;
        hi = cave_bot[i] > hi ? cave_bot[i] : hi;
    }
    const i64 vis0 = -(i64)W->cam_dy - W->ground_y, vis1 = vis0 + W->h - 1;
    if (lo < vis0) lo = (i32)vis0;
    if (hi > vis1) hi = (i32)vis1;
    *dmin = lo, *dmax = hi;
    return lo <= hi;
}

}  // namespace

void u_cave_walls_direct(pl_world *W, i64 cx, const u_cave *cv, const i32 *cave_top, const i32 *cave_bot, const u_cave_colours *C) {
    const i32 hw = cv->half_w;
    const i64 sx0 = cv->x - cx;
    i32 ilo, ihi, dmin, dmax;
    if (!cave_window(W, cx, cv, cave_top, cave_bot, &ilo, &ihi, &dmin, &dmax)) return;
    const i64 wx_lo = cv->x - hw + ilo;
    for (i32 d = dmin; d <= dmax; ++d) {
        const i32 b = (i32)u_fdiv((i64)d + 3, 9), k = (i32)u_fmod((i64)d + 3, 9);
        u32 by_q[16], fl_q[16];
        cave_row_words(C, k, by_q, fl_q);
        u32 *row = W->px + ((i64)W->ground_y + d + W->cam_dy) * W->w;
        for (i32 i = ilo; i <= ihi; ++i) {
            const i32 tp = cave_top[i], bt = cave_bot[i];
            if (d < tp || d > bt) continue;
            const i64 wx = wx_lo + (i - ilo);
            const i32 q = (i32)((wx + 7 + 8 * (i64)b) & 15);
            const bool speck = u_fmod(5 * u_fmod(wx, 23) + 11 * u_fmod(d, 23), 23) == 0;  // 5 wx + 11 d = 0 (mod 23)
            u32 c;
            if (i == 0 || i == 2 * hw) c = d == bt && bt - tp > 1 ? C->floor_top : C->rim;
            else if (d == bt) c = bt - tp > 1 ? C->floor_top : C->floor_line;
            else if (d == tp || d < cave_top[i - 1]) c = C->rim;
            else c = speck ? fl_q[q] : by_q[q];
            row[sx0 - hw + i] = c;
        }
    }
}

void u_cave_walls(pl_world *W, i64 cx, const u_cave *cv, const i32 *cave_top, const i32 *cave_bot, const u_cave_colours *C) {
    const i32 hw = cv->half_w;
    const i64 sx0 = cv->x - cx;
    i32 ilo, ihi, dmin, dmax;
    if (!cave_window(W, cx, cv, cave_top, cave_bot, &ilo, &ihi, &dmin, &dmax)) return;
    const i64 wx_lo = cv->x - hw + ilo;
    // The inner columns (not the end ones) go four at a time; a column's
    // word is the rim on the roof row and where the roof steps up to the
    // left, the floor's on the floor row, else the row's soil word of its
    // phase q, or the fleck where 5 wx + 11 d = 0 (mod 23), which falls on
    // every 23rd column and is put in afterwards.
    const i32 m0 = ilo > 1 ? ilo : 1, m1 = ihi < 2 * hw - 1 ? ihi : 2 * hw - 1;
    const i32 w23 = (i32)u_fmod(wx_lo, 23);
    for (i32 d = dmin; d <= dmax; ++d) {
        const i32 b = (i32)u_fdiv((i64)d + 3, 9), k = (i32)u_fmod((i64)d + 3, 9);
        u32 by_q[16], fl_q[16];
        cave_row_words(C, k, by_q, fl_q);
        u32 *const row = W->px + ((i64)W->ground_y + d + W->cam_dy) * W->w + (sx0 - hw);  // column i at row[i]
        const i32 q0 = (i32)((wx_lo + 7 + 8 * (i64)b) & 15);  // the phase of column ilo
        const i32 f0 = (i32)u_fmod(5 * w23 + 11 * u_fmod(d, 23), 23);  // 5 wx + 11 d of column ilo, mod 23
        // One cell as the direct rule has it.
        auto cell = [&](i32 i) {
            const i32 tp = cave_top[i], bt = cave_bot[i];
            if (d < tp || d > bt) return;
            const i32 q = (q0 + (i - ilo)) & 15;
            const bool speck = (f0 + 5 * (i - ilo)) % 23 == 0;
            u32 c;
            if (i == 0 || i == 2 * hw) c = d == bt && bt - tp > 1 ? C->floor_top : C->rim;
            else if (d == bt) c = bt - tp > 1 ? C->floor_top : C->floor_line;
            else if (d == tp || d < cave_top[i - 1]) c = C->rim;
            else c = speck ? fl_q[q] : by_q[q];
            row[i] = c;
        };
        i32 i = ilo;
        for (; i < m0 && i <= ihi; ++i) cell(i);
#if defined(__SSE2__)
        // The row's soil words by column from ilo on, two periods long, so
        // any four neighbours are one load.
        u32 words[32];
        std::memcpy(words, by_q + q0, sizeof(u32) * (16 - q0));
        std::memcpy(words + 16 - q0, by_q, sizeof(u32) * q0);
        std::memcpy(words + 16, words, sizeof(u32) * 16);
        const __m128i vd = _mm_set1_epi32(d), one = _mm_set1_epi32(1);
        const __m128i vrim = _mm_set1_epi32((int)C->rim), vtop = _mm_set1_epi32((int)C->floor_top),
                      vline = _mm_set1_epi32((int)C->floor_line);
        for (; i + 3 <= m1; i += 4) {
            const __m128i tp = _mm_loadu_si128(reinterpret_cast<const __m128i *>(cave_top + i));
            const __m128i bt = _mm_loadu_si128(reinterpret_cast<const __m128i *>(cave_bot + i));
            const __m128i tl = _mm_loadu_si128(reinterpret_cast<const __m128i *>(cave_top + i - 1));
            const __m128i out = _mm_or_si128(_mm_cmpgt_epi32(tp, vd), _mm_cmpgt_epi32(vd, bt));
            const __m128i on_bt = _mm_cmpeq_epi32(vd, bt);
            const __m128i tall = _mm_cmpgt_epi32(_mm_sub_epi32(bt, tp), one);
            const __m128i c_bt = _mm_or_si128(_mm_and_si128(tall, vtop), _mm_andnot_si128(tall, vline));
            const __m128i on_rim = _mm_or_si128(_mm_cmpeq_epi32(vd, tp), _mm_cmpgt_epi32(tl, vd));
            const __m128i soil = _mm_loadu_si128(reinterpret_cast<const __m128i *>(words + ((i - ilo) & 15)));
            const __m128i c_in = _mm_or_si128(_mm_and_si128(on_rim, vrim), _mm_andnot_si128(on_rim, soil));
            const __m128i c = _mm_or_si128(_mm_and_si128(on_bt, c_bt), _mm_andnot_si128(on_bt, c_in));
            __m128i *p = reinterpret_cast<__m128i *>(row + i);
            const __m128i old = _mm_loadu_si128(p);
            _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(out, old), _mm_andnot_si128(out, c)));
        }
        // The flecks among the columns just stored: column ilo + j with
        // f0 + 5 j = 0 (mod 23), j = 14 (23 - f0) (mod 23) (5 * 14 = 1).
        for (i32 j = (14 * (23 - f0)) % 23; ilo + j < i; j += 23)
            if (ilo + j >= m0) cell(ilo + j);
#endif
        for (; i <= ihi; ++i) cell(i);
    }
}

namespace {

// The colours of a cave's fixed parts.
struct cave_paint {
    u_cave_colours walls;
    u32 L, tite_l, tite_r, tite_tip, mite_l, mite_r, mite_tip, pool_lo, pool_hi;
};

void cave_paint_of(const pl_world *W, cave_paint *P) {
    const u32 d0 = pal_dirt0(W), d1 = pal_dirt1(W), d2 = pal_dirt2(W);
    P->walls.rim = lerpc(d1, 0x0C0706u, 0.45f);
    P->walls.floor_line = lerpc(d1, 0x2A1E22u, 0.35f);
    P->walls.floor_top = lerpc(d2, 0x2A1E22u, 0.55f);
    const u32 L = lerpc(0xA89C8Cu, d0, 0.3f);
    P->L = L;
    P->tite_l = mulc(L, 1.18f), P->tite_r = mulc(L, 0.72f), P->tite_tip = lerpc(L, 0xDDEEFFu, 0.4f);
    P->mite_l = mulc(L, 1.2f), P->mite_r = mulc(L, 0.7f), P->mite_tip = mulc(L, 1.3f);
    P->pool_lo = lerpc(pal_water0(W), 0x0A1424u, 0.15f);
    P->pool_hi = lerpc(pal_water0(W), 0x0A1424u, 0.45f);
    // The wall texture of each of the three soil words, plain and flecked.
    const u32 src[3] = {d0, d1, d2};
    for (i32 k = 0; k < 3; ++k) {
        P->walls.tex[k] = lerpc(lerpc(mulc(src[k], 0.4f), 0x1A1024u, 0.3f), 0x0C0810u, 0.25f);
        P->walls.fleck[k] = lerpc(P->walls.tex[k], 0x6A5A7Au, 0.35f);
    }
}

u32 cave_glint(const pl_world *W) { return lerpc(pal_water1(W), 0xFFFFFFu, 0.4f); }

// The stalactite a drop falls from: column dx, depth d where it starts.
struct cave_drip {
    bool on;
    i32 dx, d;
};

// What a cave stores whatever the time: its walls, its pool, its
// stalactites and its stalagmites and pillar, in that order. The pool's
// upper row takes `glint` on the columns where (step + wx) & 7 is 0 and
// P->pool_hi on the others; a glint of POOL_MARK puts marks on both of the
// pool's rows instead (the kept image's way of finding the pool words
// nothing covers later: the water's colours are put each frame).
constexpr u32 POOL_MARK = 0xFE000000u, POOL_MARK_LO = 0xFD000000u;  // no colour has its top byte set

cave_drip cave_fixed(pl_world *W, i64 cx, const u_cave *cv, const i32 *cave_top, const i32 *cave_bot, const cave_paint *P, i64 step,
                     u32 glint) {
    const i32 hw = cv->half_w;
    const i64 sx0 = cv->x - cx;  // screen column of the centre
    const i32 gy = W->ground_y;

    // 2. The columns, each from its roof row down to its floor row.
    u_cave_walls(W, cx, cv, cave_top, cave_bot, &P->walls);

    // 3. Pool.
    const u_pool pool = u_cave_pool(cv);
    if (pool.on) {
        for (i32 dx = pool.pL; dx <= pool.pR; ++dx) {
            const i32 i = dx + hw;
            if (i < 0 || i > 2 * hw) continue;
            const i64 wx = cv->x + dx, sx = sx0 + dx;
            u_px(W, sx, (i64)gy + cave_bot[i], glint == POOL_MARK ? POOL_MARK_LO : P->pool_lo);
            // (step + wx) & 7 taken modulo 2^64: a saturated step at a huge
            // clock must not overflow.
            const bool lit = (((uint64_t)step + (uint64_t)wx) & 7u) == 0;
            u_px(W, sx, (i64)gy + cave_bot[i] - 1, glint == POOL_MARK ? POOL_MARK : (lit ? glint : P->pool_hi));
        }
    }

    // 4. Stalactites; one of them may be the drip source.
    cave_drip drip{false, 0, 0};
    {
        const u32 m = salt_key(cv->hash, 0x57A1u);
        for (i32 dx = 6 - hw, j = 0; dx < hw - 5; ++j) {
            const u32 rj = u_raw(m, (u32)j), Hj = rj * PL_G;
            const i32 i = dx + hw;
            i32 n = 3 + (i32)(8.0f * hash01(Hj, 1));
            if (n > cave_bot[i] - cave_top[i] - 5) n = cave_bot[i] - cave_top[i] - 5;
            if (n >= 2) {
                const i32 a0 = (2 * (i32)(1.99f * hash01(Hj, 0)) + 3) / 2;
                for (i32 r = 0; r < n; ++r) {
                    const i32 a = (n - r) * a0 / n;
                    const i64 y = (i64)gy + cave_top[i] + r;
                    for (i32 e = -a; e <= a; ++e)
                        u_px(W, sx0 + dx + e, y, e < 0 ? P->tite_l : (e > 0 ? P->tite_r : P->L));
                }
                u_px(W, sx0 + dx, (i64)gy + cave_top[i] + n - 1, P->tite_tip);
                if (j == 2 || (rj & 15u) == 3u) drip = {true, dx, cave_top[i] + n};
            }
            dx += 5 + (i32)(5.0f * hash01(Hj, 2));
        }
    }

    // 5. Stalagmites and the pillar.
    u_mite mites[U_MAX_MITES];
    const i32 n_mites = u_cave_mites(cv, cave_top, cave_bot, mites);
    for (i32 k = 0; k < n_mites; ++k) {
        const u_mite &M = mites[k];
        const i32 i = M.dx + hw;
        const i64 sx = sx0 + M.dx;
        if (M.pillar) {
            for (i32 d = cave_top[i]; d <= cave_bot[i]; ++d) {
                const i32 a = (d - cave_top[i] < 3 || cave_bot[i] - d < 3) ? 2 : 1;
                for (i32 e = -a; e <= a; ++e)
                    u_px(W, sx + e, (i64)gy + d, e < 0 ? P->mite_l : (e > 0 ? P->mite_r : P->L));
            }
            continue;
        }
        for (i32 r = 0; r < M.n; ++r) {
            const i32 a = (M.n - r) * M.a0 / M.n;
            const i64 y = (i64)gy + cave_bot[i] - r;
            for (i32 e = -a; e <= a; ++e) u_px(W, sx + e, y, e < 0 ? P->mite_l : (e > 0 ? P->mite_r : P->L));
        }
        u_px(W, sx, (i64)gy + cave_bot[i] - M.n + 1, P->mite_tip);
    }
    return drip;
}

// What moves with the clock, over the fixed parts: the falling drop and
// the crystal cluster with its glow and sparkle.
void cave_moving(pl_world *W, i64 cx, const u_cave *cv, const i32 *cave_bot, const cave_drip &drip, f32 t) {
    const i32 hw = cv->half_w;
    const i64 sx0 = cv->x - cx;
    const i32 gy = W->ground_y;
    const u32 H = cv->hash * PL_G;

    // 6. Drip: a drop falls for half a second in every 2.2 s.
    if (drip.on) {
        const f32 f = std::fmod(0.9f * t + 5.0f * hash01(H, 13), 2.2f);
        if (f < 0.5f) {
            const i32 d = drip.d + (i32)(60.0f * f * f);
            const i32 i = drip.dx + hw;
            if (i >= 0 && i <= 2 * hw && d < cave_bot[i] - 1) u_px(W, sx0 + drip.dx, (i64)gy + d, 0xBFE6FFu);
        }
    }

    // 7. Crystal cluster.
    if (hash01(H, 10) < 0.55f) {
        const u32 gem = u_draw_cave_t::GEM[(i32)(5.0f * hash01(H, 11)) % 5];
        i32 ci = hw - hw / 3 + (i32)((f32)hw * hash01(H, 14) * 0.8f);
        if (ci > 2 * hw - 7) ci = 2 * hw - 7;
        if (ci < 6) ci = 6;
        const i64 sxc = sx0 - hw + ci;
        const i64 bc = (i64)gy + cave_bot[ci];
        u_glow(W, U_CAVE_RUNS, sxc, bc, gem, 38);
        const u32 light = lerpc(gem, 0xFFFFFFu, 0.45f), dark = mulc(gem, 0.7f), tip = lerpc(gem, 0xFFFFFFu, 0.6f);
        for (i32 k = 0; k < 3; ++k) {
            const i32 ht = 4 + (i32)(5.0f * hash01(H, 15 + k)) + (k == 1 ? 2 : 0);
            const i64 c0 = sxc - 4 + 3 * k;
            u_rect(W, c0, bc - ht + 1, 3, ht, gem);
            u_px(W, c0 + 1, bc - ht, tip);
            u_rect(W, c0, bc - ht + 1, 1, ht, light);
            u_rect(W, c0 + 2, bc - ht / 2, 1, ht / 2, dark);
        }
        if (std::sin(2.4f * t + 0.1f * (f32)cv->x) > 0.7f) u_px(W, sxc, bc - 10, 0xFFFFFFu);
    }
}

// The fixed parts of the caves in view are kept from frame to frame as
// images: columns -hw-2 .. hw+2 around the centre and depths from two rows
// above the deepest possible roof to two below the floor, each word the
// colour the fixed parts leave there or U_STAMP_NONE. An image depends on
// the cave and the three soil words it reads; the twelve last drawn are
// kept (for half-widths from 4, whose crystal column lies in the cave).
// The pool's words that nothing covers later are left out and listed, and
// put each frame in the water's colours (which change more often than the
// soil's) with the glint. A cave too big for an
// image, or drawn while another thread holds the memory, is painted
// directly.
constexpr i32 IMG_HW = 36, IMG_ROWS = 13 + 7 + 5, IMG_W = 2 * IMG_HW + 5, IMG_SLOTS = 12;
struct image_key {
    bool valid;
    uint64_t used;  // when last drawn
    u_cave cave;
    u32 pal[3];
};
struct cave_image {
    i32 sw, sh, d0;  // width, height and depth of the first row
    cave_drip drip;
    i32 cave_bot[2 * IMG_HW + 1];
    i32 n_pool;
    int8_t pool_dx[2 * IMG_HW + 1];
    uint8_t pool_rows[2 * IMG_HW + 1];  // 1: the floor row's word, 2: the row above's
    i32 r0, r1;  // the rows that hold a colour
    int8_t lo[IMG_ROWS], hi[IMG_ROWS];
    int16_t off[IMG_ROWS];          // where each row starts in px
    u32 px[IMG_ROWS * (IMG_W + 3)];  // the rows packed (u_stamp_pack)
};
// The keys sit in a table of their own, so that looking a cave up reads
// the twelve keys, not twelve images.
struct image_memory {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    uint64_t clock;
    pl_world canvas;  // the image's own small canvas while a cave is recorded
    u32 rec[IMG_ROWS * IMG_W];
    image_key keys[IMG_SLOTS];
    cave_image slot[IMG_SLOTS];
};
image_memory IMAGES;

bool image_fits(const u_cave *cv) {
    return cv->half_w >= 4 && cv->half_w <= IMG_HW && cv->roof_h >= 0 && cv->roof_h <= 13 && cv->floor_d >= 0 &&
           cv->floor_d <= 7;
}

void record_image(const pl_world *W, const u_cave *cv, cave_image *S) {
    const i32 hw = cv->half_w;
    i32 cave_top[199], cave_bot[199];
    remembered_profile(cv, cave_top, cave_bot);
    // Roofs reach one row above row - roof_h, floors never below row +
    // floor_d + 1 (a floor forced down to its roof).
    S->d0 = cv->row - cv->roof_h - 2;
    S->sw = 2 * hw + 5;
    S->sh = cv->roof_h + cv->floor_d + 5;
    pl_world &C = IMAGES.canvas;
    std::memcpy(C.pal, W->pal, sizeof C.pal);
    C.w = S->sw;
    C.h = S->sh;
    C.cam_dy = 0;
    C.ground_y = -S->d0;
    C.px = IMAGES.rec;
    std::fill(C.px, C.px + (i64)S->sw * S->sh, U_STAMP_NONE);
    cave_paint P;
    cave_paint_of(W, &P);
    const i64 cx = cv->x - hw - 2;  // the centre lands on column hw + 2
    S->drip = cave_fixed(&C, cx, cv, cave_top, cave_bot, &P, 0, POOL_MARK);
    S->n_pool = 0;
    const u_pool pool = u_cave_pool(cv);
    if (pool.on)
        for (i32 dx = pool.pL; dx <= pool.pR; ++dx) {
            const i32 i = dx + hw;
            if (i < 0 || i > 2 * hw) continue;
            u32 &lo = C.px[(i64)(cave_bot[i] - S->d0) * S->sw + (dx + hw + 2)];
            u32 &hi = C.px[(i64)(cave_bot[i] - 1 - S->d0) * S->sw + (dx + hw + 2)];
            const uint8_t rows = (uint8_t)((lo == POOL_MARK_LO ? 1 : 0) | (hi == POOL_MARK ? 2 : 0));
            if (lo == POOL_MARK_LO) lo = U_STAMP_NONE;
            if (hi == POOL_MARK) hi = U_STAMP_NONE;
            if (!rows) continue;
            S->pool_dx[S->n_pool] = (int8_t)dx;
            S->pool_rows[S->n_pool++] = rows;
        }
    std::memcpy(S->cave_bot, cave_bot, sizeof(i32) * (2 * hw + 1));
    u_stamp_bounds(C.px, S->sw, S->sh, S->lo, S->hi, &S->r0, &S->r1);
    u_stamp_pack(C.px, S->sw, S->lo, S->hi, S->r0, S->r1, S->off, S->px);
}

// The cave from its image; false (nothing drawn) when the memory is busy or
// the cave does not fit an image.
bool imaged_cave(pl_world *W, i64 cx, const u_cave *cv, f32 t) {
    if (!image_fits(cv)) return false;
    if (IMAGES.busy.test_and_set(std::memory_order_acquire)) return false;
    const u32 pal[3] = {pal_dirt0(W), pal_dirt1(W), pal_dirt2(W)};
    i32 pick = 0;
    bool hit = false;
    for (i32 i = 0; i < IMG_SLOTS; ++i) {
        const image_key &T = IMAGES.keys[i];
        if (T.valid && same_cave(T.cave, *cv) && std::memcmp(T.pal, pal, sizeof pal) == 0) {
            pick = i;
            hit = true;
            break;
        }
        if (!T.valid || (IMAGES.keys[pick].valid && T.used < IMAGES.keys[pick].used)) pick = i;
    }
    image_key &K = IMAGES.keys[pick];
    cave_image &S = IMAGES.slot[pick];
    if (!hit) {
        // An image put among the last IMG_SLOTS caves is most likely one of
        // this frame's: with more caves in view than images, the others are
        // painted directly rather than each pushing out the next.
        if (K.valid && IMAGES.clock - K.used < (uint64_t)IMG_SLOTS) {
            IMAGES.busy.clear(std::memory_order_release);
            return false;
        }
        K.cave = *cv;
        std::memcpy(K.pal, pal, sizeof pal);
        record_image(W, cv, &S);
        K.valid = true;
    }
    K.used = ++IMAGES.clock;
    const i32 hw = cv->half_w;
    const i64 sx0 = cv->x - cx;
    u_stamp_put(W, S.px, S.off, S.lo, S.hi, S.r0, S.r1, hw + 2, -S.d0, sx0, (i64)W->ground_y);
    if (S.n_pool > 0) {
        const i64 step = sat_i64(4.0f * t);
        const u32 pool_lo = lerpc(pal_water0(W), 0x0A1424u, 0.15f), pool_hi = lerpc(pal_water0(W), 0x0A1424u, 0.45f);
        const u32 glint = cave_glint(W);
        const i64 gy = W->ground_y;
        for (i32 k = 0; k < S.n_pool; ++k) {
            const i32 dx = S.pool_dx[k];
            const i64 b = gy + S.cave_bot[dx + hw];
            if (S.pool_rows[k] & 1) u_px(W, sx0 + dx, b, pool_lo);
            if (S.pool_rows[k] & 2) {
                const bool lit = (((uint64_t)step + (uint64_t)(cv->x + dx)) & 7u) == 0;
                u_px(W, sx0 + dx, b - 1, lit ? glint : pool_hi);
            }
        }
    }
    cave_moving(W, cx, cv, S.cave_bot, S.drip, t);
    IMAGES.busy.clear(std::memory_order_release);
    return true;
}

// Everything of a cave lies between its roof (roughness one row above)
// and the crystal glow four rows below its floor.
bool cave_off(const pl_world *W, i64 cx, const u_cave *cv) {
    const i32 hw = cv->half_w;
    const i64 sx0 = cv->x - cx;  // screen column of the centre
    if (sx0 + hw < -2 || sx0 - hw > W->w + 2 || hw > 99) return true;
    const i64 gy64 = W->ground_y;
    return u_off(W, sx0 - hw - 3, sx0 + hw + 3, gy64 + cv->row - cv->roof_h - 2, gy64 + cv->row + cv->floor_d + 5);
}

}  // namespace

void u_draw_cave_direct(pl_world *W, i64 cx, const u_cave *cv, f32 t) {
    if (cave_off(W, cx, cv)) return;
    i32 cave_top[199], cave_bot[199];
    if (!remembered_profile(cv, cave_top, cave_bot)) return;
    cave_paint P;
    cave_paint_of(W, &P);
    const cave_drip drip = cave_fixed(W, cx, cv, cave_top, cave_bot, &P, sat_i64(4.0f * t), cave_glint(W));
    cave_moving(W, cx, cv, cave_bot, drip, t);
}

void u_draw_cave(pl_world *W, i64 cx, const u_cave *cv, f32 t) {
    if (cave_off(W, cx, cv)) return;
    if (!imaged_cave(W, cx, cv, t)) u_draw_cave_direct(W, cx, cv, t);
}

namespace {

// What draw_underground works out before it paints: the caves and pieces,
// the finds and burrows that are not dropped and the roots, for the cells
// around the camera. They depend on the seed, the terrain and the cells
// alone, and the camera crosses a cell every few frames: so while the
// terrain memory is open for the world (inside pl_render) the lists are
// kept from frame to frame, each keyed by its cells, the seed and the
// terrain's generation (the finds and burrows also by the caves and pieces
// they keep clear of). Lists longer than the memory holds, or a step that
// finds the memory in use by another thread, are worked out afresh.
constexpr i32 PLAN_FINDS = 2048, PLAN_BURROWS = 1024, PLAN_ROOTS = 1024;
struct plan_cells {
    bool valid;
    u32 seed, gen;
    uint64_t lists;  // the caves' and pieces' version they were made with
    i64 r0, r1, c0, c1;
};
struct plan_memory {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    plan_cells lists_key, finds_key, burrows_key, roots_key;  // the lists' key: piece cells as r0, r1
    uint64_t version;  // of the caves and pieces; changes with them
    u_lists L;
    i32 n_find, n_burrow, n_root;
    u_find_item find[PLAN_FINDS];
    u_burrow burrow[PLAN_BURROWS];
    u_root_item root[PLAN_ROOTS];
};
plan_memory PLAN;

// True when key K holds these cells, made with this version of the lists;
// otherwise K takes them.
bool plan_hit(plan_cells &K, u32 seed, u32 gen, uint64_t lists, i64 r0, i64 r1, i64 c0, i64 c1) {
    if (K.valid && K.seed == seed && K.gen == gen && K.lists == lists && K.r0 == r0 && K.r1 == r1 && K.c0 == c0 &&
        K.c1 == c1)
        return true;
    K = {true, seed, gen, lists, r0, r1, c0, c1};
    return false;
}

}  // namespace

void draw_underground_direct(pl_world *W) {
    const i64 gs = (i64)W->ground_y + W->cam_dy;
    if (W->h - gs < -14) return;
    const i64 cx = u_cam(W);
    const f32 t = (f32)W->t;
    u_lists L;
    u_build_caves(W, cx, &L);
    u_build_pieces(W, cx, &L);
    for (i32 k = 0; k < L.n_cave; ++k) u_draw_cave(W, cx, &L.cave[k], t);
    u_draw_finds(W, cx, &L, t);
    u_draw_burrows(W, cx, &L, t);
    u_draw_pieces(W, cx, &L);
    u_draw_roots(W, cx);
}

void draw_underground(pl_world *W) {
    const i64 gs = (i64)W->ground_y + W->cam_dy;
    if (W->h - gs < -14) return;
    const u32 gen = terrain_generation(W);
    if (gen == 0 || PLAN.busy.test_and_set(std::memory_order_acquire)) {
        draw_underground_direct(W);
        return;
    }
    const i64 cx = u_cam(W);
    const f32 t = (f32)W->t;
    const u32 seed = W->seed;
    plan_memory &P = PLAN;
    i64 r0, r1, c0, c1, p0, p1;
    u_cave_cells(W, cx, &c0, &c1);
    u_piece_cells(W, cx, &p0, &p1);
    if (!plan_hit(P.lists_key, seed, gen, 0, p0, p1, c0, c1)) {
        u_build_caves(W, cx, &P.L);
        u_build_pieces(W, cx, &P.L);
        ++P.version;
    }
    const u_lists &L = P.L;
    for (i32 k = 0; k < L.n_cave; ++k) u_draw_cave(W, cx, &L.cave[k], t);
    // A list longer than the memory holds (n = -1) is drawn directly.
    u_find_range(W, cx, &r0, &r1, &c0, &c1);
    if (!plan_hit(P.finds_key, seed, gen, P.version, r0, r1, c0, c1))
        P.n_find = u_find_items(W, r0, r1, c0, c1, &L, P.find, PLAN_FINDS);
    if (P.n_find >= 0)
        u_draw_find_items(W, cx, P.find, P.n_find, t);
    else
        u_draw_finds(W, cx, &L, t);
    u_burrow_range(W, cx, &r0, &r1, &c0, &c1);
    if (!plan_hit(P.burrows_key, seed, gen, P.version, r0, r1, c0, c1))
        P.n_burrow = u_burrow_items(W, r0, r1, c0, c1, &L, P.burrow, PLAN_BURROWS);
    if (P.n_burrow >= 0)
        u_draw_burrow_items(W, cx, P.burrow, P.n_burrow, t);
    else
        u_draw_burrows(W, cx, &L, t);
    u_draw_pieces(W, cx, &L);
    u_root_range(W, cx, &c0, &c1);
    if (!plan_hit(P.roots_key, seed, gen, 0, 0, 0, c0, c1)) P.n_root = u_root_items(W, c0, c1, P.root, PLAN_ROOTS);
    if (P.n_root >= 0)
        u_draw_root_items(W, cx, P.root, P.n_root);
    else
        u_draw_roots(W, cx);
    PLAN.busy.clear(std::memory_order_release);
}
