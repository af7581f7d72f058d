// Shared set-up for the holiday tests: a world with a fixed calendar and a
// plain canvas, and helpers to find level ground and to compare canvases.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "core/pl_core.h"
#include "core/pl_draw.h"
#include "holidays/pl_hol.h"
#include "holidays/pl_holidays.h"
#include "pl_engine.h"

namespace hol_test {

inline int fixed_clock(std::tm *out, void *) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 5;
    t.tm_mday = 10;
    t.tm_hour = 12;
    t.tm_wday = 3;
    *out = t;
    return 1;
}

constexpr u32 BG = 0x102030u;  // the test canvas's plain colour

inline void fill(pl_world *W, u32 c) {
    for (int64_t i = 0; i < (int64_t)W->w * W->h; ++i) W->px[i] = c;
}

inline std::vector<u32> snap(const pl_world *W) { return std::vector<u32>(W->px, W->px + (size_t)W->w * W->h); }

inline u32 at(const pl_world *W, i32 x, i32 row) { return W->px[(int64_t)row * W->w + x]; }

inline int64_t count(const pl_world *W, u32 c) {
    int64_t n = 0;
    for (int64_t i = 0; i < (int64_t)W->w * W->h; ++i) n += W->px[i] == c;
    return n;
}

// A world column x whose ground is at height 0 over x - r .. x + r,
// searched from `from` upward (with no lake or road laid).
inline i32 level_zero(const pl_world *W, i32 from, i32 r) {
    for (i32 x = from; x < from + 200000; ++x) {
        bool ok = true;
        for (i32 d = -r; d <= r && ok; ++d) ok = ground_h(W, x + d) == 0;
        if (ok) return x;
    }
    return INT32_MIN;
}

}  // namespace hol_test

// A 320 x 192 world (ground row 145) on a plain canvas, no holiday, t = 0,
// cam_dy 0; the calendar is fixed.
class HolTest : public ::testing::Test {
  protected:
    pl_world *W = nullptr;

    void make(i32 w, i32 h, u32 seed) {
        if (W) pl_destroy(W);
        W = pl_create(w, h, seed);
        ASSERT_NE(W, nullptr);
        W->holiday = PL_HOL_NONE;
        W->t = 0.0;
        W->cam_dy = 0;
        W->space_k = 0.0f;
        W->lake_on = 0;
        W->road_on = 0;
        W->wave_on = 0;
        hol_test::fill(W, hol_test::BG);
    }

    void SetUp() override {
        pl_set_clock(hol_test::fixed_clock, nullptr);
        make(320, 192, 11);
    }

    void TearDown() override {
        pl_destroy(W);
        pl_set_clock(nullptr, nullptr);
    }

    // A slot at screen column sx on ground row g with the band value u.
    hol_slot slot(i32 sx, i32 g, f32 u, i32 var = 0, u32 key = 0x12345678u) {
        hol_slot s{};
        s.sx = sx;
        s.g = g;
        s.u = u;
        s.var = var;
        s.dir = 1;
        s.slot_key = key;
        return s;
    }
};
