// The hero's activity cycle: walking and resting, the next-mode pick,
// entering and leaving modes, the five flights, the rocket and the dig with
// its tunnel ring, the common step that keeps the feet on the ground, and
// the exact edges of every state machine, the rates of its movements, its
// trail bursts and the order of the draws when a lake or road mode starts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "core/pl_hero.h"
#include "world_fixture.h"

namespace {

constexpr f32 DT = 1.0f / 30.0f;

struct ModesFixture : CoreFixture {};

// Adds one to n only for a live slot (life above zero) whose kind matches; dead slots are skipped
// even if their kind field still holds the kind. The bool of the test is added as 0 or 1.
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
    // The loop stops on the first step that leaves the hero walking or once t reaches max_s, so
    // the returned time overshoots the true end by less than one DT. check still runs after that
    // last step, when the mode is already PL_MODE_WALK, so every check lambda returns early in
    // walk mode.
    while (W->mode != PL_MODE_WALK && t < max_s) {
        pl_step(W, DT);
        t += DT;
        check(W);
        // An ASSERT inside the check lambda only returns from the lambda, so the loop has to ask
        // gtest for a fatal failure itself; without this break a failed run would keep stepping
        // and repeat the same failure until max_s.
        if (::testing::Test::HasFatalFailure()) break;
    }
    return t;
}

// A world prepared in mode m, state s, with a lake and a road lying around
// the hero so that no walk-in or shore edge is near unless a case puts it there.
void prepare(pl_world *W, i32 m, i32 s) {
    // Every field a mode's step reads is set here, so each case starts the same whatever the
    // previous case left in the shared world.
    W->mode = m;
    W->mstate = s;
    W->fly_phase = 0;
    W->touched = 0;
    W->t_phase = W->t_state = W->t_roll = 0.0f;
    // A duration of 12 s is the value the "lasts dur" edge cases put in t_state.
    W->dur = 12.0f;
    W->alt = W->alt_v = 0.0f;
    W->speed = 20.0f;
    // The blink and next-mode countdowns are set far off for the same reason, so that neither
    // fires during a zero or short step.
    W->t_fx = 100.0f;  // no trail bursts
    W->t_blink = 100.0f;
    W->t_next = 100.0f;
    W->lake_on = 1;
    // The lake reaches 4000 columns ahead, so far-shore thresholds of 14 or 64 px are never near;
    // a case that tests the walk-in edge sets lake_x0 itself.
    W->lake_x0 = W->hero_x - 400.0;
    W->lake_x1 = W->hero_x + 4000.0;
    W->pier = 0;
    W->road_on = 1;
    // The road lies over the hero the same way as the lake; road cases that need the entry or the
    // end near set road_x0 or road_x1 themselves.
    W->road_x0 = W->hero_x - 400.0;
    W->road_x1 = W->hero_x + 4000.0;
    W->road_h = 3;
    W->swim_deep = 0;
    // The sailboat and roadster are the default rides; the tug and ship cases switch the ride and
    // its pier themselves.
    W->boat = PL_BOAT_SAILBOAT;
    W->veh = PL_VEH_ROADSTER;
}

// ---- Next-mode pick ---------------------------------------------------------

struct PickCase {
    // The two most recent modes; -1 means none yet, so nothing is left out.
    i32 last, prev;
    i32 cum[12];  // cumulative weight after each mode 1..11 (index = mode)
};

// The pick is exactly the weighted choice over the cumulative weights: the
// mode whose interval holds u * sum.
TEST_F(ModesFixture, NextModePickFollowsTheCumulativeWeights) {
    // In each row the weights of last and prev are zero, seen as a flat step in cum. In the second
    // row cum[1] is 0 and cum[9] equals cum[8]: 199 - 20 - 19 = 160. In the third, modes 10 and 11
    // add nothing: 199 - 30 - 22 = 147.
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
            // The draw that pick_next_mode will consume next; comparing got with want only makes
            // sense because peeking leaves W->rng where it was, while the pick itself advances it.
            const f32 u = peek_draws(W->rng, 1)[0];
            const f32 r = u * sum;
            i32 want = 1;
            while (want < 11 && !(r < (f32)c.cum[want])) ++want;
            const i32 got = pick_next_mode(W);
            ASSERT_EQ(got, want) << "u " << u << " last " << c.last << " prev " << c.prev;
            // Whatever the draw, neither of the two most recent modes may come back.
            ASSERT_NE(got, c.last);
            ASSERT_NE(got, c.prev);
        }
    }
}

// With both history slots at -1 every mode can be picked, and the counts only follow the weights
// if the pick itself leaves last_mode and prev_mode untouched between calls.
TEST_F(ModesFixture, NextModePickVisitsEveryModeInProportion) {
    W->last_mode = W->prev_mode = -1;
    i32 n[12] = {};
    // 199 * 100 picks, so mode k is expected about 100 * weight times, for example 2000 for a
    // weight of 20.
    const int N = 199 * 100;
    for (int i = 0; i < N; ++i) n[pick_next_mode(W)]++;
    EXPECT_EQ(n[0], 0);
    for (int k = 1; k <= 11; ++k) {
        const double want = (double)N * NEXT_MODE_W[k] / 199.0;
        // The tolerance is five times the square root of the expected count.
        EXPECT_NEAR(n[k], want, 5.0 * std::sqrt(want)) << "mode " << k;
    }
    // The weight table must add up to the 199 that the cumulative rows of the previous test end
    // on.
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
    // The edge lies between 6.0 and 6.05 s: at 6.0 or less still to go before the next mode, no
    // rest begins even though t_to_rest runs out in this step.
    const Case cases[] = {{5.0f, 0}, {6.0f, 0}, {6.05f, 1}, {15.0f, 1}};
    for (const Case &c : cases) {
        W->mode = PL_MODE_WALK;
        W->resting = 0;
        W->speed = 30.0f;
        W->t_next = c.t_next;
        // 0.01 s is less than one DT, so this single step runs the rest countdown out.
        W->t_to_rest = 0.01f;
        step_glimmet(W, DT);
        EXPECT_EQ(W->resting, c.rests) << "t_next " << c.t_next;
        if (c.rests) {
            // A new rest is drawn between 2 and 3.8 s long.
            EXPECT_GE(W->t_rest, 2.0f);
            EXPECT_LT(W->t_rest, 3.8f);
        }
    }
}

TEST_F(ModesFixture, NoModeStartsDuringARest) {
    // A 1 s rest with the next mode already overdue: the rest must hold the mode back.
    W->resting = 1;
    W->t_rest = 1.0f;
    W->t_next = 0.01f;
    W->speed = 0.0f;
    // 28 steps of 1/30 s are about 0.93 s, still inside the 1 s rest.
    for (int i = 0; i < 28; ++i) {
        step_glimmet(W, DT);
        ASSERT_EQ(W->mode, PL_MODE_WALK) << "step " << i;
        // The speed starts at 0 and the rest keeps it there, with no easing back toward walking
        // speed.
        ASSERT_EQ(W->speed, 0.0f);
    }
    // The rest ends within a few ticks and the overdue mode starts at once.
    for (int i = 0; i < 5 && W->mode == PL_MODE_WALK; ++i) step_glimmet(W, DT);
    EXPECT_NE(W->mode, PL_MODE_WALK);
    EXPECT_EQ(W->resting, 0);
}

TEST_F(ModesFixture, ARestStopsTheHeroCompletelyAndWalkingResumes) {
    // t_next at 30 s is far enough off that the rest may start, and t_to_rest runs out in the
    // first step.
    W->t_next = 30.0f;
    W->t_to_rest = 0.01f;
    W->speed = 30.0f;
    step_glimmet(W, DT);
    ASSERT_EQ(W->resting, 1);
    bool stopped = false;
    // 150 steps are 5 s, more than the longest rest of 3.8 s, so the loop ends because the rest
    // ended and not because of this bound.
    for (int i = 0; i < 30 * 5 && W->resting; ++i) {
        step_glimmet(W, DT);
        if (W->speed == 0.0f) stopped = true;
        ASSERT_GE(W->speed, 0.0f);
    }
    EXPECT_TRUE(stopped);
    EXPECT_EQ(W->resting, 0);
    // Leaving the rest restarts the countdown to the next one at 9 s or more; the tolerance covers
    // the few ticks since.
    EXPECT_GE(W->t_to_rest, 9.0f - 0.1f);
    // Two seconds of easing at rate 4 bring the speed from 0 back to about 30 px/s.
    for (int i = 0; i < 60; ++i) step_glimmet(W, DT);
    EXPECT_NEAR(W->speed, 30.0f, 0.1f);
}

// ---- Entering and leaving a mode ----------------------------------------------

TEST_F(ModesFixture, StartModeDrawsPhaseThenDurationInOrder) {
    for (i32 m = 1; m <= 11; ++m) {
        // A new world for every mode, so each start draws from a known state unaffected by earlier
        // modes.
        WorldPtr wp = make_world(320, 192, 777u + (u32)m);
        pl_world *V = wp.get();
        // The puff is counted below as all live particles, so the array is cleared first.
        std::memset(V->parts, 0, sizeof(V->parts));
        const std::vector<f32> u = peek_draws(V->rng, 3);
        start_mode(V, m);
        EXPECT_EQ(V->mode, m);
        // The phase comes from the first draw: u[0] = 0.5 gives 3.14.
        EXPECT_EQ(V->phase, 6.28f * u[0]) << "mode " << m;
        const pl_flyp &F = FLYP[m];
        switch (m) {
        // These four modes take their duration from the third draw, and the flights take it from
        // the second, so each start spends a draw on the flight duration whether or not the mode
        // uses it.
        case PL_MODE_ROCKET: EXPECT_EQ(V->dur, 10.0f + 5.0f * u[2]); break;
        case PL_MODE_DIG: EXPECT_EQ(V->dur, 9.0f + 4.0f * u[2]); break;
        case PL_MODE_SUB: EXPECT_EQ(V->dur, 10.0f + 4.0f * u[2]); break;
        case PL_MODE_SWIM: EXPECT_EQ(V->dur, 12.0f + 5.0f * u[2]); break;
        case PL_MODE_BOAT:
        // A boat or vehicle takes its duration from the ride it picks, which
        // LakeAndRoadStartsDrawInTheirOrder follows draw by draw.
        case PL_MODE_VEHICLE: break;  // the ride's own tests
        default: EXPECT_EQ(V->dur, F.dur_min + u[1] * (F.dur_max - F.dur_min)) << "mode " << m;
        }
        // Modes 1-7 start with a puff; the lake and road modes do not.
        const i32 live = [&] {
            i32 n = 0;
            for (const pl_particle &p : V->parts) n += p.life > 0.0f;
            return n;
        }();
        // Modes 1 to 7 leave 22 live particles; the lake and road modes leave none.
        EXPECT_EQ(live, m <= 7 ? 22 : 0) << "mode " << m;
        EXPECT_EQ(V->alt, 0.0f);
        EXPECT_EQ(V->mstate, 0);
        EXPECT_EQ(V->fly_phase, 0);
    }
}

TEST_F(ModesFixture, StartModeIgnoresValuesThatAreNoMode) {
    // A value outside 1..11 must not spend a draw, so the state is compared before and after.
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
        // Only the particles of end_mode are counted, so the start puff is cleared before leaving.
        std::memset(W->parts, 0, sizeof(W->parts));
        const f32 y = W->hero_y;
        end_mode(W);
        if (m == PL_MODE_WINGS) {
            EXPECT_EQ(count_kind(W, PK_SPARKLE), 6);
            EXPECT_EQ(count_kind(W, PK_SMOKE), 0);
            for (int i = 0; i < 6; ++i) {
                // The feathers take the first six slots of the cleared array and start 8 rows
                // above the feet, with rows growing downward.
                EXPECT_EQ(W->parts[i].y, y - 8.0f);
                EXPECT_EQ(W->parts[i].life, 0.6f);
                EXPECT_NEAR(W->parts[i].x, W->hero_x, 7.0);
                // vy is -10 or less, so every feather moves up.
                EXPECT_LE(W->parts[i].vy, -10.0f);
            }
        } else {
            // Every other mode leaves 12 smoke and 10 sparkle particles.
            EXPECT_EQ(count_kind(W, PK_SMOKE), 12) << "mode " << m;
            EXPECT_EQ(count_kind(W, PK_SPARKLE), 10) << "mode " << m;
        }
        EXPECT_EQ(W->mode, PL_MODE_WALK);
        // end_mode records the mode being left as last_mode.
        EXPECT_EQ(W->last_mode, m);
    }
}

TEST_F(ModesFixture, EndModeKeepsTheLastTwoModes) {
    EXPECT_EQ(W->last_mode, -1);
    EXPECT_EQ(W->prev_mode, -1);
    start_mode(W, PL_MODE_BOAT);
    end_mode(W);
    // After boat then wings, wings is the last mode and the boat is pushed down to prev_mode.
    start_mode(W, PL_MODE_WINGS);
    end_mode(W);
    EXPECT_EQ(W->last_mode, PL_MODE_WINGS);
    EXPECT_EQ(W->prev_mode, PL_MODE_BOAT);
    // Over 3000 picks, neither of the two recorded modes may come up.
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
    // For the three narrower canvases the delay lies between 11 and 22 s. On a 1000-column canvas
    // its floor is (0.3 * 1000 + 90) / 22 = 17.727 s.
    const Case cases[] = {{64, 11.0f, 22.0f}, {341, 11.0f, 22.0f}, {506, 11.0f, 22.0f}, {1000, 17.727f, 22.0f}};
    for (const Case &c : cases) {
        WorldPtr wp = make_world(c.w, 192, 99u);
        pl_world *V = wp.get();
        f32 lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < 400; ++i) {
            // Cycles through all eleven modes, so the delay is measured after each kind of mode.
            start_mode(V, 1 + i % 11);
            end_mode(V);
            lo = std::min(lo, V->t_next);
            hi = std::max(hi, V->t_next);
            // Leaving a mode also redraws the rest countdown, always between 5 and 12 s.
            ASSERT_GE(V->t_to_rest, 5.0f);
            ASSERT_LT(V->t_to_rest, 12.0f);
        }
        EXPECT_GE(lo, c.lo) << "w " << c.w;
        EXPECT_LE(hi, c.hi) << "w " << c.w;
        // The lowest of the 400 delays equals the floor to within 1e-4, so on this canvas low
        // draws are raised to the floor rather than never drawn.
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
    // prev_speed holds the speed after the previous step for the check that the hero slows down,
    // or stays level, while preparing.
    f32 air_time = 0.0f, prev_speed = W->speed;
    bool touchdown_seen = false;
    run_to_walk(W, 120.0f, [&](pl_world *V) {
        if (V->mode == PL_MODE_WALK) return;
        // fly_phase only moves forward: preparation, air, landing.
        ASSERT_GE(V->fly_phase, phase) << "the flight phases only advance";
        phase = V->fly_phase;
        ASSERT_GE(V->alt, 0.0f);
        if (V->fly_phase == PL_FLIGHT_PREP) {
            ASSERT_EQ(V->alt, 0.0f);
            // On the ground the hero slows down or keeps its speed while preparing, except the
            // flying car, which runs up after its first 0.7 s.
            if (m != PL_MODE_FLYING_CAR || V->t_phase <= 0.7f) { ASSERT_LE(V->speed, prev_speed + 1e-4f); }
            // The ground speed never goes above both 30 px/s and the mode's run speed.
            ASSERT_LE(V->speed, std::max(30.0f, F.run) + 1e-3f);
        }
        if (V->fly_phase == PL_FLIGHT_AIR) {
            air_time += DT;
            // The altitude never goes more than 1 px above the mode's alt_max.
            ASSERT_LE(V->alt, F.alt_max + 1.0f);
        }
        // Once touched is set, altitude and vertical speed must stay at exactly zero for the whole
        // roll-out.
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
    // Time in the air matches the drawn duration to within two ticks.
    EXPECT_NEAR(air_time, dur, 2.0f * DT);
    // The roll-out after touch-down lasts the mode's after time, again within two ticks.
    EXPECT_NEAR(touched_ticks * DT, F.after, 2.0f * DT);
    EXPECT_EQ(W->last_mode, m);
    EXPECT_EQ(W->alt, 0.0f);
    // After a flight the next-mode delay falls in the same 11 to 22 s range as after any mode on a
    // narrow canvas.
    EXPECT_GE(W->t_next, 11.0f);
    EXPECT_LE(W->t_next, 22.0f);
    // Walking resumes at walking speed.
    for (int i = 0; i < 90; ++i) pl_step(W, DT);
    EXPECT_EQ(W->mode, PL_MODE_WALK);
    if (!W->resting) { EXPECT_NEAR(W->speed, 30.0f, 0.5f); }
}

// One run of the test for each of the five flying modes.
INSTANTIATE_TEST_SUITE_P(Flights, FlightRun,
                         ::testing::Values(PL_MODE_WINGS, PL_MODE_FLYING_CAR, PL_MODE_BALLOON, PL_MODE_CARPET,
                                           PL_MODE_JETPACK));

TEST_F(ModesFixture, FlyingCarRunsUpOnlyAfterItsPauseAndRollsOutAtEighteen) {
    start_mode(W, PL_MODE_FLYING_CAR);
    // Starting from a standstill shows that nothing moves the car during its pause.
    W->speed = 0.0f;
    f32 top_ground_speed = 0.0f;
    bool checked_roll = false;
    run_to_walk(W, 120.0f, [&](pl_world *V) {
        if (V->mode != PL_MODE_FLYING_CAR) return;
        if (V->fly_phase == PL_FLIGHT_PREP) {
            // For the first 0.7 s of preparation the speed stays at exactly 0.
            if (V->t_phase <= 0.7f) { ASSERT_EQ(V->speed, 0.0f); }
            top_ground_speed = std::max(top_ground_speed, V->speed);
        }
        // The ground speed is sampled in the 1.1 to 1.2 s window of the roll-out, where it must be
        // about 18 px/s; after 2 s it must be under 8 px/s.
        if (V->touched && V->t_roll > 1.1f && V->t_roll < 1.2f) {
            EXPECT_NEAR(V->speed, 18.0f, 1.0f);
            checked_roll = true;
        }
        if (V->touched && V->t_roll > 2.0f) { EXPECT_LT(V->speed, 8.0f); }
    });
    // The run-up before take-off peaks between 45 and 46 px/s.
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
    // A NaN coordinate marks a drawn position, which is not compared to a fixed value.
    const f32 DRAWN = NAN;
    // Some rows emit nothing: the carpet at 2 px altitude, the jetpack after landing, the car
    // rolling at 10 px/s and the balloon at 1 px. The balloon at 30 px resets its countdown to 0.5
    // s yet emits nothing and spends no draw. The car rolling at 30 px/s leaves one smoke puff
    // without drawing.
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
        // Landing rows also count as touched, so they take the roll-out branch.
        W->touched = c.fly_phase == PL_FLIGHT_LAND;
        W->t_phase = W->t_roll = 0.0f;
        W->dur = 100.0f;
        W->alt = c.alt;
        W->alt_v = 0.0f;
        W->speed = c.speed;
        W->t_blink = 100.0f;
        // The feet are set alt rows above ground_at_hero, so the positions expected below are
        // relative to a consistent hero row.
        W->hero_y = W->ground_at_hero - c.alt;
        // A run-out countdown makes the burst due in this step.
        W->t_fx = 0.0f;
        std::memset(W->parts, 0, sizeof(W->parts));
        const u32 rng = W->rng;
        const std::vector<f32> u = peek_draws(rng, 4);
        const f32 y0 = W->hero_y;
        // A step of length 0 moves nothing, so particle places can be compared exactly with the
        // hero's row and column from before the step.
        step_glimmet(W, 0.0f);
        EXPECT_EQ(W->t_fx, c.t_fx) << "mode " << c.mode << " alt " << c.alt;
        EXPECT_EQ(live_particles(), c.parts) << "mode " << c.mode << " alt " << c.alt;
        // state_after(rng, n) is the state after n draws, so this pins how many draws the burst
        // made, not just what it produced.
        EXPECT_EQ(W->rng, state_after(rng, c.draws)) << "mode " << c.mode;
        if (c.parts == 0) continue;
        const pl_particle &p = W->parts[0];
        EXPECT_EQ(p.kind, c.kind);
        if (!std::isnan(c.dx)) { EXPECT_EQ(p.x, W->hero_x + c.dx) << "mode " << c.mode; }
        if (!std::isnan(c.dy)) { EXPECT_EQ(p.y, y0 + c.dy) << "mode " << c.mode; }
        if (c.mode == PL_MODE_CARPET) {
            // Draws in the order row, vx, vy, colour.
            static const u32 cols[3] = {0xFFD23Fu, 0xFF9EB5u, 0xFFFFFFu};
            // The row comes from the first draw: u[0] = 0.9 gives y0 - 2 + 1.2 = y0 - 0.8.
            EXPECT_EQ(p.y, y0 - 2.0f + (u[0] - 0.5f) * 3.0f);
            EXPECT_EQ(p.vx, -(8.0f * u[1] + 10.0f));
            EXPECT_EQ(p.vy, (u[2] - 0.3f) * 8.0f);
            // (i32)(3 * u) is 0, 1 or 2 for u below 1; u[3] = 0.5 picks the middle colour.
            EXPECT_EQ(p.col, cols[(i32)(3.0f * u[3]) % 3]);
            EXPECT_EQ(p.life, 0.8f);
        }
        if (c.mode == PL_MODE_FLYING_CAR && c.alt > 2) {
            // The car's second ember starts 5 columns ahead of the hero. Its vertical speed comes
            // from the fourth draw, between 18 and 26 px/s. The first ember's horizontal speed
            // comes from the first draw, between -5 and 5 px/s.
            EXPECT_EQ(W->parts[1].x, W->hero_x + 5.0);
            EXPECT_EQ(p.vx, (u[0] - 0.5f) * 10.0f);
            EXPECT_EQ(W->parts[1].vy, 8.0f * u[3] + 18.0f);
        }
    }
}

// ---- Rocket --------------------------------------------------------------------------

TEST_F(ModesFixture, RocketClimbsToOrbitCruisesAndComesBack) {
    start_mode(W, PL_MODE_ROCKET);
    // The orbit altitude is 1.45 times the canvas height, 278.4 on 192 rows.
    const f32 T = 1.45f * (f32)W->h;
    i32 state = 0;
    f32 prev_alt = 0.0f, top = 0.0f;
    bool saw_cruise = false;
    run_to_walk(W, 200.0f, [&](pl_world *V) {
        if (V->mode != PL_MODE_ROCKET) return;
        // The rocket's states only move forward.
        ASSERT_GE(V->mstate, state);
        state = V->mstate;
        // The climb speed never passes 110 px/s and the tilt stays between 0 and 90 degrees.
        ASSERT_LE(V->climb_v, 110.0f);
        ASSERT_GE(V->tilt, 0.0f);
        ASSERT_LE(V->tilt, 90.0f);
        ASSERT_GE(V->alt, 0.0f);
        top = std::max(top, V->alt);
        // Going down, the rocket falls at most 125 px/s, checked as the drop over one tick.
        if (V->mstate == PL_ROCKET_DESCENT) { ASSERT_LE(prev_alt - V->alt, 125.0f * DT + 1e-3f); }
        if (V->mstate == PL_ROCKET_CRUISE) {
            saw_cruise = true;
            ASSERT_EQ(V->tilt, 90.0f);
            // In cruise the rocket lies fully tilted and stays within 8 px of the orbit altitude.
            ASSERT_NEAR(V->alt, T, 8.0f + 1e-3f);
        }
        prev_alt = V->alt;
    });
    EXPECT_TRUE(saw_cruise);
    EXPECT_GT(T, (f32)W->h);  // above the top of the canvas
    EXPECT_LE(top, T + 8.0f + 1e-3f);
    EXPECT_EQ(W->mode, PL_MODE_WALK);
    EXPECT_EQ(W->last_mode, PL_MODE_ROCKET);
    // Back on the ground the tilt is reset to 0.
    EXPECT_EQ(W->tilt, 0.0f);
}

// The rocket skips the shared trail step, so its countdown runs at the tick
// rate; the dig lowers it in its own step as well, at twice the rate. So do
// the submarine, the boat and the swim; the road vehicle lowers it only in
// the shared step.
TEST_F(ModesFixture, TrailCountdownRatePerMode) {
    struct Case {
        i32 mode, mstate;
        f32 drop;
        bool zones;  // set up by prepare(): a lake and a road around the hero
    };
    // The drop is the countdown's loss over one 0.05 s step: 0.05 means it is lowered once, 0.1
    // means twice.
    const Case cases[] = {{PL_MODE_ROCKET, PL_ROCKET_TILT, 0.05f, false},
                          {PL_MODE_DIG, PL_DIG_TUNNEL, 0.1f, false},
                          {PL_MODE_WINGS, 0, 0.05f, false},
                          {PL_MODE_WALK, 0, 0.05f, false},
                          {PL_MODE_SUB, PL_SUB_FLOAT, 0.1f, true},
                          {PL_MODE_BOAT, PL_BOATING_BOARD, 0.1f, true},
                          {PL_MODE_SWIM, PL_SWIM_WADE, 0.1f, true},
                          {PL_MODE_VEHICLE, PL_DRIVE_ACCEL, 0.05f, true}};
    for (const Case &c : cases) {
        if (c.zones) {
            prepare(W, c.mode, c.mstate);
        } else {
            W->mode = c.mode;
            W->mstate = c.mstate;
            W->fly_phase = 0;
            W->t_phase = W->t_state = 0.0f;
            W->dur = 100.0f;
            W->t_next = 100.0f;
            // Dig and rocket get an altitude fitting their state (a tunnel depth, the orbit), so
            // the step stays in that state.
            W->alt = c.mode == PL_MODE_DIG ? -60.0f : (c.mode == PL_MODE_ROCKET ? 1.45f * W->h : 0.0f);
        }
        W->t_fx = 1.0f;
        step_glimmet(W, 0.05f);
        // If the state changed during the step, the drop would come from another state's code, so
        // the state is checked first.
        ASSERT_EQ(W->mstate, c.mstate) << "mode " << c.mode;
        EXPECT_NEAR(W->t_fx, 1.0f - c.drop, 1e-6f) << "mode " << c.mode;
    }
}

// ---- Dig -----------------------------------------------------------------------------

TEST_F(ModesFixture, DigGoesDownTunnelsRisesAndLeavesATunnel) {
    const f32 hf = (f32)W->h;
    // On 192 rows the dig depth is 65.28 px, above the 50 px floor.
    const f32 D = std::max(0.34f * hf, 50.0f);
    start_mode(W, PL_MODE_DIG);
    // hero_col gives the column the underground run starts on; the ring is checked from here to
    // the column it ends on.
    const i32 x_start = hero_col(W->hero_x);
    i32 state = 0;
    bool tunnel = false;
    run_to_walk(W, 120.0f, [&](pl_world *V) {
        if (V->mode != PL_MODE_DIG) return;
        // The dig's states only move forward.
        ASSERT_GE(V->mstate, state);
        state = V->mstate;
        ASSERT_LE(V->alt, 0.0f);
        // The hero never goes below the dig depth plus 5 percent of the canvas height: 65.28 + 9.6
        // = 74.88 px on 192 rows.
        ASSERT_GE(V->alt, -(D + 0.05f * hf) - 0.01f);
        // The slope stays between -1 and 1.
        ASSERT_GE(V->dig_slope, -1.0f);
        ASSERT_LE(V->dig_slope, 1.0f);
        if (V->mstate == PL_DIG_TUNNEL) {
            tunnel = true;
            // From the first tunnel tick on, the direction is 0 and the slope stays within 0.6
            // either way.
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
        // The ring has 2048 slots; a column's slot is its low 11 bits, so column -3 lands in slot
        // 2045.
        const u32 s = (u32)x & 2047u;
        // A slot belongs to this run only if it still records this column; a different value means
        // it was never written or was overwritten.
        if (W->tun_x[s] != (u32)x) continue;
        ++valid;
        // Tunnel radii lie between 3 and 10 px, and tunnel rows lie between 30 rows above the
        // ground and 20 rows below the deepest point.
        EXPECT_GE(W->tun_r[s], 3);
        EXPECT_LE(W->tun_r[s], 10);
        EXPECT_GT(W->tun_y[s], W->ground_y - 30);
        EXPECT_LT(W->tun_y[s], W->ground_y + (i32)(D + 0.05f * hf) + 20);
    }
    // More than 150 columns of the run must still hold their slice.
    EXPECT_GT(valid, 150);
}

TEST_F(ModesFixture, DigWithZeroStepKeepsTheTunnelLevel) {
    start_mode(W, PL_MODE_DIG);
    // A tunnel tick with a step of 0 resets the slope to 0, and the altitude must stay finite.
    W->mstate = PL_DIG_TUNNEL;
    W->alt = -60.0f;
    W->dig_slope = 0.4f;
    step_glimmet(W, 0.0f);
    EXPECT_EQ(W->dig_slope, 0.0f);
    EXPECT_TRUE(std::isfinite(W->alt));
}

TEST_F(ModesFixture, TunnelSlotsWrapAroundTheRing) {
    start_mode(W, PL_MODE_DIG);
    // 2048 * 97 = 198656; its slot is 0, so the columns just behind it wrap to the top of the
    // ring.
    const i32 X = 2048 * 97;  // a multiple of the ring size
    W->hero_x = (f64)X + 0.25;
    W->mstate = PL_DIG_TUNNEL;
    W->alt = -60.0f;
    W->dig_slope = 0.0f;
    // The marker fills every slot, so a slot that no longer holds it was written by this step.
    for (u32 &x : W->tun_x) x = 0x80000001u;
    step_glimmet(W, 0.0f);  // dt 0: the hero stays on its column
    // Radii for columns X-3 to X+17: a full 10 up to X+9, then narrowing to 3 at X+17.
    const i16 R[21] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 9, 8, 7, 7, 6, 5, 4, 3};
    for (i32 i = -3; i <= 17; ++i) {
        const u32 s = (u32)(X + i) & 2047u;
        // The slot is X + i with only the low 11 bits kept: i = -3 gives 2045 and i = 5 gives 5.
        EXPECT_EQ(s, i < 0 ? (u32)(2048 + i) : (u32)i);
        EXPECT_EQ(W->tun_x[s], (u32)(X + i)) << "i " << i;
        EXPECT_EQ(W->tun_r[s], R[i + 3]) << "i " << i;
        // The tunnel row is hero_y - 8 rounded to the nearest row by floor(v + 0.5).
        EXPECT_EQ(W->tun_y[s], (i16)std::floor(W->hero_y - 8.0f + 0.5f));
    }
    i32 written = 0;
    for (u32 x : W->tun_x) written += x != 0x80000001u;
    EXPECT_EQ(written, 21);
}

// ---- Common tail ---------------------------------------------------------------------

TEST_F(ModesFixture, FeetStandOnThePierDeck) {
    W->lake_on = 1;
    // The pier starts 5 columns ahead of the hero and is 30 columns long.
    W->pier = 30;
    W->lake_x0 = W->hero_x + 5.0;
    W->lake_x1 = W->hero_x + 500.0;
    W->speed = 0.0f;
    W->t_next = W->t_to_rest = 100.0f;
    struct Case {
        f64 dx;  // hero relative to lake_x0
        bool deck;
    };
    // The deck reaches from 12 columns before lake_x0 to pier columns after it: -12, 0 and 30
    // stand on it; -13 and 31 do not.
    const Case cases[] = {{-12.0, true}, {-13.0, false}, {0.0, true}, {30.0, true}, {31.0, false}};
    for (const Case &c : cases) {
        W->hero_x = W->lake_x0 + c.dx;
        W->speed = 0.0f;
        // A zero step only places the feet, so the hero stays on the column set just above.
        step_glimmet(W, 0.0f);
        const i32 X = hero_col(W->hero_x);
        const f32 land = (f32)(W->ground_y - ground_h(W, X));
        // On the deck the feet stand at the higher of the land and a deck 3 rows above ground_y
        // (the smaller row, as rows grow downward); off the deck they stand on the land.
        EXPECT_EQ(W->hero_y, c.deck ? std::min(land, (f32)(W->ground_y - 3)) : land) << "dx " << c.dx;
    }
}

TEST_F(ModesFixture, OnTheWaterTheFeetEaseToTheSurface) {
    for (i32 m : {PL_MODE_SUB, PL_MODE_BOAT, PL_MODE_SWIM}) {
        start_mode(W, m);
        W->mstate = 1;
        // The feet start 10 rows above the water line ground_y.
        W->ground_at_hero = (f32)W->ground_y - 10.0f;
        step_glimmet(W, 0.05f);
        // rate 9: the gap of 10 rows closes by 45 percent per 0.05 s
        EXPECT_NEAR(W->ground_at_hero, (f32)W->ground_y - 5.5f, 1e-3f) << "mode " << m;
        // 60 ticks are 2 s at rate 9, enough to close the gap to within 0.01 rows.
        for (int i = 0; i < 60; ++i) step_glimmet(W, DT);
        EXPECT_NEAR(W->ground_at_hero, (f32)W->ground_y, 1e-2f);
        end_mode(W);
    }
}

TEST_F(ModesFixture, BlinkRestartsItsCountdown) {
    // The blink countdown runs out inside this 0.02 s step.
    W->t_blink = 0.01f;
    W->t_next = 100.0f;
    step_glimmet(W, 0.02f);
    // The blink starts at 0.16 s and loses the same step's 0.02 s at once; the next step leaves
    // 0.12 s.
    EXPECT_EQ(W->blink, 0.16f - 0.02f);
    // The next blink is drawn between 2 and 5.5 s away.
    EXPECT_GE(W->t_blink, 2.0f);
    EXPECT_LT(W->t_blink, 5.5f);
    step_glimmet(W, 0.02f);
    EXPECT_NEAR(W->blink, 0.12f, 1e-6f);
}

// ---- Exact edges and rates ----------------------------------------------------------
// Each state change is taken at its threshold with a zero step (so the
// timer or position sits exactly on it), which pins >= against > and the
// threshold's value; the movements are checked for one step against values
// worked out by hand.

struct Edge {
    const char *name;
    i32 mode, state;
    // Sets the timer, position or ride that puts the state exactly on, or just beside, its
    // threshold.
    std::function<void(pl_world *)> setup;
    i32 want_mode, want_state;  // after one step of length 0
};

TEST_F(ModesFixture, StateChangesHappenExactlyAtTheirThresholds) {
    // The threshold heights for 192 rows: the rocket orbit at 278.4 px, the dig at 65.28 px, the
    // submarine dive at 48 px and the deep swimmer's dive at 69.12 px.
    const f32 T = 1.45f * 192.0f;                          // rocket orbit on a 192-row canvas
    const f32 D = std::max(0.34f * 192.0f, 50.0f);         // dig depth
    const f32 P_SUB = std::max(0.25f * 192.0f, 44.0f);     // submarine dive depth
    const f32 P_SWIM = std::max(0.36f * 192.0f, 62.0f);    // deep swimmer's dive depth
    // With the tug's 46 px hull the docking point is 23 + 6 = 29 px before lake_x1.
    const f64 TUG_D_OFF = 0.5 * BOATP[PL_BOAT_TUG].len + 6.0;  // docking point before lake_x1
    auto tug = [](pl_world *V) {
        V->boat = PL_BOAT_TUG;
        // The tug's pier is taken from its ride data too, so that board and dock positions come
        // from one ride.
        V->pier = BOATP[PL_BOAT_TUG].pier;
    };
    const Edge cases[] = {
        // Rocket
        {"countdown ends at 2.8 s", PL_MODE_ROCKET, PL_ROCKET_COUNTDOWN, [](pl_world *V) { V->t_state = 2.8f; },
         PL_MODE_ROCKET, PL_ROCKET_ASCENT},
        {"countdown before 2.8 s", PL_MODE_ROCKET, PL_ROCKET_COUNTDOWN, [](pl_world *V) { V->t_state = 2.79f; },
         PL_MODE_ROCKET, PL_ROCKET_COUNTDOWN},
        {"ascent reaches orbit", PL_MODE_ROCKET, PL_ROCKET_ASCENT,
         [T](pl_world *V) {
             // Exactly at the orbit, with climb_v at 0 so that the zero step moves nothing; 0.01
             // below, the rocket keeps climbing.
             V->alt = T;
             V->climb_v = 0.0f;
         },
         PL_MODE_ROCKET, PL_ROCKET_TILT},
        {"ascent below orbit", PL_MODE_ROCKET, PL_ROCKET_ASCENT,
         [T](pl_world *V) {
             V->alt = T - 0.01f;
             V->climb_v = 0.0f;
         },
         PL_MODE_ROCKET, PL_ROCKET_ASCENT},
        {"tilt takes 1.4 s", PL_MODE_ROCKET, PL_ROCKET_TILT, [](pl_world *V) { V->t_state = 1.4f; }, PL_MODE_ROCKET,
         PL_ROCKET_CRUISE},
        {"cruise lasts dur", PL_MODE_ROCKET, PL_ROCKET_CRUISE, [](pl_world *V) { V->t_state = 12.0f; },
         PL_MODE_ROCKET, PL_ROCKET_TILT_BACK},
        {"cruise before dur", PL_MODE_ROCKET, PL_ROCKET_CRUISE, [](pl_world *V) { V->t_state = 11.99f; },
         PL_MODE_ROCKET, PL_ROCKET_CRUISE},
        {"tilt back takes 1.4 s", PL_MODE_ROCKET, PL_ROCKET_TILT_BACK, [](pl_world *V) { V->t_state = 1.4f; },
         PL_MODE_ROCKET, PL_ROCKET_DESCENT},
        {"descent lands at 0", PL_MODE_ROCKET, PL_ROCKET_DESCENT, [](pl_world *V) { V->alt = 0.0f; }, PL_MODE_ROCKET,
         PL_ROCKET_LANDED},
        {"landed: not yet at 1.5 s", PL_MODE_ROCKET, PL_ROCKET_LANDED, [](pl_world *V) { V->t_state = 1.5f; },
         PL_MODE_ROCKET, PL_ROCKET_LANDED},
        {"landed: leaves after 1.5 s", PL_MODE_ROCKET, PL_ROCKET_LANDED, [](pl_world *V) { V->t_state = 1.51f; },
         PL_MODE_WALK, 0},
        // Dig
        {"prepare takes 1.5 s", PL_MODE_DIG, PL_DIG_PREPARE, [](pl_world *V) { V->t_state = 1.5f; }, PL_MODE_DIG,
         PL_DIG_DOWN},
        {"down reaches the depth", PL_MODE_DIG, PL_DIG_DOWN, [D](pl_world *V) { V->alt = -D; }, PL_MODE_DIG,
         PL_DIG_TUNNEL},
        {"down above the depth", PL_MODE_DIG, PL_DIG_DOWN, [D](pl_world *V) { V->alt = -D + 0.01f; }, PL_MODE_DIG,
         PL_DIG_DOWN},
        {"tunnel lasts dur", PL_MODE_DIG, PL_DIG_TUNNEL,
         [D](pl_world *V) {
             // The tunnel state lasts dur; the altitude is held at the depth so that nothing else
             // moves the state.
             V->alt = -D;
             V->t_state = 12.0f;
         },
         PL_MODE_DIG, PL_DIG_RISE},
        {"rise breaks out at -1", PL_MODE_DIG, PL_DIG_RISE, [](pl_world *V) { V->alt = -1.0f; }, PL_MODE_DIG,
         PL_DIG_OUT},
        {"rise still below -1", PL_MODE_DIG, PL_DIG_RISE, [](pl_world *V) { V->alt = -1.01f; }, PL_MODE_DIG,
         PL_DIG_RISE},
        {"out: not yet at 1.1 s", PL_MODE_DIG, PL_DIG_OUT, [](pl_world *V) { V->t_state = 1.1f; }, PL_MODE_DIG,
         PL_DIG_OUT},
        {"out: leaves after 1.1 s", PL_MODE_DIG, PL_DIG_OUT, [](pl_world *V) { V->t_state = 1.11f; }, PL_MODE_WALK,
         0},
        // Submarine
        {"sub walks in 8 px past the shore", PL_MODE_SUB, PL_SUB_WALK,
         [](pl_world *V) { V->lake_x0 = V->hero_x - 8.0; }, PL_MODE_SUB, PL_SUB_FLOAT},
        {"sub still on the shore", PL_MODE_SUB, PL_SUB_WALK, [](pl_world *V) { V->lake_x0 = V->hero_x - 7.9; },
         PL_MODE_SUB, PL_SUB_WALK},
        {"sub dive reaches its depth", PL_MODE_SUB, PL_SUB_DIVE, [P_SUB](pl_world *V) { V->alt = 0.5f - P_SUB; },
         PL_MODE_SUB, PL_SUB_CRUISE},
        {"sub dive above its depth", PL_MODE_SUB, PL_SUB_DIVE,
         [P_SUB](pl_world *V) { V->alt = 0.5f - P_SUB + 0.01f; }, PL_MODE_SUB, PL_SUB_DIVE},
        {"sub cruise lasts dur", PL_MODE_SUB, PL_SUB_CRUISE,
         [](pl_world *V) {
             // The submarine cruises at -30 px, clear of its dive depth, and leaves the cruise at
             // 12 s, which is dur.
             V->alt = -30.0f;
             V->t_state = 12.0f;
         },
         PL_MODE_SUB, PL_SUB_SURFACE},
        {"sub surfaces above -1.5", PL_MODE_SUB, PL_SUB_SURFACE, [](pl_world *V) { V->alt = -1.49f; }, PL_MODE_SUB,
         PL_SUB_SAIL},
        {"sub not surfaced at -1.5", PL_MODE_SUB, PL_SUB_SURFACE, [](pl_world *V) { V->alt = -1.5f; }, PL_MODE_SUB,
         PL_SUB_SURFACE},
        {"sub lands 14 px before the far shore", PL_MODE_SUB, PL_SUB_SAIL,
         [](pl_world *V) { V->lake_x1 = V->hero_x + 14.0; }, PL_MODE_WALK, 0},
        {"sub sails on 14.1 px before it", PL_MODE_SUB, PL_SUB_SAIL,
         [](pl_world *V) { V->lake_x1 = V->hero_x + 14.1; }, PL_MODE_SUB, PL_SUB_SAIL},
        // Swim
        {"swimmer wades in 8 px past the shore", PL_MODE_SWIM, PL_SWIM_WALK,
         [](pl_world *V) { V->lake_x0 = V->hero_x - 8.0; }, PL_MODE_SWIM, PL_SWIM_WADE},
        {"deep dive reaches its depth", PL_MODE_SWIM, PL_SWIM_DIVE,
         [P_SWIM](pl_world *V) {
             // Only a deep swimmer dives; with swim_deep at 1 the dive ends at 0.5 - 69.12 =
             // -68.62 px or below.
             V->swim_deep = 1;
             V->alt = 0.5f - P_SWIM;
         },
         PL_MODE_SWIM, PL_SWIM_EXPLORE},
        {"deep dive above its depth", PL_MODE_SWIM, PL_SWIM_DIVE,
         [P_SWIM](pl_world *V) {
             V->swim_deep = 1;
             V->alt = 0.5f - P_SWIM + 0.01f;
         },
         PL_MODE_SWIM, PL_SWIM_DIVE},
        {"deep explore lasts dur, then rises", PL_MODE_SWIM, PL_SWIM_EXPLORE,
         [](pl_world *V) {
             // A deep swimmer rises when the explore time runs out, while a shallow one swims out
             // instead.
             V->swim_deep = 1;
             V->alt = -40.0f;
             V->t_state = 12.0f;
         },
         PL_MODE_SWIM, PL_SWIM_RISE},
        {"shallow explore lasts dur, then swims out", PL_MODE_SWIM, PL_SWIM_EXPLORE,
         [](pl_world *V) { V->t_state = 12.0f; }, PL_MODE_SWIM, PL_SWIM_OUT},
        {"shallow explore before dur", PL_MODE_SWIM, PL_SWIM_EXPLORE, [](pl_world *V) { V->t_state = 11.99f; },
         PL_MODE_SWIM, PL_SWIM_EXPLORE},
        {"swimmer leaves 14 px before the far shore", PL_MODE_SWIM, PL_SWIM_OUT,
         [](pl_world *V) { V->lake_x1 = V->hero_x + 14.0; }, PL_MODE_WALK, 0},
        // Sailboat
        {"sailboat boards 6 px past the shore", PL_MODE_BOAT, PL_BOATING_WALK,
         [](pl_world *V) { V->lake_x0 = V->hero_x - 6.0; }, PL_MODE_BOAT, PL_BOATING_BOARD},
        {"sailboat before its shore mark", PL_MODE_BOAT, PL_BOATING_WALK,
         [](pl_world *V) { V->lake_x0 = V->hero_x - 5.9; }, PL_MODE_BOAT, PL_BOATING_WALK},
        {"sailboat glides in 64 px before the far shore", PL_MODE_BOAT, PL_BOATING_SAIL,
         [](pl_world *V) { V->lake_x1 = V->hero_x + 64.0; }, PL_MODE_BOAT, PL_BOATING_DOCK},
        {"sailboat sails on 64.1 px before it", PL_MODE_BOAT, PL_BOATING_SAIL,
         [](pl_world *V) { V->lake_x1 = V->hero_x + 64.1; }, PL_MODE_BOAT, PL_BOATING_SAIL},
        {"sailboat sail lasts dur", PL_MODE_BOAT, PL_BOATING_SAIL, [](pl_world *V) { V->t_state = 12.0f; },
         PL_MODE_BOAT, PL_BOATING_DOCK},
        {"sailboat lands 14 px before the far shore", PL_MODE_BOAT, PL_BOATING_DOCK,
         [](pl_world *V) { V->lake_x1 = V->hero_x + 14.0; }, PL_MODE_WALK, 0},
        // Motor boat (the tug: hull 46 px, 21 px/s)
        {"tug boards half a hull and 4 px past the shore", PL_MODE_BOAT, PL_BOATING_WALK,
         [tug](pl_world *V) {
             // The tug boards at half its hull plus 4: 23 + 4 = 27 px past the shore, and at 26.9
             // px it keeps walking.
             tug(V);
             V->lake_x0 = V->hero_x - 27.0;
         },
         PL_MODE_BOAT, PL_BOATING_BOARD},
        {"tug not yet at its boarding point", PL_MODE_BOAT, PL_BOATING_WALK,
         [tug](pl_world *V) {
             tug(V);
             V->lake_x0 = V->hero_x - 26.9;
         },
         PL_MODE_BOAT, PL_BOATING_WALK},
        {"tug starts docking 2.4 s of cruise before the point", PL_MODE_BOAT, PL_BOATING_SAIL,
         [tug, TUG_D_OFF](pl_world *V) {
             tug(V);
             // 29 + 2.4 * 21 = 79.4 px before lake_x1, the distance 2.4 s of cruise at 21 px/s
             // covers; at 79.39 px docking begins, at 79.5 px the tug sails on.
             V->lake_x1 = V->hero_x + TUG_D_OFF + 2.4 * 21.0 - 0.01;
         },
         PL_MODE_BOAT, PL_BOATING_DOCK},
        {"tug sails on before that", PL_MODE_BOAT, PL_BOATING_SAIL,
         [tug, TUG_D_OFF](pl_world *V) {
             tug(V);
             V->lake_x1 = V->hero_x + TUG_D_OFF + 2.4 * 21.0 + 0.1;
         },
         PL_MODE_BOAT, PL_BOATING_SAIL},
        {"tug moors within 0.6 px of the point", PL_MODE_BOAT, PL_BOATING_DOCK,
         [tug, TUG_D_OFF](pl_world *V) {
             tug(V);
             // Within 0.6 px of the docking point the tug moors, at 0.55 px; at 0.65 px it is
             // still docking.
             V->lake_x1 = V->hero_x + TUG_D_OFF + 0.55;
         },
         PL_MODE_BOAT, PL_BOATING_LEAVE},
        {"tug still docking 0.65 px before it", PL_MODE_BOAT, PL_BOATING_DOCK,
         [tug, TUG_D_OFF](pl_world *V) {
             tug(V);
             V->lake_x1 = V->hero_x + TUG_D_OFF + 0.65;
         },
         PL_MODE_BOAT, PL_BOATING_DOCK},
        // Road vehicle (the roadster: 34 px long)
        {"driver gets in 52 px into the road", PL_MODE_VEHICLE, PL_DRIVE_WALK,
         [](pl_world *V) { V->road_x0 = V->hero_x - 52.0; }, PL_MODE_VEHICLE, PL_DRIVE_ACCEL},
        {"driver not yet at the car", PL_MODE_VEHICLE, PL_DRIVE_WALK,
         [](pl_world *V) { V->road_x0 = V->hero_x - 51.9; }, PL_MODE_VEHICLE, PL_DRIVE_WALK},
        {"cruise brakes before the road's end", PL_MODE_VEHICLE, PL_DRIVE_CRUISE,
         [](pl_world *V) { V->road_x1 = V->hero_x + 48.0 + 34.0 + 50.0; }, PL_MODE_VEHICLE, PL_DRIVE_BRAKE},
        {"cruise goes on 0.1 px before that", PL_MODE_VEHICLE, PL_DRIVE_CRUISE,
         [](pl_world *V) { V->road_x1 = V->hero_x + 48.0 + 34.0 + 50.1; }, PL_MODE_VEHICLE, PL_DRIVE_CRUISE},
        {"cruise lasts dur", PL_MODE_VEHICLE, PL_DRIVE_CRUISE, [](pl_world *V) { V->t_state = 12.0f; },
         PL_MODE_VEHICLE, PL_DRIVE_BRAKE},
        {"brake stops below 1.5 px/s", PL_MODE_VEHICLE, PL_DRIVE_BRAKE, [](pl_world *V) { V->speed = 1.49f; },
         PL_MODE_VEHICLE, PL_DRIVE_EXIT},
        {"brake still rolling at 1.5 px/s", PL_MODE_VEHICLE, PL_DRIVE_BRAKE, [](pl_world *V) { V->speed = 1.5f; },
         PL_MODE_VEHICLE, PL_DRIVE_BRAKE},
    };
    for (const Edge &c : cases) {
        // A new 320 by 192 world for every case, so the heights worked out above from 192 rows
        // hold.
        WorldPtr wp = make_world(320, 192, 4711u);
        pl_world *V = wp.get();
        prepare(V, c.mode, c.state);
        c.setup(V);
        // A zero step leaves every timer and position on the value setup gave it.
        step_glimmet(V, 0.0f);
        EXPECT_EQ(V->mode, c.want_mode) << c.name;
        // The state is only compared while the hero is still in the expected mode and that mode is
        // not walking.
        if (V->mode == c.want_mode && c.want_mode != PL_MODE_WALK) { EXPECT_EQ(V->mstate, c.want_state) << c.name; }
        if (c.want_mode != c.mode || c.want_state != c.state) {
            // Any state change restarts t_state at 0.
            if (V->mode != PL_MODE_WALK) { EXPECT_EQ(V->t_state, 0.0f) << c.name << ": a state change restarts its clock"; }
        }
    }
}

// What a state change sets besides the state.
TEST_F(ModesFixture, StateChangesSetTheirValues) {
    const f32 T = 1.45f * 192.0f;
    const f32 D = std::max(0.34f * 192.0f, 50.0f);

    prepare(W, PL_MODE_ROCKET, PL_ROCKET_COUNTDOWN);
    // At the end of the countdown the ascent begins with a climb speed of 12 px/s.
    W->t_state = 2.8f;
    step_glimmet(W, 0.0f);
    EXPECT_EQ(W->climb_v, 12.0f);

    prepare(W, PL_MODE_ROCKET, PL_ROCKET_ASCENT);
    // 5 px past the orbit: the altitude is pulled back to the orbit and the phase reset to 0.
    W->alt = T + 5.0f;
    W->phase = 3.0f;
    step_glimmet(W, 0.0f);
    EXPECT_EQ(W->alt, T) << "the climb stops at the orbit";
    EXPECT_EQ(W->phase, 0.0f);

    prepare(W, PL_MODE_ROCKET, PL_ROCKET_TILT_BACK);
    // After the tilt back the descent starts from the orbit with the tilt at 0.
    W->t_state = 1.4f;
    W->phase = 1.0f;
    step_glimmet(W, 0.0f);
    EXPECT_EQ(W->mstate, PL_ROCKET_DESCENT);
    EXPECT_EQ(W->alt, T);
    EXPECT_EQ(W->tilt, 0.0f);

    prepare(W, PL_MODE_DIG, PL_DIG_DOWN);
    // 3 px below the dig depth: the altitude is held at the depth, the phase reset and t_guest set
    // to 1 s.
    W->alt = -D - 3.0f;
    W->t_guest = 7.0f;
    W->phase = 2.0f;
    step_glimmet(W, 0.0f);
    EXPECT_EQ(W->alt, -D);
    EXPECT_EQ(W->phase, 0.0f);
    EXPECT_EQ(W->t_guest, 1.0f);

    prepare(W, PL_MODE_DIG, PL_DIG_RISE);
    // Half a pixel below the surface the rise breaks out: the altitude is set to 0, direction and
    // slope cleared, and 22 particles thrown up.
    W->alt = -0.5f;
    std::memset(W->parts, 0, sizeof(W->parts));
    step_glimmet(W, 0.0f);
    EXPECT_EQ(W->alt, 0.0f);
    EXPECT_EQ(W->dig_dir, 0.0f);
    EXPECT_EQ(W->dig_slope, 0.0f);
    EXPECT_EQ(live_particles(), 14 + 8) << "fourteen clods and eight dust motes";

    // Getting into the road vehicle or onto a motor boat caps the walking speed.
    prepare(W, PL_MODE_VEHICLE, PL_DRIVE_WALK);
    // 60 px into the road is past the 52 px getting-in point; the walking speed of 50 px/s is cut
    // to 16.
    W->road_x0 = W->hero_x - 60.0;
    W->speed = 50.0f;
    step_glimmet(W, 0.0f);
    EXPECT_EQ(W->speed, 16.0f);
    prepare(W, PL_MODE_BOAT, PL_BOATING_WALK);
    W->boat = PL_BOAT_SHIP;
    W->pier = BOATP[PL_BOAT_SHIP].pier;
    // 60 px past the shore is past the ship's boarding point; its boarding caps the speed of 40
    // px/s at 24.
    W->lake_x0 = W->hero_x - 60.0;
    W->speed = 40.0f;
    step_glimmet(W, 0.0f);
    EXPECT_EQ(W->mstate, PL_BOATING_BOARD);
    EXPECT_EQ(W->speed, 24.0f);
}

// Flights: take-off after the preparation, landing after dur, touch-down at
// altitude 0 and the end after the roll-out.
TEST_F(ModesFixture, FlightPhasesChangeAtTheirThresholds) {
    for (i32 m : {PL_MODE_WINGS, PL_MODE_FLYING_CAR, PL_MODE_BALLOON, PL_MODE_CARPET, PL_MODE_JETPACK}) {
        const pl_flyp &F = FLYP[m];
        struct Case {
            i32 phase, touched;
            f32 t_phase, t_roll, alt;
            i32 want_mode, want_phase, want_touched;
        };
        // Each pair puts a phase on its threshold and 0.01 short of it: the preparation at F.prep,
        // the air time at 12 s, touch-down at altitude 0, and the roll-out at F.after.
        const Case cases[] = {
            {PL_FLIGHT_PREP, 0, F.prep, 0, 0, m, PL_FLIGHT_AIR, 0},
            {PL_FLIGHT_PREP, 0, F.prep - 0.01f, 0, 0, m, PL_FLIGHT_PREP, 0},
            {PL_FLIGHT_AIR, 0, 12.0f, 0, 30, m, PL_FLIGHT_LAND, 0},
            {PL_FLIGHT_AIR, 0, 11.99f, 0, 30, m, PL_FLIGHT_AIR, 0},
            {PL_FLIGHT_LAND, 0, 0, 0, 0.0f, m, PL_FLIGHT_LAND, 1},
            {PL_FLIGHT_LAND, 0, 0, 0, 0.01f, m, PL_FLIGHT_LAND, 0},
            {PL_FLIGHT_LAND, 1, 0, F.after, 0, PL_MODE_WALK, 0, 0},
            {PL_FLIGHT_LAND, 1, 0, F.after - 0.01f, 0, m, PL_FLIGHT_LAND, 1},
        };
        for (const Case &c : cases) {
            // The altitude and timers below are all set directly, so prepare() starting in state 0
            // is overridden for each case.
            prepare(W, m, 0);
            W->fly_phase = c.phase;
            W->touched = c.touched;
            W->t_phase = c.t_phase;
            W->t_roll = c.t_roll;
            W->alt = c.alt;
            step_glimmet(W, 0.0f);
            EXPECT_EQ(W->mode, c.want_mode) << "mode " << m << " phase " << c.phase << " t " << c.t_phase;
            if (W->mode != m) continue;
            EXPECT_EQ(W->fly_phase, c.want_phase) << "mode " << m << " phase " << c.phase << " t " << c.t_phase;
            EXPECT_EQ(W->touched, c.want_touched) << "mode " << m << " alt " << c.alt;
            // Changing phase restarts t_phase at 0.
            if (c.want_phase != c.phase) { EXPECT_EQ(W->t_phase, 0.0f); }
        }
    }
}

// One step of each movement, against values worked out by hand
// (canvas 320 x 192, dt 0.1 s).
TEST_F(ModesFixture, MovementRatesOfOneStep) {
    struct Case {
        const char *name;
        i32 mode, state;
        std::function<void(pl_world *)> setup;
        f32 want_alt;
    };
    const Case cases[] = {
        // climb_v = 50 + (0.2 * 100 + 34) * 0.1 = 55.4; alt = 100 + 5.54
        {"ascent", PL_MODE_ROCKET, PL_ROCKET_ASCENT,
         [](pl_world *V) {
             // The climb speed grows before the position moves, so alt gains 55.4 * 0.1, not 50 *
             // 0.1.
             V->alt = 100.0f;
             V->climb_v = 50.0f;
         },
         105.54f},
        // the climb speed stops at 110: alt = 200 + 11
        {"ascent at full speed", PL_MODE_ROCKET, PL_ROCKET_ASCENT,
         [](pl_world *V) {
             V->alt = 200.0f;
             V->climb_v = 108.0f;
         },
         211.0f},
        // high up the fall is capped at 125 px/s
        {"descent from high", PL_MODE_ROCKET, PL_ROCKET_DESCENT, [](pl_world *V) { V->alt = 1000.0f; }, 987.5f},
        // sqrt(10 * 110) + 11 = 44.166 px/s
        {"descent near the ground", PL_MODE_ROCKET, PL_ROCKET_DESCENT, [](pl_world *V) { V->alt = 10.0f; }, 5.5834f},
        {"dig down 22 px/s", PL_MODE_DIG, PL_DIG_DOWN, [](pl_world *V) { V->alt = -10.0f; }, -12.2f},
        {"dig rise 22 px/s", PL_MODE_DIG, PL_DIG_RISE, [](pl_world *V) { V->alt = -30.0f; }, -27.8f},
        // P = 48: far from it the sub sinks at 14 px/s
        {"sub dive, full rate", PL_MODE_SUB, PL_SUB_DIVE, [](pl_world *V) { V->alt = 0.0f; }, -1.4f},
        // (48 - 40) / 10 + 0.15 = 0.95 of 14 px/s
        {"sub dive, slowing", PL_MODE_SUB, PL_SUB_DIVE, [](pl_world *V) { V->alt = -40.0f; }, -41.33f},
        // (48 - 47.9) / 10 + 0.15 = 0.16 of 14 px/s
        {"sub dive, near the depth", PL_MODE_SUB, PL_SUB_DIVE, [](pl_world *V) { V->alt = -47.9f; }, -48.124f},
        // P = 69.12: (69.12 - 60) / 12 + 0.15 = 0.91 of 12 px/s
        {"deep dive, slowing", PL_MODE_SWIM, PL_SWIM_DIVE,
         [](pl_world *V) {
             // Deep swimmer with P = 0.36 * 192 = 69.12 px; its dive rate is 12 px/s.
             V->swim_deep = 1;
             V->alt = -60.0f;
         },
         -61.092f},
        // ease at 1.1: -20 + 20 * 0.11 = -17.8, then 4 px/s up
        {"sub surfacing", PL_MODE_SUB, PL_SUB_SURFACE, [](pl_world *V) { V->alt = -20.0f; }, -17.4f},
        {"deep swimmer rising", PL_MODE_SWIM, PL_SWIM_RISE,
         [](pl_world *V) {
             V->swim_deep = 1;
             V->alt = -20.0f;
         },
         -17.4f},
        // landing spring toward -9 with K = 1.6 * 1.4: alt_v = -19 * K * K * 0.1
        {"wings landing spring", PL_MODE_WINGS, 0,
         [](pl_world *V) {
             // The spring sets alt_v from the 19 px gap to -9 before moving the hero, so in one
             // step alt changes by alt_v * 0.1 = -0.953.
             V->fly_phase = PL_FLIGHT_LAND;
             V->alt = 10.0f;
         },
         10.0f - 1.9f * 2.24f * 2.24f * 0.1f},
    };
    for (const Case &c : cases) {
        WorldPtr wp = make_world(320, 192, 99u);
        pl_world *V = wp.get();
        prepare(V, c.mode, c.state);
        c.setup(V);
        // One 0.1 s step, so every rate above appears as a tenth of its value.
        step_glimmet(V, 0.1f);
        EXPECT_EQ(V->mode, c.mode) << c.name;
        // The tolerance of 2e-3 covers float rounding of the hand-worked values.
        EXPECT_NEAR(V->alt, c.want_alt, 2e-3f) << c.name;
    }
}

// The shallow swimmer paddles at the surface and ducks under for the part
// of each 6.5 s cycle between 3.6 s and 5.4 s.
TEST_F(ModesFixture, ShallowSwimmerDucksUnderInItsWindow) {
    struct Case {
        f32 t_after;  // t_state after the step
        bool under;
    };
    // The cycle repeats every 6.5 s: 7.5 s is 1.0 s into the second cycle and at the surface, 10.5
    // s is 4.0 s in and under, 18 s is 5.0 s into the third and under.
    const Case cases[] = {{3.0f, false}, {3.7f, true}, {5.3f, true}, {5.5f, false}, {6.4f, false},
                          {6.5f + 1.0f, false}, {6.5f + 4.0f, true}, {13.0f + 5.0f, true}};
    for (const Case &c : cases) {
        prepare(W, PL_MODE_SWIM, PL_SWIM_EXPLORE);
        // A long duration keeps the explore state from ending during the step.
        W->dur = 100.0f;
        // t_state is set 0.1 s short, so after the step it is exactly c.t_after.
        W->t_state = c.t_after - 0.1f;
        step_glimmet(W, 0.1f);
        ASSERT_EQ(W->mstate, PL_SWIM_EXPLORE);
        // rate 7 over 0.1 s closes 70 percent of the way to -4.5
        EXPECT_NEAR(W->alt, c.under ? -3.15f : 0.0f, 1e-4f) << "t_state " << c.t_after;
    }
}

// A walking hero eases toward 30 px/s at rate 4 and, while it stops for a
// rest, drops to 0 once slower than 0.4 px/s.
TEST_F(ModesFixture, WalkingSpeedEasesAndSnapsToRest) {
    prepare(W, PL_MODE_WALK, 0);
    W->t_to_rest = 100.0f;
    W->speed = 10.0f;
    // From 10 px/s, 0.4 of the 20 px/s gap closes: 10 + 8 = 18.
    step_glimmet(W, 0.1f);
    EXPECT_NEAR(W->speed, 18.0f, 1e-4f);

    struct Case {
        f32 speed, want;
    };
    // 0.6 -> 0.36 (snaps to 0); 1.0 -> 0.6 (keeps easing)
    const Case cases[] = {{0.6f, 0.0f}, {1.0f, 0.6f}};
    for (const Case &c : cases) {
        prepare(W, PL_MODE_WALK, 0);
        W->resting = 1;
        // A 5 s rest outlasts the 0.1 s step, so the rest target of 0 holds throughout.
        W->t_rest = 5.0f;
        W->speed = c.speed;
        step_glimmet(W, 0.1f);
        EXPECT_NEAR(W->speed, c.want, 1e-5f) << "from " << c.speed;
    }
}

// The trail bursts of the rocket, the dig, the submarine and the swim: the
// countdown each sets, how many particles, their kind, colour, place and
// life. Each burst is taken with a zero step and a run-out countdown.
TEST_F(ModesFixture, TrailBurstsOfRocketDigSubmarineAndSwim) {
    // Which row a particle's expected offset is measured from: the hero's feet, the water or
    // ground line ground_y, or the ground under the hero.
    enum Ref { HERO_Y, GROUND_Y, GROUND_AT_HERO };
    struct Case {
        const char *name;
        i32 mode, state;
        std::function<void(pl_world *)> setup;
        f32 t_fx;      // countdown after the burst (0: no burst)
        i32 n_lo, n_hi;  // particles emitted
        i32 kind;
        u32 col;       // 0: any
        f32 dx_lo, dx_hi;  // column of the first particle relative to hero_x
        Ref ref;
        f32 dy_lo, dy_hi;  // its row relative to ref
        f32 life;      // < 0: drawn
    };
    const f32 T = 1.45f * 192.0f;
    const f32 D = std::max(0.34f * 192.0f, 50.0f);
    // at, alt and deep build setup lambdas that put t_state, altitude, or altitude with the deep
    // swim variant.
    auto at = [](f32 t) { return [t](pl_world *V) { V->t_state = t; }; };
    auto alt = [](f32 a) { return [a](pl_world *V) { V->alt = a; }; };
    auto deep = [](f32 a) {
        return [a](pl_world *V) {
            V->swim_deep = 1;
            V->alt = a;
        };
    };
    // Rows come in pairs around an edge: countdown smoke only after 1.3 s, descent smoke only
    // below altitude 90, the prepare spray only after 0.5 s, the down spray only above -16. A
    // swimmer half under at -1 makes neither the ducking bubble nor the splash.
    const Case cases[] = {
        {"countdown smoke", PL_MODE_ROCKET, PL_ROCKET_COUNTDOWN, at(1.31f), 0.07f, 1, 1, PK_SMOKE, 0xE8E8F0u, -4, 4,
         HERO_Y, -2, -2, 0.7f},
        {"no smoke until 1.3 s", PL_MODE_ROCKET, PL_ROCKET_COUNTDOWN, at(1.3f), 0, 0, 0, 0, 0, 0, 0, HERO_Y, 0, 0, 0},
        {"ascent smoke", PL_MODE_ROCKET, PL_ROCKET_ASCENT, alt(50), 0.05f, 1, 1, PK_SMOKE, 0xFFFFFFu, -3, 3, HERO_Y,
         14, 14, 0.8f},
        {"cruise glints", PL_MODE_ROCKET, PL_ROCKET_CRUISE, alt(T), 0.06f, 1, 1, PK_GLINT, 0xFFE45Eu, -14, -14,
         HERO_Y, -11.5f, -8.5f, 0.6f},
        {"descent smoke below 90", PL_MODE_ROCKET, PL_ROCKET_DESCENT, alt(89), 0.05f, 1, 1, PK_SMOKE, 0xFFFFFFu, -3,
         3, HERO_Y, 14, 14, 0.5f},
        {"no descent smoke above 90", PL_MODE_ROCKET, PL_ROCKET_DESCENT, alt(91), 0, 0, 0, 0, 0, 0, 0, HERO_Y, 0, 0,
         0},
        {"dig prepare spray", PL_MODE_DIG, PL_DIG_PREPARE, at(0.51f), 0.1f, 1, 1, PK_DIRT, 0, 16, 24, HERO_Y, -4, -4,
         -1},
        {"no spray until 0.5 s", PL_MODE_DIG, PL_DIG_PREPARE, at(0.5f), 0, 0, 0, 0, 0, 0, 0, HERO_Y, 0, 0, 0},
        {"dig down spray", PL_MODE_DIG, PL_DIG_DOWN, alt(-10), 0.05f, 2, 2, PK_DIRT, 0, 14, 22, GROUND_AT_HERO, -2,
         -2, -1},
        {"no spray below 16", PL_MODE_DIG, PL_DIG_DOWN, alt(-16), 0, 0, 0, 0, 0, 0, 0, HERO_Y, 0, 0, 0},
        {"tunnel clods", PL_MODE_DIG, PL_DIG_TUNNEL, alt(-D), 0.06f, 1, 1, PK_DIRT, 0, 20, 20, HERO_Y, -11, -5,
         0.5f},
        {"sub dive bubble", PL_MODE_SUB, PL_SUB_DIVE, alt(-10), 0.1f, 1, 1, PK_BUBBLE, 0, -24.5f, -19.5f, HERO_Y, -4,
         0, -1},
        {"sub cruise bubbles", PL_MODE_SUB, PL_SUB_CRUISE, alt(-40), 0.16f, 1, 2, PK_BUBBLE, 0, -24.5f, -19.5f,
         HERO_Y, -4, 0, -1},
        {"sub surfacing bubble", PL_MODE_SUB, PL_SUB_SURFACE, alt(-40), 0.12f, 1, 1, PK_BUBBLE, 0, -24.5f, -19.5f,
         HERO_Y, -4, 0, -1},
        {"sub wake", PL_MODE_SUB, PL_SUB_SAIL, alt(0), 0.07f, 1, 1, PK_SPLASH, 0xFFFFFFu, -22, -22, GROUND_Y, 0, 0,
         0.5f},
        {"deep dive bubbles", PL_MODE_SWIM, PL_SWIM_DIVE, deep(-10), 0.34f, 2, 2, PK_BUBBLE, 0, -1.5f, 3.5f, HERO_Y,
         -16, -12, -1},
        {"deep explore bubbles", PL_MODE_SWIM, PL_SWIM_EXPLORE, deep(-40), 0.9f, 3, 3, PK_BUBBLE, 0, -1.5f, 3.5f,
         HERO_Y, -16, -12, -1},
        {"duck dive bubble", PL_MODE_SWIM, PL_SWIM_EXPLORE, alt(-3), 0.25f, 1, 1, PK_BUBBLE, 0, -1.5f, 3.5f, HERO_Y,
         -8, -4, -1},
        {"paddling splash", PL_MODE_SWIM, PL_SWIM_EXPLORE, alt(0), 0.12f, 1, 1, PK_SPLASH, 0xFFFFFFu, -8, -8,
         GROUND_Y, 0, 0, 0.5f},
        {"half under: neither", PL_MODE_SWIM, PL_SWIM_EXPLORE, alt(-1), 0, 0, 0, 0, 0, 0, 0, HERO_Y, 0, 0, 0},
        {"rising bubbles", PL_MODE_SWIM, PL_SWIM_RISE, deep(-40), 0.2f, 2, 2, PK_BUBBLE, 0, -1.5f, 3.5f, HERO_Y, -16,
         -12, -1},
        {"swimming out", PL_MODE_SWIM, PL_SWIM_OUT, alt(0), 0.08f, 1, 1, PK_SPLASH, 0xFFFFFFu, -8, -8, GROUND_Y, 0,
         0, 0.5f},
    };
    for (const Case &c : cases) {
        prepare(W, c.mode, c.state);
        W->dur = 100.0f;
        c.setup(W);
        // The feet are placed alt rows above ground_at_hero so offsets from hero_y are consistent
        // with the altitude set.
        W->hero_y = W->ground_at_hero - W->alt;
        // The countdown has run out, so exactly one burst is due in this zero step.
        W->t_fx = 0.0f;
        std::memset(W->parts, 0, sizeof(W->parts));
        const f32 y_hero = W->hero_y, y_gah = W->ground_at_hero;
        const f64 x = W->hero_x;
        step_glimmet(W, 0.0f);
        ASSERT_EQ(W->mode, c.mode) << c.name;
        // The countdown after the burst is what the state sets it to, unchanged by the zero step.
        EXPECT_NEAR(W->t_fx, c.t_fx, 1e-7f) << c.name;
        const i32 n = live_particles();
        EXPECT_GE(n, c.n_lo) << c.name;
        EXPECT_LE(n, c.n_hi) << c.name;
        if (n == 0) continue;
        const pl_particle &p = W->parts[0];
        EXPECT_EQ(p.kind, c.kind) << c.name;
        if (c.col) { EXPECT_EQ(p.col, c.col) << c.name; }
        if (c.kind == PK_DIRT && c.life > 0.0f) {
            // A dirt particle with a fixed life takes one of two palette colours, entry 20 or 22.
            EXPECT_TRUE(p.col == W->pal[20] || p.col == W->pal[22]) << c.name << ": a soil colour";
        }
        EXPECT_GE(p.x - x, c.dx_lo - 1e-4) << c.name;
        EXPECT_LE(p.x - x, c.dx_hi + 1e-4) << c.name;
        const f32 ref = c.ref == HERO_Y ? y_hero : (c.ref == GROUND_Y ? (f32)W->ground_y : y_gah);
        EXPECT_GE(p.y - ref, c.dy_lo - 1e-4f) << c.name;
        EXPECT_LE(p.y - ref, c.dy_hi + 1e-4f) << c.name;
        if (c.life >= 0.0f) { EXPECT_EQ(p.life, c.life) << c.name; }
        if (c.kind == PK_DIRT && c.life > 0.0f) {
            // Dirt with a fixed life flies back at 22 to 44 px/s with a vertical speed within 15
            // px/s.
            EXPECT_GE(p.vx, -44.0f) << c.name;
            EXPECT_LE(p.vx, -22.0f) << c.name;
            EXPECT_GE(p.vy, -15.0f) << c.name;
            EXPECT_LE(p.vy, 15.0f) << c.name;
        }
        // The descent smoke sinks at 4 px/s; the cruise glints drift back at 20 px/s with no
        // vertical speed.
        if (c.mode == PL_MODE_ROCKET && c.state == PL_ROCKET_DESCENT) { EXPECT_EQ(p.vy, 4.0f); }
        if (c.mode == PL_MODE_ROCKET && c.state == PL_ROCKET_CRUISE) {
            EXPECT_EQ(p.vx, -20.0f);
            EXPECT_EQ(p.vy, 0.0f);
        }
        if (c.kind == PK_SPLASH) {
            EXPECT_GE(p.vx, -14.0f) << c.name;
            EXPECT_LE(p.vx, -8.0f) << c.name;
            // Only "paddling splash" begins with 'p' among the splash rows; it rises at 5 px/s,
            // the others at 6.
            EXPECT_EQ(p.vy, c.name[0] == 'p' ? -5.0f : -6.0f) << c.name;
        }
    }
}

// Weighted pick as the ride choice makes it: the kind whose interval of the
// cumulative weights holds u * sum, the last kind weighted 0.
i32 expected_kind(const f32 *weights, i32 n, i32 last, f32 u, i32 fallback) {
    f32 sum = 0.0f;
    // The last kind counts as weight 0, so it never adds to the sum; last = -1 matches no kind and
    // leaves out nothing.
    for (i32 k = 0; k < n; ++k) sum += k == last ? 0.0f : weights[k];
    f32 r = u * sum;
    for (i32 k = 0; k < n; ++k) {
        const f32 wk = k == last ? 0.0f : weights[k];
        // Strictly greater, so a zero-weight kind is never taken even when r is 0. Example weights
        // {3, 1, 2} with last 0 and u = 0.5: sum 3, r 1.5; kind 0 is skipped, kind 1 leaves r =
        // 0.5, kind 2 is taken.
        if (wk > r) return k;
        r -= wk;
    }
    // Reached only if rounding leaves r at or above every remaining weight.
    return fallback;
}

// Starting a lake or road mode draws, after the phase and the flight
// duration: the duration, the ride, the depth (and for the swim its
// variant and second depth), the road height and the wave, then one more
// draw whose state seeds the lake or wave. Every value is checked against
// the draw it must come from.
TEST_F(ModesFixture, LakeAndRoadStartsDrawInTheirOrder) {
    // Each flag records that one branch was reached, so that the final check shows the 300 seeds
    // covered every branch.
    bool seen_jeep = false, seen_sail = false, seen_motor = false, seen_deep = false, seen_shallow = false;
    for (u32 seed = 1; seed <= 300; ++seed) {
        for (i32 m : {PL_MODE_SUB, PL_MODE_BOAT, PL_MODE_VEHICLE, PL_MODE_SWIM}) {
            WorldPtr wp = make_world(320, 192, seed * 7919u);
            pl_world *V = wp.get();
            // boat_last runs from -1 to 5 and veh_last from -1 to 10, so each possible exclusion,
            // including none, comes up among the seeds.
            V->boat_last = (i32)(seed % 7) - 1;  // -1..5
            V->veh_last = (i32)(seed % 12) - 1;  // -1..10
            const i32 boat_last = V->boat_last, veh_last = V->veh_last;
            const u32 s0 = V->rng;
            // Ten draws cover the longest start, the jeep, which uses nine.
            const std::vector<f32> u = peek_draws(s0, 10);
            start_mode(V, m);
            const f32 h = 192.0f;
            // The two draws before these are the phase and the flight duration, so the state ends
            // at 2 + used draws past s0.
            i32 used = 0;  // draws after the phase and the flight duration, the final one included
            if (m == PL_MODE_SUB) {
                ASSERT_EQ(V->dur, 10.0f + 4.0f * u[2]);
                // The submarine's depth comes from the fourth draw: (0.56 + 0.07 * u) * 192 runs
                // from 107.5 to 121, raised to 108 at least.
                ASSERT_EQ(V->lake_max_depth, std::max((0.56f + 0.07f * u[3]) * h, 108.0f));
                used = 3;
            } else if (m == PL_MODE_SWIM) {
                ASSERT_EQ(V->dur, 12.0f + 5.0f * u[2]);
                // The swim draws its variant fifth, deep when u[4] is 0.36 or more, and its kept
                // depth sixth; the fourth draw is not kept.
                const i32 deep = u[4] >= 0.36f;
                ASSERT_EQ(V->swim_deep, deep) << "seed " << seed;
                ASSERT_EQ(V->lake_max_depth, deep ? std::max((0.68f + 0.06f * u[5]) * h, 124.0f)
                                                  : std::max((0.21f + 0.02f * u[5]) * h, 38.0f));
                (deep ? seen_deep : seen_shallow) = true;
                // Five draws after the first two: duration, first depth, variant, second depth and
                // the final one.
                used = 5;
            } else if (m == PL_MODE_BOAT) {
                // The ride comes from the fourth draw, weighted as expected_kind shows, with the
                // last boat left out.
                const i32 k = expected_kind(BOAT_PICK_W, 6, boat_last, u[3], PL_BOAT_SAILBOAT);
                ASSERT_EQ(V->boat, k) << "seed " << seed;
                const pl_boatp &B = BOATP[k];
                if (k == PL_BOAT_SAILBOAT) {
                    // A sailboat takes its duration from the third draw and its depth from the
                    // fifth.
                    ASSERT_EQ(V->dur, 11.0f + 4.0f * u[2]);
                    ASSERT_EQ(V->lake_max_depth, std::max((0.38f + 0.12f * u[4]) * h, 64.0f));
                    seen_sail = true;
                    used = 4;
                } else {
                    // A motor boat takes its duration from the fifth draw in its ride's own range
                    // and its depth from the sixth, so the third draw goes unused.
                    ASSERT_EQ(V->dur, B.dur_min + u[4] * (B.dur_max - B.dur_min));
                    ASSERT_EQ(V->lake_max_depth, std::max((0.38f + 0.12f * u[5]) * h, 64.0f));
                    seen_motor = true;
                    used = 5;
                }
            } else {
                ASSERT_EQ(V->dur, 10.0f + 4.0f * u[2]);
                const i32 k = expected_kind(VEH_PICK_W, 11, veh_last, u[3], PL_VEH_ROADSTER);
                ASSERT_EQ(V->veh, k) << "seed " << seed;
                // The road height is 2 + (i32)(5 * u) from the fifth draw, so 2 to 6: u = 0.7
                // gives 5.
                ASSERT_EQ(V->road_h, 2 + (i32)(5.0f * u[4]));
                // A road start without a jeep makes no final draw: duration, ride and height only.
                used = 3;
                if (k == PL_VEH_JEEP) {
                    ASSERT_EQ(V->wave_amp, 22.0f + 5.0f * u[5]);
                    ASSERT_EQ(V->wave_len, 170.0f + 60.0f * u[6]);
                    ASSERT_EQ(V->wave_ph, 6.28f * u[7]);
                    // The wave seed is the state after nine draws, the ninth being the final one.
                    ASSERT_EQ(V->wave_seed, state_after(s0, 9));
                    seen_jeep = true;
                    used = 7;
                }
            }
            // The final draw (none for a road): its state seeds the lake or the wave.
            ASSERT_EQ(V->rng, state_after(s0, 2 + used))
                << "mode " << m << " seed " << seed;
            if (m != PL_MODE_VEHICLE) { ASSERT_EQ(V->lake_seed, V->rng); }
        }
    }
    // Across all seeds, every branch must have been reached at least once: jeep, sailboat, motor
    // boat, deep and shallow swim.
    EXPECT_TRUE(seen_jeep && seen_sail && seen_motor && seen_deep && seen_shallow);
}

}  // namespace
