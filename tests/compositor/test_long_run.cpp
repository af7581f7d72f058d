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

// ---- Every drawn state of every ride, years into a run ---------------------
//
// A painter's animation phase may come from the clock (flames, blades,
// sparkles): a float-to-int cast of such a value overflows once the clock is
// large enough, but only in the state that draws it (the car's thrusters in
// the air, the digger's shake underground). So each ride is started with the
// clock far along and stepped through its whole course, and a frame is
// painted in every state it reaches, at clocks past the first overflow of a
// 20 Hz phase (2^31 / 20 s), of a 6 Hz phase (2^31 / 6 s), and far beyond;
// the later ones with the world columns a run of that length may have
// reached.

constexpr far_case CLOCKS[] = {
    {"t_1.1e8", 0.0, 1.1e8},
    {"t_3.7e8", 2147483648.0 - 300.0, 3.7e8},
    {"t_1e9", 4294967296.0 - 200.0, 1e9},
    {"t_1e12", 9007199254740992.0 - 5000.0, 1e12},
};

// One ride: the mode, the boat or vehicle kind (-1 none), and for the swim
// whether the lake is the deep one (-1 either).
struct ride {
    const char *name;
    i32 mode, kind, deep;
};

constexpr ride RIDES[] = {
    {"walk", PL_MODE_WALK, -1, -1},
    {"wings", PL_MODE_WINGS, -1, -1},
    {"flying_car", PL_MODE_FLYING_CAR, -1, -1},
    {"rocket", PL_MODE_ROCKET, -1, -1},
    {"balloon", PL_MODE_BALLOON, -1, -1},
    {"carpet", PL_MODE_CARPET, -1, -1},
    {"jetpack", PL_MODE_JETPACK, -1, -1},
    {"dig", PL_MODE_DIG, -1, -1},
    {"sub", PL_MODE_SUB, -1, -1},
    {"boat_0", PL_MODE_BOAT, 0, -1},
    {"boat_1", PL_MODE_BOAT, 1, -1},
    {"boat_2", PL_MODE_BOAT, 2, -1},
    {"boat_3", PL_MODE_BOAT, 3, -1},
    {"boat_4", PL_MODE_BOAT, 4, -1},
    {"boat_5", PL_MODE_BOAT, 5, -1},
    {"vehicle_0", PL_MODE_VEHICLE, 0, -1},
    {"vehicle_1", PL_MODE_VEHICLE, 1, -1},
    {"vehicle_2", PL_MODE_VEHICLE, 2, -1},
    {"vehicle_3", PL_MODE_VEHICLE, 3, -1},
    {"vehicle_4", PL_MODE_VEHICLE, 4, -1},
    {"vehicle_5", PL_MODE_VEHICLE, 5, -1},
    {"vehicle_6", PL_MODE_VEHICLE, 6, -1},
    {"vehicle_7", PL_MODE_VEHICLE, 7, -1},
    {"vehicle_8", PL_MODE_VEHICLE, 8, -1},
    {"vehicle_9", PL_MODE_VEHICLE, 9, -1},
    {"vehicle_10", PL_MODE_VEHICLE, 10, -1},
    {"swim_shallow", PL_MODE_SWIM, -1, 0},
    {"swim_deep", PL_MODE_SWIM, -1, 1},
};

// What the hero painter draws differently: the mode, its state, and the
// altitude bands that switch parts on (in the air above 2, the digger's
// shake below -2, the bob below -3, the hull's rise above -8, lamps and
// spotlights below -12) and the rocket's shake before ignition.
i32 drawn_state(const pl_world *W) {
    const f32 a = W->alt;
    const i32 band = a > 2.0f ? 0 : a >= -2.0f ? 1 : a >= -3.0f ? 2 : a >= -8.0f ? 3 : a >= -12.0f ? 4 : 5;
    const i32 m = W->mode;
    const bool flight = m == PL_MODE_WINGS || m == PL_MODE_FLYING_CAR || (m >= PL_MODE_BALLOON && m <= PL_MODE_JETPACK);
    const i32 st = flight ? W->fly_phase : W->mstate;
    const i32 shake = W->mode == PL_MODE_ROCKET && W->t_state > 1.3f;
    return ((m * 16 + st) * 8 + band) * 2 + shake + (W->touched ? 4096 : 0);
}

// The state that shows the ride at its height: the car and the other
// flights in the air, the rocket in orbit, the digger underground, the
// submarine and the deep swimmer deep under the surface with their lamps
// on, the shallow swimmer and the boats out on the water, the vehicles
// cruising.
bool at_height(const pl_world *W, const ride &r) {
    switch (r.mode) {
        case PL_MODE_WALK: return W->speed > 4.0f;
        case PL_MODE_ROCKET: return W->mstate == PL_ROCKET_CRUISE;
        case PL_MODE_DIG: return W->alt < -2.0f;
        case PL_MODE_SUB: return W->alt < -12.0f;
        case PL_MODE_BOAT: return W->mstate == PL_BOATING_SAIL;
        case PL_MODE_VEHICLE: return W->mstate == PL_DRIVE_CRUISE;
        case PL_MODE_SWIM: return r.deep ? W->alt < -12.0f : W->mstate == PL_SWIM_EXPLORE;
        default: return W->fly_phase == PL_FLIGHT_AIR && W->alt > 2.0f;
    }
}

// A world of the given size far along the clock, the ride just started
// (a seed is looked for that gives the wanted lake for the swim).
pl_world *start_ride(const ride &r, const far_case &at, i32 w, i32 h) {
    for (u32 seed = 0x10E6u; seed < 0x10E6u + 64u; ++seed) {
        pl_world *W = pl_create(w, h, seed);
        if (!W) return nullptr;
        for (int i = 0; i < 10; ++i) pl_step(W, 0.1);
        shift_world(W, at.dx, at.t);
        if (r.mode != PL_MODE_WALK) {
            if (r.kind >= 0) pl_set_next_ride(r.mode, r.kind);
            start_mode(W, r.mode);
        }
        if (r.deep < 0 || W->swim_deep == r.deep) return W;
        pl_destroy(W);
    }
    return nullptr;
}

// Whether a lake ride holds the hero in the water: on the lake, between
// its shores, the bed lies below the surface; under water, the hero stays
// above the bed. The columns are asked as the tick asks them, cut to 32 bits.
bool in_the_water(const pl_world *W) {
    const i32 m = W->mode;
    if (!(m == PL_MODE_SUB || m == PL_MODE_BOAT || m == PL_MODE_SWIM) || W->mstate == 0) return true;
    const i32 d = lake_depth(W, (i32)wcol(W->hero_x));
    if (W->hero_x > W->lake_x0 + 30.0 && W->hero_x < W->lake_x1 - 30.0 && d <= 0) return false;
    return !(W->alt < -1.0f) || -W->alt <= (f32)d + 2.0f;
}

class LongRunRide : public ::testing::TestWithParam<ride> {};

TEST_P(LongRunRide, EveryDrawnStatePaintsYearsIntoARun) {
    const ride &r = GetParam();
    pl_set_clock(fixed_clock, &fixed_date());
    for (const far_case &at : CLOCKS) {
        pl_world *W = start_ride(r, at, 160, 120);
        ASSERT_NE(W, nullptr) << r.name;
        if (r.mode == PL_MODE_BOAT) {
            EXPECT_EQ(W->boat, r.kind) << r.name;
        } else if (r.mode == PL_MODE_VEHICLE) {
            EXPECT_EQ(W->veh, r.kind) << r.name;
        }
        bool height = false;
        i32 last = -1, states = 0;
        // Through the whole course (the longest, walking to a lake and
        // back, lasts well under a minute), one frame in each new state and
        // one every second between.
        bool wet = true;
        for (int i = 0; i < 900 && (i < 120 || W->mode == r.mode); ++i) {
            pl_step(W, 0.1);
            wet = wet && in_the_water(W);
            const i32 s = drawn_state(W);
            if (s != last || i % 10 == 0) {
                pl_render(W);
                states += s != last;
                last = s;
                if (W->mode == r.mode && at_height(W, r)) height = true;
            }
            if (r.mode == PL_MODE_WALK && i >= 200) break;
        }
        EXPECT_TRUE(height) << r.name << " never reached its height at " << at.name;
        EXPECT_TRUE(wet) << r.name << " left the water at " << at.name;
        EXPECT_GE(states, r.mode == PL_MODE_WALK ? 1 : 3) << r.name << " at " << at.name;
        EXPECT_TRUE(std::isfinite(W->hero_x) && std::isfinite(W->alt)) << r.name << " at " << at.name;
        pl_destroy(W);
    }
    pl_set_clock(nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Rides, LongRunRide, ::testing::ValuesIn(RIDES),
                         [](const ::testing::TestParamInfo<ride> &i) { return std::string(i.param.name); });

// Every holiday years into a run: its ground, banners, fireworks, props and
// (at the turn of the year) the tower with the ball dropping and bursting.
struct holiday_date {
    const char *name;
    const char *date;
    i32 holiday;
};

constexpr holiday_date HOLIDAY_DATES[] = {
    {"christmas_eve", "2026-12-24 20:00:00", PL_HOL_XMAS_EVE},
    {"christmas", "2026-12-25 09:00:00", PL_HOL_XMAS},
    {"valentine", "2026-02-14 12:00:00", PL_HOL_VALENTINE},
    {"thanksgiving", "2026-11-26 15:00:00", PL_HOL_THANKSGIVING},
    {"lunar_new_year", "2026-02-17 21:00:00", PL_HOL_LUNAR_NEW_YEAR},
    {"veterans", "2026-11-11 11:00:00", PL_HOL_VETERANS},
    {"new_year", "2027-01-01 00:00:10", PL_HOL_NEW_YEAR},
    {"halloween", "2026-10-31 22:00:00", PL_HOL_HALLOWEEN},
    {"new_years_eve_drop", "2026-12-31 23:59:30", PL_HOL_NEW_YEARS_EVE},
    {"new_years_eve_burst", "2026-12-31 23:59:58", PL_HOL_NEW_YEARS_EVE},
};

class LongRunHoliday : public ::testing::TestWithParam<holiday_date> {};

TEST_P(LongRunHoliday, PaintsYearsIntoARun) {
    const holiday_date &d = GetParam();
    standing_date(d.date);
    pl_set_clock(standing_clock, nullptr);
    for (const far_case &at : CLOCKS) {
        pl_world *W = pl_create(320, 180, 0x401u);
        ASSERT_NE(W, nullptr);
        for (int i = 0; i < 10; ++i) pl_step(W, 0.1);
        shift_world(W, at.dx, at.t);
        // On foot, then aloft, so the sky layers and the camera's rise are
        // seen as well.
        for (int i = 0; i < 60; ++i) {
            pl_step(W, 0.1);
            if (i % 2 == 0) pl_render(W);
        }
        start_mode(W, PL_MODE_ROCKET);
        for (int i = 0; i < 150; ++i) {
            pl_step(W, 0.1);
            if (i % 5 == 0) pl_render(W);
        }
        EXPECT_EQ(W->holiday, d.holiday) << d.name << " at " << at.name;
        pl_destroy(W);
    }
    pl_set_clock(nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Holidays, LongRunHoliday, ::testing::ValuesIn(HOLIDAY_DATES),
                         [](const ::testing::TestParamInfo<holiday_date> &i) { return std::string(i.param.name); });

// Every guest years and columns into a run, each brought in where it lives: walkers,
// wisps and sky passers beside the walking hero, the burrowers around the
// digger deep underground, the lake creatures around the submarine and the
// dolphin beside a boat; then painted while it passes.
struct guest_case {
    const char *name;
    i32 first, last;  // guest kinds
    ride host;
};

constexpr guest_case GUESTS[] = {
    {"walkers_wisps_sky", PL_GUEST_FOX, PL_GUEST_UFO, {"walk", PL_MODE_WALK, -1, -1}},
    {"dogs", PL_GUEST_CORGI, PL_GUEST_HUSKY, {"walk", PL_MODE_WALK, -1, -1}},
    {"burrowers", PL_GUEST_HEDGEHOG, PL_GUEST_BEETLE, {"dig", PL_MODE_DIG, -1, -1}},
    {"lake_creatures", PL_GUEST_FISH, PL_GUEST_WHALE, {"sub", PL_MODE_SUB, -1, -1}},
    {"dolphin", PL_GUEST_DOLPHIN, PL_GUEST_DOLPHIN, {"boat", PL_MODE_BOAT, 0, -1}},
};

// Whether the host ride has reached the place its guests come to.
bool guests_welcome(const pl_world *W, i32 mode) {
    switch (mode) {
        case PL_MODE_DIG: return W->alt < -20.0f;
        case PL_MODE_SUB: return W->alt < -12.0f;
        case PL_MODE_BOAT: return W->mstate == PL_BOATING_SAIL;
        default: return true;
    }
}

bool has_guest(const pl_world *W, i32 kind) {
    for (const pl_guest &g : W->guests)
        if (g.kind == kind) return true;
    return false;
}

// Whether a guest of this kind stands within a canvas width of the view.
bool guest_near(const pl_world *W, i32 kind) {
    for (const pl_guest &g : W->guests)
        if (g.kind == kind && std::fabs(g.x - W->cam_x) < 2.0 * (f64)W->w + 100.0) return true;
    return false;
}

class LongRunGuest : public ::testing::TestWithParam<guest_case> {};

TEST_P(LongRunGuest, PaintsYearsIntoARun) {
    const guest_case &c = GetParam();
    pl_set_clock(fixed_clock, &fixed_date());
    for (const far_case &at : CLOCKS) {
        for (i32 kind = c.first; kind <= c.last; ++kind) {
            pl_world *W = start_ride(c.host, at, 160, 120);
            ASSERT_NE(W, nullptr) << c.name;
            int i = 0;
            while (i < 400 && !guests_welcome(W, c.host.mode)) pl_step(W, 0.1), ++i;
            ASSERT_TRUE(guests_welcome(W, c.host.mode)) << c.name << " at " << at.name;
            bool came = false;
            for (int k = 0; k < 60 && !came; ++k) {
                for (pl_guest &g : W->guests) g.kind = PL_GUEST_NONE;
                spawn_guest(W, kind);
                came = has_guest(W, kind);
                if (!came) pl_step(W, 0.1);
            }
            EXPECT_TRUE(came) << "guest " << kind << " at " << at.name;
            for (int k = 0; k < 90; ++k) {
                pl_step(W, 0.1);
                if (k % 3 == 0) pl_render(W);
                // Placed beside the camera, however far along, and still
                // there a second later.
                if (k == 9) {
                    EXPECT_TRUE(guest_near(W, kind)) << "guest " << kind << " not in view at " << at.name;
                }
            }
            pl_destroy(W);
        }
    }
    pl_set_clock(nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Guests, LongRunGuest, ::testing::ValuesIn(GUESTS),
                         [](const ::testing::TestParamInfo<guest_case> &i) { return std::string(i.param.name); });

}  // namespace
