// A small canvas for drawing tests: a zeroed world record over a pixel
// buffer of its own, independent of the world lifecycle.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/pl_draw.h"

struct DrawCanvas {
    std::unique_ptr<pl_world> W = std::make_unique<pl_world>();
    std::vector<u32> buf;

    explicit DrawCanvas(i32 w = 80, i32 h = 64, u32 fill = 0) { make(w, h, fill); }

    void make(i32 w, i32 h, u32 fill = 0) {
        *W = pl_world{};
        buf.assign((size_t)w * h, fill);
        W->w = w;
        W->h = h;
        W->ground_y = (i32)(0.76f * (f32)h);
        W->px = buf.data();
    }
    void fill(u32 c) { std::fill(buf.begin(), buf.end(), c); }
    // Pixel at screen position (x, y) (after cam_dy).
    u32 at(i32 x, i32 y) const { return buf[(size_t)y * W->w + x]; }
    // Screen positions of every pixel that differs from c.
    std::set<std::pair<i32, i32>> not_equal(u32 c) const {
        std::set<std::pair<i32, i32>> s;
        for (i32 y = 0; y < W->h; y++)
            for (i32 x = 0; x < W->w; x++)
                if (at(x, y) != c) s.insert({x, y});
        return s;
    }
    size_t count_not(u32 c) const { return not_equal(c).size(); }
    // FNV-1a over the pixels.
    u32 hash() const {
        u32 hv = 2166136261u;
        for (u32 p : buf)
            for (int k = 0; k < 4; k++) hv = (hv ^ ((p >> (8 * k)) & 255u)) * 16777619u;
        return hv;
    }
};
