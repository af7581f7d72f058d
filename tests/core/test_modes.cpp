// The hero's activity cycle: walking and resting, the next-mode pick,
// entering and leaving modes, the five flights, the rocket and the dig with
// its tunnel ring, and the common step that keeps the feet on the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/pl_hero.h"
#include "world_fixture.h"

namespace {

constexpr f32 DT = 1.0f / 30.0f;

struct ModesFixture : CoreFixture {};

i32 count_kind(const pl_world *W, i32 kind) {
    i32 n = 0;
    for (const pl_particle &p : W->parts) n += (p.life > 0.0f && p.kind == kind);
    return n;
}

// Steps the world at 1/30 s until the hero walks again (or max_s passes),
// calling check(W) after every step. Returns the seconds it took.
template <class F>
f32 run_to_walk(pl_world *W, f32 max_s, F &&check) {
    f32 t = 0.0f;
    while (W->mode != PL_MODE_WALK && t < max_s) {
        pl_step(W, DT);
        t += DT;
        check(W);
        if (::testing::Test::HasFatalFailure()) break;
    }
    return t;
}

// ---- Next-mode pick ---------------------------------------------------------

struct PickCase {
    i32 last, prev;
    i32 cum[12];  // cumulative weight after each mode 1..11 (index = mode)
};

// The pick is exactly the weighted choice over the cumulative weights: the
// mode whose interval holds u * sum.
TEST_F(ModesFixture, NextModePickFollowsTheCumulativeWeights) {
    const PickCase cases[] = {
        {-1, -1, {0, 20, 37, 51, 65, 82, 98, 113, 128, 147, 177, 199}},  // new world: all eleven, sum 199
        {1, 9, {0, 0, 17, 31, 45, 62, 78, 93, 108, 108, 138, 160}},      // wings after a boat trip: sum 160
        {11, 10, {0, 20, 37, 51, 65, 82, 98, 113, 128, 147, 147, 147}},  // swim after a drive: sum 147
    };
    for (const PickCase &c : cases) {
        W->last_mode = c.last;
        W->prev_mode = c.prev;
        const f32 sum = (f32)c.cum[11];
        for (int i = 0; i < 4000; ++i) {
            const f32 u = peek_draws(W->rng, 1)[0];
            const f32 r = u * sum;
            i32 want = 1;
            while (want < 11 && !(r < (f32)c.cum[want])) ++want;
            const i32 got = pick_next_mode(W);
            ASSERT_EQ(got, want) << "u " << u << " last " << c.last << " prev " << c.prev;
            ASSERT_NE(got, c.last);
            ASSERT_NE(got, c.prev);
        }
    }
}

TEST_F(ModesFixture, NextModePickVisitsEveryModeInProportion) {
    W->last_mode = W->prev_mode = -1;
    i32 n[12] = {};
    const int N = 199 * 100;
    for (int i = 0; i < N; ++i) n[pick_next_mode(W)]++;
    EXPECT_EQ(n[0], 0);
    for (int k = 1; k <= 11; ++k) {
        const double want = (double)N * NEXT_MODE_W[k] / 199.0;
        EXPECT_NEAR(n[k], want, 5.0 * std::sqrt(want)) << "mode " << k;
    }
    i32 sum = 0;
    for (int k = 1; k <= 11; ++k) sum += NEXT_MODE_W[k];
    EXPECT_EQ(sum, 199);
}

// ---- Walking and resting --------------------------------------------------------

TEST_F(ModesFixture, RestBeginsOnlyWhileTheNextModeIsFarAway) {
    struct Case {
        f32 t_next;
        i32 rests;
    };
    const Case cases[] = {{5.0f, 0}, {6.0f, 0}, {6.05f, 1}, {15.0f, 1}};
    for (const Case &c : cases) {
        W->mode = PL_MODE_WALK;
        W->resting = 0;
        W->speed = 30.0f;
        W->t_next = c.t_next;
        W->t_to_rest = 0.01f;
        step_glimmet(W, DT);
        EXPECT_EQ(W->resting, c.rests) << "t_next " << c.t_next;
        if (c.rests) {
            EXPECT_GE(W->t_rest, 2.0f);
            EXPECT_LT(W->t_rest, 3.8f);
        }
    }
}

TEST_F(ModesFixture, NoModeStartsDuringARest) {
    W->resting = 1;
    W->t_rest = 1.0f;
    W->t_next = 0.01f;
    W->speed = 0.0f;
    for (int i = 0; i < 28; ++i) {
        step_glimmet(W, DT);
        ASSERT_EQ(W->mode, PL_MODE_WALK) << "step " << i;
        ASSERT_EQ(W->speed, 0.0f);
    }
    // The rest ends within a few ticks and the overdue mode starts at once.
    for (int i = 0; i < 5 && W->mode == PL_MODE_WALK; ++i) step_glimmet(W, DT);
    EXPECT_NE(W->mode, PL_MODE_WALK);
    EXPECT_EQ(W->resting, 0);
}

TEST_F(ModesFixture, ARestStopsTheHeroCompletelyAndWalkingResumes) {
    W->t_next = 30.0f;
    W->t_to_rest = 0.01f;
    W->speed = 30.0f;
    step_glimmet(W, DT);
    ASSERT_EQ(W->resting, 1);
    bool stopped = false;
    for (int i = 0; i < 30 * 5 && W->resting; ++i) {
        step_glimmet(W, DT);
        if (W->speed == 0.0f) stopped = true;
        ASSERT_GE(W->speed, 0.0f);
    }
    EXPECT_TRUE(stopped);
    EXPECT_EQ(W->resting, 0);
    EXPECT_GE(W->t_to_rest, 9.0f - 0.1f);
    for (int i = 0; i < 60; ++i) step_glimmet(W, DT);
    EXPECT_NEAR(W->speed, 30.0f, 0.1f);
}

// ---- Entering and leaving a mode ----------------------------------------------

TEST_F(ModesFixture, StartModeDrawsPhaseThenDurationInOrder) {
    for (i32 m = 1; m <= 11; ++m) {
        WorldPtr wp = make_world(320, 192, 777u + (u32)m);
        pl_world *V = wp.get();
        std::memset(V->parts, 0, sizeof(V->parts));
        const std::vector<f32> u = peek_draws(V->rng, 3);
        start_mode(V, m);
        EXPECT_EQ(V->mode, m);
        EXPECT_EQ(V->phase, 6.28f * u[0]) << "mode " << m;
        const pl_flyp &F = FLYP[m];
        switch (m) {
        case PL_MODE_ROCKET: EXPECT_EQ(V->dur, 10.0f + 5.0f * u[2]); break;
        case PL_MODE_DIG: EXPECT_EQ(V->dur, 9.0f + 4.0f * u[2]); break;
        case PL_MODE_SUB: EXPECT_EQ(V->dur, 10.0f + 4.0f * u[2]); break;
        case PL_MODE_SWIM: EXPECT_EQ(V->dur, 12.0f + 5.0f * u[2]); break;
        case PL_MODE_BOAT:
        case PL_MODE_VEHICLE: break;  // the ride's own tests
        default: EXPECT_EQ(V->dur, F.dur_min + u[1] * (F.dur_max - F.dur_min)) << "mode " << m;
        }
        // Modes 1-7 start with a puff; the lake and road modes do not.
        const i32 live = [&] {
            i32 n = 0;
            for (const pl_particle &p : V->parts) n += p.life > 0.0f;
            return n;
        }();
        EXPECT_EQ(live, m <= 7 ? 22 : 0) << "mode " << m;
        EXPECT_EQ(V->alt, 0.0f);
        EXPECT_EQ(V->mstate, 0);
        EXPECT_EQ(V->fly_phase, 0);
    }
}

TEST_F(ModesFixture, StartModeIgnoresValuesThatAreNoMode) {
    const u32 rng = W->rng;
    for (i32 m : {-1, 0, 12, 1000}) {
        start_mode(W, m);
        EXPECT_EQ(W->mode, PL_MODE_WALK);
        EXPECT_EQ(W->rng, rng);
    }
}

TEST_F(ModesFixture, LeavingTheWingsShedsFeathersEveryOtherModePuffs) {
    for (i32 m = 1; m <= 11; ++m) {
        start_mode(W, m);
        std::memset(W->parts, 0, sizeof(W->parts));
        const f32 y = W->hero_y;
        end_mode(W);
        if (m == PL_MODE_WINGS) {
            EXPECT_EQ(count_kind(W, PK_SPARKLE), 6);
            EXPECT_EQ(count_kind(W, PK_SMOKE), 0);
            for (int i = 0; i < 6; ++i) {
                EXPECT_EQ(W->parts[i].y, y - 8.0f);
                EXPECT_EQ(W->parts[i].life, 0.6f);
                EXPECT_NEAR(W->parts[i].x, W->hero_x, 7.0);
                EXPECT_LE(W->parts[i].vy, -10.0f);
            }
        } else {
            EXPECT_EQ(count_kind(W, PK_SMOKE), 12) << "mode " << m;
            EXPECT_EQ(count_kind(W, PK_SPARKLE), 10) << "mode " << m;
        }
        EXPECT_EQ(W->mode, PL_MODE_WALK);
        EXPECT_EQ(W->last_mode, m);
    }
}

TEST_F(ModesFixture, EndModeKeepsTheLastTwoModes) {
    EXPECT_EQ(W->last_mode, -1);
    EXPECT_EQ(W->prev_mode, -1);
    start_mode(W, PL_MODE_BOAT);
    end_mode(W);
    start_mode(W, PL_MODE_WINGS);
    end_mode(W);
    EXPECT_EQ(W->last_mode, PL_MODE_WINGS);
    EXPECT_EQ(W->prev_mode, PL_MODE_BOAT);
    for (int i = 0; i < 3000; ++i) {
        const i32 k = pick_next_mode(W);
        ASSERT_NE(k, PL_MODE_WINGS);
        ASSERT_NE(k, PL_MODE_BOAT);
    }
    // Leaving while already walking changes nothing.
    end_mode(W);
    EXPECT_EQ(W->last_mode, PL_MODE_WINGS);
    EXPECT_EQ(W->prev_mode, PL_MODE_BOAT);
}

TEST_F(ModesFixture, NextModeDelayAfterAnyMode) {
    struct Case {
        i32 w;
        f32 lo, hi;
    };
    const Case cases[] = {{64, 11.0f, 22.0f}, {341, 11.0f, 22.0f}, {506, 11.0f, 22.0f}, {1000, 17.727f, 22.0f}};
    for (const Case &c : cases) {
        WorldPtr wp = make_world(c.w, 192, 99u);
        pl_world *V = wp.get();
        f32 lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < 400; ++i) {
            start_mode(V, 1 + i % 11);
            end_mode(V);
            lo = std::min(lo, V->t_next);
            hi = std::max(hi, V->t_next);
            ASSERT_GE(V->t_to_rest, 5.0f);
            ASSERT_LT(V->t_to_rest, 12.0f);
        }
        EXPECT_GE(lo, c.lo) << "w " << c.w;
        EXPECT_LE(hi, c.hi) << "w " << c.w;
        if (c.w == 1000) { EXPECT_NEAR(lo, (0.3f * 1000.0f + 90.0f) / 22.0f, 1e-4f); }
    }
}

// ---- Flights ------------------------------------------------------------------------

class FlightRun : public ModesFixture, public ::testing::WithParamInterface<i32> {};

TEST_P(FlightRun, TakesOffFliesLandsAndWalksOn) {
    const i32 m = GetParam();
    const pl_flyp &F = FLYP[m];
    start_mode(W, m);
    const f32 dur = W->dur;
    i32 phase = 0, touched_ticks = 0;
    f32 air_time = 0.0f, prev_speed = W->speed;
    bool touchdown_seen = false;
    run_to_walk(W, 120.0f, [&](pl_world *V) {
        if (V->mode == PL_MODE_WALK) return;
        ASSERT_GE(V->fly_phase, phase) << "the flight phases only advance";
        phase = V->fly_phase;
        ASSERT_GE(V->alt, 0.0f);
        if (V->fly_phase == PL_FLIGHT_PREP) {
            ASSERT_EQ(V->alt, 0.0f);
            if (m != PL_MODE_FLYING_CAR || V->t_phase <= 0.7f) { ASSERT_LE(V->speed, prev_speed + 1e-4f); }
            ASSERT_LE(V->speed, std::max(30.0f, F.run) + 1e-3f);
        }
        if (V->fly_phase == PL_FLIGHT_AIR) {
            air_time += DT;
            ASSERT_LE(V->alt, F.alt_max + 1.0f);
        }
        if (V->touched) {
            if (!touchdown_seen) {
                touchdown_seen = true;
                ASSERT_EQ(V->alt, 0.0f) << "touch-down stops exactly at 0";
            }
            ++touched_ticks;
            ASSERT_EQ(V->alt, 0.0f);
            ASSERT_EQ(V->alt_v, 0.0f);
        }
        prev_speed = V->speed;
    });
    ASSERT_EQ(W->mode, PL_MODE_WALK);
    EXPECT_TRUE(touchdown_seen);
    EXPECT_NEAR(air_time, dur, 2.0f * DT);
    EXPECT_NEAR(touched_ticks * DT, F.after, 2.0f * DT);
    EXPECT_EQ(W->last_mode, m);
    EXPECT_EQ(W->alt, 0.0f);
    EXPECT_GE(W->t_next, 11.0f);
    EXPECT_LE(W->t_next, 22.0f);
    // Walking resumes at walking speed.
    for (int i = 0; i < 90; ++i) pl_step(W, DT);
    EXPECT_EQ(W->mode, PL_MODE_WALK);
    if (!W->resting) { EXPECT_NEAR(W->speed, 30.0f, 0.5f); }
}

INSTANTIATE_TEST_SUITE_P(Flights, FlightRun,
                         ::testing::Values(PL_MODE_WINGS, PL_MODE_FLYING_CAR, PL_MODE_BALLOON, PL_MODE_CARPET,
                                           PL_MODE_JETPACK));

TEST_F(ModesFixture, FlyingCarRunsUpOnlyAfterItsPauseAndRollsOutAtEighteen) {
    start_mode(W, PL_MODE_FLYING_CAR);
    W->speed = 0.0f;
    f32 top_ground_speed = 0.0f;
    bool checked_roll = false;
    run_to_walk(W, 120.0f, [&](pl_world *V) {
        if (V->mode != PL_MODE_FLYING_CAR) return;
        if (V->fly_phase == PL_FLIGHT_PREP) {
            if (V->t_phase <= 0.7f) { ASSERT_EQ(V->speed, 0.0f); }
            top_ground_speed = std::max(top_ground_speed, V->speed);
        }
        if (V->touched && V->t_roll > 1.1f && V->t_roll < 1.2f) {
            EXPECT_NEAR(V->speed, 18.0f, 1.0f);
            checked_roll = true;
        }
        if (V->touched && V->t_roll > 2.0f) { EXPECT_LT(V->speed, 8.0f); }
    });
    EXPECT_GT(top_ground_speed, 45.0f);
    EXPECT_LE(top_ground_speed, 46.0f);
    EXPECT_TRUE(checked_roll);
}

// ---- Ride trails -----------------------------------------------------------------------

TEST_F(ModesFixture, RideTrailsPerMode) {
    struct Case {
        i32 mode, fly_phase;
        f32 alt, speed;
        f32 t_fx;   // countdown after the burst (0: no burst)
        i32 parts;  // particles emitted
        i32 draws;  // random draws made
        i32 kind;   // kind of the first particle
        f32 dx;     // its column relative to the hero (NAN: drawn)
        f32 dy;     // its row relative to the hero's feet (NAN: drawn)
    };
    const f32 DRAWN = NAN;
    const Case cases[] = {
        {PL_MODE_CARPET, PL_FLIGHT_AIR, 30, 52, 0.06f, 1, 4, PK_GLINT, -15, DRAWN},
        {PL_MODE_CARPET, PL_FLIGHT_AIR, 2, 52, 0, 0, 0, 0, 0, 0},
        {PL_MODE_JETPACK, PL_FLIGHT_AIR, 30, 74, 0.045f, 1, 2, PK_SMOKE, -8, -2},
        {PL_MODE_JETPACK, PL_FLIGHT_PREP, 0, 0, 0.045f, 1, 2, PK_SMOKE, -8, -2},
        {PL_MODE_JETPACK, PL_FLIGHT_LAND, 0, 0, 0, 0, 0, 0, 0, 0},
        {PL_MODE_FLYING_CAR, PL_FLIGHT_AIR, 30, 64, 0.05f, 2, 4, PK_EMBER, -10, -1},
        {PL_MODE_FLYING_CAR, PL_FLIGHT_LAND, 0, 30, 0.12f, 1, 0, PK_SMOKE, -15, -3},
        {PL_MODE_FLYING_CAR, PL_FLIGHT_LAND, 0, 10, 0, 0, 0, 0, 0, 0},
        {PL_MODE_WINGS, PL_FLIGHT_AIR, 30, 56, 0.18f, 1, 1, PK_SPARKLE, DRAWN, -8},
        {PL_MODE_BALLOON, PL_FLIGHT_AIR, 30, 18, 0.5f, 0, 0, 0, 0, 0},
        {PL_MODE_BALLOON, PL_FLIGHT_AIR, 1, 18, 0, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        W->mode = c.mode;
        W->fly_phase = c.fly_phase;
        W->touched = c.fly_phase == PL_FLIGHT_LAND;
        W->t_phase = W->t_roll = 0.0f;
        W->dur = 100.0f;
        W->alt = c.alt;
        W->alt_v = 0.0f;
        W->speed = c.speed;
        W->t_blink = 100.0f;
        W->hero_y = W->ground_at_hero - c.alt;
        W->t_fx = 0.0f;
        std::memset(W->parts, 0, sizeof(W->parts));
        const u32 rng = W->rng;
        const std::vector<f32> u = peek_draws(rng, 4);
        const f32 y0 = W->hero_y;
        step_glimmet(W, 0.0f);
        EXPECT_EQ(W->t_fx, c.t_fx) << "mode " << c.mode << " alt " << c.alt;
        EXPECT_EQ(live_particles(), c.parts) << "mode " << c.mode << " alt " << c.alt;
        EXPECT_EQ(W->rng, state_after(rng, c.draws)) << "mode " << c.mode;
        if (c.parts == 0) continue;
        const pl_particle &p = W->parts[0];
        EXPECT_EQ(p.kind, c.kind);
        if (!std::isnan(c.dx)) { EXPECT_EQ(p.x, W->hero_x + c.dx) << "mode " << c.mode; }
        if (!std::isnan(c.dy)) { EXPECT_EQ(p.y, y0 + c.dy) << "mode " << c.mode; }
        if (c.mode == PL_MODE_CARPET) {
            // Draws in the order row, vx, vy, colour.
            static const u32 cols[3] = {0xFFD23Fu, 0xFF9EB5u, 0xFFFFFFu};
            EXPECT_EQ(p.y, y0 - 2.0f + (u[0] - 0.5f) * 3.0f);
            EXPECT_EQ(p.vx, -(8.0f * u[1] + 10.0f));
            EXPECT_EQ(p.vy, (u[2] - 0.3f) * 8.0f);
            EXPECT_EQ(p.col, cols[(i32)(3.0f * u[3]) % 3]);
            EXPECT_EQ(p.life, 0.8f);
        }
        if (c.mode == PL_MODE_FLYING_CAR && c.alt > 2) {
            EXPECT_EQ(W->parts[1].x, W->hero_x + 5.0);
            EXPECT_EQ(p.vx, (u[0] - 0.5f) * 10.0f);
            EXPECT_EQ(W->parts[1].vy, 8.0f * u[3] + 18.0f);
        }
    }
}

// ---- Rocket --------------------------------------------------------------------------

TEST_F(ModesFixture, RocketClimbsToOrbitCruisesAndComesBack) {
    start_mode(W, PL_MODE_ROCKET);
    const f32 T = 1.45f * (f32)W->h;
    i32 state = 0;
    f32 prev_alt = 0.0f, top = 0.0f;
    bool saw_cruise = false;
    run_to_walk(W, 200.0f, [&](pl_world *V) {
        if (V->mode != PL_MODE_ROCKET) return;
        ASSERT_GE(V->mstate, state);
        state = V->mstate;
        ASSERT_LE(V->climb_v, 110.0f);
        ASSERT_GE(V->tilt, 0.0f);
        ASSERT_LE(V->tilt, 90.0f);
        ASSERT_GE(V->alt, 0.0f);
        top = std::max(top, V->alt);
        if (V->mstate == PL_ROCKET_DESCENT) { ASSERT_LE(prev_alt - V->alt, 125.0f * DT + 1e-3f); }
        if (V->mstate == PL_ROCKET_CRUISE) {
            saw_cruise = true;
            ASSERT_EQ(V->tilt, 90.0f);
            ASSERT_NEAR(V->alt, T, 8.0f + 1e-3f);
        }
        prev_alt = V->alt;
    });
    EXPECT_TRUE(saw_cruise);
    EXPECT_GT(T, (f32)W->h);  // above the top of the canvas
    EXPECT_LE(top, T + 8.0f + 1e-3f);
    EXPECT_EQ(W->mode, PL_MODE_WALK);
    EXPECT_EQ(W->last_mode, PL_MODE_ROCKET);
    EXPECT_EQ(W->tilt, 0.0f);
}

// The rocket skips the shared trail step, so its countdown runs at the tick
// rate; the dig lowers it in its own step as well, at twice the rate.
TEST_F(ModesFixture, TrailCountdownRatePerMode) {
    struct Case {
        i32 mode, mstate;
        f32 drop;
    };
    const Case cases[] = {{PL_MODE_ROCKET, PL_ROCKET_TILT, 0.05f},
                          {PL_MODE_DIG, PL_DIG_TUNNEL, 0.1f},
                          {PL_MODE_WINGS, 0, 0.05f},
                          {PL_MODE_WALK, 0, 0.05f}};
    for (const Case &c : cases) {
        W->mode = c.mode;
        W->mstate = c.mstate;
        W->fly_phase = 0;
        W->t_phase = W->t_state = 0.0f;
        W->dur = 100.0f;
        W->t_next = 100.0f;
        W->alt = c.mode == PL_MODE_DIG ? -60.0f : (c.mode == PL_MODE_ROCKET ? 1.45f * W->h : 0.0f);
        W->t_fx = 1.0f;
        step_glimmet(W, 0.05f);
        EXPECT_NEAR(W->t_fx, 1.0f - c.drop, 1e-6f) << "mode " << c.mode;
    }
}

// ---- Dig -----------------------------------------------------------------------------

TEST_F(ModesFixture, DigGoesDownTunnelsRisesAndLeavesATunnel) {
    const f32 hf = (f32)W->h;
    const f32 D = std::max(0.34f * hf, 50.0f);
    start_mode(W, PL_MODE_DIG);
    const i32 x_start = hero_col(W->hero_x);
    i32 state = 0;
    bool tunnel = false;
    run_to_walk(W, 120.0f, [&](pl_world *V) {
        if (V->mode != PL_MODE_DIG) return;
        ASSERT_GE(V->mstate, state);
        state = V->mstate;
        ASSERT_LE(V->alt, 0.0f);
        ASSERT_GE(V->alt, -(D + 0.05f * hf) - 0.01f);
        ASSERT_GE(V->dig_slope, -1.0f);
        ASSERT_LE(V->dig_slope, 1.0f);
        if (V->mstate == PL_DIG_TUNNEL) {
            tunnel = true;
            if (V->t_state > 0.0f) {  // from the first tunnel tick on
                ASSERT_EQ(V->dig_dir, 0.0f);
                ASSERT_LE(std::fabs(V->dig_slope), 0.6f);
            }
        }
    });
    EXPECT_TRUE(tunnel);
    EXPECT_EQ(W->last_mode, PL_MODE_DIG);
    EXPECT_EQ(W->dig_dir, 0.0f);
    // The tunnel ring holds one slice per column of the underground run.
    const i32 x_end = hero_col(W->hero_x);
    i32 valid = 0;
    for (i32 x = x_start; x <= x_end; ++x) {
        const u32 s = (u32)x & 2047u;
        if (W->tun_x[s] != (u32)x) continue;
        ++valid;
        EXPECT_GE(W->tun_r[s], 3);
        EXPECT_LE(W->tun_r[s], 10);
        EXPECT_GT(W->tun_y[s], W->ground_y - 30);
        EXPECT_LT(W->tun_y[s], W->ground_y + (i32)(D + 0.05f * hf) + 20);
    }
    EXPECT_GT(valid, 150);
}

TEST_F(ModesFixture, DigWithZeroStepKeepsTheTunnelLevel) {
    start_mode(W, PL_MODE_DIG);
    W->mstate = PL_DIG_TUNNEL;
    W->alt = -60.0f;
    W->dig_slope = 0.4f;
    step_glimmet(W, 0.0f);
    EXPECT_EQ(W->dig_slope, 0.0f);
    EXPECT_TRUE(std::isfinite(W->alt));
}

TEST_F(ModesFixture, TunnelSlotsWrapAroundTheRing) {
    start_mode(W, PL_MODE_DIG);
    const i32 X = 2048 * 97;  // a multiple of the ring size
    W->hero_x = (f64)X + 0.25;
    W->mstate = PL_DIG_TUNNEL;
    W->alt = -60.0f;
    W->dig_slope = 0.0f;
    for (u32 &x : W->tun_x) x = 0x80000001u;
    step_glimmet(W, 0.0f);  // dt 0: the hero stays on its column
    const i16 R[21] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 9, 8, 7, 7, 6, 5, 4, 3};
    for (i32 i = -3; i <= 17; ++i) {
        const u32 s = (u32)(X + i) & 2047u;
        EXPECT_EQ(s, i < 0 ? (u32)(2048 + i) : (u32)i);
        EXPECT_EQ(W->tun_x[s], (u32)(X + i)) << "i " << i;
        EXPECT_EQ(W->tun_r[s], R[i + 3]) << "i " << i;
        EXPECT_EQ(W->tun_y[s], (i16)std::floor(W->hero_y - 8.0f + 0.5f));
    }
    i32 written = 0;
    for (u32 x : W->tun_x) written += x != 0x80000001u;
    EXPECT_EQ(written, 21);
}

// ---- Common tail ---------------------------------------------------------------------

TEST_F(ModesFixture, FeetStandOnThePierDeck) {
    W->lake_on = 1;
    W->pier = 30;
    W->lake_x0 = W->hero_x + 5.0;
    W->lake_x1 = W->hero_x + 500.0;
    W->speed = 0.0f;
    W->t_next = W->t_to_rest = 100.0f;
    struct Case {
        f64 dx;  // hero relative to lake_x0
        bool deck;
    };
    const Case cases[] = {{-12.0, true}, {-13.0, false}, {0.0, true}, {30.0, true}, {31.0, false}};
    for (const Case &c : cases) {
        W->hero_x = W->lake_x0 + c.dx;
        W->speed = 0.0f;
        step_glimmet(W, 0.0f);
        const i32 X = hero_col(W->hero_x);
        const f32 land = (f32)(W->ground_y - ground_h(W, X));
        EXPECT_EQ(W->hero_y, c.deck ? std::min(land, (f32)(W->ground_y - 3)) : land) << "dx " << c.dx;
    }
}

TEST_F(ModesFixture, OnTheWaterTheFeetEaseToTheSurface) {
    for (i32 m : {PL_MODE_SUB, PL_MODE_BOAT, PL_MODE_SWIM}) {
        start_mode(W, m);
        W->mstate = 1;
        W->ground_at_hero = (f32)W->ground_y - 10.0f;
        step_glimmet(W, 0.05f);
        // rate 9: the gap of 10 rows closes by 45 percent per 0.05 s
        EXPECT_NEAR(W->ground_at_hero, (f32)W->ground_y - 5.5f, 1e-3f) << "mode " << m;
        for (int i = 0; i < 60; ++i) step_glimmet(W, DT);
        EXPECT_NEAR(W->ground_at_hero, (f32)W->ground_y, 1e-2f);
        end_mode(W);
    }
}

TEST_F(ModesFixture, BlinkRestartsItsCountdown) {
    W->t_blink = 0.01f;
    W->t_next = 100.0f;
    step_glimmet(W, 0.02f);
    EXPECT_EQ(W->blink, 0.16f - 0.02f);
    EXPECT_GE(W->t_blink, 2.0f);
    EXPECT_LT(W->t_blink, 5.5f);
    step_glimmet(W, 0.02f);
    EXPECT_NEAR(W->blink, 0.12f, 1e-6f);
}

}  // namespace
