// Shared set-up of the underground tests: a world whose canvas sits inside a
// larger buffer with guard words on both sides (so a write outside the
// canvas is seen even without a sanitizer), fixed soil colours, and helpers
// to fill, compare and search the canvas.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/pl_core.h"
#include "core/pl_draw.h"
#include "underground/ug_internal.h"

namespace ug_test {

constexpr u32 MARK = 0x123456u;   // the marker a canvas is filled with
constexpr u32 GUARD = 0xDEAD01u;  // the guard words around it
constexpr i64 GUARD_N = 4096;

}  // namespace ug_test

class UgWorld {
  public:
    // guarded: the canvas sits between guard words; otherwise it is the
    // world's own buffer of exactly w x h words, for the sanitizer to watch.
    explicit UgWorld(i32 w = 160, i32 h = 120, u32 seed = 7, bool guarded = true) {
        W = pl_create(w, h, seed);
        own = W->px;
        if (guarded) {
            buf.assign((size_t)(w * (i64)h + 2 * ug_test::GUARD_N), ug_test::GUARD);
            W->px = buf.data() + ug_test::GUARD_N;
        }
        W->cam_dy = 0;
        W->t = 0.0;
        W->pal[PW_DIRT0] = 0x6B4A32u;
        W->pal[PW_DIRT1] = 0x5A3C28u;
        W->pal[PW_DIRT2] = 0x7C5A3Eu;
        W->pal[PW_TRUNK] = 0x5A3A22u;
        W->pal[PW_WATER0] = 0x2F6FB8u;
        W->pal[PW_WATER1] = 0x7FC8F0u;
        fill(ug_test::MARK);
    }
    ~UgWorld() {
        W->px = own;
        pl_destroy(W);
    }
    UgWorld(const UgWorld &) = delete;
    UgWorld &operator=(const UgWorld &) = delete;

    pl_world *operator->() const { return W; }
    pl_world *get() const { return W; }

    void fill(u32 c) const {
        for (i64 i = 0; i < (i64)W->w * W->h; ++i) W->px[i] = c;
    }
    // The pixel at screen column x and screen row y (after cam_dy).
    u32 at(i64 x, i64 y) const { return W->px[y * W->w + x]; }
    // The pixel at column x and canvas row y before cam_dy.
    u32 at_row(i64 x, i64 y) const { return at(x, y + W->cam_dy); }
    i64 count(u32 c) const {
        i64 n = 0;
        for (i64 i = 0; i < (i64)W->w * W->h; ++i) n += W->px[i] == c;
        return n;
    }
    i64 changed() const { return (i64)W->w * W->h - count(ug_test::MARK); }
    std::vector<u32> pixels() const { return std::vector<u32>(W->px, W->px + (i64)W->w * W->h); }
    bool guards_intact() const {
        if (buf.empty()) return true;
        for (i64 i = 0; i < ug_test::GUARD_N; ++i)
            if (buf[(size_t)i] != ug_test::GUARD) return false;
        for (size_t i = (size_t)(ug_test::GUARD_N + (i64)W->w * W->h); i < buf.size(); ++i)
            if (buf[i] != ug_test::GUARD) return false;
        return true;
    }

  private:
    pl_world *W = nullptr;
    u32 *own = nullptr;
    std::vector<u32> buf;
};
