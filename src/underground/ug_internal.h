// Inside the underground painter: the cave and piece lists every step of
// draw_underground shares, the find and burrow cells, the fossil primitives
// and the clipped 64-bit plotting they all draw with. Tests include this.
//
// Columns are screen columns and rows canvas rows before cam_dy, as
// everywhere; here they are 64-bit so that an anchor far beyond the canvas
// (or a world column near 2^53 minus the camera column) never overflows.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/pl_core.h"
#include "core/pl_draw.h"
#include "underground/pl_underground.h"

// ---- Plotting ---------------------------------------------------------------

// Stores c at (x, y + cam_dy) when that lies on the canvas.
inline void u_px(pl_world *W, i64 x, i64 y, u32 c) {
    const i64 yy = y + W->cam_dy;
    if (x >= 0 && x < W->w && yy >= 0 && yy < W->h) W->px[yy * W->w + x] = c;
}

// Blends c into the pixel at (x, y + cam_dy) with alpha a (blendc rule).
inline void u_blend(pl_world *W, i64 x, i64 y, u32 c, i32 a) {
    const i64 yy = y + W->cam_dy;
    if (x >= 0 && x < W->w && yy >= 0 && yy < W->h) {
        u32 &p = W->px[yy * W->w + x];
        p = blendc(p, c, a);
    }
}

// True when the box of columns x0..x1 and rows y0..y1 (before cam_dy)
// misses the canvas; painters skip whatever lies wholly inside such a box.
inline bool u_off(const pl_world *W, i64 x0, i64 x1, i64 y0, i64 y1) {
    return x1 < 0 || x0 >= W->w || y1 + W->cam_dy < 0 || y0 + W->cam_dy >= W->h;
}

// Fills columns x..x+w-1 over rows y..y+h-1, clamped to the canvas.
void u_rect(pl_world *W, i64 x, i64 y, i64 w, i64 h, u32 c);

// Every pixel (px + i, py + j) with (i/a)^2 + (j/b)^2 <= 1 in single
// precision; nothing when a semi-axis is not positive.
void u_ell(pl_world *W, i64 px, i64 py, f32 a, f32 b, u32 c);
// u_ell searching each row's span as it goes, without the remembered rows
// (the same pixels).
void u_ell_direct(pl_world *W, i64 px, i64 py, f32 a, f32 b, u32 c);

// The dithered ring of a glow: the offsets (dx, dy) with dx in -9..9, dy in
// y0..y1, lo < dx^2 + dy^2 <= 80 and dx + dy even, in row order.
struct u_glow_ring {
    int8_t dx[200], dy[200];
    i32 n;
};
constexpr u_glow_ring u_make_glow(i32 y0, i32 y1, i32 lo) {
    u_glow_ring g{};
    for (i32 dy = y0; dy <= y1; ++dy)
        for (i32 dx = -9; dx <= 9; ++dx) {
            const i32 r2 = dx * dx + dy * dy;
            if (r2 <= lo || r2 > 80 || ((dx + dy) & 1)) continue;
            g.dx[g.n] = (int8_t)dx;
            g.dy[g.n] = (int8_t)dy;
            ++g.n;
        }
    return g;
}
// A cave's crystal cluster (rows -9..4, 11 <= r^2) and a crystal find's
// (rows -9..9, 14 < r^2).
inline constexpr u_glow_ring U_CAVE_GLOW = u_make_glow(-9, 4, 10);
inline constexpr u_glow_ring U_FIND_GLOW = u_make_glow(-9, 9, 14);

// The same ring as runs along its rows: on row dy, the cells x0, x0 + 2,
// ..., x1 (x1 - x0 even), in the ring's row order.
struct u_glow_runs {
    int8_t dy[80], x0[80], x1[80];
    i32 n;
    u_glow_ring cells;  // the ring cell by cell
};
constexpr u_glow_runs u_make_runs(const u_glow_ring &g) {
    u_glow_runs r{};
    r.cells = g;
    for (i32 k = 0; k < g.n; ++k) {
        if (r.n > 0 && r.dy[r.n - 1] == g.dy[k] && r.x1[r.n - 1] + 2 == g.dx[k]) {
            r.x1[r.n - 1] = g.dx[k];
            continue;
        }
        r.dy[r.n] = g.dy[k];
        r.x0[r.n] = g.dx[k];
        r.x1[r.n] = g.dx[k];
        ++r.n;
    }
    return r;
}
inline constexpr u_glow_runs U_CAVE_RUNS = u_make_runs(U_CAVE_GLOW);
inline constexpr u_glow_runs U_FIND_RUNS = u_make_runs(U_FIND_GLOW);
// u_blend of colour c at alpha a (0..254) over every cell of a ring centred
// on (cx, cy): run by run, or cell by cell when the ring lies wholly on the
// canvas.
void u_glow(pl_world *W, const u_glow_runs &R, i64 cx, i64 cy, u32 c, i32 a);
// blendc(p, c, a) into each of the n distinct words p = c0[dy[k] * w + dx[k]]
// (all on the canvas), four at a time where the machine allows;
// u_blend_cells_direct one by one (the same words).
void u_blend_cells(u32 *c0, i64 w, const int8_t *dx, const int8_t *dy, i32 n, u32 c, i32 a);
void u_blend_cells_direct(u32 *c0, i64 w, const int8_t *dx, const int8_t *dy, i32 n, u32 c, i32 a);

// Floor division and the non-negative remainder of 64-bit integers.
constexpr i64 u_fdiv(i64 a, i64 b) {
    i64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
constexpr i64 u_fmod(i64 a, i64 b) {
    i64 r = a % b;
    return r < 0 ? r + b : r;
}

// The terrain height at a 64-bit world column (hashed modulo 2^32, like
// every column key).
inline i32 u_gh(const pl_world *W, i64 wx) { return ground_h(W, (i32)wx); }

// The raw hash of index i under mixer m: cell_hash before its final multiply.
inline u32 u_raw(u32 m, u32 i) { return lowbias32(lowbias32(i + 0x7F4A7C15u) ^ m); }

// ---- Lists shared by the steps ---------------------------------------------

constexpr i32 U_MAX_CAVES = 24, U_MAX_PIECES = 24;

enum pl_cave_pass : i32 { PL_CAVE_SHALLOW = 0, PL_CAVE_DEEP = 1 };

struct u_cave {
    i64 x;        // world column of the centre
    i32 row;      // depth of the middle line below ground_y
    i32 half_w;   // 22..36
    i32 roof_h;   // 11..13
    i32 floor_d;  // 6..7
    u32 hash;     // raw cell hash
};

enum pl_piece : i32 {
    PL_PIECE_SKELETON = 0, PL_PIECE_BIG_SKULL = 1, PL_PIECE_SERPENT = 2, PL_PIECE_HORNED = 3,
    PL_PIECE_CROSSBONES = 4, PL_PIECE_NEST = 5, PL_PIECE_FISH = 6, PL_PIECE_TRILO = 7,
    PL_PIECE_FERN = 8, PL_PIECE_SABRE = 9,
};

struct u_piece {
    i64 x0, x1;  // world columns of the box's ends
    i32 y0, y1;  // depths of its top and base line
    i32 kind;    // pl_piece
    i32 dir;     // +1 or -1
    u32 hash;    // raw cell hash
};

namespace u_piece_box {
inline constexpr i32 HW[10] = {36, 15, 28, 18, 28, 20, 18, 15, 16, 12};
inline constexpr i32 HT[10] = {27, 16, 17, 27, 16, 11, 17, 16, 16, 12};
}  // namespace u_piece_box

namespace u_draw_cave_t {
inline constexpr u32 GEM[5] = {0x7DF9FFu, 0xFF7AD9u, 0xB58CFFu, 0x6CFF8Au, 0xFFD23Fu};
}

struct u_lists {
    u_cave cave[U_MAX_CAVES];
    i32 n_cave = 0;
    u_piece piece[U_MAX_PIECES];
    i32 n_piece = 0;
};

// The camera's left edge as a 64-bit world column, held within 2^60 so
// that the cell arithmetic around it stays inside 64 bits.
inline i64 u_cam(const pl_world *W) {
    constexpr i64 LIM = (i64)1 << 60;
    const i64 cx = wcol(W->cam_x);
    return cx < -LIM ? -LIM : (cx > LIM ? LIM : cx);
}

// Both lists for the camera column cx (pieces clear of the caves).
void u_build_caves(const pl_world *W, i64 cx, u_lists *L);
void u_build_pieces(const pl_world *W, i64 cx, u_lists *L);
// The cave and piece cells c0..c1 the lists read for the camera column cx.
void u_cave_cells(const pl_world *W, i64 cx, i64 *c0, i64 *c1);
void u_piece_cells(const pl_world *W, i64 cx, i64 *c0, i64 *c1);

// draw_underground working everything out afresh, without the plan kept
// from frame to frame (the same pixels).
void draw_underground_direct(pl_world *W);

// One cave (skipped when off the canvas or wider than its profile tables).
// u_draw_cave puts its walls, pool, stalactites and stalagmites from a kept
// image of them; u_draw_cave_direct paints them (the same pixels).
void u_draw_cave(pl_world *W, i64 cx, const u_cave *cv, f32 t);
void u_draw_cave_direct(pl_world *W, i64 cx, const u_cave *cv, f32 t);

// The colours of a cave's walls: rim, floor line and floor top, and the
// wall texture of each of the three soil words, plain and flecked.
struct u_cave_colours {
    u32 rim, floor_line, floor_top;
    u32 tex[3], fleck[3];
};
// The cave's columns (camera column cx), each from its roof row top[i] down to its floor row
// bot[i] (i = dx + half_w): the rim on the roof row, on the rising side of
// a step in the roof and on both end columns; the wall texture elsewhere
// (its soil word by the row's band and the column's phase, flecked where
// 5 wx + 11 d = 0 (mod 23)); the floor line on the floor row, which the
// floor top colour replaces where the column is more than two rows tall.
// u_cave_walls_direct takes one pixel at a time, u_cave_walls four
// (the same pixels).
void u_cave_walls(pl_world *W, i64 cx, const u_cave *cv, const i32 *cave_top, const i32 *cave_bot, const u_cave_colours *C);
void u_cave_walls_direct(pl_world *W, i64 cx, const u_cave *cv, const i32 *cave_top, const i32 *cave_bot, const u_cave_colours *C);

// The roof and floor depths of a cave's columns, index dx + half_w; false
// (nothing written) when half_w is outside 1..99.
bool u_cave_profile(const u_cave *cv, i32 *cave_top, i32 *cave_bot);

// The pool of a cave: present or not, and its columns pL..pR (as dx).
struct u_pool {
    bool on;
    i32 pL, pR;
};
u_pool u_cave_pool(const u_cave *cv);

// The stalagmites and the pillar a cave's floor walk puts down: column dx,
// length n (the whole height for the pillar), base half-width a0.
struct u_mite {
    i32 dx, n, a0;
    bool pillar;
};
constexpr i32 U_MAX_MITES = 48;
// Fills out (at most U_MAX_MITES) from the profile; returns the count.
i32 u_cave_mites(const u_cave *cv, const i32 *cave_top, const i32 *cave_bot, u_mite *out);

// ---- Small finds -----------------------------------------------------------

enum pl_find : i32 {
    PL_FIND_BOULDER = 0, PL_FIND_STACK, PL_FIND_SLAB, PL_FIND_CHAIN, PL_FIND_ROUND, PL_FIND_GOLD,
    PL_FIND_GEODE, PL_FIND_FOSSIL, PL_FIND_CRYSTAL, PL_FIND_BONE, PL_FIND_PEBBLE,
};

// The kind of a find from its selector e and depth d.
i32 u_find_kind(f32 e, i64 d);

// A find candidate of grid row r, column c, before the drop tests.
struct u_find {
    u32 key;  // H
    i64 wx;   // world column
    i64 d;    // depth
};
// False when the cell holds no find (h0 above 0.66).
bool u_find_cell(const pl_world *W, i64 r, i64 c, u_find *f);
// True when the candidate is dropped: too near the surface, a cave or a piece.
bool u_find_dropped(const pl_world *W, const u_find *f, const u_lists *L);

void u_draw_finds(pl_world *W, i64 cx, const u_lists *L, f32 t);
// The cell rows r0..r1 and columns c0..c1 u_draw_finds visits for the
// camera column cx.
void u_find_range(const pl_world *W, i64 cx, i64 *r0, i64 *r1, i64 *c0, i64 *c1);
// A find that is not dropped, with its kind.
struct u_find_item {
    u32 key;
    i32 kind;
    i64 wx, d;
};
// The finds of those cells that are not dropped, in u_draw_finds's order,
// into out; returns how many, or -1 when there are more than cap.
i32 u_find_items(const pl_world *W, i64 r0, i64 r1, i64 c0, i64 c1, const u_lists *L, u_find_item *out, i32 cap);
// u_draw_finds over such a list (the finds off the canvas are skipped): the
// same pixels as u_draw_finds with the list of its cells.
void u_draw_find_items(pl_world *W, i64 cx, const u_find_item *f, i32 n, f32 t);
// One find of the given kind at screen column sx and depth d.
void u_paint_find(pl_world *W, i32 kind, u32 H, i64 sx, i64 d, i64 wx, f32 t);

// ---- Burrows and roots -----------------------------------------------------

enum pl_burrow : i32 { PL_BURROW_WORM = 0, PL_BURROW_MOLE = 1 };

struct u_burrow {
    u32 key;
    i64 wx;
    i64 d;
};
// False when the cell holds no burrow (h0 above 0.2).
bool u_burrow_cell(const pl_world *W, i64 r, i64 c, u_burrow *b);
// True when the burrow is dropped (surface, caves, pieces, find candidates).
bool u_burrow_dropped(const pl_world *W, const u_burrow *b, const u_lists *L);

void u_draw_burrows(pl_world *W, i64 cx, const u_lists *L, f32 t);
// u_draw_burrows's cells for the camera column cx, the burrows among them
// that are not dropped (in its order; -1 when more than cap), and the
// drawing of such a list (the same pixels).
void u_burrow_range(const pl_world *W, i64 cx, i64 *r0, i64 *r1, i64 *c0, i64 *c1);
i32 u_burrow_items(const pl_world *W, i64 r0, i64 r1, i64 c0, i64 c1, const u_lists *L, u_burrow *out, i32 cap);
void u_draw_burrow_items(pl_world *W, i64 cx, const u_burrow *b, i32 n, f32 t);
// The worm's colour of segment i (0 = head) for length L.
u32 u_worm_colour(i32 i, i32 L);
void u_worm(pl_world *W, i64 sx, i64 y, i32 dir, i32 L, bool vertical, f32 ph, f32 t);
// The mole's dig stroke at time t and phase ph (-2..2).
i32 u_mole_stroke(f32 t, f32 ph);
void u_mole(pl_world *W, i64 sx, i64 y, i32 dir, f32 ph, f32 t);

// One root of key H hanging from (sx, y0) in colour Q, its end darker.
void u_root(pl_world *W, i64 sx, i64 y0, u32 H, u32 Q);
// u_root plotting pixel by pixel, its shape worked out afresh (the same pixels).
void u_root_direct(pl_world *W, i64 sx, i64 y0, u32 H, u32 Q);
// Every root over the canvas; returns how many were drawn (none while the
// ground row lies 60 or more rows above the canvas).
i32 u_draw_roots(pl_world *W, i64 cx);
// u_draw_roots's cells for the camera column cx, the roots among them (in
// order; -1 when more than cap), and the drawing of such a list, which
// returns what u_draw_roots returns and draws the same pixels.
struct u_root_item {
    u32 key;
    i32 gh;  // the ground height at wx
    i64 wx;
};
void u_root_range(const pl_world *W, i64 cx, i64 *c0, i64 *c1);
i32 u_root_items(const pl_world *W, i64 c0, i64 c1, u_root_item *out, i32 cap);
i32 u_draw_root_items(pl_world *W, i64 cx, const u_root_item *R, i32 n);

// ---- Fossil primitives -----------------------------------------------------

enum : i32 { FOSSIL_BONE = 0, FOSSIL_HIGHLIGHT = 1, FOSSIL_SHADE = 2, FOSSIL_OUTLINE = 3 };
struct fossil_pal {
    u32 c[4];
};

// The all-octant integer line, at most 400 points, plot(x, y) for each.
template <class F>
void u_line(i64 x0, i64 y0, i64 x1, i64 y1, F &&plot) {
    const i64 dx = x1 > x0 ? x1 - x0 : x0 - x1;
    const i64 dy = -(y1 > y0 ? y1 - y0 : y0 - y1);
    const i64 sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    i64 e = dx + dy;
    for (i32 n = 0; n < 400; ++n) {
        plot(x0, y0);
        if (x0 == x1 && y0 == y1) break;
        const i64 e2 = 2 * e;
        if (e2 >= dy) {
            e += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            e += dx;
            y0 += sy;
        }
    }
}

void u_slab(pl_world *W, i64 x, i64 y, i32 w, i32 h, u32 c);
void u_fish(pl_world *W, i64 x, i64 y, i32 dir);
void u_trilo(pl_world *W, i64 x, i64 y);
void u_fern(pl_world *W, i64 x, i64 y);
// A letter sprite with the outline on the four neighbours of every opaque
// cell, then the cells; u_sprite_direct plots it cell by cell, u_sprite
// stores each pixel once (the same picture).
void u_sprite(pl_world *W, const char *const *rows, i32 count, i32 width, i64 x, i64 y, i32 mirror,
              const fossil_pal *pal);
void u_sprite_direct(pl_world *W, const char *const *rows, i32 count, i32 width, i64 x, i64 y, i32 mirror,
                     const fossil_pal *pal);
// A bone of thickness th from (x0, y0) to (x1, y1): outline squares of side
// th + 2 along the line shifted by (-1, -1), bone squares of side th along
// it, then (th >= 2) a highlight line and a shade line th - 1 rows lower,
// and with knobs == 1 a knob at each end. u_bone_direct plots it square by
// square; u_bone stores each row of a layer once (the same picture).
void u_bone(pl_world *W, i64 x0, i64 y0, i64 x1, i64 y1, i32 th, const fossil_pal *pal, i32 knobs);
void u_bone_direct(pl_world *W, i64 x0, i64 y0, i64 x1, i64 y1, i32 th, const fossil_pal *pal, i32 knobs);
// The sunken ship drawn part by part, without dv_wreck's kept stamps.
void u_wreck_direct(pl_world *W, i32 x, i32 sb, i32 sink, u32 v, f32 t);

// ---- Buried pieces ---------------------------------------------------------

// The piece's figure with its anchor (base point) at screen column sx, canvas
// row B; pal_dirt0 and pal_dirt1 of the world colour its slabs and outline.
void u_paint_piece(pl_world *W, i32 kind, i32 dir, u32 hash, i64 sx, i64 B);
void u_draw_pieces(pl_world *W, i64 cx, const u_lists *L);

// ---- Stamps -------------------------------------------------------------------
// A figure painted once into a small canvas of its own (sw x sh words, the
// word U_STAMP_NONE where it paints nothing) and copied onto the world's
// canvas while it stays the same. No colour has its top byte set.
constexpr u32 U_STAMP_NONE = 0xFFFFFFFFu;

// First and last painted column of each of the stamp's sh rows (lo > hi for
// an empty row; sw at most 127), and the first and last row with any
// (r0 > r1 for an empty stamp).
inline void u_stamp_bounds(const u32 *px, i32 sw, i32 sh, int8_t *lo, int8_t *hi, i32 *r0, i32 *r1) {
    *r0 = sh, *r1 = -1;
    for (i32 r = 0; r < sh; ++r) {
        const u32 *row = px + (i64)r * sw;
        i32 a = 0, b = sw - 1;
        while (a <= b && row[a] == U_STAMP_NONE) ++a;
        while (b >= a && row[b] == U_STAMP_NONE) --b;
        lo[r] = (int8_t)a;
        hi[r] = (int8_t)b;
        if (a <= b) {
            if (*r0 > r) *r0 = r;
            *r1 = r;
        }
    }
}

// Packs rows r0..r1 of a recorded stamp (stride sw) into out, one after
// the other: each row's painted words lo..hi, then none up to a multiple of
// four words; off[r] is where row r starts. out holds at most
// (r1 - r0 + 1) * (sw + 3) words.
inline void u_stamp_pack(const u32 *rec, i32 sw, const int8_t *lo, const int8_t *hi, i32 r0, i32 r1, int16_t *off,
                         u32 *out) {
    i32 n = 0;
    for (i32 r = r0; r <= r1; ++r) {
        off[r] = (int16_t)n;
        if (lo[r] > hi[r]) continue;
        const i32 len = hi[r] - lo[r] + 1, len4 = (len + 3) & ~3;
        std::memcpy(out + n, rec + (i64)r * sw + lo[r], sizeof(u32) * (size_t)len);
        for (i32 i = len; i < len4; ++i) out[n + i] = U_STAMP_NONE;
        n += len4;
    }
}

// Copies the packed stamp's painted words with its anchor (column L, row T
// of the stamp) at screen column sx, canvas row y before cam_dy; clipped to
// the canvas.
inline void u_stamp_put(pl_world *W, const u32 *packed, const int16_t *off, const int8_t *lo, const int8_t *hi, i32 r0,
                        i32 r1, i32 L, i32 T, i64 sx, i64 y) {
    const i64 w = W->w, base = y - T + W->cam_dy;  // the canvas row of stamp row 0
    const i64 ra = r0 > -base ? r0 : -base, rb = r1 < W->h - 1 - base ? r1 : W->h - 1 - base;
    const i64 left = sx - L;  // the screen column of stamp column 0
    for (i64 r = ra; r <= rb; ++r) {
        if (lo[r] > hi[r]) continue;
        const i64 xs = left + lo[r];  // the screen column of the row's first word
        const i64 len = hi[r] - lo[r] + 1, len4 = (len + 3) & ~(i64)3;
        i64 x0 = xs, x1 = xs + len - 1;
        if (x0 < 0) x0 = 0;
        if (x1 > w - 1) x1 = w - 1;
        if (x0 > x1) continue;
        const u32 *src = packed + off[r] + (x0 - xs);
        u32 *row = W->px + (base + r) * w + x0;
        i64 n = x1 - x0 + 1;
        i64 i = 0;
#if defined(__SSE2__)
        // Four pixels at a time: the stamp's word where it holds a colour,
        // the canvas's where it holds none. The last four may run into the
        // row's padding while they stay on the canvas (it holds none).
        const i64 n4 = (n + 3) & ~(i64)3;
        if (x0 + n4 <= w && (x0 - xs) + n4 <= len4) n = n4;
        const __m128i none = _mm_set1_epi32((int)U_STAMP_NONE);
        for (; i + 4 <= n; i += 4) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + i));
            const __m128i keep = _mm_cmpeq_epi32(s, none);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(row + i),
                             _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, s)));
        }
#endif
        for (; i < n; ++i) row[i] = src[i] != U_STAMP_NONE ? src[i] : row[i];
    }
}
