// The lake and road modes: the submarine, the boats, the road vehicles and
// the swim, the zones they lay ahead of the hero, the boat and vehicle
// picks, the wakes and exhausts, and the time limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "core/pl_hero.h"
#include "world_fixture.h"

namespace {

// Each step advances the simulation by one thirtieth of a second, so a state timer read once per
// step can lag its true end by up to one DT; this is why the board and exit time checks allow DT +
// 1e-4.
constexpr f32 DT = 1.0f / 30.0f;

// The TEST_F bodies that use W directly get that world from CoreFixture.
struct LakeFixture : CoreFixture {};

// A fresh world in which start_mode(m) chose ride kind `kind` (the boat or
// the vehicle); x0 receives the hero's column at the start.
WorldPtr world_with_ride(i32 m, i32 kind, f64 *x0, i32 w = 320, i32 h = 192) {
    // Tries seeds 1 to 1999 and keeps the first world whose ride pick after start_mode equals
    // kind. The hero's column is stored before start_mode, so x0 is where the hero stood when the
    // mode began. The particles are cleared before the start. Returns nullptr when no seed gives
    // the kind, and the callers assert on that.
    for (u32 seed = 1; seed < 2000; ++seed) {
        WorldPtr wp = make_world(w, h, seed);
        pl_world *W = wp.get();
        std::memset(W->parts, 0, sizeof(W->parts));
        *x0 = W->hero_x;
        start_mode(W, m);
        // The boat mode records its pick in W->boat; every other mode is checked through W->veh.
        if ((m == PL_MODE_BOAT ? W->boat : W->veh) == kind) return wp;
    }
    return nullptr;
}

// Steps at 1/30 s until walking again (or max_s), calling check after each step.
template <class F>
void run_to_walk(pl_world *W, f32 max_s, F &&check) {
    // t adds up in f32 steps of DT, so max_s bounds the simulated time, not the number of steps.
    // check also runs after the step that returns to walking, which is why the callbacks first
    // test S->mode.
    for (f32 t = 0.0f; W->mode != PL_MODE_WALK && t < max_s; t += DT) {
        pl_step(W, DT);
        check(W);
        // A failed ASSERT inside check only leaves the lambda. Stopping here keeps one failure
        // from repeating on every later step.
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// Counts the random draws that lead from before to after by trying n = 0 to 15 with state_after.
// Equal states give 0, and state_after(before, 3) == after gives 3. Returns -1 when no count up to
// 15 fits.
i32 draws_between(u32 before, u32 after) {
    for (i32 n = 0; n < 16; ++n)
        if (state_after(before, n) == after) return n;
    return -1;
}

// Counts the particle slots whose life is still positive.
i32 live(const pl_world *W) {
    i32 n = 0;
    for (const pl_particle &p : W->parts) n += p.life > 0.0f;
    return n;
}

// Takes the shallowest lake depth among three columns: 20 left of the hero, the hero's own, and 24
// right of it. The offsets are done in u32 so that columns near the ends of the i32 range wrap
// instead of overflowing. The far-along tests depend on this.
f32 bed_min(const pl_world *W) {
    const i32 X = hero_col(W->hero_x);
    return (f32)std::min({lake_depth(W, (i32)((u32)X - 20u)), lake_depth(W, X), lake_depth(W, (i32)((u32)X + 24u))});
}

// ---- Submarine ----------------------------------------------------------------

struct Size {
    i32 w, h;
};
// Gives parameter names such as 320x192 in test output.
void PrintTo(const Size &s, std::ostream *os) { *os << s.w << "x" << s.h; }

class SubRun : public LakeFixture, public ::testing::WithParamInterface<Size> {};

// Runs three seeds per canvas size and checks the lake layout, the dive, the cruise band and the
// exit at the far shore.
TEST_P(SubRun, DivesCruisesBetweenSurfaceAndBedAndSailsOut) {
    const Size sz = GetParam();
    for (u32 seed : {3u, 41u, 977u}) {
        WorldPtr wp = make_world(sz.w, sz.h, seed);
        pl_world *V = wp.get();
        const f64 x0 = V->hero_x;
        start_mode(V, PL_MODE_SUB);
        const f32 hf = (f32)V->h;
        EXPECT_EQ(V->lake_on, 1);
        EXPECT_EQ(V->pier, 0);
        EXPECT_EQ(V->lake_kind, PL_LAKE_NORMAL);
        // An exact comparison: the lake must begin 0.7·w + 28 columns past the starting column.
        // For w = 320 that is x0 + 252.
        EXPECT_EQ(V->lake_x0, 0.7 * (f64)V->w + x0 + 28.0);
        // The length grows with the duration. For dur = 12 it is 26·12 + 300 = 612 columns.
        EXPECT_EQ(V->lake_x1 - V->lake_x0, (f64)(26.0f * V->dur + 300.0f));
        EXPECT_GE(V->dur, 10.0f);
        EXPECT_LT(V->dur, 14.0f);
        // The depth bounds are max(108, 0.56h) to max(0.63h, 108). For h = 192 this is 108 to
        // 120.96. For h = 64 both bounds are 108, so the depth is exactly 108.
        EXPECT_GE(V->lake_max_depth, 108.0f);
        EXPECT_GE(V->lake_max_depth, 0.56f * hf);
        EXPECT_LE(V->lake_max_depth, std::max(0.63f * hf, 108.0f));
        // start_mode makes no draws after seeding the lake, so rng still equals the seed.
        EXPECT_EQ(V->lake_seed, V->rng) << "the lake seed is the state after the last draw";
        const f64 lx0 = V->lake_x0, lx1 = V->lake_x1;

        i32 state = 0;
        f32 deepest = 0.0f;
        run_to_walk(V, 200.0f, [&](pl_world *S) {
            if (S->mode != PL_MODE_SUB) return;
            // The sub's state number may only rise; a drop would mean a phase ran again.
            ASSERT_GE(S->mstate, state);
            state = S->mstate;
            // An alt of 0 is the surface and negative values lie under it, so the sub never climbs
            // above the water.
            ASSERT_LE(S->alt, 0.0f);
            deepest = std::min(deepest, S->alt);
            if (S->mstate > 0) { ASSERT_GE(S->hero_x, lx0 + 8.0); }
            if (S->mstate == PL_SUB_CRUISE && S->t_state > 2.5f) {
                ASSERT_LE(S->alt, -5.5f) << "below the surface while cruising";
                // The cruise keeps 18 rows above the shallowest nearby bed, or goes down at most 6
                // where the bed is shallower, with 2 rows of slack. For example, bed_min = 100
                // allows alt no lower than -84.
                ASSERT_LE(-S->alt, std::max(bed_min(S) - 18.0f, 6.0f) + 2.0f) << "above the bed while cruising";
                ASSERT_LT(S->hero_x, lx1) << "the cruise stays inside the lake";
            }
        });
        // Reaching this line means the sub ended within 200 simulated seconds.
        ASSERT_EQ(V->mode, PL_MODE_WALK) << "seed " << seed;
        EXPECT_EQ(V->last_mode, PL_MODE_SUB);
        // A t_phase below the limit shows the far shore ended the ride and the timeout did not.
        EXPECT_LT(V->t_phase, ZONE_MODE_LIMIT) << "ended at the far shore, not by the time limit";
        EXPECT_GE(V->hero_x, lx1 - 14.0 - 1.0);
        // The dive must go deeper than max(0.25h, 44) less 1. For h = 192 that means deepest <
        // -47.
        EXPECT_LT(deepest, -std::max(0.25f * hf, 44.0f) + 1.0f);
        // The lake stays behind the hero.
        for (int i = 0; i < 300; ++i) pl_step(V, DT);
        // After ten more seconds, a world that is walking, or is in a mode numbered below the sub,
        // still has the same lake in the same place.
        if (V->mode == PL_MODE_WALK || V->mode < PL_MODE_SUB) {
            EXPECT_EQ(V->lake_on, 1);
            EXPECT_EQ(V->lake_x0, lx0);
            EXPECT_EQ(V->lake_x1, lx1);
        }
    }
}

// The 64x64 canvas is the case where the 108-row depth floor is deeper than the canvas is tall.
INSTANTIATE_TEST_SUITE_P(Sizes, SubRun, ::testing::Values(Size{320, 192}, Size{256, 144}, Size{427, 240}, Size{64, 64}));

// ---- Far along --------------------------------------------------------------------
//
// A saver walks past 2^31 columns in about two years. A lake laid there
// must hold the submarine, the boats, the swimmer and the lake creatures
// as one near the start does.

struct far_place {
    const char *name;
    f64 at;  // where the hero stands when the ride starts
};

// The places sit just past and just short of 2^31, past 2^32, and at 1e13. In across_2p31 the sub
// lake starts 252 columns ahead of the hero, which is 348 short of 2^31. It is at least 560
// columns long, so it spans the boundary.
constexpr far_place PLACES[] = {
    {"start", 0.0},
    {"past_2p31", 2147483648.0 + 5000.0},
    {"across_2p31", 2147483648.0 - 600.0},
    {"past_2p32", 4294967296.0 + 5000.0},
    {"at_1e13", 1e13},
};

// Moves a fresh world's hero and camera to column `at` (0: left where it
// stands), as if it had walked there; the season walk's cache goes along.
void walk_to(pl_world *W, f64 at) {
    // at == 0 leaves the fresh world exactly as made; this is the start place.
    if (at == 0.0) return;
    // The hero and the camera move by the same dx, so the camera keeps its offset from the hero.
    const f64 dx = at - W->hero_x;
    W->hero_x += dx;
    W->cam_x += dx;
    // The season segment is the 3200-column block holding hero_x + seg_off. It is capped at
    // 2147483000 so the cast to i32 stays in range. At 1e13 the block number is about 3.1e9, so it
    // is capped.
    const f64 seg = std::floor((W->hero_x + W->seg_off) / 3200.0);
    W->seg_c = seg > 2147483000.0 ? 2147483000 : (i32)seg;
}

struct lake_ride {
    const char *name;
    i32 mode, kind, deep;  // boat kind (-1 none); swim variant (-1 none)
};

// The sub, two boat kinds and both swim variants, each checked at every far place.
constexpr lake_ride LAKE_RIDES[] = {
    {"sub", PL_MODE_SUB, -1, -1},
    {"sailboat", PL_MODE_BOAT, PL_BOAT_SAILBOAT, -1},
    {"ship", PL_MODE_BOAT, PL_BOAT_SHIP, -1},
    {"swim_deep", PL_MODE_SWIM, -1, 1},
    {"swim_shallow", PL_MODE_SWIM, -1, 0},
};

// A world at `at` with the ride just started (a seed is looked for that
// gives the wanted swim).
WorldPtr start_far(const lake_ride &r, f64 at) {
    // Only boat rides set their kind through pl_set_next_ride before start_mode. A ride with no
    // swim variant returns the first seed. A swim ride returns the first seed whose swim_deep
    // matches, or nullptr if none of seeds 7 to 199 do.
    for (u32 seed = 7; seed < 200; ++seed) {
        WorldPtr wp = make_world(320, 192, seed);
        walk_to(wp.get(), at);
        if (r.kind >= 0) pl_set_next_ride(r.mode, r.kind);
        start_mode(wp.get(), r.mode);
        if (r.deep < 0 || wp->swim_deep == r.deep) return wp;
    }
    return nullptr;
}

TEST_F(LakeFixture, RidesFarAlongAreInTheWater) {
    for (const far_place &p : PLACES) {
        for (const lake_ride &r : LAKE_RIDES) {
            SCOPED_TRACE(std::string(p.name) + " " + r.name);
            WorldPtr wp = start_far(r, p.at);
            ASSERT_NE(wp, nullptr);
            pl_world *V = wp.get();
            const f64 lx0 = V->lake_x0, lx1 = V->lake_x1;
            f32 deepest = 0.0f;
            i32 afloat = 0;
            run_to_walk(V, 200.0f, [&](pl_world *S) {
                // Steps in other modes, and in state 0 before the ride is under way, are skipped.
                if (S->mode != r.mode || S->mstate == 0) return;
                // The columns the callers ask by: the hero's cut to 32 bits.
                const i32 X = hero_col(S->hero_x);
                const i32 d = lake_depth(S, X);
                // The 30-column margins leave out the shore slopes. Between them the water must
                // have a positive depth and the ground height must be below the surface.
                if (S->hero_x > lx0 + 30.0 && S->hero_x < lx1 - 30.0) {
                    ASSERT_GT(d, 0) << "on the water at " << S->hero_x - lx0 << " px in";
                    ASSERT_LT(ground_h(S, X), 0) << "the bed below the surface";
                    ++afloat;
                }
                deepest = std::min(deepest, S->alt);
                // More than a row under the surface, the rider may go no deeper than the local
                // depth plus 2 rows.
                if (S->alt < -1.0f) {
                    ASSERT_LE(-S->alt, (f32)d + 2.0f) << "under water, never inside the bed";
                }
                if (r.mode == PL_MODE_SUB && S->mstate == PL_SUB_CRUISE && S->t_state > 2.5f) {
                    ASSERT_LE(S->alt, -5.5f) << "below the surface while cruising";
                    ASSERT_LE(-S->alt, std::max(bed_min(S) - 18.0f, 6.0f) + 2.0f) << "above the bed while cruising";
                }
            });
            ASSERT_EQ(V->mode, PL_MODE_WALK);
            // More than 100 steps over open water is over three seconds of ride.
            EXPECT_GT(afloat, 100);
            // The swim has its own, longer limit; every other ride uses the zone limit.
            EXPECT_LT(V->t_phase, r.mode == PL_MODE_SWIM ? SWIM_MODE_LIMIT : ZONE_MODE_LIMIT)
                << "ended at the far shore, not by the time limit";
            if (r.mode == PL_MODE_SUB) {
                EXPECT_LT(deepest, -std::max(0.25f * (f32)V->h, 44.0f) + 1.0f) << "dove";
            }
            if (r.deep == 1) {
                // The deep swim must pass max(0.36h, 62) less 1. For h = 192 that is 69.12, so
                // deepest < -68.12.
                EXPECT_LT(deepest, -std::max(0.36f * (f32)V->h, 62.0f) + 1.0f) << "dove";
            }
        }
    }
}

TEST_F(LakeFixture, LakeCreaturesComeFarAlong) {
    const lake_ride sub = LAKE_RIDES[0];
    for (const far_place &p : PLACES) {
        SCOPED_TRACE(p.name);
        WorldPtr wp = start_far(sub, p.at);
        ASSERT_NE(wp, nullptr);
        pl_world *V = wp.get();
        // Steps in tenths of a second, at most 400 times, until the sub is more than 12 rows down.
        for (int i = 0; i < 400 && !(V->mode == PL_MODE_SUB && V->alt < -12.0f); ++i) pl_step(V, 0.1f);
        ASSERT_LT(V->alt, -12.0f) << "under way";
        // Walks through every kind from fish to whale, relying on their numbers being consecutive.
        for (i32 kind = PL_GUEST_FISH; kind <= PL_GUEST_WHALE; ++kind) {
            // Emptying every slot makes room for the request and makes the single guest of that
            // kind the new one.
            for (pl_guest &g : V->guests) g.kind = PL_GUEST_NONE;
            ASSERT_EQ(pl_guest_request(V, kind), 1) << "kind " << kind;
            const pl_guest *g = nullptr;
            for (const pl_guest &o : V->guests)
                if (o.kind == kind) g = &o;
            ASSERT_NE(g, nullptr);
            // In the water over the bed at its own column.
            const i32 d = lake_depth(V, hero_col(g->x));
            // y grows downward from ground_y at the surface, so a positive value is under water. A
            // value at most d keeps the guest above the bed; a crab must sit exactly on it.
            const f32 below = g->y - (f32)V->ground_y;
            EXPECT_GT(below, 0.0f) << "kind " << kind;
            EXPECT_LE(below, (f32)d) << "kind " << kind;
            if (kind == PL_GUEST_CRAB) {
                EXPECT_EQ(below, (f32)d) << "on the bed";
            }
        }
    }
}

// ---- Swim ---------------------------------------------------------------------------

TEST_F(LakeFixture, SwimLakesAreDeepOrShallowWithTheirFloors) {
    struct Case {
        i32 h;
    };
    // Both variants must appear among the tried seeds; the seen flag is indexed by swim_deep.
    bool seen[2] = {false, false};
    for (i32 h : {64, 192, 240}) {
        for (u32 seed = 1; seed < 60; ++seed) {
            WorldPtr wp = make_world(320, h, seed);
            pl_world *V = wp.get();
            start_mode(V, PL_MODE_SWIM);
            const f32 hf = (f32)h;
            EXPECT_EQ(V->pier, 0);
            // For dur = 14 the swim lake is 22·14 + 300 = 608 columns long.
            EXPECT_EQ(V->lake_x1 - V->lake_x0, (f64)(22.0f * V->dur + 300.0f));
            EXPECT_GE(V->dur, 12.0f);
            EXPECT_LT(V->dur, 17.0f);
            seen[V->swim_deep] = true;
            if (V->swim_deep) {
                EXPECT_EQ(V->lake_kind, PL_LAKE_DEEP);
                EXPECT_GE(V->lake_max_depth, 124.0f);
                // The deep lake ranges from 124 to max(0.74h, 124). For h = 240 the top is 177.6.
                // For h = 64, 0.74h is 47.36, so the depth is exactly 124.
                EXPECT_LE(V->lake_max_depth, std::max(0.74f * hf, 124.0f));
                if (h == 64) { EXPECT_EQ(V->lake_max_depth, 124.0f); }
            } else {
                EXPECT_EQ(V->lake_kind, PL_LAKE_SHALLOW);
                EXPECT_GE(V->lake_max_depth, 38.0f);
                // The shallow lake ranges from 38 to max(0.23h, 38). For h = 192 the top is 44.16.
                // For h = 64 it is 14.72, so the depth is exactly 38.
                EXPECT_LE(V->lake_max_depth, std::max(0.23f * hf, 38.0f));
                if (h == 64) { EXPECT_EQ(V->lake_max_depth, 38.0f); }
            }
        }
    }
    EXPECT_TRUE(seen[0]);
    EXPECT_TRUE(seen[1]);
}

TEST_F(LakeFixture, SubmarineLakeFloorOnASmallCanvas) {
    WorldPtr wp = make_world(64, 64, 5u);
    start_mode(wp.get(), PL_MODE_SUB);
    // 0.56·64 is only 35.84, so the 108-row floor decides.
    EXPECT_EQ(wp->lake_max_depth, 108.0f);
}

struct SwimCase {
    i32 deep, h;
};
void PrintTo(const SwimCase &c, std::ostream *os) { *os << (c.deep ? "deep" : "shallow") << " h " << c.h; }

class SwimRun : public LakeFixture, public ::testing::WithParamInterface<SwimCase> {};

TEST_P(SwimRun, SwimsAcrossTheLake) {
    const i32 want_deep = GetParam().deep;
    int runs = 0;
    // Collects three runs of the wanted variant from seeds 1 to 39; the final check fails if fewer
    // turn up.
    for (u32 seed = 1; seed < 40 && runs < 3; ++seed) {
        WorldPtr wp = make_world(320, GetParam().h, seed);
        pl_world *V = wp.get();
        start_mode(V, PL_MODE_SWIM);
        // Seeds that give the other variant are skipped and not counted.
        if (V->swim_deep != want_deep) continue;
        ++runs;
        const f64 lx1 = V->lake_x1;
        i32 state = 0;
        bool explored = false;
        run_to_walk(V, 200.0f, [&](pl_world *S) {
            if (S->mode != PL_MODE_SWIM) return;
            ASSERT_GE(S->mstate, state);
            state = S->mstate;
            ASSERT_LE(S->alt, 0.0f);
            const i32 X = hero_col(S->hero_x);
            if (S->alt < -1.0f) {
                ASSERT_LT(S->hero_x, lx1) << "under water only inside the lake";
                ASSERT_LE(-S->alt, (f32)lake_depth(S, X) + 2.0f) << "never inside the bed";
            }
            if (want_deep && S->mstate == PL_SWIM_EXPLORE) {
                // The deep swimmer starts to rise before the last 95 columns of the lake.
                ASSERT_LT(S->hero_x, lx1 - 96.0 + 1.0) << "the rise begins before the far shore's slope";
            }
            // The shallow swim has no dive or rise and stays within 4.5 rows of the surface.
            if (!want_deep) {
                ASSERT_NE(S->mstate, PL_SWIM_DIVE);
                ASSERT_NE(S->mstate, PL_SWIM_RISE);
                ASSERT_GE(S->alt, -4.5f);
            }
            if (S->mstate == PL_SWIM_EXPLORE && want_deep && S->t_state > 3.0f) {
                explored = true;
                ASSERT_LE(S->alt, -7.5f) << "below the surface";
                // After three seconds of exploring, the deep swimmer is at least 7.5 rows down and
                // no deeper than max(bed_min − 20, 8) + 6.
                ASSERT_LE(-S->alt, std::max(bed_min(S) - 20.0f, 8.0f) + 6.0f)
                    << "above the bed (the depth eases, so it lags a rising bed by a few rows)";
            }
            if (S->mstate == PL_SWIM_EXPLORE && !want_deep) explored = true;
        });
        ASSERT_EQ(V->mode, PL_MODE_WALK);
        EXPECT_TRUE(explored);
        EXPECT_EQ(V->last_mode, PL_MODE_SWIM);
        EXPECT_LT(V->t_phase, SWIM_MODE_LIMIT);
        EXPECT_GE(V->hero_x, lx1 - 15.0);
    }
    EXPECT_EQ(runs, 3);
}

// Deep swims are tried at heights 192, 240 and 287, and shallow ones at 192 and 287.
INSTANTIATE_TEST_SUITE_P(Variants, SwimRun,
                         ::testing::Values(SwimCase{0, 192}, SwimCase{1, 192}, SwimCase{0, 287}, SwimCase{1, 240},
                                           SwimCase{1, 287}));

// ---- Boats ----------------------------------------------------------------------------

class BoatRun : public LakeFixture, public ::testing::WithParamInterface<i32> {};

TEST_P(BoatRun, BoardsSailsDocksAndLeaves) {
    const i32 kind = GetParam();
    // BOATP holds each boat's pier, length, speed and duration range, from which the lake layout
    // is derived below.
    const pl_boatp &B = BOATP[kind];
    f64 x0 = 0;
    WorldPtr wp = world_with_ride(PL_MODE_BOAT, kind, &x0);
    ASSERT_NE(wp, nullptr);
    pl_world *V = wp.get();
    EXPECT_EQ(V->boat_last, kind);
    EXPECT_EQ(V->pier, B.pier);
    EXPECT_EQ(V->lake_kind, PL_LAKE_NORMAL);
    // A boat with a pier gets its lake 36 columns past 0.7·w; a boat without one gets 28.
    EXPECT_EQ(V->lake_x0, 0.7 * (f64)V->w + x0 + (B.pier > 0 ? 36.0 : 28.0));
    if (kind == PL_BOAT_SAILBOAT) {
        EXPECT_GE(V->dur, 11.0f);
        EXPECT_LT(V->dur, 15.0f);
        EXPECT_EQ(V->lake_x1 - V->lake_x0, (f64)(32.0f * V->dur + 200.0f));
    } else {
        EXPECT_GE(V->dur, B.dur_min);
        EXPECT_LT(V->dur, B.dur_max);
        // The lake holds a pier at each end, the sail at the boat's speed, the boat's length and
        // 150 more columns.
        EXPECT_EQ(V->lake_x1 - V->lake_x0,
                  (f64)(2.0f * (f32)B.pier + V->dur * B.speed + (f32)B.len + 150.0f));
    }
    EXPECT_GE(V->lake_max_depth, 64.0f);
    // The docked hero stands half a boat length plus 6 short of the lake's far end. For len = 40
    // that is lx1 − 26.
    const f64 D = V->lake_x1 - 0.5 * B.len - 6.0;

    i32 state = 0;
    f32 board_time = 0.0f, leave_time = 0.0f;
    f64 leave_x = 0.0;
    bool sailed = false;
    run_to_walk(V, 200.0f, [&](pl_world *S) {
        if (S->mode != PL_MODE_BOAT) return;
        ASSERT_GE(S->mstate, state);
        // Boats ride the surface, so alt stays 0 the whole way.
        ASSERT_EQ(S->alt, 0.0f);
        if (S->mstate == PL_BOATING_BOARD) board_time = S->t_state;
        if (S->mstate == PL_BOATING_SAIL) {
            sailed = true;
            // The sailing speed never exceeds max(B.speed, 24).
            ASSERT_LE(S->speed, std::max(B.speed, 24.0f) + 1e-3f);
        }
        if (S->mstate == PL_BOATING_LEAVE) {
            // state still holds the previous step's value here, because it is only updated at the
            // end of the callback. This records the hero's column on the first step of leaving.
            if (state != PL_BOATING_LEAVE) leave_x = S->hero_x;
            ASSERT_EQ(S->speed, 0.0f);
            ASSERT_EQ(S->hero_x, leave_x) << "moored";
            leave_time = S->t_state;
        }
        // Once a state has run 0.6 s, the hero sits within half a row of the water line.
        if (S->mstate > 0 && S->t_state > 0.6f) { ASSERT_NEAR(S->hero_y, (f32)S->ground_y, 0.5f); }
        state = S->mstate;
    });
    ASSERT_EQ(V->mode, PL_MODE_WALK);
    EXPECT_TRUE(sailed);
    EXPECT_EQ(V->last_mode, PL_MODE_BOAT);
    EXPECT_LT(V->t_phase, ZONE_MODE_LIMIT);
    // The timer value last seen while boarding gives the boarding time: 1.3 s for the sailboat and
    // 1.2 s for the others, within one step.
    EXPECT_NEAR(board_time, kind == PL_BOAT_SAILBOAT ? 1.3f : 1.2f, DT + 1e-4f);
    if (kind == PL_BOAT_SAILBOAT) {
        EXPECT_GE(V->hero_x, V->lake_x1 - 14.0 - 1.0);
        // The sailboat sails to the shore and never moors, so no leave time is recorded.
        EXPECT_EQ(leave_time, 0.0f);  // no mooring state
    } else {
        // Other boats moor within 0.6 columns of D, wait 0.9 s, and let the hero walk on from the
        // mooring spot.
        EXPECT_LE(std::fabs(D - leave_x), 0.6) << "docked at the pier";
        EXPECT_NEAR(leave_time, 0.9f, DT + 1e-4f);
        EXPECT_EQ(V->hero_x, leave_x);
    }
}

// Six boat kinds, matching the six boat weights below.
INSTANTIATE_TEST_SUITE_P(Kinds, BoatRun, ::testing::Range(0, 6));

// ---- Road vehicles --------------------------------------------------------------------

class VehicleRun : public LakeFixture, public ::testing::WithParamInterface<i32> {};

TEST_P(VehicleRun, WalksToTheRoadDrivesBrakesAndGetsOut) {
    const i32 kind = GetParam();
    const pl_vehp &P = VEHP[kind];
    f64 x0 = 0;
    WorldPtr wp = world_with_ride(PL_MODE_VEHICLE, kind, &x0);
    ASSERT_NE(wp, nullptr);
    pl_world *V = wp.get();
    EXPECT_EQ(V->veh_last, kind);
    EXPECT_GE(V->dur, 10.0f);
    EXPECT_LT(V->dur, 14.0f);
    EXPECT_EQ(V->road_x0, 0.7 * (f64)V->w + x0 + 28.0);
    // For example, len 30, speed 40 and dur 12 give 30 + 480 + 334 = 844 columns.
    EXPECT_EQ(V->road_x1 - V->road_x0, (f64)((f32)P.len + (V->dur * P.speed + 144.0f + 190.0f)));
    EXPECT_GE(V->road_h, 2);
    EXPECT_LE(V->road_h, 6);
    // The jeep gets a wave zone over the same span in place of a flat road. Its seed equals the
    // rng after start, so no draws follow it.
    if (kind == PL_VEH_JEEP) {
        EXPECT_EQ(V->road_on, 0) << "the jeep never flattens a road";
        EXPECT_EQ(V->wave_on, 1);
        EXPECT_EQ(V->wave_x0, V->road_x0);
        EXPECT_EQ(V->wave_x1, V->road_x1);
        EXPECT_GE(V->wave_amp, 22.0f);
        EXPECT_LT(V->wave_amp, 27.0f);
        EXPECT_GE(V->wave_len, 170.0f);
        EXPECT_LT(V->wave_len, 230.0f);
        EXPECT_GE(V->wave_ph, 0.0f);
        EXPECT_LT(V->wave_ph, 6.28f);
        EXPECT_EQ(V->wave_seed, V->rng);
    } else {
        EXPECT_EQ(V->road_on, 1);
        EXPECT_EQ(V->wave_on, 0);
    }

    i32 state = 0;
    f32 exit_time = 0.0f;
    run_to_walk(V, 200.0f, [&](pl_world *S) {
        if (S->mode != PL_MODE_VEHICLE) return;
        ASSERT_GE(S->mstate, state);
        state = S->mstate;
        ASSERT_EQ(S->alt, 0.0f);
        const i32 X = hero_col(S->hero_x);
        // An exact comparison: the vehicle's height is the ground height at its column, taken
        // without easing.
        ASSERT_EQ(S->hero_y, (f32)(S->ground_y - ground_h(S, X))) << "the wheels follow the road without easing";
        if (S->mstate >= PL_DRIVE_ACCEL && S->mstate <= PL_DRIVE_BRAKE) {
            // From accelerating through braking, the speed is capped at max(P.speed, 16).
            ASSERT_LE(S->speed, std::max(P.speed, 16.0f) + 1e-3f);
        }
        // Past the first 48 columns of the road, a cruising vehicle other than the jeep is on
        // ground exactly road_h high.
        if (S->mstate == PL_DRIVE_CRUISE && kind != PL_VEH_JEEP && S->hero_x > S->road_x0 + 48.0) {
            ASSERT_EQ(ground_h(S, X), S->road_h) << "the flat road";
        }
        // From the exit on, the vehicle stands still; the last timer value seen gives the exit
        // time.
        if (S->mstate >= PL_DRIVE_EXIT) {
            ASSERT_EQ(S->speed, 0.0f);
            exit_time = S->t_state;
        }
    });
    ASSERT_EQ(V->mode, PL_MODE_WALK);
    EXPECT_EQ(V->last_mode, PL_MODE_VEHICLE);
    EXPECT_LT(V->t_phase, ZONE_MODE_LIMIT);
    EXPECT_NEAR(exit_time, 0.9f, DT + 1e-4f);
    // The hero gets out before the road's far end.
    EXPECT_LE(V->hero_x, V->road_x1);
}

// Eleven vehicle kinds, matching the eleven vehicle weights.
INSTANTIATE_TEST_SUITE_P(Kinds, VehicleRun, ::testing::Range(0, 11));

// ---- Ride picks -----------------------------------------------------------------------

struct PickTable {
    const char *name;
    const f32 *weights;
    i32 n;
    f64 sum;
};

TEST_F(LakeFixture, RidePicksNeverRepeatAndFollowTheirWeights) {
    // The boat table is recognised by its six entries. first is sized for the larger table.
    const PickTable tables[] = {{"boat", BOAT_PICK_W, 6, 5.7}, {"vehicle", VEH_PICK_W, 11, 14.2}};
    for (const PickTable &t : tables) {
        const bool boat = t.n == 6;
        i32 *last = boat ? &W->boat_last : &W->veh_last;
        f64 s = 0;
        for (i32 k = 0; k < t.n; ++k) s += t.weights[k];
        EXPECT_NEAR(s, t.sum, 1e-5) << t.name;

        // From a new world (last = -1) every kind takes part.
        i32 first[11] = {};
        // Resetting last to -1 before each pick makes every draw a first pick. The counts must
        // land within five standard deviations of their expected share. For example, a weight of 1
        // out of 5.7 expects about 701.8 with a tolerance of about 132.5.
        for (int i = 0; i < 4000; ++i) {
            *last = -1;
            first[boat ? pick_boat(W) : pick_vehicle(W)]++;
        }
        for (i32 k = 0; k < t.n; ++k) {
            const f64 want = 4000.0 * t.weights[k] / t.sum;
            EXPECT_NEAR(first[k], want, 5.0 * std::sqrt(want)) << t.name << " " << k;
        }

        // In a chain of picks the same kind never comes twice in a row.
        i32 prev = boat ? pick_boat(W) : pick_vehicle(W);
        for (int i = 0; i < 5000; ++i) {
            const i32 k = boat ? pick_boat(W) : pick_vehicle(W);
            ASSERT_GE(k, 0);
            ASSERT_LT(k, t.n);
            ASSERT_NE(k, prev) << t.name;
            ASSERT_EQ(*last, k);
            ASSERT_EQ(boat ? W->boat : W->veh, k);
            prev = k;
        }
    }
}

// ---- Zones ----------------------------------------------------------------------------------

TEST_F(LakeFixture, NewZonesSwitchOffOnlyTheZonesTheyOverlap) {
    enum Zone { LAKE, ROAD, WAVE };
    struct Case {
        i32 mode;   // the mode started
        Zone old;   // the zone already lying in the world
        f64 a, b;   // its span relative to the hero
        i32 kept;
    };
    // With w = 320 this is 284 columns ahead: 32 past the 252 at which a 28-column zone begins.
    const f64 ahead = 0.7 * 320.0 + 60.0;  // inside every new zone
    // A zone lying ahead of the hero, or running from behind the hero into the new zone, is
    // switched off. One lying wholly behind the hero, from −900 to −100, is kept.
    const Case cases[] = {
        {PL_MODE_SUB, ROAD, ahead, ahead + 80.0, 0},   {PL_MODE_SUB, ROAD, -900.0, -100.0, 1},
        {PL_MODE_SWIM, WAVE, ahead, ahead + 80.0, 0},  {PL_MODE_SWIM, WAVE, -900.0, -100.0, 1},
        {PL_MODE_BOAT, ROAD, -400.0, ahead, 0},        {PL_MODE_VEHICLE, LAKE, ahead, ahead + 80.0, 0},
        {PL_MODE_VEHICLE, LAKE, -900.0, -100.0, 1},    {PL_MODE_VEHICLE, LAKE, -400.0, ahead, 0},
    };
    for (const Case &c : cases) {
        WorldPtr wp = make_world(320, 192, 2024u);
        pl_world *V = wp.get();
        const f64 x = V->hero_x;
        i32 *on = c.old == LAKE ? &V->lake_on : (c.old == ROAD ? &V->road_on : &V->wave_on);
        f64 *z0 = c.old == LAKE ? &V->lake_x0 : (c.old == ROAD ? &V->road_x0 : &V->wave_x0);
        f64 *z1 = c.old == LAKE ? &V->lake_x1 : (c.old == ROAD ? &V->road_x1 : &V->wave_x1);
        *on = 1;
        *z0 = x + c.a;
        *z1 = x + c.b;
        start_mode(V, c.mode);
        // A kept zone keeps its span unchanged as well as its on flag.
        EXPECT_EQ(*on, c.kept) << "mode " << c.mode << " zone " << c.old << " from " << c.a;
        if (c.kept) {
            EXPECT_EQ(*z0, x + c.a);
            EXPECT_EQ(*z1, x + c.b);
        }
    }
}

// ---- Time limits ------------------------------------------------------------------------------

TEST_F(LakeFixture, TimeLimitsEndTheModeExactlyOnce) {
    struct Case {
        i32 mode;
        f32 limit;
    };
    const Case cases[] = {{PL_MODE_SUB, 90.0f}, {PL_MODE_BOAT, 90.0f}, {PL_MODE_VEHICLE, 90.0f}, {PL_MODE_SWIM, 110.0f}};
    for (const Case &c : cases) {
        WorldPtr wp = make_world(320, 192, 31u);
        pl_world *V = wp.get();
        // These are marker values. After one end_mode, prev_mode holds the former last_mode
        // (ROCKET) and last_mode holds the ended mode.
        V->last_mode = PL_MODE_ROCKET;
        V->prev_mode = PL_MODE_DIG;
        start_mode(V, c.mode);
        V->t_blink = 100.0f;
        V->t_phase = c.limit;
        // Standing exactly at the limit with a zero step does not end the mode; only passing it
        // does.
        step_glimmet(V, 0.0f);
        EXPECT_EQ(V->mode, c.mode) << "at the limit the mode goes on";
        V->t_phase = c.limit - 0.01f;
        std::memset(V->parts, 0, sizeof(V->parts));
        // 0.01 s short of the limit plus a 0.02 s step passes it. The particles were cleared
        // first, so all the smoke counted comes from the end.
        step_glimmet(V, 0.02f);
        EXPECT_EQ(V->mode, PL_MODE_WALK) << "mode " << c.mode;
        EXPECT_EQ(V->last_mode, c.mode);
        EXPECT_EQ(V->prev_mode, PL_MODE_ROCKET) << "end_mode ran once";
        i32 smoke = 0;
        for (const pl_particle &p : V->parts) smoke += (p.life > 0.0f && p.kind == PK_SMOKE);
        EXPECT_EQ(smoke, 12) << "one puff";
        // the earlier limit of the other modes does not apply to the swim
        if (c.mode == PL_MODE_SWIM) {
            start_mode(V, PL_MODE_SWIM);
            V->t_phase = 100.0f;
            step_glimmet(V, 0.05f);
            EXPECT_EQ(V->mode, PL_MODE_SWIM);
        }
    }
}

// ---- Exhausts and wakes ---------------------------------------------------------------------

struct FxCase {
    i32 kind;
    f32 speed;
    f32 t_fx;     // countdown set by the burst
    i32 parts;    // particles emitted
    i32 draws;    // random draws made
    i32 pkind;    // kind of the first particle
    f32 dx, dy;   // its place relative to the rear end (vehicles) or the hero (boats)
};

// Each case cruises on a road reaching a million columns ahead. The first step, with the countdown
// full, only settles the feet. After clearing the particles, a step with the countdown run out
// makes one burst. That burst is checked for its new countdown, particle count, draws and the
// first particle's place from the rear.
TEST_F(LakeFixture, VehicleExhaustPerKind) {
    const FxCase cases[] = {
        {PL_VEH_BICYCLE, 40, 0.2f, 0, 0, 0, 0, 0},       {PL_VEH_MOTORBIKE, 40, 0.11f, 1, 0, PK_SMOKE, -1, -3},
        {PL_VEH_ROADSTER, 40, 0.16f, 1, 0, PK_SMOKE, -1, -3}, {PL_VEH_EV, 40, 0.12f, 1, 0, PK_GLINT, -1, -4},
        {PL_VEH_EV, 20, 0.12f, 0, 0, 0, 0, 0},           {PL_VEH_CAR, 40, 0.15f, 2, 0, PK_SMOKE, -1, -3},
        {PL_VEH_CAR, 20, 0.15f, 1, 0, PK_SMOKE, -1, -3}, {PL_VEH_FORKLIFT, 20, 0.2f, 1, 0, PK_SMOKE, 4, -12},
        {PL_VEH_SEMI, 40, 0.1f, 2, 0, PK_SMOKE, 60, -28}, {PL_VEH_BUS, 30, 0.14f, 1, 0, PK_SMOKE, -1, -4},
        {PL_VEH_SKATEBOARD, 20, 0.09f, 1, 0, PK_DUST, 4, -1}, {PL_VEH_SKATEBOARD, 10, 0.09f, 0, 0, 0, 0, 0},
        {PL_VEH_BALANCER, 20, 0.14f, 1, 0, PK_DUST, 6, -1}, {PL_VEH_BALANCER, 10, 0.14f, 0, 0, 0, 0, 0},
        {PL_VEH_JEEP, 20, 0.06f, 2, 3, PK_DUST, 7, -1},  {PL_VEH_JEEP, 10, 0.06f, 1, 2, PK_DUST, 7, -1},
    };
    for (const FxCase &c : cases) {
        W->mode = PL_MODE_VEHICLE;
        W->mstate = PL_DRIVE_CRUISE;
        W->veh = c.kind;
        W->dur = 100.0f;
        W->t_phase = W->t_state = 0.0f;
        W->road_x1 = W->hero_x + 1e6;
        W->t_blink = 100.0f;
        W->speed = c.speed;
        W->t_fx = 1.0f;
        // Two zero-length steps move no time, so the only change between them is the emptied
        // countdown.
        step_glimmet(W, 0.0f);  // settles the feet
        std::memset(W->parts, 0, sizeof(W->parts));
        W->t_fx = 0.0f;
        const u32 rng = W->rng;
        step_glimmet(W, 0.0f);
        EXPECT_EQ(W->t_fx, c.t_fx) << "vehicle " << c.kind;
        EXPECT_EQ(live(W), c.parts) << "vehicle " << c.kind << " speed " << c.speed;
        EXPECT_EQ(draws_between(rng, W->rng), c.draws) << "vehicle " << c.kind;
        if (c.parts > 0) {
            // The rear end lies half the vehicle's length behind the hero.
            const f64 x0 = W->hero_x - 0.5 * VEHP[c.kind].len;
            EXPECT_EQ(W->parts[0].kind, c.pkind);
            EXPECT_EQ(W->parts[0].x, x0 + c.dx) << "vehicle " << c.kind;
            EXPECT_EQ(W->parts[0].y, W->hero_y + c.dy) << "vehicle " << c.kind;
        }
    }
    // Slow or parked: no exhaust, the countdown stays run out.
    for (i32 st : {PL_DRIVE_WALK, PL_DRIVE_EXIT}) {
        W->mstate = st;
        W->speed = st == PL_DRIVE_WALK ? 40.0f : 0.0f;
        W->t_state = 0.0f;
        W->t_fx = 0.0f;
        std::memset(W->parts, 0, sizeof(W->parts));
        // Moving the road start far ahead keeps the hero short of the road.
        W->road_x0 = W->hero_x + 1e6;
        step_glimmet(W, 0.0f);
        EXPECT_EQ(live(W), 0);
        EXPECT_EQ(W->t_fx, 0.0f);
    }
}

// The wake checks place the first particle relative to the hero's column and the water line. For
// the tug, dx is 3 − 23 + 12 = −8 at both speeds tried.
TEST_F(LakeFixture, BoatWakePerKind) {
    const FxCase cases[] = {
        {PL_BOAT_SAILBOAT, 20, 0.06f, 2, 2, PK_SPLASH, -17, 1}, {PL_BOAT_SAILBOAT, 10, 0.06f, 1, 1, PK_SPLASH, -17, 1},
        {PL_BOAT_TUG, 20, 0.22f, 3, 2, PK_SMOKE, 3 - 23 + 12, -22}, {PL_BOAT_TUG, 5, 0.22f, 2, 1, PK_SMOKE, -8, -22},
        {PL_BOAT_JETSKI, 40, 0.035f, 3, 4, PK_SPLASH, 3 - 12, 0}, {PL_BOAT_JETSKI, 10, 0.035f, 0, 0, 0, 0, 0},
        {PL_BOAT_SPEEDBOAT, 40, 0.05f, 2, 3, PK_SPLASH, 3 - 21, 0}, {PL_BOAT_SPEEDBOAT, 8, 0.05f, 0, 0, 0, 0, 0},
        {PL_BOAT_SHIP, 10, 0.3f, 3, 2, PK_SMOKE, -2, -31},       {PL_BOAT_SHIP, 4, 0.3f, 1, 0, PK_SMOKE, -2, -31},
    };
    for (const FxCase &c : cases) {
        W->mode = PL_MODE_BOAT;
        W->mstate = PL_BOATING_SAIL;
        W->boat = c.kind;
        W->dur = 100.0f;
        W->t_phase = W->t_state = 0.0f;
        W->lake_on = 1;
        W->lake_x0 = W->hero_x - 100.0;
        W->lake_x1 = W->hero_x + 5000.0;
        W->pier = BOATP[c.kind].pier;
        W->t_blink = 100.0f;
        W->speed = c.speed;
        W->t_fx = 0.0f;
        std::memset(W->parts, 0, sizeof(W->parts));
        const u32 rng = W->rng;
        step_glimmet(W, 0.0f);
        EXPECT_EQ(W->t_fx, c.t_fx) << "boat " << c.kind;
        EXPECT_EQ(live(W), c.parts) << "boat " << c.kind << " speed " << c.speed;
        EXPECT_EQ(draws_between(rng, W->rng), c.draws) << "boat " << c.kind;
        if (c.parts > 0) {
            EXPECT_EQ(W->parts[0].kind, c.pkind);
            EXPECT_EQ(W->parts[0].x, W->hero_x + c.dx) << "boat " << c.kind;
            EXPECT_EQ(W->parts[0].y, (f32)W->ground_y + c.dy) << "boat " << c.kind;
        }
    }
    // The duck drops one ripple on either side.
    W->boat = PL_BOAT_DUCK;
    W->pier = BOATP[PL_BOAT_DUCK].pier;
    bool side[2] = {false, false};
    for (int i = 0; i < 40; ++i) {
        W->t_fx = 0.0f;
        W->t_state = 0.0f;
        std::memset(W->parts, 0, sizeof(W->parts));
        const u32 rng = W->rng;
        step_glimmet(W, 0.0f);
        ASSERT_EQ(live(W), 1);
        ASSERT_EQ(W->t_fx, 0.5f);
        ASSERT_EQ(draws_between(rng, W->rng), 3);
        const f64 dx = W->parts[0].x - W->hero_x;
        ASSERT_TRUE(dx == -12.0 || dx == 12.0);
        side[dx > 0] = true;
    }
    EXPECT_TRUE(side[0] && side[1]);
}

}  // namespace
