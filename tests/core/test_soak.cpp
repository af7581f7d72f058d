// Long runs of whole worlds: the same seed, steps and calendar give the
// same world, and hours of simulated time (at the host's rate and at ragged
// step lengths) keep every invariant of the hero, the particles and the
// guests while the hero goes through every activity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "core/pl_hero.h"
#include "world_fixture.h"

namespace {

// The record with the pixel pointer blanked, for byte-wise comparison.
std::vector<unsigned char> record_bytes(const pl_world *W) {
    std::vector<unsigned char> b(sizeof(pl_world));
    std::memcpy(b.data(), W, sizeof(pl_world));
    pl_world *C = reinterpret_cast<pl_world *>(b.data());
    std::memset(&C->px, 0, sizeof(C->px));
    return b;
}

TEST(HeroSoak, SameSeedStepsAndCalendarGiveTheSameWorld) {
    ScopedClock clock;
    WorldPtr a = make_world(341, 192, 0xBEEFu);
    WorldPtr b = make_world(341, 192, 0xBEEFu);
    WorldPtr c = make_world(341, 192, 0xBEEEu);
    ASSERT_TRUE(a && b && c);
    std::set<i32> modes;
    for (int i = 0; i < 10 * 60 * 30; ++i) {
        pl_step(a.get(), 1.0 / 30.0);
        pl_step(b.get(), 1.0 / 30.0);
        pl_step(c.get(), 1.0 / 30.0);
        modes.insert(a->mode);
    }
    EXPECT_GE(modes.size(), 5u) << "ten minutes go through several activities";
    // Field by field for readable failures, then every byte of the record.
    EXPECT_EQ(a->hero_x, b->hero_x);
    EXPECT_EQ(a->rng, b->rng);
    EXPECT_EQ(a->mode, b->mode);
    EXPECT_EQ(a->last_mode, b->last_mode);
    EXPECT_EQ(a->lake_x0, b->lake_x0);
    EXPECT_EQ(a->lake_seed, b->lake_seed);
    EXPECT_EQ(a->road_x0, b->road_x0);
    EXPECT_TRUE(record_bytes(a.get()) == record_bytes(b.get()));
    EXPECT_NE(a->hero_x, c->hero_x);
}

// ---- Invariants of a running world --------------------------------------------------

struct SoakStats {
    std::set<i32> modes, boats, vehicles;
    i32 activities = 0;
};

// Highest state index of each mode's state machine (flights use fly_phase).
constexpr i32 MAX_STATE[12] = {0, 0, 0, PL_ROCKET_LANDED, 0, 0, 0, PL_DIG_OUT,
                               PL_SUB_SAIL, PL_BOATING_LEAVE, PL_DRIVE_EXIT, PL_SWIM_OUT};

bool finite(f64 v) { return std::isfinite(v); }

// Checks one world after a step; prev_x is the hero's position before it.
void check_world(const pl_world *W, f64 prev_x, bool full) {
    const f32 hf = (f32)W->h;
    ASSERT_GE(W->mode, 0);
    ASSERT_LE(W->mode, 11);
    ASSERT_GE(W->mstate, 0);
    ASSERT_LE(W->mstate, MAX_STATE[W->mode]) << "mode " << W->mode;
    ASSERT_GE(W->fly_phase, 0);
    ASSERT_LE(W->fly_phase, 2);
    ASSERT_TRUE(W->resting == 0 || W->resting == 1);
    ASSERT_TRUE(finite(W->hero_x) && finite(W->hero_y) && finite(W->alt) && finite(W->speed));
    ASSERT_TRUE(finite(W->ground_at_hero) && finite(W->cam_x) && finite(W->cam_dyf));
    ASSERT_TRUE(finite(W->t_next) && finite(W->dur) && finite(W->t_fx) && finite(W->phase));
    ASSERT_GE(W->hero_x, prev_x) << "the hero never walks back";
    ASSERT_GE(W->speed, -0.01f);
    ASSERT_LE(W->speed, 120.0f);

    // Altitude: from the bottom of the deepest lake or tunnel to the rocket's orbit.
    const f32 dig_floor = std::max(0.34f * hf, 50.0f) + 0.05f * hf;
    const f32 low = -std::max(W->lake_on ? W->lake_max_depth : 0.0f, dig_floor) - 1.0f;
    ASSERT_GE(W->alt, low) << "mode " << W->mode;
    ASSERT_LE(W->alt, 1.45f * hf + 8.0f + 1e-3f);
    if (W->mode == PL_MODE_WALK || W->mode == PL_MODE_VEHICLE || W->mode == PL_MODE_BOAT) {
        ASSERT_EQ(W->alt, 0.0f) << "mode " << W->mode;
    }
    // Under water only inside the lake.
    if ((W->mode == PL_MODE_SUB || W->mode == PL_MODE_SWIM) && W->alt < -1.0f) {
        ASSERT_EQ(W->lake_on, 1);
        ASSERT_GT(W->hero_x, W->lake_x0);
        ASSERT_LT(W->hero_x, W->lake_x1);
        ASSERT_LE(-W->alt, (f32)lake_depth(W, hero_col(W->hero_x)) + 2.0f) << "not inside the lake bed";
    }
    if (W->mode >= PL_MODE_SUB) {
        ASSERT_LE(W->t_phase, W->mode == PL_MODE_SWIM ? SWIM_MODE_LIMIT : ZONE_MODE_LIMIT);
    }
    if (W->boat_last >= 0) { ASSERT_LT(W->boat_last, 6); }
    if (W->veh_last >= 0) { ASSERT_LT(W->veh_last, 11); }
    if (W->road_on) { ASSERT_TRUE(W->road_h >= 2 && W->road_h <= 6); }
    if (W->lake_on) { ASSERT_LT(W->lake_x0, W->lake_x1); }

    if (!full) return;
    for (const pl_particle &p : W->parts) {
        if (!(p.life > 0.0f)) continue;
        ASSERT_GE(p.kind, 0);
        ASSERT_LE(p.kind, 10);
        ASSERT_TRUE(finite(p.x) && finite(p.y) && finite(p.vx) && finite(p.vy));
        ASSERT_LE(p.life, p.life0);
        ASSERT_LE(p.life0, 3.0f);
    }
    for (const pl_guest &g : W->guests) {
        ASSERT_GE(g.kind, 0);
        ASSERT_LE(g.kind, 27);
        if (g.kind == 0) continue;
        ASSERT_TRUE(finite(g.x) && finite(g.y) && finite(g.vx) && finite(g.age));
        ASSERT_TRUE(g.dir == 1 || g.dir == -1) << "guest kind " << g.kind;
    }
    for (i32 s = 0; s < PL_TUN_SLOTS; s += 97) {
        if (W->tun_x[s] == 0x80000001u) continue;
        ASSERT_EQ(W->tun_x[s] & 2047u, (u32)s);
        ASSERT_TRUE(W->tun_r[s] >= 3 && W->tun_r[s] <= 10);
    }
}

// Runs one world for the given simulated seconds; dt_fn gives each step.
template <class DtFn>
void soak(pl_world *W, f64 seconds, SoakStats *st, DtFn &&dt_fn) {
    i32 mode = W->mode;
    long n = 0;
    while (W->t < seconds) {
        const f64 prev_x = W->hero_x;
        pl_step(W, dt_fn());
        ++n;
        check_world(W, prev_x, n % 8 == 0);
        if (::testing::Test::HasFatalFailure()) {
            ADD_FAILURE() << "at t " << W->t << " mode " << W->mode << " state " << W->mstate;
            return;
        }
        if (W->mode != mode) {
            if (W->mode != PL_MODE_WALK) {
                st->modes.insert(W->mode);
                st->activities++;
                if (W->mode == PL_MODE_BOAT) st->boats.insert(W->boat);
                if (W->mode == PL_MODE_VEHICLE) st->vehicles.insert(W->veh);
            } else {
                EXPECT_EQ(W->last_mode, mode);
            }
            mode = W->mode;
        }
    }
}

struct SoakCase {
    u32 seed;
    i32 w, h;
};

TEST(HeroSoak, TwoHoursAtTheHostRateVisitEveryMode) {
    ScopedClock clock;
    const SoakCase cases[] = {
        {1u, 341, 192}, {0xC0FFEEu, 256, 144}, {77u, 427, 240}, {2024u, 1000, 200}, {31337u, 200, 287},
    };
    SoakStats st;
    for (const SoakCase &c : cases) {
        WorldPtr wp = make_world(c.w, c.h, c.seed);
        ASSERT_NE(wp, nullptr);
        soak(wp.get(), 2.0 * 3600.0, &st, [] { return 1.0 / 30.0; });
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(st.modes.size(), 11u);
    EXPECT_GT(st.activities, 300);
    EXPECT_EQ(st.boats.size(), 6u);
    EXPECT_GE(st.vehicles.size(), 8u);
}

TEST(HeroSoak, RaggedStepLengths) {
    ScopedClock clock;
    const SoakCase cases[] = {{4242u, 320, 180}, {9u, 64, 64}};
    SoakStats st;
    for (const SoakCase &c : cases) {
        WorldPtr wp = make_world(c.w, c.h, c.seed);
        ASSERT_NE(wp, nullptr);
        u32 s = c.seed | 1u;
        // Steps between 0 and 0.2 s (the tick clamps them to 0.1 s), zero included.
        soak(wp.get(), 3600.0, &st, [&s] {
            s = xorshift32(s);
            return (s % 9u == 0u) ? 0.0 : (f64)(s >> 8) * (0.2 / 16777216.0);
        });
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(st.modes.size(), 11u);
}

}  // namespace
