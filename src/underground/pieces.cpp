// Buried pieces: skeletons, skulls, a serpent, a horned skull, crossed
// bones, a nest of eggs and fossil slabs, the largest things in the soil.
// Nothing here animates.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "underground/ug_internal.h"

namespace {

// Letters: b bone, h highlight, s shade, x outline, k dark, t teeth.
constexpr const char *SPR_REX_SMALL_r[] = {
    "..hhhhhhhhhh..", ".hbbbbbbbbbbhh", "hbbbkkbbkkbbbb", "bbbkkkbbkkkbbb", "sbbbbbbbbbbbbb",
    "ssbtbtbtbtbtbt", ".skkkkkkkkkkk.", "..sbtbtbtbtbb.", "...ssssssssss.",
};
constexpr pl_sprite SPR_REX_SMALL = {9, SPR_REX_SMALL_r};

constexpr const char *SPR_REX_BIG_r[] = {
    "..hhhhhhhhhhhhhhhh........", ".hbbbbbbbbbbbbbbbbhhh.....", "hbbbbbbbbbbbbbbbbbbbbbhh..",
    "bbbbbkkkbbbbbbkkbbbbbbbbh.", "bbbbkkkkkbbbkkkkbbbbbbbbbb", "bbbbbkkkbbbbkkkkbbbbbbbbbb",
    "sbbbbbbbbbbbbbbbbbbbbbbbbb", "ssbbbbbbbbbtbtbtbtbtbtbtbs", ".sskkkkkkkkkkkkkkkkkkkkkk.",
    "..sbbbbbbbbbtbtbtbtbtbtbb.", "...sbbbbbbbbbbbbbbbbbbbs..", "....ssbbbbbbbbbbbbbbsss...",
    ".....sssssssssssssss......",
};
constexpr pl_sprite SPR_REX_BIG = {13, SPR_REX_BIG_r};

constexpr const char *SPR_SABRE_r[] = {
    "...hhhhhhhhhhh.......", "..hbbbbbbbbbbbhh.....", ".hbbbkkkbbbbbbbbbh...", "hbbbkkkkkbbbbbbbbbbh.",
    "bbbbbkkkbbbbbbbbbbbbk", "sbbbbbbbbbbbbbbbbbbbb", "ssbbbbbbbbbbbbtbbbtbt", ".sskkkkkkkkkkktkkkkkk",
    "..sbbbbbbbbbbbtbbbbb.", "...ssssssssssstssssss", ".............t.......",
};
constexpr pl_sprite SPR_SABRE = {11, SPR_SABRE_r};

constexpr i32 REX_SMALL_W = 14, REX_BIG_W = 26, SABRE_W = 21;

namespace u_nest {
constexpr i32 ex[5] = {-11, -3, 6, 13, 1};
constexpr i32 ey[5] = {-3, -4, -3, -2, -11};
}  // namespace u_nest

constexpr u32 BONE = 0xD9CBA4u, HILITE = 0xF4EACBu, SHADE = 0xA59672u, DARK = 0x1B100Cu, TEETH = 0xFFF8E0u;

// Points (a, b) of a piece: column sx + a*dir, row B + b.
struct frame {
    pl_world *W;
    i64 sx, B;
    i32 dir;
    fossil_pal pal, far;
    i64 X(i32 a) const { return sx + (i64)a * dir; }
    void px(i32 a, i32 b, u32 c) const { u_px(W, X(a), B + b, c); }
    void bone(i32 a0, i32 b0, i32 a1, i32 b1, i32 th, i32 k, bool far_set = false) const {
        u_bone(W, X(a0), B + b0, X(a1), B + b1, th, far_set ? &far : &pal, k);
    }
    // Filled square of side n with its top-left pixel at (a, b); it grows
    // toward increasing screen columns for either facing.
    void square(i64 x, i64 y, i32 n, u32 c) const { u_rect(W, x, y, n, n, c); }
};

// Pixels (i, j) around (cx, cy) inside the ellipse (A, Bq) turned by th.
// Each row is tested only over the columns its exact span (solved in double
// precision, widened by two) can reach; the test itself decides.
void tilt_ell(pl_world *W, i64 cx, i64 cy, f32 A, f32 Bq, f32 th, u32 c) {
    const f32 ct = std::cos(th), st = std::sin(th);
    const i32 n = (i32)(A > Bq ? A : Bq) + 1;
    const f64 a2 = (f64)A * A, b2 = (f64)Bq * Bq, cd = ct, sd = st;
    const f64 qa = cd * cd / a2 + sd * sd / b2;
    for (i32 j = -n; j <= n; ++j) {
        const i64 yy = cy + j + W->cam_dy;
        if (yy < 0 || yy >= W->h) continue;
        // qa i^2 + qb i + qc <= 0 along the row.
        const f64 qb = 2.0 * j * sd * cd * (1.0 / a2 - 1.0 / b2);
        const f64 qc = (f64)j * j * (sd * sd / a2 + cd * cd / b2) - 1.0;
        const f64 disc = qb * qb - 4.0 * qa * qc;
        i32 i0 = -n, i1 = n;
        if (disc >= 0.0) {
            const f64 r = std::sqrt(disc);
            const f64 lo = std::floor((-qb - r) / (2.0 * qa)) - 2.0, hi = std::ceil((-qb + r) / (2.0 * qa)) + 2.0;
            if (lo > i0) i0 = (i32)lo;
            if (hi < i1) i1 = (i32)hi;
        } else if (disc < -1e-3) {
            continue;
        }
        for (i32 i = i0; i <= i1; ++i) {
            const f32 u = ((f32)i * ct + (f32)j * st) / A;
            const f32 v = ((f32)j * ct - (f32)i * st) / Bq;
            if (u * u + v * v <= 1.0f) u_px(W, cx + i, cy + j, c);
        }
    }
}

void skeleton(const frame &F) {
    const u32 O = F.pal.c[FOSSIL_OUTLINE];
    F.bone(-2, -11, 2, -5, 2, 1, true);
    F.bone(2, -5, -3, -1, 2, 0, true);
    F.bone(-3, -1, 4, -1, 2, 1, true);
    // Tail: every outline square first, then every bone square.
    i32 side[16], row[16];
    i64 col[16];
    for (i32 b = 0; b < 16; ++b) {
        side[b] = b < 5 ? 4 : (b <= 10 ? 3 : (b < 14 ? 2 : 1));
        row[b] = (i32)(0.62f * (f32)b) - 12 + (b >= 10 ? (b - 9) / 3 : 0);
        col[b] = F.sx - (i64)F.dir * (2 * b + 5);
    }
    for (i32 b = 0; b < 16; ++b) F.square(col[b] - 1, F.B + row[b] - 1, side[b] + 2, O);
    for (i32 b = 0; b < 16; ++b) {
        F.square(col[b], F.B + row[b], side[b], (b & 1) ? BONE : HILITE);
        if (b >= 2 && b <= 11) u_px(F.W, col[b], F.B + row[b] + side[b] + 1, SHADE);
    }
    F.bone(-5, -12, 9, -13, 2, 0);
    F.bone(9, -13, 14, -18, 2, 0);
    for (i32 a : {-4, -1, 2, 5, 8}) F.px(a, -13, O);
    F.px(11, -15, O);
    for (i32 k = 0; k <= 6; ++k) {
        const f32 q = (f32)(2 * k - 6) / 7.0f;
        const f32 s = 1.0f - q * q;
        const i32 L = (i32)(8.5f * std::sqrt(s > 0.0f ? s : 0.0f));
        for (i32 r = -11; r <= -13 + L; ++r) F.px(2 * k, r, BONE);
        F.px(2 * k, -12 + L, SHADE);
        F.px(2 * k, -11, HILITE);
    }
    F.px(0, -3, O);
    F.bone(-5, -12, -1, -5, 3, 1);
    F.bone(-1, -5, -6, -1, 2, 0);
    F.bone(-6, -1, 2, -1, 2, 1);
    F.px(3, 0, BONE);
    F.px(3, 1, SHADE);
    F.bone(11, -11, 14, -7, 1, 0);
    F.px(15, -7, HILITE);
    F.px(15, -6, HILITE);
    u_sprite(F.W, SPR_REX_SMALL.r, SPR_REX_SMALL.rows, REX_SMALL_W, F.dir > 0 ? F.sx + 13 : F.sx - 26, F.B - 24,
             F.dir < 0, &F.pal);
}

void serpent(const frame &F) {
    const u32 O = F.pal.c[FOSSIL_OUTLINE];
    F.bone(-18, -3, 20, -3, 2, 1);
    for (i32 k = 0; k < 12; ++k) F.px(3 * k - 16, -3, O);
    for (i32 c = 0; c <= 8; ++c) {
        const i32 a = 2 * (c > 4 ? c - 4 : 4 - c);
        const i32 n = 15 - a;
        i32 off[15];
        for (i32 i = 0; i < n; ++i)
            off[i] = (4 * c - 15) + (i32)(5.0f * std::sin(2.7f * (f32)i / (f32)(14 - a)));
        for (i32 i = 0; i < n; ++i) u_rect(F.W, F.X(off[i]) - 1, F.B - 4 - i - 1, 3, 3, O);
        for (i32 i = 0; i < n; ++i) {
            F.px(off[i], -4 - i, i > 12 - a ? HILITE : BONE);
            if (i % 3 == 1) F.px(off[i] + 1, -4 - i, SHADE);
        }
    }
    u_sprite(F.W, SPR_REX_SMALL.r, SPR_REX_SMALL.rows, REX_SMALL_W, F.dir > 0 ? F.sx + 22 : F.sx - 35, F.B - 9,
             F.dir < 0, &F.pal);
}

void horned(const frame &F) {
    const i32 dir = F.dir;
    const f32 th = 0.95f * (f32)dir;
    const u32 O = F.pal.c[FOSSIL_OUTLINE];
    tilt_ell(F.W, F.sx - dir, F.B - 14, 13.6f, 8.6f, th, O);
    tilt_ell(F.W, F.sx - dir, F.B - 14, 12.6f, 7.6f, th, SHADE);
    tilt_ell(F.W, F.sx - dir, F.B - 14, 11.2f, 6.2f, th, BONE);
    tilt_ell(F.W, F.sx - 2 * dir, F.B - 15, 8.0f, 3.2f, th, HILITE);
    tilt_ell(F.W, F.sx - 4 * dir, F.B - 16, 3.6f, 2.2f, th, DARK);
    tilt_ell(F.W, F.sx + 2 * dir, F.B - 12, 3.0f, 2.0f, th, DARK);
    const f32 c95 = std::cos(0.95f), s95 = std::sin(0.95f);
    for (i32 k = 0; k <= 8; ++k) {
        const f32 a = 3.6f + 0.36f * (f32)k;
        const f32 u = 13.0f * std::cos(a), v = 8.0f * std::sin(a);
        const i32 X = (i32)(u * c95 - v * s95), Y = (i32)(u * s95 + v * c95);
        const i64 x0 = dir > 0 ? F.sx + X - 1 : F.sx - X;
        u_rect(F.W, x0, F.B - 15 + Y, 2, 2, HILITE);
    }
    F.bone(3, -9, 19, -7, 7, 0);
    F.bone(17, -8, 23, -3, 4, 0);
    for (i32 j = -2; j <= 2; ++j)
        for (i32 i = -2; i <= 2; ++i) {
            const f32 u = (f32)i / 1.6f, v = (f32)j / 1.6f;
            if (u * u + v * v <= 1.0f) u_px(F.W, F.X(12) + i, F.B - 9 + j, DARK);
        }
    for (i32 a = 8; a <= 16; a += 2) F.px(a, -3, TEETH);
    F.bone(10, -11, 25, -25, 2, 0);
    F.px(26, -26, HILITE);
    F.bone(7, -11, 19, -23, 2, 0);
    F.bone(20, -9, 24, -14, 2, 0);
}

void crossbones(const frame &F) {
    const u32 O = F.pal.c[FOSSIL_OUTLINE];
    F.bone(-14, -2, 12, -12, 3, 1);
    F.bone(-12, -8, 10, -2, 2, 1);
    for (i32 k = 0; k < 6; ++k) {
        const i64 c = F.sx + (i64)F.dir * (4 * k + 8);
        const i64 r = F.B - 1 - (k % 2);
        u_rect(F.W, c - 1, r - 3, 5, 5, O);
        u_rect(F.W, c, r - 2, 3, 3, (k & 1) ? BONE : HILITE);
        u_px(F.W, c + 1, r, O);
    }
    u_sprite(F.W, SPR_REX_SMALL.r, SPR_REX_SMALL.rows, REX_SMALL_W, F.dir > 0 ? F.sx - 24 : F.sx + 11, F.B - 9,
             F.dir < 0, &F.pal);
}

void nest(const frame &F, u32 hash) {
    const u32 N = lerpc(pal_dirt1(F.W), 0xA48A52u, 0.55f), N7 = mulc(N, 0.7f);
    for (i32 a = -16; a <= 16; ++a) {
        const u32 c = (a + (i32)(hash & 7u)) % 3 == 0 ? N7 : N;
        const i64 r = F.B - 4 + (a * a) / 90;
        u_px(F.W, F.sx + a, r, c);
        u_px(F.W, F.sx + a, r + 1, c);
    }
    for (i32 e = 0; e < 5; ++e) {
        const i64 x = F.sx + u_nest::ex[e], y = F.B + u_nest::ey[e];
        u_ell(F.W, x, y, 4.6f, 5.8f, 0x3A2A1Cu);
        u_ell(F.W, x, y, 4.0f, 5.0f, 0xE9DFC0u);
        u_ell(F.W, x + 1, y + 1, 2.6f, 3.8f, 0xCDBE98u);
        u_px(F.W, x - 2, y - 3, 0xFBF5DCu);
        u_px(F.W, x - 2, y - 2, 0xFBF5DCu);
        u_px(F.W, x - 1, y + 1, 0x8C7A4Eu);
        u_px(F.W, x + 1, y - 1, 0x8C7A4Eu);
        u_px(F.W, x, y + 2, 0x8C7A4Eu);
        if (e == 3) {
            for (i32 j = 0; j <= 6; ++j) u_px(F.W, x - 3 + j, y - 3 - (j % 2), DARK);
            for (i32 i = -1; i <= 1; ++i) u_px(F.W, x + i, y - 3, DARK);
        }
    }
}

}  // namespace

void u_paint_piece(pl_world *W, i32 kind, i32 dir, u32 hash, i64 sx, i64 B) {
    frame F;
    F.W = W;
    F.sx = sx;
    F.B = B;
    F.dir = dir < 0 ? -1 : 1;
    const u32 O = lerpc(mulc(pal_dirt1(W), 0.55f), 0x0C0706u, 0.35f);
    F.pal = {{BONE, HILITE, SHADE, O}};
    F.far = {{0xB1A686u, 0xC8BFA6u, 0x877B5Du, O}};
    const u32 d0 = pal_dirt0(W);
    switch (kind) {
    case PL_PIECE_SKELETON: skeleton(F); break;
    case PL_PIECE_BIG_SKULL:
        u_sprite(W, SPR_REX_BIG.r, SPR_REX_BIG.rows, REX_BIG_W, sx - 13, B - 14, F.dir < 0, &F.pal);
        break;
    case PL_PIECE_SERPENT: serpent(F); break;
    case PL_PIECE_HORNED: horned(F); break;
    case PL_PIECE_CROSSBONES: crossbones(F); break;
    case PL_PIECE_NEST: nest(F, hash); break;
    case PL_PIECE_FISH:
        u_slab(W, sx, B - 7, 30, 16, lerpc(0x8A8478u, d0, 0.3f));
        u_fish(W, sx, B - 7, F.dir);
        break;
    case PL_PIECE_TRILO:
        u_slab(W, sx, B - 7, 24, 15, lerpc(0x84807Au, d0, 0.3f));
        u_trilo(W, sx, B - 7);
        break;
    case PL_PIECE_FERN:
        u_slab(W, sx, B - 7, 26, 15, lerpc(0x8A8478u, d0, 0.3f));
        u_fern(W, sx, B - 7);
        break;
    default:
        u_sprite(W, SPR_SABRE.r, SPR_SABRE.rows, SABRE_W, sx - 10, B - 12, F.dir < 0, &F.pal);
        break;
    }
}

namespace {

// A figure only stores colours (nothing blends or animates) and depends on
// its kind, facing, hash and the two soil colours alone, so the figures in
// view are remembered from frame to frame as stamps, the sixteen last drawn
// (with more in view, the rest are painted directly): the box of columns
// -48..48 and rows -40..8 around the anchor, each pixel the colour the
// figure leaves there or STAMP_NONE where it leaves the canvas alone.
// Whoever finds the memory in use by another thread paints its figures
// directly.
constexpr i32 STAMP_L = 48, STAMP_T = 40, STAMP_W = 97, STAMP_H = 49, STAMP_SLOTS = 16;
constexpr u32 STAMP_NONE = U_STAMP_NONE;
// The keys sit in a table of their own, so that looking a figure up reads
// the sixteen keys, not sixteen stamps.
struct piece_key {
    bool valid;
    uint64_t used;  // when last drawn
    i32 kind, dir;
    u32 hash, d0, d1;
};
struct piece_stamp {
    i32 r0, r1;                       // the rows that hold a colour
    int8_t lo[STAMP_H], hi[STAMP_H];  // the columns of each row that hold a colour (none when lo > hi)
    int16_t off[STAMP_H];             // where each row starts in px
    u32 px[STAMP_H * (STAMP_W + 3)];  // the rows packed (u_stamp_pack)
};
struct stamp_memory {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    uint64_t clock;
    pl_world canvas;  // the stamp's own small canvas while a figure is recorded
    u32 rec[STAMP_H * STAMP_W];
    piece_key keys[STAMP_SLOTS];
    piece_stamp slot[STAMP_SLOTS];
};
stamp_memory STAMPS;

void record_stamp(const pl_world *W, const piece_key *K, piece_stamp *S) {
    pl_world &C = STAMPS.canvas;
    std::memcpy(C.pal, W->pal, sizeof C.pal);
    C.w = STAMP_W;
    C.h = STAMP_H;
    C.cam_dy = 0;
    C.px = STAMPS.rec;
    std::fill(C.px, C.px + STAMP_H * STAMP_W, STAMP_NONE);
    u_paint_piece(&C, K->kind, K->dir, K->hash, STAMP_L, STAMP_T);
    u_stamp_bounds(C.px, STAMP_W, STAMP_H, S->lo, S->hi, &S->r0, &S->r1);
    u_stamp_pack(C.px, STAMP_W, S->lo, S->hi, S->r0, S->r1, S->off, S->px);
}

void put_stamp(pl_world *W, const piece_stamp *S, i64 sx, i64 B) {
    u_stamp_put(W, S->px, S->off, S->lo, S->hi, S->r0, S->r1, STAMP_L, STAMP_T, sx, B);
}

}  // namespace

void u_draw_pieces(pl_world *W, i64 cx, const u_lists *L) {
    // The stamps are this thread's for the whole step, or not at all.
    const bool mine = !STAMPS.busy.test_and_set(std::memory_order_acquire);
    const uint64_t frame = mine ? STAMPS.clock : 0;
    const u32 d0 = pal_dirt0(W), d1 = pal_dirt1(W);
    for (i32 k = 0; k < L->n_piece; ++k) {
        const u_piece &p = L->piece[k];
        const i64 sx = (p.x0 + p.x1) / 2 - cx, B = (i64)W->ground_y + p.y1;
        // Every figure stays within 48 columns and 40 rows above its anchor.
        if (u_off(W, sx - STAMP_L, sx + STAMP_L, B - STAMP_T, B + STAMP_H - 1 - STAMP_T)) continue;
        const i32 dir = p.dir < 0 ? -1 : 1;
        // The stamp with this key, else the one longest unused; when that
        // one was drawn this frame too, the figure is painted directly.
        i32 pick = 0;
        bool hit = false;
        for (i32 i = 0; mine && i < STAMP_SLOTS; ++i) {
            const piece_key &T = STAMPS.keys[i];
            if (T.valid && T.kind == p.kind && T.dir == dir && T.hash == p.hash && T.d0 == d0 && T.d1 == d1) {
                pick = i;
                hit = true;
                break;
            }
            if (!T.valid || (STAMPS.keys[pick].valid && T.used < STAMPS.keys[pick].used)) pick = i;
        }
        piece_key &K = STAMPS.keys[pick];
        if (!mine || (!hit && K.valid && K.used > frame)) {
            u_paint_piece(W, p.kind, p.dir, p.hash, sx, B);
            continue;
        }
        piece_stamp &S = STAMPS.slot[pick];
        if (!hit) {
            K.kind = p.kind;
            K.dir = dir;
            K.hash = p.hash;
            K.d0 = d0;
            K.d1 = d1;
            record_stamp(W, &K, &S);
            K.valid = true;
        }
        K.used = ++STAMPS.clock;
        put_stamp(W, &S, sx, B);
    }
    if (mine) STAMPS.busy.clear(std::memory_order_release);
}
