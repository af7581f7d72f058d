// A saver may run for years. Whatever column the camera has reached and
// however long the clock has run, stepping and painting a frame stay defined
// (no float-to-int overflow, no signed overflow; the sanitizer build traps
// both), stay on the canvas and end in bounded time.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>

#include "core/pl_core.h"
#include "frame_fixture.h"

namespace {

using namespace frame_test;

struct far_case {
    const char *name;
    f64 dx;  // added to every world column of the scene
    f64 t;   // added to the clock
};

constexpr far_case FAR[] = {
    {"column_2p31", 2147483648.0 - 300.0, 0.0},
    {"column_2p31_across", 2147483648.0 - 900.0, 0.0},
    {"column_2p31_beyond", 2147483648.0 + 700.0, 0.0},
    {"column_2p32", 4294967296.0 - 200.0, 0.0},
    {"column_2p53", 9007199254740992.0 - 5000.0, 0.0},
    {"t_1e8", 0.0, 1e8},
    {"t_1e12", 0.0, 1e12},
    {"column_2p53_t_1e12", 9007199254740992.0 - 5000.0, 1e12},
};

// Moves a running scene far along, as if it had walked there: every world
// column and the clock.
void shift_world(pl_world *W, f64 dx, f64 dt) {
    W->hero_x += dx;
    W->cam_x += dx;
    W->lake_x0 += dx;
    W->lake_x1 += dx;
    W->wave_x0 += dx;
    W->wave_x1 += dx;
    W->road_x0 += dx;
    W->road_x1 += dx;
    // The season cache is where a world that walked there would have left it.
    f64 seg = std::floor((W->hero_x + W->seg_off) / 3200.0);
    W->seg_c = seg > 2147483000.0 ? 2147483000 : (i32)seg;
    for (pl_guest &g : W->guests) g.x += dx;
    for (pl_particle &p : W->parts) p.x += dx;
    W->t += dt;
    W->t_cal += dt;
}

struct date_case {
    const char *name;
    int year, mon, mday, hour, min, sec, wday;
};

constexpr date_case DATES[] = {
    {"summer", 2026, 5, 10, 12, 0, 0, 3},
    {"new_years_eve", 2026, 11, 31, 23, 59, 55, 4},
    {"halloween_night", 2026, 9, 31, 22, 0, 0, 6},
    {"christmas", 2026, 11, 25, 21, 0, 0, 5},
    {"year_int_max_eve", INT_MAX, 11, 31, 23, 59, 55, 0},
    {"year_int_min", INT_MIN + 1900, 0, 1, 0, 0, 30, 0},
};

int date_clock(std::tm *out, void *ctx) {
    const date_case &d = *static_cast<const date_case *>(ctx);
    std::tm t{};
    t.tm_year = d.year - (d.year > INT_MIN + 1900 ? 1900 : 0);
    if (d.year == INT_MAX) t.tm_year = INT_MAX;  // the largest year a calendar can report
    t.tm_mon = d.mon;
    t.tm_mday = d.mday;
    t.tm_hour = d.hour;
    t.tm_min = d.min;
    t.tm_sec = d.sec;
    t.tm_wday = d.wday;
    *out = t;
    return 1;
}

class LongRun : public ::testing::TestWithParam<far_case> {};

TEST_P(LongRun, EveryActivityStepsAndPaintsFarAlong) {
    const far_case &c = GetParam();
    pl_set_clock(fixed_clock, &fixed_date());
    for (i32 mode = 0; mode <= 11; ++mode) {
        for (auto [w, h] : {std::pair{320, 180}, std::pair{97, 64}}) {
            pl_world *W = pl_create(w, h, 0x5EED0000u + (u32)mode);
            ASSERT_NE(W, nullptr);
            if (mode) start_mode(W, mode);
            for (int i = 0; i < 60; ++i) pl_step(W, 1.0 / 30.0);
            shift_world(W, c.dx, c.t);
            auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < 45; ++i) {
                pl_step(W, i % 7 == 3 ? 0.1 : 1.0 / 30.0);
                W->cam_dy = (i % 3 - 1) * 40;  // high, level and low views
                pl_render(W);
            }
            double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            EXPECT_LT(s, 20.0) << c.name << " mode " << mode;
            EXPECT_TRUE(std::isfinite(W->hero_x) && std::isfinite(W->cam_x)) << c.name << " mode " << mode;
            pl_destroy(W);
        }
    }
    pl_set_clock(nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Far, LongRun, ::testing::ValuesIn(FAR),
                         [](const ::testing::TestParamInfo<far_case> &i) { return std::string(i.param.name); });

// Holidays and extreme calendar years, far along and at the start.
TEST(LongRunCalendar, HolidaysAndExtremeYearsPaint) {
    for (const date_case &d : DATES) {
        pl_set_clock(date_clock, const_cast<date_case *>(&d));
        for (const far_case &c : {far_case{"start", 0, 0}, FAR[2], FAR[4]}) {
            pl_world *W = pl_create(320, 180, 77);
            ASSERT_NE(W, nullptr);
            for (int i = 0; i < 10; ++i) pl_step(W, 1.0 / 30.0);
            shift_world(W, c.dx, c.t);
            for (int i = 0; i < 20; ++i) {
                pl_step(W, 0.05);
                pl_render(W);
            }
            pl_destroy(W);
        }
    }
    pl_set_clock(nullptr, nullptr);
}

}  // namespace
