// The lake's deep life is painted before the lake-bed boards, which paint
// every pixel of their rectangles opaquely (see frame_boards): its painters
// leave those pixels alone. A painter takes the boards that meet its box
// once (near_boards) and cuts its rows, columns and cells by them; with no
// boards (outside pl_render) nothing is cut. Only pixels are left out: what
// a painter works out, draws at random or keeps is the same.
#pragma once

#include <cstring>

#include "core/frame_ctx.h"

// The boards that meet a painter's box, clipped to it (canvas columns and
// rows, as pl_rect), ordered by x0. At most BOARD_NEAR of them: a board
// beyond those is left out and its pixels painted, as without boards.
constexpr i32 BOARD_NEAR = 8;
struct near_boards {
    i32 n = 0;
    pl_rect r[BOARD_NEAR];
};

// The boards of bd meeting canvas columns x0 .. x1-1 and rows y0 .. y1-1.
inline near_boards boards_near(const pl_boards *bd, i64 x0, i64 y0, i64 x1, i64 y1) {
    near_boards nb;
    if (!bd) return nb;
    for (i32 i = 0; i < bd->n && nb.n < BOARD_NEAR; ++i) {
        const pl_rect &r = bd->r[i];
        if (r.x0 >= x1) break;  // ordered by x0
        if (r.x1 <= x0 || r.y1 <= y0 || r.y0 >= y1) continue;
        pl_rect &c = nb.r[nb.n++];
        c.x0 = r.x0 > x0 ? r.x0 : (i32)x0;
        c.x1 = r.x1 < x1 ? r.x1 : (i32)x1;
        c.y0 = r.y0 > y0 ? r.y0 : (i32)y0;
        c.y1 = r.y1 < y1 ? r.y1 : (i32)y1;
    }
    return nb;
}

// The columns of canvas row y that the boards cover, as runs
// cut[i][0] .. cut[i][1]-1 in order, apart and not touching (merged).
// Returns how many.
inline i32 near_row_cuts(const near_boards &nb, i64 y, i32 (*cut)[2]) {
    i32 nc = 0;
    for (i32 i = 0; i < nb.n; ++i) {
        const pl_rect &r = nb.r[i];
        if (y < r.y0 || y >= r.y1) continue;
        if (nc > 0 && r.x0 <= cut[nc - 1][1]) {
            if (r.x1 > cut[nc - 1][1]) cut[nc - 1][1] = r.x1;
            continue;
        }
        cut[nc][0] = r.x0;
        cut[nc][1] = r.x1;
        ++nc;
    }
    return nc;
}

// The rows of canvas column x that the boards cover, as runs
// cut[i][0] .. cut[i][1]-1 in order, apart and not touching (merged).
// Returns how many.
inline i32 near_col_cuts(const near_boards &nb, i64 x, i32 (*cut)[2]) {
    i32 nc = 0;
    for (i32 i = 0; i < nb.n; ++i) {
        const pl_rect &r = nb.r[i];
        if (x < r.x0 || x >= r.x1) continue;
        // Into place by its first row.
        i32 k = nc++;
        for (; k > 0 && cut[k - 1][0] > r.y0; --k) {
            cut[k][0] = cut[k - 1][0];
            cut[k][1] = cut[k - 1][1];
        }
        cut[k][0] = r.y0;
        cut[k][1] = r.y1;
    }
    if (nc < 2) return nc;
    // Merge the overlapping and touching ones.
    i32 m = 1;
    for (i32 k = 1; k < nc; ++k) {
        if (cut[k][0] <= cut[m - 1][1]) {
            if (cut[k][1] > cut[m - 1][1]) cut[m - 1][1] = cut[k][1];
            continue;
        }
        cut[m][0] = cut[k][0];
        cut[m][1] = cut[k][1];
        ++m;
    }
    return m;
}

// Whether a board hides canvas cell (x, y).
inline bool near_hides(const near_boards &nb, i64 x, i64 y) {
    for (i32 i = 0; i < nb.n; ++i) {
        const pl_rect &r = nb.r[i];
        if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) return true;
    }
    return false;
}

// Whether a board hides any cell of canvas columns x0 .. x1 and rows
// y0 .. y1 (inclusive).
inline bool near_meets(const near_boards &nb, i64 x0, i64 y0, i64 x1, i64 y1) {
    for (i32 i = 0; i < nb.n; ++i) {
        const pl_rect &r = nb.r[i];
        if (x1 >= r.x0 && x0 < r.x1 && y1 >= r.y0 && y0 < r.y1) return true;
    }
    return false;
}

// Copies n words from src to dst, which is canvas column a of a row whose
// board cuts are cut[0 .. nc-1] (columns), leaving the cut columns alone.
inline void copy_uncut(u32 *dst, const u32 *src, i64 a, i64 n, const i32 (*cut)[2], i32 nc) {
    const i64 e = a + n;
    for (i32 k = 0; k < nc && a < e; ++k) {
        if (cut[k][1] <= a) continue;
        if (cut[k][0] >= e) break;
        if (cut[k][0] > a) std::memcpy(dst, src, sizeof(u32) * (size_t)(cut[k][0] - a));
        const i64 skip = cut[k][1] - a;
        if (skip >= e - a) return;
        dst += skip;
        src += skip;
        a += skip;
    }
    if (a < e) std::memcpy(dst, src, sizeof(u32) * (size_t)(e - a));
}
