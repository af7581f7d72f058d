// A canvas for the panel tests: a zeroed world record over a pixel buffer
// of its own with guard words before and after it, so a test can tell a
// write outside the canvas from one inside it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/pl_core.h"
#include "core/pl_draw.h"
#include "panels/pl_panels.h"

struct PanelCanvas {
    static constexpr u32 GUARD = 0xA5A5A5A5u;
    static constexpr size_t PAD = 4096;
    std::unique_ptr<pl_world> W = std::make_unique<pl_world>();
    std::vector<u32> buf;

    explicit PanelCanvas(i32 w = 320, i32 h = 180, u32 fill = 0) { make(w, h, fill); }

    void make(i32 w, i32 h, u32 fill = 0) {
        *W = pl_world{};
        buf.assign((size_t)w * h + 2 * PAD, GUARD);
        std::fill(buf.begin() + PAD, buf.begin() + PAD + (size_t)w * h, fill);
        W->w = w;
        W->h = h;
        W->ground_y = (i32)(0.76f * (f32)h);
        W->px = buf.data() + PAD;
        W->seed = 1;
        W->hour = 14, W->min = 5, W->sec = 2, W->mday = 10, W->mon = 5, W->wday = 3, W->year = 2026;
        W->clock24 = 1;
    }
    void fill(u32 c) { std::fill(buf.begin() + PAD, buf.begin() + PAD + (size_t)W->w * W->h, c); }
    u32 at(i32 x, i32 y) const { return W->px[(size_t)y * W->w + x]; }
    bool guards_intact() const {
        for (size_t i = 0; i < PAD; i++)
            if (buf[i] != GUARD || buf[buf.size() - 1 - i] != GUARD) return false;
        return true;
    }
    size_t count(u32 c) const {
        size_t n = 0;
        for (i32 i = 0; i < W->w * W->h; i++) n += W->px[i] == c;
        return n;
    }
    size_t count_not(u32 c) const { return (size_t)W->w * W->h - count(c); }
    // Bounding box of the pixels that differ from c; false when none do.
    bool bbox_not(u32 c, i32 *x0, i32 *y0, i32 *x1, i32 *y1) const {
        *x0 = W->w, *y0 = W->h, *x1 = -1, *y1 = -1;
        for (i32 y = 0; y < W->h; y++)
            for (i32 x = 0; x < W->w; x++)
                if (at(x, y) != c) {
                    *x0 = std::min(*x0, x), *y0 = std::min(*y0, y);
                    *x1 = std::max(*x1, x), *y1 = std::max(*y1, y);
                }
        return *x1 >= 0;
    }
    // True when the rectangle of columns x..x+w-1, rows y..y+h-1 of both
    // canvases holds the same pixels.
    bool same_rect(const PanelCanvas &o, i32 x, i32 y, i32 w, i32 h) const {
        for (i32 r = y; r < y + h; r++)
            for (i32 c = x; c < x + w; c++)
                if (at(c, r) != o.at(c, r)) return false;
        return true;
    }
};
