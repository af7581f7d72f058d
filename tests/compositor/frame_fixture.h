// Shared set-up for the compositor's tests: a small world with a fixed
// calendar, a recorder for pl_render's layer hook, and a few helpers to
// put the world into a chosen scene without stepping it.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "compositor/pl_comp.h"
#include "core/pl_core.h"
#include "core/pl_draw.h"
#include "pl_engine.h"

namespace frame_test {

// The calendar every test world sees unless a test sets another one.
inline std::tm &fixed_date() {
    static std::tm d = [] {
        std::tm t{};
        t.tm_year = 2026 - 1900;
        t.tm_mon = 5;  // June
        t.tm_mday = 10;
        t.tm_hour = 12;
        t.tm_wday = 3;
        return t;
    }();
    return d;
}

inline int fixed_clock(std::tm *out, void *ctx) {
    *out = *static_cast<const std::tm *>(ctx);
    return 1;
}

// FNV-1a over the pixel words, low byte first: the hash of a whole frame.
inline uint64_t frame_hash(const pl_world *W) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (int64_t i = 0; i < (int64_t)W->w * W->h; ++i)
        for (int b = 0; b < 4; ++b) {
            h ^= (W->px[i] >> (8 * b)) & 0xFFu;
            h *= 0x100000001B3ull;
        }
    return h;
}

// A calendar standing still at a date "YYYY-MM-DD HH:MM:SS" (weekday and
// day of the year filled in): set it with standing_date, install
// standing_clock with pl_set_clock.
inline std::tm &standing_tm() {
    static std::tm t{};
    return t;
}
inline void standing_date(const char *s) {
    std::tm &t = standing_tm();
    t = std::tm{};
    std::sscanf(s, "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec);
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    std::tm norm = t;
    timegm(&norm);
    t.tm_wday = norm.tm_wday;
    t.tm_yday = norm.tm_yday;
}
inline int standing_clock(std::tm *out, void *) {
    *out = standing_tm();
    return 1;
}

// The layer names pl_render reported during the last recorded frame.
inline std::vector<std::string> &recorded() {
    static std::vector<std::string> v;
    return v;
}
inline void record_layer(const char *layer) { recorded().push_back(layer); }

inline void set_f32(pl_world *W, i32 word, f32 v) { W->pal[word] = std::bit_cast<u32>(v); }

// Fills the whole canvas with one colour.
inline void fill(pl_world *W, u32 c) {
    for (int64_t i = 0; i < (int64_t)W->w * W->h; ++i) W->px[i] = c;
}

// Counts the pixels of one colour.
inline int64_t count(const pl_world *W, u32 c) {
    int64_t n = 0;
    for (int64_t i = 0; i < (int64_t)W->w * W->h; ++i) n += W->px[i] == c;
    return n;
}

inline u32 at(const pl_world *W, i32 x, i32 screen_row) { return W->px[(int64_t)screen_row * W->w + x]; }

// Lays a lake over world columns [x0, x1] of the given kind and pier length.
inline void put_lake(pl_world *W, f64 x0, f64 x1, i32 kind, i32 pier, f32 depth = 40.0f) {
    W->lake_on = 1;
    W->lake_x0 = x0;
    W->lake_x1 = x1;
    W->lake_kind = kind;
    W->pier = pier;
    W->lake_max_depth = depth;
    W->lake_seed = 0x1234567u;
}

inline void put_road(pl_world *W, f64 x0, f64 x1, i32 height) {
    W->road_on = 1;
    W->road_x0 = x0;
    W->road_x1 = x1;
    W->road_h = height;
}

inline void put_waves(pl_world *W, f64 x0, f64 x1) {
    W->wave_on = 1;
    W->wave_x0 = x0;
    W->wave_x1 = x1;
    W->wave_amp = 10.0f;
    W->wave_len = 90.0f;
    W->wave_ph = 0.5f;
    W->wave_seed = 0xBEEFu;
}

}  // namespace frame_test

// A 160 x 120 world (ground row 91) with a fixed calendar, a plain day
// sky, no holiday, the hero walking; the hook is cleared after each test.
class FrameTest : public ::testing::Test {
  protected:
    pl_world *W = nullptr;

    void SetUp() override {
        pl_set_clock(frame_test::fixed_clock, &frame_test::fixed_date());
        W = pl_create(160, 120, 7);
        ASSERT_NE(W, nullptr);
        W->holiday = PL_HOL_NONE;
        frame_test::set_f32(W, PW_STARS, 0.0f);
        W->space_k = 0.0f;
        W->cam_dy = 0;
    }

    void TearDown() override {
        pl_render_hook = nullptr;
        pl_destroy(W);
        pl_set_clock(nullptr, nullptr);
    }

    // The layer names of one frame.
    std::vector<std::string> layers() {
        frame_test::recorded().clear();
        pl_render_hook = frame_test::record_layer;
        pl_render(W);
        pl_render_hook = nullptr;
        return frame_test::recorded();
    }
};
