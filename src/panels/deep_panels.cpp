// The panel rows below the surface. While the hero digs, every 230-px slot
// holds a panel in a cave dug into the soil, framed in timber with two
// lanterns or set in a crystal grotto; while a lake is on, the deep middle
// of the lake bed carries panels on posts, overgrown with seaweed and lit
// by a glowing bulb. The kind, ink and date-style rules are the sky row's,
// with salts of their own.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/frame_ctx.h"
#include "core/pl_draw.h"
#include "panels/panel_util.h"
#include "panels/pl_panels.h"

namespace {

namespace carrier_mine {
constexpr u32 gc[4] = {0x7DF9FFu, 0xFF7AD9u, 0xB58CFFu, 0u};
}

constexpr i64 DEEP_PITCH = 230, DEEP_MARGIN = 200;

// The board's backing, the rectangle bx - 2, by - 2, BW + 4, BH + 4 in
// colour c: only its two-pixel border is stored, since the board's face,
// drawn over it before anything else, covers bx, by, BW, BH opaquely
// wherever it lies on the canvas.
void board_backing(pl_world *W, i32 bx, i32 by, i32 BW, i32 BH, u32 c) {
    panel_util::rect(W, bx - 2, by - 2, BW + 4, 2, c);
    panel_util::rect(W, bx - 2, by + BH, BW + 4, 2, c);
    panel_util::rect(W, bx - 2, by, 2, BH, c);
    panel_util::rect(W, bx + BW, by, 2, BH, c);
}

// The alpha of lantern p's glow at the world's time.
i32 lantern_alpha(const pl_world *W, i32 p) { return (sat_i64((f64)(9.0f * (f32)W->t + (f32)p)) & 1) ? 32 : 26; }

// While a board's image is recorded, what moves with the clock or blends
// over what lies behind the board is only marked (see board_marks).
struct board_marks;
void mark_lantern(board_marks *M, i32 lx, i32 cy, i32 p);
void mark_ring(board_marks *M, i32 cx, i32 cy, i32 rx, i32 ry, i32 rows, f32 inner, u32 col, i32 a, const i32 *hidden);
void mark_sparkle(board_marks *M, i32 x, i32 y);

void lantern(pl_world *W, i32 lx, i32 cy, i32 p, board_marks *M = nullptr) {
    if (M)
        mark_lantern(M, lx, cy, p);
    else
        panel_util::disc_blend(W, lx + 1, cy, 9, 81, true, 0xFFC860u, lantern_alpha(W, p));  // i*i + j*j < 81, i + j even
    panel_util::rect(W, lx, cy - 3, 3, 1, 0x4A4A5Au);
    panel_util::rect(W, lx, cy - 2, 3, 4, 0xFFC84Au);
    panel_util::rect(W, lx + 1, cy - 1, 1, 2, 0xFFF59Au);
    panel_util::rect(W, lx, cy + 2, 3, 1, 0x4A4A5Au);
}

void timber_frame(pl_world *W, i32 bx, i32 by, i32 BW, i32 BH, i32 cy, board_marks *M = nullptr) {
    panel_util::rect(W, bx - 6, by - 7, BW + 12, 3, 0x7A4A24u);
    panel_util::rect(W, bx - 6, by - 7, BW + 12, 1, 0xB27A43u);
    panel_util::rect(W, bx - 6, by - 7, 3, BH + 14, 0x6B3E1Fu);
    panel_util::rect(W, bx - 6, by - 7, 1, BH + 14, 0x8A5A2Bu);
    panel_util::rect(W, bx + BW + 3, by - 7, 3, BH + 14, 0x6B3E1Fu);
    panel_util::rect(W, bx + BW + 3, by - 7, 1, BH + 14, 0x8A5A2Bu);
    panel_util::rect(W, bx + 4, by - 4, 1, 3, 0x8FA3C0u);
    panel_util::rect(W, bx + BW - 5, by - 4, 1, 3, 0x8FA3C0u);
    lantern(W, bx - 11, cy, 0, M);
    lantern(W, bx + BW + 8, cy, 3, M);
    board_backing(W, bx, by, BW, BH, 0x4F2F18u);
}

// Whether the grotto's sparkle shows: sin(hs + 2.1 t) > 0.7. With `phased`
// the sine of the huge argument is taken about the slot's phase (the same
// answer, see panel_util::sin_above) instead of reduced the long way.
bool grotto_sparkles(const pl_world *W, u32 hs, bool phased = false) {
    const f64 x = (f64)hs + 2.1 * W->t;
    if (phased) return panel_util::sin_above(panel_util::phase_of((f64)hs), x, 0.7);
    return std::sin(x) > 0.7;
}
u32 grotto_gem(u32 hs) { return carrier_mine::gc[(hs >> 3) % 3u]; }

void crystal_grotto(pl_world *W, u32 hs, i32 cx, i32 cy, i32 bx, i32 by, i32 BW, i32 BH, board_marks *M = nullptr) {
    const i32 W2 = BW / 2, H2 = BH / 2;
    const u32 g = grotto_gem(hs);
    const u32 L1 = lerpc(g, 0xFFFFFFu, 0.6f), L2 = lerpc(g, 0xFFFFFFu, 0.45f);
    // Glow ring, cut flat above and below; the backing drawn below covers
    // its middle.
    const i32 backing[4] = {bx - 2, by - 2, bx + BW + 1, by + BH + 1};
    if (M)
        mark_ring(M, cx, cy, W2 + 23, H2 + 20, H2 + 14, 0.45f, g, 22, backing);
    else
        panel_util::ring_blend(W, cx, cy, W2 + 23, H2 + 20, H2 + 14, 0.45f, g, 22, backing);
    const i32 yb = cy + H2 + 11;
    for (i32 a : {cx - W2 - 13, cx + W2 + 11})
        for (i32 i = 0; i < 3; i++) {
            const i32 hh = 3 * i + 6 + (i32)((hs >> (i + 5)) & 3u);
            panel_util::rect(W, a - 3 + 3 * i, yb - hh, 3, hh, g);
            pset(W, a - 2 + 3 * i, yb - hh - 1, L1);
            panel_util::rect(W, a - 3 + 3 * i, yb - hh, 1, hh, L2);
        }
    if (M)
        mark_sparkle(M, cx - W2 - 9, cy + H2);
    else if (grotto_sparkles(W, hs))
        pset(W, cx - W2 - 9, cy + H2, 0xFFFFFFu);
    board_backing(W, bx, by, BW, BH, 0x2A3A66u);
    panel_util::rect(W, bx - 2, by - 2, BW + 4, 1, lerpc(g, 0xFFFFFFu, 0.3f));
}

// The lake board's backing: its colour, its top row's and its bottom
// row's (row b - 9, the backing's last).
constexpr u32 LAKE_RING[3] = {0x5A6A48u, 0x86A06Au, 0x34402Au};

// The two posts under the board, b - 10 .. b - 1: each three columns
// from p, the first lighter (a rectangle of the darker colour and one
// column of the lighter over it).
void lake_posts_rects(pl_world *W, i32 p1, i32 p2, i32 b) {
    for (i32 p : {p1, p2}) {
        panel_util::rect(W, p, b - 10, 3, 10, 0x4F5A3Au);
        panel_util::rect(W, p, b - 10, 1, 10, 0x6B7A4Au);
    }
}

// The same stored row by row, the rows on the canvas found once.
void lake_posts_rows(pl_world *W, i32 p1, i32 p2, i32 b) {
    const i64 w = W->w, y0 = std::max<i64>((i64)b - 10 + W->cam_dy, 0), y1 = std::min<i64>((i64)b + W->cam_dy, W->h);
    constexpr u32 C[3] = {0x6B7A4Au, 0x4F5A3Au, 0x4F5A3Au};
    i64 cols[6];
    u32 cc[6];
    i32 n = 0;
    for (i32 p : {p1, p2})
        for (i32 c = 0; c < 3; c++)
            if ((i64)p + c >= 0 && (i64)p + c < w) cols[n] = (i64)p + c, cc[n++] = C[c];
    if (n == 0) return;
    u32 *const px = W->px;
    for (i64 y = y0; y < y1; y++) {
        u32 *const row = px + y * w;
        for (i32 k = 0; k < n; k++) row[cols[k]] = cc[k];
    }
}

void lake_posts(pl_world *W, i32 bx, i32 BW, i32 b, bool rows = false) {
    const i32 p1 = bx + BW / 5, p2 = bx + BW - BW / 5 - 3;
    if (rows)
        lake_posts_rows(W, p1, p2, b);
    else
        lake_posts_rects(W, p1, p2, b);
}

void lake_stand(pl_world *W, i32 bx, i32 by, i32 BW, i32 BH, i32 b) {
    lake_posts(W, bx, BW, b);
    board_backing(W, bx, by, BW, BH, LAKE_RING[0]);
    panel_util::rect(W, bx - 2, by - 2, BW + 4, 1, LAKE_RING[1]);
    panel_util::rect(W, bx - 2, b - 9, BW + 4, 1, LAKE_RING[2]);
}

// The seaweed's sway: strand i's j-th pixel from the bottom is dx[i][j]
// columns off its root. The same for every board of a frame.
struct seaweed_sway {
    i32 dx[3][9];
};

seaweed_sway seaweed_of(const pl_world *W) {
    seaweed_sway S;
    const f32 tf = (f32)W->t;
    for (i32 i = 0; i < 3; i++)
        for (i32 j = 0; j < 9; j++) {
            const f32 v = 1.2f * std::sin(0.4f * (f32)j + 1.3f * tf + (f32)i) + 0.5f;
            // floor(v) for v within -0.7 .. 1.7 (a sine's): the truncation,
            // one less below zero; the written floor for anything else.
            if (v > -2.0f && v < 2.0f) {
                const i32 q = (i32)v;
                S.dx[i][j] = q - ((f32)q > v);
            } else {
                S.dx[i][j] = (i32)std::floor(v);
            }
        }
    return S;
}

// The bulb's bob below its middle row: floor(1.5 sin(hs + 1.1 t)). With
// `phased` (and a finite clock) the sine is taken about the slot's phase,
// which gives the same whole number (panel_util::whole_sin).
i32 bulb_bob(const pl_world *W, u32 hs, bool phased) {
    const f64 x = (f64)hs + 1.1 * W->t;
    if (phased && std::isfinite(W->t)) return panel_util::whole_sin(panel_util::phase_of((f64)hs), x, 1.5, 0.0, false);
    return (i32)std::floor(1.5 * std::sin(x));
}

void lake_dressing(pl_world *W, u32 hs, u32 hc, i32 bx, i32 by, i32 BW, i32 b, const seaweed_sway &S,
                   bool phased) {
    // Silt specks on the frame's top.
    for (i32 j = 0; j < 5; j++) {
        const u32 kj = cell_hash(hc, j);
        pset(W, bx - 2 + (i32)(hash01(kj, 0) * (f32)(BW + 4)), by - 3 + (i32)(hash01(kj, 1) * 2.0f), 0xD8E0C8u);
    }
    // Seaweed swaying in three strands.
    for (i32 i = 0; i < 3; i++) {
        const i32 xi = bx + (i * (BW - 2)) / 2;
        for (i32 j = 0; j < 9; j++) pset(W, xi + S.dx[i][j], by - 3 - j, 0x2FA85Au);
    }
    // A glowing bulb on a stalk to the right of the board.
    const i32 cr = b - 13 + bulb_bob(W, hs, phased);
    const i32 gx = bx + BW + 7;
    panel_util::disc_blend(W, gx, cr, 5, 36, true, 0x9FFFE8u, 30);  // k*k + l*l < 36, k + l even
    panel_util::rect(W, gx - 1, cr - 1, 3, 3, 0xCFFFF4u);
    pset(W, gx, cr, 0xFFFFFFu);
    panel_util::rect(W, gx, cr + 2, 1, 14, 0x2FA85Au);
}

// Row dy's half-width of the filled ellipse rx, ry, or -1 outside it.
inline i32 cave_half(i32 dy, i32 rx, i32 ry) {
    return dy >= -ry && dy <= ry ? panel_util::ell_half(dy, rx, ry) : -1;
}

// The caves' row half-widths depend on the four radii alone (a handful of
// board sizes): the last few sets are remembered from frame to frame, each
// row dy's pair at dy + max(ry, ry2). Taken by one renderer at a time; a
// renderer that finds them in use, or radii beyond the table, works the
// rows out itself.
constexpr i32 CAVE_ROWS_MAX = 120, CAVE_ROWS_N = 4;
struct cave_rows {
    i32 rx, ry, rx2, ry2;
    u32 used;  // 0 while empty
    i32 ho[2 * CAVE_ROWS_MAX + 1], hi[2 * CAVE_ROWS_MAX + 1];
};
struct cave_rows_memory {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    u32 clock = 0;
    cave_rows set[CAVE_ROWS_N];
};
cave_rows_memory CAVE_ROWS;

// The rows of radii rx, ry, rx2, ry2 with the memory held, or nullptr
// (memory not held) when the caller must work them out.
const cave_rows *cave_rows_take(i32 rx, i32 ry, i32 rx2, i32 ry2) {
    if (ry < 0 || ry2 < 0 || ry > CAVE_ROWS_MAX || ry2 > CAVE_ROWS_MAX) return nullptr;
    cave_rows_memory &M = CAVE_ROWS;
    if (M.busy.test_and_set(std::memory_order_acquire)) return nullptr;
    if (++M.clock == 0) {
        for (cave_rows &C : M.set) C.used = 0;
        M.clock = 1;
    }
    cave_rows *E = &M.set[0];
    for (cave_rows &C : M.set) {
        if (C.used && C.rx == rx && C.ry == ry && C.rx2 == rx2 && C.ry2 == ry2) {
            C.used = M.clock;
            return &C;
        }
        if (C.used < E->used) E = &C;
    }
    const i32 r0 = ry > ry2 ? ry : ry2;
    for (i32 dy = -r0; dy <= r0; dy++) {
        E->ho[dy + r0] = cave_half(dy, rx, ry);
        E->hi[dy + r0] = cave_half(dy, rx2, ry2);
    }
    E->rx = rx, E->ry = ry, E->rx2 = rx2, E->ry2 = ry2, E->used = M.clock;
    return E;
}

// panel_util::ellipse_pair(cx, cy, rx, ry, outer, rx2, ry2, inner) except
// for the pixels of the rectangle hx0..hx1, hy0..hy1 (inclusive, rows before
// cam_dy): the board's backing covers those opaquely a little later, and
// nothing drawn in between leaves a mark there.
void cave_ellipse(pl_world *W, i32 cx, i32 cy, i32 rx, i32 ry, u32 outer, i32 rx2, i32 ry2, u32 inner, i32 hx0,
                  i32 hy0, i32 hx1, i32 hy1) {
    const i32 r0 = ry > ry2 ? ry : ry2;
    i32 lo = -r0, hi_row = r0;
    if ((i64)cy + lo + W->cam_dy < 0) lo = (i32)(-(i64)W->cam_dy - cy);
    if ((i64)cy + hi_row + W->cam_dy > W->h - 1) hi_row = (i32)((i64)W->h - 1 - W->cam_dy - cy);
    const i64 w = W->w;
    u32 *const px = W->px;
    const cave_rows *R = lo <= hi_row ? cave_rows_take(rx, ry, rx2, ry2) : nullptr;
    for (i32 dy = lo; dy <= hi_row; dy++) {
        const i32 y = cy + dy;
        i32 ho, hi;
        if (R) {
            ho = R->ho[dy + r0], hi = R->hi[dy + r0];
        } else {
            ho = cave_half(dy, rx, ry), hi = cave_half(dy, rx2, ry2);
        }
        // Columns a..b of the row in colour c, clipped to the canvas and
        // leaving out the hidden columns, stored straight into the row.
        u32 *const row = px + ((i64)y + W->cam_dy) * w;
        const bool cut = y >= hy0 && y <= hy1;
        auto run = [&](i64 a, i64 b, u32 c) {
            if (a < 0) a = 0;
            if (b > w - 1) b = w - 1;
            if (a <= b) panel_util::fill_words(row + a, b - a + 1, c);
        };
        auto span = [&](i64 a, i64 b, u32 c) {
            if (!cut) {
                run(a, b, c);
                return;
            }
            run(a, b < (i64)hx0 - 1 ? b : (i64)hx0 - 1, c);
            run(a > (i64)hx1 + 1 ? a : (i64)hx1 + 1, b, c);
        };
        if (hi < 0) {
            if (ho >= 0) span((i64)cx - ho, (i64)cx + ho, outer);
            continue;
        }
        if (ho > hi) {
            span((i64)cx - ho, (i64)cx - hi - 1, outer);
            span((i64)cx + hi + 1, (i64)cx + ho, outer);
        }
        span((i64)cx - hi, (i64)cx + hi, inner);
    }
    if (R) CAVE_ROWS.busy.clear(std::memory_order_release);
}

// True when nothing of a board centred on (cx, cy) with half-sizes W2, H2
// and its dressing (cave, ring, lanterns, crystals, posts, seaweed and
// bulb, all within 30 pixels of the board) can reach the canvas.
bool board_off(const pl_world *W, i32 cx, i32 cy, i32 W2, i32 H2) {
    const i64 x0 = (i64)cx - W2 - 40, x1 = (i64)cx + W2 + 40;
    const i64 y0 = (i64)cy - H2 - 40 + W->cam_dy, y1 = (i64)cy + H2 + 40 + W->cam_dy;
    return x1 < 0 || x0 >= W->w || y1 < 0 || y0 >= W->h;
}

// One underground board's cave and framing, everything but its face.
void mine_board(pl_world *W, u32 hs, i32 cx, i32 cy, i32 BW, i32 BH, u32 rim, u32 fill, board_marks *M) {
    const i32 W2 = BW / 2, H2 = BH / 2;
    const i32 bx = cx - W2, by = cy - H2;
    // The backing (bx - 2, by - 2, BW + 4, BH + 4) both framings end with
    // hides the cave's middle.
    cave_ellipse(W, cx, cy, W2 + 18, H2 + 15, rim, W2 + 17, H2 + 14, fill, bx - 2, by - 2, bx + BW + 1, by + BH + 1);
    if (hs & 1u)
        timber_frame(W, bx, by, BW, BH, cy, M);
    else
        crystal_grotto(W, hs, cx, cy, bx, by, BW, BH, M);
}

// The cave and framing of the underground boards in view are kept from
// frame to frame as images, keyed by the board's size, its slot hash and
// the cave's two colours: each row's runs of stored words, and the runs of
// every other word that the lanterns' glow, the ring's glow beyond the
// cave and the grotto's sparkle still change each frame (the glows' alpha
// flickers with the clock; the ring blends over whatever lies behind the
// board). Where a lantern glows over the board's own words, the word is
// kept at both of its alphas. Recording paints the board onto a canvas of its own with those
// three only marked: a mark remembers the word below it, and whatever is
// stored over a mark later removes it. Four images are kept; a board whose
// image cannot be kept, or drawn while another thread holds the memory, is
// painted directly.
constexpr u32 NONE = 0xFFFFFFFFu;   // no word stored
constexpr u32 MARK = 0xFE000000u;   // | class << 16 | index of the word below; no colour has its top byte set
enum : u32 { DEF_LANTERN0 = 0, DEF_LANTERN3 = 1, DEF_RING = 2, DEF_SPARKLE = 3 };
constexpr i32 IMG_MAX_W2 = 64, IMG_MAX_H2 = 24;
constexpr i32 REC_W = 2 * IMG_MAX_W2 + 54, REC_H = 2 * IMG_MAX_H2 + 36;
constexpr i32 IMG_RUNS = 512, IMG_DEFS = 512, IMG_LAMPS = 512, IMG_PX = 8192, IMG_SIDE = 1024, IMG_SLOTS = 4;

struct board_marks {
    pl_world *C, *P;  // the image's canvas, and a probe canvas of zeros
    u32 side[IMG_SIDE];
    i32 n_side;
    bool bad;
};

// Every word a blend over the probe canvas changed, reset to zero.
template <class F>
void probed(board_marks *M, F &&each) {
    const i64 n = (i64)M->P->w * M->P->h;
    for (i64 i = 0; i < n; ++i)
        if (M->P->px[i]) {
            M->P->px[i] = 0;
            each(i);
        }
}

// A mark remembering the word below it.
void mark_word(board_marks *M, i64 i, u32 cls) {
    u32 &v = M->C->px[i];
    if ((v >> 24) == (MARK >> 24) || M->n_side == IMG_SIDE) {
        M->bad = true;
        return;
    }
    M->side[M->n_side] = v;
    v = MARK | (cls << 16) | (u32)M->n_side++;
}

void mark_lantern(board_marks *M, i32 lx, i32 cy, i32 p) {
    if (p != 0 && p != 3) {
        M->bad = true;
        return;
    }
    panel_util::disc_blend(M->P, lx + 1, cy, 9, 81, true, 0xFFFFFFu, 128);
    probed(M, [&](i64 i) { mark_word(M, i, p == 0 ? DEF_LANTERN0 : DEF_LANTERN3); });
}

// The ring over the cave is blended into the image; beyond it, marked.
void mark_ring(board_marks *M, i32 cx, i32 cy, i32 rx, i32 ry, i32 rows, f32 inner, u32 col, i32 a, const i32 *hidden) {
    panel_util::ring_blend(M->P, cx, cy, rx, ry, rows, inner, 0xFFFFFFu, 128, hidden);
    probed(M, [&](i64 i) {
        u32 &v = M->C->px[i];
        if ((v >> 24) == (MARK >> 24)) M->bad = true;
        else if (v == NONE) v = MARK | (DEF_RING << 16);
        else v = blendc(v, col, a);
    });
}

void mark_sparkle(board_marks *M, i32 x, i32 y) {
    const i64 i = pl_px_index(M->C, x, y);
    if (i < 0) M->bad = true;
    else mark_word(M, i, DEF_SPARKLE);
}

struct board_image {
    bool valid;
    uint64_t used;  // when last drawn
    i32 BW, BH;
    u32 hs, rim, fill;
    u32 ring_col;
    i32 ring_a;
    i32 n_run, n_def;
    int16_t run_dy[IMG_RUNS], run_dx[IMG_RUNS], run_n[IMG_RUNS];
    i32 run_off[IMG_RUNS];
    int16_t def_dy[IMG_DEFS], def_x0[IMG_DEFS], def_x1[IMG_DEFS];
    uint8_t def_cls[IMG_DEFS];
    i32 n_lamp;
    int16_t lamp_dy[IMG_LAMPS], lamp_dx[IMG_LAMPS];
    uint8_t lamp_cls[IMG_LAMPS];
    u32 lamp_px[2][IMG_LAMPS];  // at alpha 26 and 32
    // The same cells as runs along their rows: run k holds the cells
    // lr_dx, lr_dx + 2, ... (lr_n of them), lamp_px[.][lr_off ...].
    i32 n_lrun;
    int16_t lr_dy[IMG_LAMPS], lr_dx[IMG_LAMPS], lr_n[IMG_LAMPS], lr_off[IMG_LAMPS];
    uint8_t lr_cls[IMG_LAMPS];
    u32 px[IMG_PX];
};
struct board_memory {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    uint64_t clock;
    pl_world canvas, probe;
    u32 rec[REC_W * REC_H], zeros[REC_W * REC_H];
    board_marks marks;
    board_image slot[IMG_SLOTS];
};
board_memory BOARDS;

// Records the board into S; false when it does not fit an image.
bool record_board(const pl_world *W, board_image *S) {
    const i32 W2 = S->BW / 2, H2 = S->BH / 2;
    if (S->BW < 1 || S->BH < 1 || W2 > IMG_MAX_W2 || H2 > IMG_MAX_H2) return false;
    // Everything of the board lies within columns -W2-26 .. W2+27 and rows
    // -H2-17 .. H2+18 of its centre; one more word on every side must stay
    // untouched.
    const i32 ox = W2 + 27, oy = H2 + 18;  // the centre on the canvas
    const i32 cw = 2 * W2 + 56, ch = 2 * H2 + 38;
    if (cw > REC_W || ch > REC_H) return false;
    pl_world &C = BOARDS.canvas, &P = BOARDS.probe;
    for (pl_world *Q : {&C, &P}) {
        std::memcpy(Q->pal, W->pal, sizeof Q->pal);
        Q->w = cw, Q->h = ch, Q->cam_dy = 0, Q->t = 0.0;
    }
    C.px = BOARDS.rec;
    P.px = BOARDS.zeros;
    std::fill(C.px, C.px + (i64)cw * ch, NONE);
    board_marks &M = BOARDS.marks;
    M.C = &C, M.P = &P, M.n_side = 0, M.bad = false;
    mine_board(&C, S->hs, ox, oy, S->BW, S->BH, S->rim, S->fill, &M);
    if (M.bad) return false;
    for (i32 y = 0; y < ch; ++y)
        for (i32 x = 0; x < cw; x += (y == 0 || y == ch - 1) ? 1 : cw - 1)
            if (C.px[(i64)y * cw + x] != NONE) return false;
    S->ring_col = grotto_gem(S->hs);
    S->ring_a = 22;
    S->n_run = S->n_def = S->n_lamp = 0;
    i32 n_px = 0;
    for (i32 y = 1; y < ch - 1; ++y) {
        u32 *row = C.px + (i64)y * cw;
        for (i32 x = 1; x < cw - 1; ++x) {
            const u32 v = row[x];
            if ((v >> 24) != (MARK >> 24)) continue;
            const u32 cls = (v >> 16) & 0xFFu;
            row[x] = cls == DEF_RING ? NONE : M.side[v & 0xFFFFu];
            if ((cls == DEF_LANTERN0 || cls == DEF_LANTERN3) && row[x] != NONE) {
                // A lantern's glow over the board's own words: both of its
                // alphas worked out now.
                const i32 k = S->n_lamp;
                if (k == IMG_LAMPS) return false;
                S->lamp_dy[k] = (int16_t)(y - oy), S->lamp_dx[k] = (int16_t)(x - ox);
                S->lamp_cls[k] = (uint8_t)cls;
                S->lamp_px[0][k] = blendc(row[x], 0xFFC860u, 26);
                S->lamp_px[1][k] = blendc(row[x], 0xFFC860u, 32);
                ++S->n_lamp;
                continue;
            }
            const i32 k = S->n_def;
            if (cls != DEF_SPARKLE && k > 0 && S->def_dy[k - 1] == y - oy && S->def_cls[k - 1] == cls &&
                S->def_x1[k - 1] + 2 == x - ox) {
                S->def_x1[k - 1] = (int16_t)(x - ox);
                continue;
            }
            if (k == IMG_DEFS) return false;
            S->def_dy[k] = (int16_t)(y - oy), S->def_x0[k] = S->def_x1[k] = (int16_t)(x - ox);
            S->def_cls[k] = (uint8_t)cls;
            ++S->n_def;
        }
        for (i32 x = 1; x < cw - 1;) {
            if (row[x] == NONE) {
                ++x;
                continue;
            }
            i32 e = x;
            while (e + 1 < cw - 1 && row[e + 1] != NONE) ++e;
            const i32 n = e - x + 1;
            if (S->n_run == IMG_RUNS || n_px + n > IMG_PX) return false;
            S->run_dy[S->n_run] = (int16_t)(y - oy), S->run_dx[S->n_run] = (int16_t)(x - ox);
            S->run_n[S->n_run] = (int16_t)n, S->run_off[S->n_run] = n_px;
            std::memcpy(S->px + n_px, row + x, sizeof(u32) * n);
            n_px += n;
            ++S->n_run;
            x = e + 1;
        }
    }
    S->n_lrun = 0;
    for (i32 k = 0; k < S->n_lamp; ++k) {
        const i32 r = S->n_lrun;
        if (r > 0 && S->lr_dy[r - 1] == S->lamp_dy[k] && S->lr_cls[r - 1] == S->lamp_cls[k] &&
            S->lr_dx[r - 1] + 2 * S->lr_n[r - 1] == S->lamp_dx[k]) {
            ++S->lr_n[r - 1];
            continue;
        }
        S->lr_dy[r] = S->lamp_dy[k], S->lr_dx[r] = S->lamp_dx[k], S->lr_n[r] = 1, S->lr_off[r] = (int16_t)k;
        S->lr_cls[r] = S->lamp_cls[k];
        ++S->n_lrun;
    }
    return true;
}

void put_board(pl_world *W, const board_image &S, i32 cx, i32 cy) {
    const i64 w = W->w, h = W->h, cam_dy = W->cam_dy;
    u32 *const px = W->px;
    for (i32 k = 0; k < S.n_run; ++k) {
        const i64 sy = (i64)cy + S.run_dy[k] + cam_dy;
        if (sy < 0 || sy >= h) continue;
        const i64 x0 = (i64)cx + S.run_dx[k];
        i64 a = x0, b = x0 + S.run_n[k] - 1;
        if (a < 0) a = 0;
        if (b > w - 1) b = w - 1;
        if (a > b) continue;
        std::memcpy(px + sy * w + a, S.px + S.run_off[k] + (a - x0), sizeof(u32) * (size_t)(b - a + 1));
    }
    const i32 a0 = lantern_alpha(W, 0), a3 = lantern_alpha(W, 3);
    const i32 v0 = a0 == 32, v3 = a3 == 32;
    // The lanterns' glow over the board's own words, run by run: cells
    // x0, x0 + 2, ... clipped to the canvas.
    for (i32 k = 0; k < S.n_lrun; ++k) {
        const i64 sy = (i64)cy + S.lr_dy[k] + cam_dy;
        if (sy < 0 || sy >= h) continue;
        const i64 x0 = (i64)cx + S.lr_dx[k];
        i64 i0 = 0, i1 = S.lr_n[k] - 1;
        if (x0 < 0) i0 = (1 - x0) / 2;
        if (x0 + 2 * i1 > w - 1) i1 = x0 > w - 1 ? -1 : (w - 1 - x0) / 2;
        const u32 *const src = S.lamp_px[S.lr_cls[k] == DEF_LANTERN0 ? v0 : v3] + S.lr_off[k];
        u32 *const row = px + sy * w;
        for (i64 i = i0; i <= i1; ++i) row[x0 + 2 * i] = src[i];
    }
    const u32 hs = S.hs;
    bool spark = false, spark_known = false;
    for (i32 k = 0; k < S.n_def; ++k) {
        const i64 sy = (i64)cy + S.def_dy[k] + cam_dy;
        if (sy < 0 || sy >= h) continue;
        u32 *const row = px + sy * w;
        const i64 x0 = (i64)cx + S.def_x0[k], x1 = (i64)cx + S.def_x1[k];
        switch (S.def_cls[k]) {
        case DEF_LANTERN0: panel_util::blend_every_other(row, W->w, x0, x1, x0, 0xFFC860u, a0); break;
        case DEF_LANTERN3: panel_util::blend_every_other(row, W->w, x0, x1, x0, 0xFFC860u, a3); break;
        case DEF_RING: panel_util::blend_every_other(row, W->w, x0, x1, x0, S.ring_col, S.ring_a); break;
        default:
            if (!spark_known) spark = grotto_sparkles(W, hs, true), spark_known = true;
            if (spark && x0 >= 0 && x0 < w) row[x0] = 0xFFFFFFu;
            break;
        }
    }
}

// The board from its image (the memory held since clock `frame`); false
// (nothing drawn) when no image can be had.
bool imaged_board(pl_world *W, u32 hs, i32 cx, i32 cy, i32 BW, i32 BH, u32 rim, u32 fill, uint64_t frame) {
    i32 pick = 0;
    bool hit = false;
    for (i32 i = 0; i < IMG_SLOTS; ++i) {
        const board_image &T = BOARDS.slot[i];
        if (T.valid && T.hs == hs && T.BW == BW && T.BH == BH && T.rim == rim && T.fill == fill) {
            pick = i;
            hit = true;
            break;
        }
        if (!T.valid || (BOARDS.slot[pick].valid && T.used < BOARDS.slot[pick].used)) pick = i;
    }
    board_image &S = BOARDS.slot[pick];
    if (!hit) {
        if (S.valid && S.used > frame) return false;
        S.valid = false;
        S.BW = BW, S.BH = BH, S.hs = hs, S.rim = rim, S.fill = fill;
        if (!record_board(W, &S)) return false;
        S.valid = true;
    }
    S.used = ++BOARDS.clock;
    put_board(W, S, cx, cy);
    return true;
}

}  // namespace

namespace {

// The slots k0 .. k1 of both rows that can reach the canvas from camera
// column wx0.
void deep_slots(const pl_world *W, i64 wx0, i64 *k0, i64 *k1) {
    *k0 = floordiv64(wx0 - DEEP_MARGIN, DEEP_PITCH);
    *k1 = floordiv64(wx0 + W->w + DEEP_MARGIN, DEEP_PITCH);
}

u32 lake_row_key(const pl_world *W) { return salt_key(W->lake_seed, 0x5EA5160u); }

// Where a lake-bed slot's board stands: its kind and hashes, the board's
// size and top-left corner, and the bed row b below its posts.
struct lake_slot {
    i32 kind;
    u32 hs, hc;
    i32 BW, BH, bx, by, b;
};

// Lake-bed slot k (the row keyed by key, scale s, camera column wx0) into
// *L; false when it holds no board near the canvas. A slot that stands in
// the lake picks its ink and date style into W, as painting it needs.
bool lake_slot_at(pl_world *W, u32 key, i64 k, i32 s, i64 wx0, lake_slot *L) {
    const i32 kind = panel_kind_pick(W, k, 7);
    const u32 hs = cell_mix(key, (u32)k), hc = hs * PL_G;
    const i64 X = DEEP_PITCH * k + 115 + (i32)((hash01(hc, 2) - 0.5f) * 40.0f);
    if (!((f64)X >= W->lake_x0 + 60.0 && (f64)X <= W->lake_x1 - 60.0)) return false;
    const i32 d = lake_depth(W, (i32)X);
    if (d < 60) return false;
    const i32 cx = (i32)(X - wx0);
    ink_pick(W, W->lake_seed, 0xAB40u, 0xB182u, k);
    date_style_pick(W, W->lake_seed, 0x713Eu, k);
    i32 BW, BH;
    panel_board_size(W, kind, s, &BW, &BH);
    const i32 b = W->ground_y + d;
    const i32 bx = cx - BW / 2, by = b - 10 - BH;
    if (board_off(W, cx, by + BH / 2, BW / 2, BH / 2 + 10)) return false;
    *L = lake_slot{kind, hs, hc, BW, BH, bx, by, b};
    return true;
}

void deep_panels(pl_world *W, bool images) {
    const bool mine = W->mode == PL_MODE_DIG, lake = W->lake_on != 0;
    if (!mine && !lake) return;
    const i32 s = panel_scale(W);
    const i64 wx0 = wcol(W->cam_x);
    i64 k0, k1;
    deep_slots(W, wx0, &k0, &k1);

    // The underground row, keyed by the world seed.
    if (mine) {
        const u32 key = salt_key(W->seed, 0x3D16u);
        const u32 rim = lerpc(pal_dirt1(W), 0x0C0706u, 0.30f);
        const u32 fill = lerpc(mulc(pal_dirt1(W), 0.55f), 0x0C0706u, 0.55f);
        // The images are this thread's for the whole row, or not at all.
        const bool held = images && !BOARDS.busy.test_and_set(std::memory_order_acquire);
        const uint64_t frame = held ? BOARDS.clock : 0;
        for (i64 k = k0; k <= k1; k++) {
            const i32 kind = panel_kind_pick(W, k, 13);
            const u32 hs = cell_mix(key, (u32)k), hc = hs * PL_G;
            const i64 X = DEEP_PITCH * k + 115 + (i32)((hash01(hc, 2) - 0.5f) * 40.0f);
            const i32 cx = (i32)(X - wx0);
            ink_pick(W, W->seed, 0xAB30u, 0xB1F2u, k);
            date_style_pick(W, W->seed, 0x714Eu, k);
            i32 BW, BH;
            panel_board_size(W, kind, s, &BW, &BH);
            const i32 W2 = BW / 2, H2 = BH / 2;
            const i32 cy = W->ground_y + (i32)((f32)W->h * (0.52f + (hash01(hc, 3) - 0.5f) * 0.05f));
            if (board_off(W, cx, cy, W2, H2)) continue;
            if (!held || !imaged_board(W, hs, cx, cy, BW, BH, rim, fill, frame))
                mine_board(W, hs, cx, cy, BW, BH, rim, fill, nullptr);
            panel_face(W, cx - W2, cy - H2, kind, s);
        }
        if (held) BOARDS.busy.clear(std::memory_order_release);
    }

    // The lake-bed row, keyed by the lake's own seed.
    if (lake) {
        const u32 key = lake_row_key(W);
        seaweed_sway S;
        bool swayed = false;
        for (i64 k = k0; k <= k1; k++) {
            lake_slot L;
            if (!lake_slot_at(W, key, k, s, wx0, &L)) continue;
            if (images) {
                // The backing (whose last row is b - 9, so by + BH + 1)
                // comes with the face from its kept image.
                lake_posts(W, L.bx, L.BW, L.b, true);
                panel_face_ringed(W, L.bx, L.by, L.kind, s, LAKE_RING);
            } else {
                lake_stand(W, L.bx, L.by, L.BW, L.BH, L.b);
                panel_face(W, L.bx, L.by, L.kind, s);
            }
            if (!swayed) S = seaweed_of(W), swayed = true;
            lake_dressing(W, L.hs, L.hc, L.bx, L.by, L.BW, L.b, S, images);
        }
    }
}

}  // namespace

i32 lake_board_rects(pl_world *W, pl_rect *r, i32 cap) {
    if (!W->lake_on || cap < 1) return 0;
    // The slots' picks of ink and date style (the size of a date board
    // depends on its style) are put back afterwards.
    const i32 ink = W->panel_ink, style = W->panel_date_style;
    const i32 s = panel_scale(W);
    const i64 wx0 = wcol(W->cam_x);
    i64 k0, k1;
    deep_slots(W, wx0, &k0, &k1);
    const u32 key = lake_row_key(W);
    const i64 w = W->w, h = W->h, dy = W->cam_dy;
    i32 n = 0;
    for (i64 k = k0; k <= k1 && n < cap; k++) {
        lake_slot L;
        if (!lake_slot_at(W, key, k, s, wx0, &L)) continue;
        // The backing, bx - 2 .. bx + BW + 1 and by - 2 .. by + BH + 1
        // (its border and the face), clipped to the canvas.
        const i64 x0 = std::max<i64>((i64)L.bx - 2, 0), x1 = std::min<i64>((i64)L.bx + L.BW + 2, w);
        const i64 y0 = std::max<i64>((i64)L.by - 2 + dy, 0), y1 = std::min<i64>((i64)L.by + L.BH + 2 + dy, h);
        if (x0 >= x1 || y0 >= y1) continue;
        r[n++] = pl_rect{(i32)x0, (i32)y0, (i32)x1, (i32)y1};
    }
    W->panel_ink = ink;
    W->panel_date_style = style;
    return n;
}

void draw_deep_panels(pl_world *W) { deep_panels(W, true); }
void draw_deep_panels_direct(pl_world *W) { deep_panels(W, false); }
