// Shared set-up for the backdrop's tests: a bare canvas of a chosen size on
// a world whose palette words are set by hand, and small pixel helpers.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "backdrop/bg_internal.h"
#include "core/pl_core.h"
#include "core/pl_draw.h"
#include "pl_engine.h"

namespace bd_test {

constexpr u32 BLANK = 0x000000u;

inline void set_f32(pl_world *W, i32 word, f32 v) { W->pal[word] = std::bit_cast<u32>(v); }

inline void fill(pl_world *W, u32 c) {
    for (int64_t i = 0; i < (int64_t)W->w * W->h; ++i) W->px[i] = c;
}

inline int64_t count(const pl_world *W, u32 c) {
    int64_t n = 0;
    for (int64_t i = 0; i < (int64_t)W->w * W->h; ++i) n += W->px[i] == c;
    return n;
}

// The pixel at canvas column x, screen row r (after cam_dy).
inline u32 at(const pl_world *W, i32 x, i32 r) { return W->px[(int64_t)r * W->w + x]; }

inline std::vector<u32> snap(const pl_world *W) { return std::vector<u32>(W->px, W->px + (int64_t)W->w * W->h); }

// A day palette: bright middle sky (night_k 0), distinct cloud, skyline and
// snow words, no mountains, no snow.
inline void day_palette(pl_world *W) {
    W->pal[PW_SKY_MID] = 0xA0D0FFu;
    W->pal[PW_SKY_LOW] = 0xC8E4FFu;
    W->pal[PW_CLOUD] = 0xF0F0F0u;
    W->pal[PW_CLOUD_LOW] = 0xC0C0D0u;
    W->pal[PW_BG0] = 0x7080A0u;
    W->pal[PW_BG1] = 0x506070u;
    W->pal[PW_BG2] = 0x304050u;
    W->pal[PW_SNOW] = 0xFAFAFEu;
    set_f32(W, PW_MOUNT, 0.0f);
    set_f32(W, PW_SNOW_K, 0.0f);
    W->space_k = 0.0f;
}

// The middle sky colour whose luma gives night_k = k (0..1) exactly enough:
// a grey of luma 150 - 90 k.
inline void set_night(pl_world *W, f32 k) {
    const u32 g = (u32)(150.0f - 90.0f * k + 0.5f);
    W->pal[PW_SKY_MID] = g << 16 | g << 8 | g;
}

}  // namespace bd_test

// A world of the given size with a day palette and a bare black canvas; no
// lake, road or waves; cam_dy 0.
class BackdropTest : public ::testing::Test {
  protected:
    pl_world *W = nullptr;

    void make(i32 w, i32 h, u32 seed) {
        if (W) pl_destroy(W);
        W = pl_create(w, h, seed);
        ASSERT_NE(W, nullptr);
        W->lake_on = 0;
        W->road_on = 0;
        W->wave_on = 0;
        W->pier = 0;
        W->cam_dy = 0;
        W->cam_x = 0.0;
        W->t = 0.0;
        W->hour = 12;
        W->min = 0;
        bd_test::day_palette(W);
        bd_test::fill(W, bd_test::BLANK);
    }

    void SetUp() override { make(240, 140, 7); }
    void TearDown() override {
        if (W) pl_destroy(W);
    }
};
