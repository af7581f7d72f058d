// A canvas for holiday prop tests: a small world record over a pixel buffer
// with guard bands above and below it, a slot maker, and pixel queries.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "holidays/pl_hol.h"

namespace prop_test {

constexpr u32 GUARD = 0xA5A5A5u;

struct Canvas {
    std::unique_ptr<pl_world> W = std::make_unique<pl_world>();
    std::vector<u32> mem;  // guard rows, the canvas, guard rows
    i32 guard_rows = 0;

    explicit Canvas(i32 w = 96, i32 h = 72, u32 bg = 0) { make(w, h, bg); }

    void make(i32 w, i32 h, u32 bg = 0) {
        *W = pl_world{};
        guard_rows = 4;
        mem.assign((size_t)w * (h + 2 * guard_rows), GUARD);
        W->w = w;
        W->h = h;
        W->ground_y = (i32)(0.76f * (f32)h);
        W->px = mem.data() + (size_t)w * guard_rows;
        W->seed = 12345u;
        fill(bg);
    }
    void fill(u32 c) { std::fill(W->px, W->px + (size_t)W->w * W->h, c); }
    u32 at(i32 x, i32 y) const { return W->px[(size_t)y * W->w + x]; }
    // True when every guard word is untouched.
    bool guards_intact() const {
        const size_t n = (size_t)W->w * guard_rows;
        for (size_t i = 0; i < n; i++)
            if (mem[i] != GUARD || mem[mem.size() - 1 - i] != GUARD) return false;
        return true;
    }
    std::set<std::pair<i32, i32>> not_equal(u32 c) const {
        std::set<std::pair<i32, i32>> s;
        for (i32 y = 0; y < W->h; y++)
            for (i32 x = 0; x < W->w; x++)
                if (at(x, y) != c) s.insert({x, y});
        return s;
    }
    std::set<std::pair<i32, i32>> equal(u32 c) const {
        std::set<std::pair<i32, i32>> s;
        for (i32 y = 0; y < W->h; y++)
            for (i32 x = 0; x < W->w; x++)
                if (at(x, y) == c) s.insert({x, y});
        return s;
    }
    std::vector<u32> pixels() const { return std::vector<u32>(W->px, W->px + (size_t)W->w * W->h); }
    // Columns of row y whose pixel differs from c.
    std::vector<i32> row_not(i32 y, u32 c) const {
        std::vector<i32> v;
        for (i32 x = 0; x < W->w; x++)
            if (at(x, y) != c) v.push_back(x);
        return v;
    }
};

// A slot as the holiday ground would hand it over, for the given holiday.
inline hol_slot slot(const pl_world *W, i32 holiday, i32 k, f32 u, i32 dir, i32 var, i32 sx, i32 g) {
    hol_slot s{};
    s.k = k;
    s.mix = salt_key(W->seed, ((u32)holiday * 0x9E3779B1u) ^ 0x401D4u);
    s.slot_key = cell_hash(s.mix, k);
    s.x = sx;
    s.sx = sx;
    s.g = g;
    s.u = u;
    s.dir = dir;
    s.var = var;
    return s;
}

// Columns from first to last, inclusive.
inline std::vector<i32> cols(i32 first, i32 last) {
    std::vector<i32> v;
    for (i32 x = first; x <= last; x++) v.push_back(x);
    return v;
}

// The cells a painter blends into, as opposed to those it covers: drawn once
// over black and once over grey, a blended cell differs between the two
// canvases and from black, a covered cell (opaque, or a blend over a part
// painted earlier) is the same on both, an untouched cell keeps black.
inline std::set<std::pair<i32, i32>> blended_cells(const std::function<void(pl_world *)> &paint,
                                                   std::set<std::pair<i32, i32>> *covered, i32 w = 96,
                                                   i32 h = 72) {
    Canvas a(w, h, 0x000000u), b(w, h, 0x808080u);
    paint(a.W.get());
    paint(b.W.get());
    std::set<std::pair<i32, i32>> blended;
    covered->clear();
    for (i32 y = 0; y < h; y++)
        for (i32 x = 0; x < w; x++) {
            if (a.at(x, y) == b.at(x, y))
                covered->insert({x, y});
            else if (a.at(x, y) != 0x000000u)
                blended.insert({x, y});
        }
    return blended;
}

// The checkerboard cells (cx + dx, cy + dy), dx + dy even, that pass a test,
// less the covered ones.
inline std::set<std::pair<i32, i32>> checker_cells(i32 cx, i32 cy, i32 rx, i32 dy0, i32 dy1,
                                                   const std::function<bool(i32, i32)> &in,
                                                   const std::set<std::pair<i32, i32>> &covered) {
    std::set<std::pair<i32, i32>> s;
    for (i32 dy = dy0; dy <= dy1; dy++)
        for (i32 dx = -rx; dx <= rx; dx++)
            if (((dx + dy) & 1) == 0 && in(dx, dy) && !covered.count({cx + dx, cy + dy})) s.insert({cx + dx, cy + dy});
    return s;
}

// Draws a painter at many anchors around and beyond every edge of a small
// canvas, with and without a vertical offset and at early and very late
// clocks, and checks that nothing outside the canvas is written.
inline void expect_clipped(const std::function<void(pl_world *, i32 sx, i32 g)> &paint) {
    Canvas c(40, 36, 0x102030u);
    const f64 times[] = {0.0, 0.37, 7.7, 86400.5, 3.2e7, 1.0e12};
    const i32 offsets[] = {0, -20, 25};
    for (f64 t : times)
        for (i32 dy : offsets)
            for (i32 sx = -40; sx <= 80; sx += 7)
                for (i32 g = -30; g <= 80; g += 9) {
                    c.W->t = t;
                    c.W->cam_dy = dy;
                    paint(c.W.get(), sx, g);
                    ASSERT_TRUE(c.guards_intact()) << "t " << t << " cam_dy " << dy << " at " << sx << "," << g;
                }
}

// A u exactly on each band's lower bound paints the same prop as a u inside
// that band: every band takes its own lower bound. The slot is k on a w x h
// black canvas at clock t, anchored at (sx, g), facing right.
struct band_draw {
    i32 holiday;
    void (*paint)(pl_world *, const hol_slot *);
    i32 w, h, k, var, sx, g;
    f64 t;
    size_t min_pixels;  // a prop paints at least this many
};
inline void expect_bounds_paint_their_band(const band_draw &d, const std::vector<f32> &bounds,
                                           const std::vector<f32> &inside) {
    ASSERT_EQ(bounds.size(), inside.size());
    for (size_t i = 0; i < bounds.size(); i++) {
        Canvas a(d.w, d.h, 0u), b(d.w, d.h, 0u);
        a.W->t = b.W->t = d.t;
        const hol_slot sa = slot(a.W.get(), d.holiday, d.k, bounds[i], 1, d.var, d.sx, d.g);
        const hol_slot sb = slot(b.W.get(), d.holiday, d.k, inside[i], 1, d.var, d.sx, d.g);
        d.paint(a.W.get(), &sa);
        d.paint(b.W.get(), &sb);
        EXPECT_EQ(a.pixels(), b.pixels()) << "u " << bounds[i];
        EXPECT_GT(a.not_equal(0u).size(), d.min_pixels) << "u " << bounds[i];
    }
}

}  // namespace prop_test
