// What the skyline's ridge painter (skyline.cpp), the layers' kept images
// (skyline_kept.cpp) and their copy onto the canvas (skyline_kept_copy.cpp)
// share: the segment arithmetic, the painter's entry, and the kept
// picture of a layer with its ring.
#pragma once

#include <cstdint>

#include "bg_items.h"

// Floor division of 64-bit integers by a positive divisor.
inline i64 fdiv(i64 a, i64 b) {
    i64 q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}

// The smallest distance d from a segment end at which the own style's
// weight reaches 1: d / (0.14 len) >= 1 in single precision. The quotient
// never falls as d grows, so every d beyond it clamps to full weight too.
inline i64 seg_full_from(i32 len) {
    const f32 q = 0.14f * (f32)len;
    i64 d = (i64)q;
    while (d > 0 && (f32)(d - 1) / q >= 1.0f) --d;
    while ((f32)d / q < 1.0f) ++d;
    return d;
}

// The ridge painter (skyline.cpp): paints skyline layer `layer` with
// layer x o at canvas column 0, either framed (the direct form) or as a
// piece of the layer's kept image; see its definition.
void paint_layer(pl_world *W, i32 layer, i32 lo, i32 hi, u32 col, i32 far, i64 o, i32 len, f32 scale, bool framed,
                 bg_rec *rec, i32 pad, i32 blades = BG_BLADES, const i32 *known = nullptr, i32 *run_y = nullptr,
                 u32 *run_c = nullptr);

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

// Everything a layer's pixels read apart from the layer x, the ridge
// heights (compared column by column) and the clock (volatile columns).
struct kept_key {
    u32 seed;
    i32 h, gy, lo, hi, len, far;
    u32 col, nk, sky_mid, sky_low, snow, snowy;
    bool operator==(const kept_key &) const = default;
};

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

// The canvas from the kept image K, whose ring column of layer x o shows
// at canvas column 0: every canvas row r < bot[x] of column x takes the
// kept pixel where one was painted (skyline_kept_copy.cpp).
void kept_blit(pl_world *W, const kept_layer &K, i64 o, const i32 *bot);
