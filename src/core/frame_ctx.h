// The frame's context: what pl_render works out once per frame and the
// painters read back while it paints. The frame cover (for each canvas
// column, the row from which a later layer of the frame paints every pixel
// opaquely down to the canvas bottom), the grass heights of the frame's
// columns, the lake-bed boards and the skylines' ridges.
//
// A layer painted earlier may leave covered pixels alone; the finished
// frame is the same. Only pixels are skipped, never the layer's other
// work: anything a layer keeps from frame to frame, or any random draw it
// makes, still happens.
//
// The context is known only while pl_render paints a frame, and only for
// the world it paints (a layer called on its own, or a second world
// rendered on another thread at the same time, gets nullptr and paints
// everything). The compositor fills it (compositor/cover.cpp); painters
// only read it.
#pragma once

#include <atomic>

#include "pl_engine.h"

// Which later layers cover a layer depends on where it is painted.
enum pl_cover_stage : i32 {
    COVER_SKY = 0,   // sky, stars, sun and moon, clouds 0 and 1, fireworks
    COVER_FAR = 1,   // the far skyline and cloud layer 2
    COVER_NEAR = 2,  // skyline layer 1
    COVER_GROUND = 3,  // skyline layer 2 and every layer until the terrain
    COVER_STAGES = 4
};

struct pl_cover {
    i32 n;           // columns: the canvas width
    i32 lo, hi;      // least and greatest entry of row
    const i32 *row;  // canvas rows row[x] .. h-1 of column x are covered; 0..h
};

// The cover of the frame being painted, or nullptr.
const pl_cover *frame_cover(const pl_world *W, i32 stage);

// Rows y0 .. y1-1 of column x that a layer at this stage still has to paint
// (y1 lowered to the cover; y1 <= y0 when nothing is left).
inline i32 cover_clip(const pl_cover *cv, i32 x, i32 y1) {
    if (!cv || x < 0 || x >= cv->n) return y1;
    return cv->row[x] < y1 ? cv->row[x] : y1;
}

// The grass heights (ground_h) of the canvas columns of the frame being
// painted, as the cover was worked out from them: entry x is world column
// wx0 + x (modulo 2^32). nullptr outside pl_render or for another wx0.
const i32 *frame_ground_h(const pl_world *W, i32 wx0);

// The lake-bed boards of the frame: each backing (its two-pixel border
// and the board's face) is an opaque rectangle in the middle of the water,
// canvas columns x0 .. x1-1 and rows y0 .. y1-1. The lake-bed panels paint
// every pixel of it, and no layer from the lake water up to them leaves
// anything there that survives (all of them store or blend a pixel in
// place), so those layers may leave the pixels alone. Only pixels, as for
// the cover.
struct pl_rect {
    i32 x0, y0, x1, y1;
};
constexpr i32 COVER_BOARDS_MAX = 96;
struct pl_boards {
    i32 n;             // rectangles, clipped to the canvas and none empty
    const pl_rect *r;  // ordered by x0
};

// The boards of the frame being painted; nullptr outside pl_render.
const pl_boards *frame_boards(const pl_world *W);

// The columns of canvas row y (minus off) that the boards cover, clipped to
// lo .. hi-1, as runs cut[i][0] .. cut[i][1]-1 in order, apart and not
// touching (merged); at most cap (cap >= 1: a run that does not fit is
// left out). Returns how many.
inline i32 board_cuts(const pl_boards *bd, i32 y, i32 off, i32 lo, i32 hi, i32 (*cut)[2], i32 cap) {
    i32 nc = 0;
    if (!bd) return 0;
    for (i32 i = 0; i < bd->n; ++i) {
        const pl_rect &r = bd->r[i];
        if (y < r.y0 || y >= r.y1) continue;
        const i32 a = r.x0 - off > lo ? r.x0 - off : lo, b = r.x1 - off < hi ? r.x1 - off : hi;
        if (a >= b) continue;
        if (nc > 0 && a <= cut[nc - 1][1]) {
            if (b > cut[nc - 1][1]) cut[nc - 1][1] = b;
            continue;
        }
        if (nc == cap) continue;
        cut[nc][0] = a;
        cut[nc][1] = b;
        ++nc;
    }
    return nc;
}

// The ridge heights of a skyline layer over the canvas columns, as its
// painter works them out (lo, hi, the layer x o of column 0 and the segment
// length len are its arguments).
struct pl_ridge {
    i32 lo, hi, len;
    i64 o;
    i32 n;        // columns in ht: the canvas width
    const i32 *ht;
    u32 seed, mount;  // the world's seed and mountain amount (its bits) they were made with
};

// The ridges of the three skyline layers (0 far .. 2 near) of the frame
// being painted, worked out with the cover before the sky; nullptr outside
// pl_render. The skylines' fills lower the cover of the stages behind them.
const pl_ridge *frame_ridge(const pl_world *W, i32 layer);

// ---- The filling side: compositor/cover.cpp only ---------------------------

// The widest canvas the context is kept for (a wider one gets none).
constexpr i32 FRAME_CTX_MAX_W = 16384;

// The context's store: one for the process, held by one world at a time.
struct pl_frame_ctx {
    std::atomic<const pl_world *> owner{nullptr};
    bool valid = false;
    pl_cover cv[COVER_STAGES];
    i32 row[COVER_STAGES][FRAME_CTX_MAX_W];
    // The skylines' ridges of the frame, and the rows their fills start on.
    pl_ridge ridge[3];
    i32 ht[3][FRAME_CTX_MAX_W];
    i32 gh[FRAME_CTX_MAX_W];  // the grass heights of the frame's columns
    i32 gh_wx0;               // the world column of gh[0]
    // The lake-bed boards' rectangles, ordered by their left column.
    pl_rect board[COVER_BOARDS_MAX];
    pl_boards boards;
};

// The store, which pl_render's bracket (cover_frame_begin, cover_lower and
// cover_frame_end) takes, fills, changes and gives back.
extern pl_frame_ctx FRAME_CTX;
