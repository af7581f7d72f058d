// Guests: the spawner's choices and countdowns, the placement of each
// family and its movement, greeting, trail and departure, and which random
// draw decides which value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "world_fixture.h"

namespace {

// Adds helpers over the world W that the fixture supplies. Slots are not reset between loop
// iterations, so the tests clear W->guests with memset or pl_guest{} themselves before each spawn.
struct GuestTest : CoreFixture {
    // The camera's column is the floor of the 64-bit cam_x, kept as i64 so that columns past 2^31
    // stay exact. For example, a cam_x of 4294967301.75 gives 4294967301.
    i64 fc() const { return (i64)std::floor(W->cam_x); }
    // Kind 0 marks a free slot, so this counts the slots in use. The spawn tests show there are
    // three slots.
    i32 busy() const {
        i32 n = 0;
        for (const pl_guest &g : W->guests) n += g.kind != 0;
        return n;
    }
    // Lake ahead of the canvas, deep enough for every creature.
    void deep_lake(f32 depth = 150.0f) {
        // The lake runs from 200 px left of the camera column to 600 px past the canvas's right
        // edge. The spawn column fc + w + 24 therefore lies 224 px from the near shore and 576 px
        // from the far shore, well clear of the 60 px shore margins.
        W->lake_on = 1;
        W->lake_x0 = (f64)fc() - 200.0;
        W->lake_x1 = (f64)fc() + (f64)W->w + 600.0;
        W->lake_max_depth = depth;
        // A fixed seed and no pier, so the lake is set up the same way on every call.
        W->lake_seed = 0x51u;
        W->pier = 0;
    }
    // A zero countdown makes the next pl_guest_spawner call decide on a guest instead of only
    // counting down.
    void due() { W->t_guest = 0.0f; }
};

// ---- Spawner ---------------------------------------------------------------------

TEST_F(GuestTest, CountdownRunsWithoutDraws) {
    // With time still left, the spawner only subtracts dt: 1.0 - 0.1 gives 0.9. It spends no draw
    // and spawns nothing.
    W->t_guest = 1.0f;
    const u32 s0 = W->rng;
    pl_guest_spawner(W, 0.1f);
    EXPECT_EQ(W->t_guest, 0.9f);
    EXPECT_EQ(W->rng, s0);
    EXPECT_EQ(busy(), 0);
}

// Two busy slots out of three already count as too many. The spawner waits 3 s and draws nothing,
// even though one slot is free.
TEST_F(GuestTest, TwoBusySlotsPostponeWithoutDrawing) {
    W->guests[0].kind = PL_GUEST_FOX;
    W->guests[2].kind = PL_GUEST_UFO;
    due();
    const u32 s0 = W->rng;
    pl_guest_spawner(W, 0.1f);
    EXPECT_EQ(W->t_guest, 3.0f);
    EXPECT_EQ(W->rng, s0);
}

// One mode and state in which no guest fits: t_state is the time already spent in the state and
// dur is its length.
struct DeclineCase {
    i32 mode, mstate;
    f32 t_state, dur;
};

// Each case is a state whose own rule rejects a guest. Rocket cruise is refused before 3 s and in
// its last 5 s (16 of 20 leaves 4). A dig tunnel is refused with under 3 s left (7.5 of 10 leaves
// 2.5). The float and wade states are refused as well.
TEST_F(GuestTest, UnmetModeConditionWaitsTwoAndAHalfSeconds) {
    const DeclineCase cases[] = {
        {PL_MODE_ROCKET, PL_ROCKET_ASCENT, 3.0f, 20.0f},  // not cruising
        {PL_MODE_ROCKET, PL_ROCKET_CRUISE, 1.5f, 20.0f},  // too early in the cruise
        {PL_MODE_ROCKET, PL_ROCKET_CRUISE, 16.0f, 20.0f}, // last 5 s
        {PL_MODE_DIG, PL_DIG_DOWN, 0.0f, 10.0f},
        {PL_MODE_DIG, PL_DIG_TUNNEL, 7.5f, 10.0f},        // under 3 s of tunnel left
        {PL_MODE_SUB, PL_SUB_FLOAT, 0.0f, 10.0f},
        {PL_MODE_BOAT, PL_BOATING_BOARD, 0.0f, 10.0f},
        {PL_MODE_SWIM, PL_SWIM_WADE, 0.0f, 10.0f},
        {PL_MODE_SWIM, PL_SWIM_OUT, 0.0f, 10.0f},
    };
    for (const DeclineCase &c : cases) {
        W->mode = c.mode;
        W->mstate = c.mstate;
        W->t_state = c.t_state;
        W->dur = c.dur;
        due();
        const u32 s0 = W->rng;
        // A declined choice still costs the one kind draw, and the retry comes after only 2.5 s.
        pl_guest_spawner(W, 0.1f);
        EXPECT_EQ(W->t_guest, 2.5f) << c.mode << "/" << c.mstate;
        EXPECT_EQ(W->rng, state_after(s0, 1)) << c.mode << "/" << c.mstate;
        EXPECT_EQ(busy(), 0);
    }
}

// At 3 s into a 12 s cruise, 9 s remain, so the state is past both the early and the late margin
// and a UFO comes.
TEST_F(GuestTest, RocketCruiseBringsAUfo) {
    W->mode = PL_MODE_ROCKET;
    W->mstate = PL_ROCKET_CRUISE;
    W->t_state = 3.0f;
    W->dur = 12.0f;
    due();
    // Six draws are peeked: the kind pick, four for the UFO, and the countdown. The sixth draw
    // sets the countdown to 13 + 17·u, which lies in [13, 30).
    const std::vector<f32> u = peek_draws(W->rng, 6);
    pl_guest_spawner(W, 0.1f);
    EXPECT_EQ(W->guests[0].kind, PL_GUEST_UFO);
    // u1, then the UFO's r1, r2, direction and speed, then the countdown.
    EXPECT_EQ(W->t_guest, 13.0f + 17.0f * u[5]);
}

i32 walk_choice(f32 u1, f32 u2) {
    if (u1 < 0.5f) {
        // The modulo folds a product that rounds up to 7 back into range.
        i32 r = (i32)(7.0f * u2) % 7;
        return r < 4 ? r + 1 : r + 21;
    }
    if (u1 < 0.7f) return 5 + (i32)(4.0f * u2) % 4;
    return 9 + (i32)(5.0f * u2) % 5;
}

TEST_F(GuestTest, WalkingHeroMeetsEveryWalkerWispAndSkyPasser) {
    std::set<i32> seen;
    // An activity 10 s away is far enough off for walkers to be allowed. Nine seconds is too soon,
    // as the next test shows.
    W->t_next = 10.0f;
    for (u32 s = 1; s < 400; ++s) {
        std::memset(W->guests, 0, sizeof(W->guests));
        // The |1 keeps the generator's state from ever being zero.
        W->rng = lowbias32(s) | 1u;
        due();
        const std::vector<f32> u = peek_draws(W->rng, 2);
        pl_guest_spawner(W, 0.1f);
        ASSERT_EQ(W->guests[0].kind, walk_choice(u[0], u[1])) << s;
        seen.insert(W->guests[0].kind);
        ASSERT_GE(W->t_guest, 13.0f);
        ASSERT_LT(W->t_guest, 30.0f);
    }
    // Across the seeds, all sixteen kinds that walk_choice can return must appear: seven walkers,
    // four wisps and five sky passers.
    const std::set<i32> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 25, 26, 27};
    EXPECT_EQ(seen, all);
}

TEST_F(GuestTest, NoWalkersWhileRestingOrSoonBeforeAnActivity) {
    // The three variants are an activity due in 9 s, a resting hero, and carpet mode instead of
    // walking. Each one rules out walkers.
    for (int variant = 0; variant < 3; ++variant) {
        W->t_next = variant == 0 ? 9.0f : 20.0f;
        W->resting = variant == 1;
        W->mode = variant == 2 ? PL_MODE_CARPET : PL_MODE_WALK;
        for (u32 s = 1; s < 150; ++s) {
            std::memset(W->guests, 0, sizeof(W->guests));
            W->rng = lowbias32(s * 31u) | 1u;
            due();
            const std::vector<f32> u = peek_draws(W->rng, 2);
            pl_guest_spawner(W, 0.1f);
            // Without walkers the split moves to 0.32: below it a wisp, otherwise a sky passer.
            // For example, u1 = 0.2 and u2 = 0.6 give 5 + 2 = 7.
            const i32 want = u[0] < 0.32f ? 5 + (i32)(4.0f * u[1]) % 4 : 9 + (i32)(5.0f * u[1]) % 5;
            ASSERT_EQ(W->guests[0].kind, want) << variant << " " << s;
        }
    }
}

// bounds are cumulative thresholds on the first draw. The first bound above it picks the kind at
// the same index, and a bound of 2.0 closes each list so every draw below 1 matches. deep sets
// swim_deep.
struct LakeChoiceCase {
    i32 mode, mstate, deep;
    f32 bounds[6];
    i32 kinds[6];
};

TEST_F(GuestTest, LakeCreaturesByMode) {
    // Diving, cruising and deep swimming can meet all six lake kinds, with different weights. A
    // shallow swim (deep 0) meets only 18, 20, 21 and 22. For example, a shallow swim with u1 =
    // 0.8 falls between 0.76 and 0.9 and picks 21.
    const LakeChoiceCase cases[] = {
        {PL_MODE_SUB, PL_SUB_DIVE, 0, {0.3f, 0.56f, 0.68f, 0.78f, 0.9f, 2.0f}, {18, 19, 20, 21, 22, 23}},
        {PL_MODE_SUB, PL_SUB_CRUISE, 0, {0.3f, 0.56f, 0.68f, 0.78f, 0.9f, 2.0f}, {18, 19, 20, 21, 22, 23}},
        {PL_MODE_SWIM, PL_SWIM_EXPLORE, 1, {0.28f, 0.46f, 0.6f, 0.7f, 0.84f, 2.0f}, {18, 19, 20, 21, 22, 23}},
        {PL_MODE_SWIM, PL_SWIM_DIVE, 1, {0.28f, 0.46f, 0.6f, 0.7f, 0.84f, 2.0f}, {18, 19, 20, 21, 22, 23}},
        {PL_MODE_SWIM, PL_SWIM_EXPLORE, 0, {0.5f, 0.76f, 0.9f, 2.0f, 2.0f, 2.0f}, {18, 20, 21, 22, 22, 22}},
    };
    for (const LakeChoiceCase &c : cases) {
        std::set<i32> seen;
        for (u32 s = 1; s < 300; ++s) {
            std::memset(W->guests, 0, sizeof(W->guests));
            deep_lake();
            W->mode = c.mode;
            W->mstate = c.mstate;
            W->swim_deep = c.deep;
            // The hero is placed 40 px below the ground line, in the water.
            W->hero_y = (f32)W->ground_y + 40.0f;
            W->rng = lowbias32(s * 7u) | 1u;
            due();
            const f32 u1 = peek_draws(W->rng, 1)[0];
            pl_guest_spawner(W, 0.1f);
            i32 want = 0;
            for (int k = 0; k < 6; ++k) {
                if (u1 < c.bounds[k]) {
                    want = c.kinds[k];
                    break;
                }
            }
            ASSERT_EQ(W->guests[0].kind, want) << c.mode << " " << s;
            seen.insert(want);
            // After any lake choice the countdown is the short one, between 3 and 5.5 s.
            ASSERT_GE(W->t_guest, 3.0f);
            ASSERT_LT(W->t_guest, 5.5f);
        }
        // Each mode must show at least four different creatures over the seeds.
        EXPECT_GE(seen.size(), 4u);
    }
}

TEST_F(GuestTest, BoatTripBringsDolphinsOrBirds) {
    int dolphins = 0, birds = 0;
    for (u32 s = 1; s < 200; ++s) {
        std::memset(W->guests, 0, sizeof(W->guests));
        deep_lake();
        W->mode = PL_MODE_BOAT;
        W->mstate = PL_BOATING_SAIL;
        W->rng = lowbias32(s * 13u) | 1u;
        due();
        const f32 u1 = peek_draws(W->rng, 1)[0];
        pl_guest_spawner(W, 0.1f);
        // On a sailing trip, the first draw below 0.72 brings a dolphin and anything else brings
        // birds.
        ASSERT_EQ(W->guests[0].kind, u1 < 0.72f ? PL_GUEST_DOLPHIN : PL_GUEST_BIRDS);
        dolphins += W->guests[0].kind == PL_GUEST_DOLPHIN;
        birds += W->guests[0].kind == PL_GUEST_BIRDS;
        ASSERT_LT(W->t_guest, 5.5f);
    }
    // With 0.72 weighting, dolphins must outnumber birds, while birds must still appear.
    EXPECT_GT(dolphins, birds);
    EXPECT_GT(birds, 0);
}

// The dig is 2 s into a 10 s tunnel, with the digger 60 px down.
TEST_F(GuestTest, DiggingMeetsBurrowers) {
    W->mode = PL_MODE_DIG;
    W->mstate = PL_DIG_TUNNEL;
    W->t_state = 2.0f;
    W->dur = 10.0f;
    W->alt = -60.0f;
    std::set<i32> seen;
    for (u32 s = 1; s < 100; ++s) {
        std::memset(W->guests, 0, sizeof(W->guests));
        W->rng = lowbias32(s * 5u) | 1u;
        due();
        const std::vector<f32> u = peek_draws(W->rng, 2);
        pl_guest_spawner(W, 0.1f);
        // The second draw picks one of four burrowers, kinds 14..17. All four must appear over the
        // seeds.
        ASSERT_EQ(W->guests[0].kind, 14 + (i32)(4.0f * u[1]) % 4);
        seen.insert(W->guests[0].kind);
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(GuestTest, DeclinedLakeCreatureStillSetsTheShortCountdown) {
    W->mode = PL_MODE_SUB;
    W->mstate = PL_SUB_CRUISE;
    // The spawn column (fc + w + 24) lies within 60 px of the far shore.
    W->lake_on = 1;
    // The far shore sits 46 px past the spawn column, inside the 60 px margin.
    W->lake_x0 = (f64)fc() - 300.0;
    W->lake_x1 = (f64)fc() + (f64)W->w + 70.0;
    W->lake_max_depth = 150.0f;
    due();
    // The creature is declined, yet the countdown is still the short lake one rather than the 2.5
    // s retry.
    pl_guest_spawner(W, 0.1f);
    EXPECT_EQ(busy(), 0);
    EXPECT_GE(W->t_guest, 3.0f);
    EXPECT_LT(W->t_guest, 5.5f);
}

// ---- Placement ----------------------------------------------------------------------

TEST_F(GuestTest, SpawnTakesTheFirstFreeSlot) {
    // Slots fill in order from the lowest free one. Once all three are taken, a spawn changes
    // nothing and spends no draw.
    W->guests[0].kind = PL_GUEST_FOX;
    spawn_guest(W, PL_GUEST_GHOST);
    EXPECT_EQ(W->guests[1].kind, PL_GUEST_GHOST);
    spawn_guest(W, PL_GUEST_UFO);
    EXPECT_EQ(W->guests[2].kind, PL_GUEST_UFO);
    const u32 s0 = W->rng;
    spawn_guest(W, PL_GUEST_DRAGON);  // all busy: nothing, no draws
    EXPECT_EQ(W->rng, s0);
    EXPECT_EQ(W->guests[0].kind, PL_GUEST_FOX);
}

TEST_F(GuestTest, UnknownKindsAreIgnored) {
    const u32 s0 = W->rng;
    // Kinds 0, negative kinds, and 28 or above are rejected before any draw, so the known kinds
    // are 1..27.
    for (i32 k : {0, -1, 28, 1000}) spawn_guest(W, k);
    EXPECT_EQ(W->rng, s0);
    EXPECT_EQ(busy(), 0);
}

TEST_F(GuestTest, WalkerPlacement) {
    const std::vector<f32> u = peek_draws(W->rng, 5);
    // The guest's rnd is the generator state after the first draw.
    const u32 rnd = state_after(W->rng, 1);
    spawn_guest(W, PL_GUEST_CORGI);
    const pl_guest &g = W->guests[0];
    EXPECT_EQ(g.kind, PL_GUEST_CORGI);
    EXPECT_EQ(g.rnd, rnd);
    // A walker enters 30 px left of the camera column and always walks right. It ignores the
    // direction draw even though that draw is spent.
    EXPECT_EQ(g.x, (f64)fc() - 30.0);
    EXPECT_EQ(g.dir, 1);
    EXPECT_EQ(g.gstate, 0);
    // The life lies in [20, 34) s and the phase in [1.5, 4) s.
    EXPECT_EQ(g.life, 20.0f + 14.0f * u[3]);  // r1, r2, direction, then these
    EXPECT_EQ(g.ph, 1.5f + 2.5f * u[4]);
}

// Far along the walk (a run of years) new guests still stand beside the
// camera, by its whole 64-bit column, and live on there: a column cut to 32
// bits would put them four billion columns away and free them at once.
TEST_F(GuestTest, GuestsStandBesideTheCameraFarAlongTheWalk) {
    // The cameras sit just below 2^31, just past 2^31, past 2^32 and at 2^40. Each has a fraction,
    // to check that the walker's column is taken as floor(cam_x).
    for (const f64 cam : {2147483000.5, 2147483648.0 + 900.25, 4294967296.0 + 5.75, 1099511627776.0 + 0.5}) {
        std::memset(W->guests, 0, sizeof(W->guests));
        W->cam_x = cam;
        W->hero_x = cam + 0.3 * (f64)W->w;
        spawn_guest(W, PL_GUEST_CORGI);
        spawn_guest(W, PL_GUEST_UFO);
        const pl_guest &walker = W->guests[0], &sky = W->guests[1];
        ASSERT_EQ(walker.kind, PL_GUEST_CORGI) << cam;
        ASSERT_EQ(sky.kind, PL_GUEST_UFO) << cam;
        EXPECT_EQ(walker.x, std::floor(cam) - 30.0) << cam;
        EXPECT_LT(std::fabs(sky.x - cam), (f64)W->w + 100.0) << cam;
        // Ten steps of 0.1 s are taken with the same camera column, and neither guest is freed.
        for (i32 i = 0; i < 10; ++i) step_guests(W, 0.1f, (i64)std::floor(W->cam_x));
        EXPECT_EQ(walker.kind, PL_GUEST_CORGI) << cam;
        EXPECT_EQ(sky.kind, PL_GUEST_UFO) << cam;
        EXPECT_LT(std::fabs(walker.x - cam), (f64)W->w) << cam;
    }
}

TEST_F(GuestTest, WispPlacement) {
    const std::vector<f32> u = peek_draws(W->rng, 5);
    spawn_guest(W, PL_GUEST_WISP_EARTH);
    const pl_guest &g = W->guests[0];
    // Wisp motion uses ph as the horizontal offset from the hero and t2 as the vertical one. So a
    // wisp starts 0.6·w to the side and 60 px above.
    EXPECT_EQ(g.ph, 0.6f * (f32)W->w);
    EXPECT_EQ(g.t2, -60.0f);
    EXPECT_EQ(g.life, 16.0f + 12.0f * u[3]);
    // The fifth draw picks the side the wisp settles on. The third draw, as for all guests, picks
    // dir.
    EXPECT_EQ(g.t3, u[4] < 0.5f ? -1.0f : 1.0f);
    EXPECT_EQ(g.dir, u[2] < 0.5f ? 1 : -1);
}

// base and span give the speed range base + span·u. out is how far beyond the canvas edge the
// passer enters.
struct SkyCase {
    i32 kind;
    f32 base, span;
    f64 out;
};

// The third draw sets the heading. A passer heading right enters out px left of the camera; one
// heading left enters out px past the right edge. The row lies between 0.14 and 0.52 of ground_y.
// For example, a ghost with u3 = 0.5 flies at 18 px/s.
TEST_F(GuestTest, SkyPasserPlacement) {
    const SkyCase cases[] = {{PL_GUEST_GHOST, 14, 8, 60},  {PL_GUEST_BIRDS, 36, 14, 80}, {PL_GUEST_WIZARD, 55, 17, 60},
                             {PL_GUEST_DRAGON, 24, 8, 60}, {PL_GUEST_UFO, 26, 16, 60}};
    for (const SkyCase &c : cases) {
        for (u32 s = 1; s < 6; ++s) {
            std::memset(W->guests, 0, sizeof(W->guests));
            W->rng = lowbias32(s + 100u * (u32)c.kind) | 1u;
            W->cam_dy = 0;
            const std::vector<f32> u = peek_draws(W->rng, 4);
            spawn_guest(W, c.kind);
            const pl_guest &g = W->guests[0];
            const i32 dir = u[2] < 0.5f ? 1 : -1;
            EXPECT_EQ(g.dir, dir);
            EXPECT_EQ(g.x, dir > 0 ? (f64)fc() - c.out : (f64)fc() + (f64)W->w + c.out) << c.kind;
            EXPECT_EQ(g.y, (0.14f + 0.38f * u[1]) * (f32)W->ground_y);
            EXPECT_EQ(g.vx, (f32)dir * (c.base + c.span * u[3])) << c.kind;
            EXPECT_EQ(g.life, 60.0f);
        }
    }
}

TEST_F(GuestTest, SkyRowFollowsACameraPannedUp) {
    // Once the camera is panned up, the row is taken from the canvas height, shifted up by cam_dy.
    // Every later value moves one draw along: the row from the third draw, the heading from the
    // fourth, the speed from the fifth.
    W->cam_dy = 41;
    const std::vector<f32> u = peek_draws(W->rng, 5);
    spawn_guest(W, PL_GUEST_GHOST);
    const pl_guest &g = W->guests[0];
    EXPECT_EQ(g.y, -41.0f + (0.12f + 0.63f * u[2]) * (f32)W->h);
    EXPECT_EQ(g.dir, u[3] < 0.5f ? 1 : -1);
    EXPECT_EQ(W->rng, state_after(state_after(W->rng, 0), 0));
    EXPECT_EQ(g.vx, (f32)g.dir * (14.0f + 8.0f * u[4]));
}

TEST_F(GuestTest, DolphinOnlyOnABoatTrip) {
    deep_lake();
    W->mode = PL_MODE_SWIM;
    const u32 s0 = W->rng;
    spawn_guest(W, PL_GUEST_DOLPHIN);
    EXPECT_EQ(busy(), 0);
    // Off a boat the dolphin is refused only after the shared draws, so three draws are lost.
    EXPECT_EQ(W->rng, state_after(s0, 3));  // r1, r2 and the phase are spent

    W->mode = PL_MODE_BOAT;
    W->speed = 20.0f;
    const std::vector<f32> u = peek_draws(W->rng, 4);
    spawn_guest(W, PL_GUEST_DOLPHIN);
    const pl_guest &g = W->guests[0];
    EXPECT_EQ(g.kind, PL_GUEST_DOLPHIN);
    // On a boat the dolphin surfaces at the ground line, 24 px left of the camera. It moves at the
    // hero's speed plus 22..32 px/s, so it overtakes. For example, speed 20 and u = 0.5 give 47.
    EXPECT_EQ(g.x, (f64)fc() - 24.0);
    EXPECT_EQ(g.y, (f32)W->ground_y);
    EXPECT_EQ(g.ph, 6.28f * u[2]);
    EXPECT_EQ(g.vx, 20.0f + 22.0f + 10.0f * u[3]);
    // A gstate of -1 marks a dolphin that has not yet leapt. Its first step starts a leap, as the
    // splash tests show.
    EXPECT_EQ(g.gstate, -1);
    EXPECT_EQ(g.dir, 1);
    EXPECT_EQ(g.life, 30.0f);
}

TEST_F(GuestTest, BurrowerPlacement) {
    W->mode = PL_MODE_DIG;
    // At 10 px down the dig is too shallow for any burrower.
    W->alt = -10.0f;  // not deep enough yet
    spawn_guest(W, PL_GUEST_MOLE);
    EXPECT_EQ(busy(), 0);

    W->alt = -60.0f;
    W->hero_y = 200.0f;
    const std::vector<f32> u = peek_draws(W->rng, 6);
    spawn_guest(W, PL_GUEST_MOLE);
    const pl_guest &g = W->guests[0];
    // The burrower lands 34..74 px past the canvas's right edge, using the fourth draw.
    EXPECT_EQ(g.x, (f64)fc() + (f64)W->w + 34.0 + (f64)(40.0f * u[3]));
    const f32 s = u[4] < 0.5f ? -1.0f : 1.0f;
    // The fifth draw picks above or below the hero's row less 8, and the sixth draw the gap of
    // 31..38 px. The burrower therefore never comes within 31 px of the hero's row.
    EXPECT_EQ(g.y, 200.0f - 8.0f + s * (31.0f + 7.0f * u[5]));
    EXPECT_EQ(g.life, 90.0f);
    EXPECT_EQ(std::fabs(g.y - 192.0f) >= 31.0f, true);
}

TEST_F(GuestTest, BurrowersDoNotOverlap) {
    W->mode = PL_MODE_DIG;
    W->alt = -60.0f;
    W->hero_y = 200.0f;
    // An earlier burrower right where every new one would land.
    pl_guest &o = W->guests[1];
    // This earlier burrower is moved on each pass to sit 10 px right of and 5 px below the spot
    // the new one would take.
    o.kind = PL_GUEST_WORM;
    int pushed = 0;
    for (u32 s = 1; s < 40; ++s) {
        W->guests[0] = pl_guest{};
        W->rng = lowbias32(s) | 1u;
        const std::vector<f32> u = peek_draws(W->rng, 6);
        const f64 x = (f64)fc() + (f64)W->w + 34.0 + (f64)(40.0f * u[3]);
        const f32 y = 192.0f + (u[4] < 0.5f ? -1.0f : 1.0f) * (31.0f + 7.0f * u[5]);
        o.x = x + 10.0;
        o.y = y + 5.0f;
        spawn_guest(W, PL_GUEST_BEETLE);
        ASSERT_EQ(W->guests[0].kind, PL_GUEST_BEETLE);
        // Overlapping the worm pushes the beetle to exactly 54 px right of it, rather than leaving
        // it on its drawn spot.
        EXPECT_EQ(W->guests[0].x, o.x + 54.0);
        ++pushed;
    }
    EXPECT_GT(pushed, 0);
}

TEST_F(GuestTest, LakeCreatureDeclinedNearShoreOrOverShallowWater) {
    W->mode = PL_MODE_SUB;
    // Spawn column within 60 px of the near shore.
    W->lake_on = 1;
    // The near shore lies 20 px left of the canvas edge, so the spawn column is only 44 px into
    // the water.
    W->lake_x0 = (f64)fc() + (f64)W->w - 20.0;
    W->lake_x1 = W->lake_x0 + 800.0;
    W->lake_max_depth = 150.0f;
    spawn_guest(W, PL_GUEST_FISH);
    EXPECT_EQ(busy(), 0);
    // Deep enough for a fish but not for a jellyfish (TOP 26, BED -30).
    deep_lake(50.0f);
    const i32 d = lake_depth(W, fc() + W->w + 24);
    // A 50 px lake gives the spawn column a depth between 30 and 60. That leaves room for a fish
    // (12 + 4 + 14) but not for a jellyfish (26 + 4 + 30).
    ASSERT_GT(d, 12 + 4 + 14);
    ASSERT_LT(d, 26 + 4 + 30);
    spawn_guest(W, PL_GUEST_JELLYFISH);
    EXPECT_EQ(busy(), 0);
    spawn_guest(W, PL_GUEST_FISH);
    EXPECT_EQ(W->guests[0].kind, PL_GUEST_FISH);
    // Not in the walking mode, not without a lake.
    W->guests[0] = pl_guest{};
    // The lake is still there, but in walking mode the fish is refused.
    W->mode = PL_MODE_WALK;
    spawn_guest(W, PL_GUEST_FISH);
    EXPECT_EQ(busy(), 0);
}

TEST_F(GuestTest, LakeCreaturePlacementKeepsItsDepthRange) {
    // The least depth below the surface and the clearance above the bed (negative) for kinds
    // 18..23, indexed from 18.
    const f32 top[] = {12, 26, 10, 12, 12, 22}, bed[] = {-14, -30, -14, -14, -20, -24};
    deep_lake(150.0f);
    W->mode = PL_MODE_SWIM;
    const f32 gy = (f32)W->ground_y;
    const f32 d = (f32)lake_depth(W, fc() + W->w + 24);
    for (i32 k = 18; k <= 23; ++k) {
        // The hero's depth is varied to show that it does not move a creature's depth range.
        for (f32 hero : {gy, gy + 60.0f, gy + 200.0f}) {
            for (u32 s = 1; s < 20; ++s) {
                W->guests[0] = pl_guest{};
                W->hero_y = hero;
                W->rng = lowbias32(s * 3u + (u32)k) | 1u;
                spawn_guest(W, k);
                const pl_guest &g = W->guests[0];
                ASSERT_EQ(g.kind, k);
                EXPECT_EQ(g.x, (f64)fc() + (f64)W->w + 24.0);
                if (k == PL_GUEST_CRAB) {
                    // The crab is set on the bed at the spawn column, at 5..10 px/s either way.
                    // Every other creature stays between its top and the bed less its clearance.
                    EXPECT_EQ(g.y, gy + d);
                    EXPECT_GE(std::fabs(g.vx), 5.0f);
                    EXPECT_LT(std::fabs(g.vx), 10.0f);
                } else {
                    EXPECT_GE(g.y - gy, top[k - 18]) << k;
                    EXPECT_LE(g.y - gy, d + bed[k - 18]) << k;
                    if (k != PL_GUEST_FISH) {
                        EXPECT_LT(g.vx, 0.0f);
                    }
                }
                // The whale lives 50 s and every other lake creature 40 s.
                EXPECT_EQ(g.life, k == PL_GUEST_WHALE ? 50.0f : 40.0f);
            }
        }
    }
}

TEST_F(GuestTest, AQuarterOfTheFishSchoolsSwimRight) {
    deep_lake();
    W->mode = PL_MODE_SUB;
    int right = 0, n = 400;
    for (int s = 1; s <= n; ++s) {
        W->guests[0] = pl_guest{};
        W->rng = lowbias32((u32)s * 11u) | 1u;
        const std::vector<f32> u = peek_draws(W->rng, 7);
        spawn_guest(W, PL_GUEST_FISH);
        const pl_guest &g = W->guests[0];
        // The sixth draw sends a quarter of the schools right at 5..12 px/s, using a seventh draw.
        // The rest swim left at 9..22 px/s, from the fifth draw.
        if (u[5] < 0.25f) {
            EXPECT_EQ(g.vx, 5.0f + 7.0f * u[6]);
            EXPECT_EQ(g.dir, 1);
            ++right;
        } else {
            EXPECT_EQ(g.vx, -(9.0f + 13.0f * u[4]));
            EXPECT_EQ(g.dir, -1);
        }
    }
    // Over 400 seeds, the share swimming right must fall between an eighth and a half.
    EXPECT_GT(right, n / 8);
    EXPECT_LT(right, n / 2);
}

// ---- Movement ---------------------------------------------------------------------------

TEST_F(GuestTest, WalkerStandingOffsetDependsOnTheSlot) {
    // Same rnd, same position: slot 2 wants to stand 26 px further back.
    W->speed = 30.0f;
    // With the hero in wings mode no greeting starts, so only the standing-offset speed is
    // measured.
    W->mode = PL_MODE_WINGS;  // no greeting
    for (i32 slot : {0, 2}) {
        std::memset(W->guests, 0, sizeof(W->guests));
        pl_guest &g = W->guests[slot];
        g.kind = PL_GUEST_FOX;
        g.rnd = 2;
        g.ph = 3.0f;
        g.x = W->hero_x - 21.0;  // off for slot 0: -19 - 2
        step_guests(W, 0.1f, fc());
        // Slot 0 already stands at its offset, so it matches the hero's speed. Slot 2 is 26 px
        // ahead of its spot, and the correction is capped at 20 px/s, giving 10.
        EXPECT_EQ(g.vx, slot == 0 ? 30.0f : 30.0f - 20.0f);  // no gap; gap -26 clamped at -20
    }
}

TEST_F(GuestTest, WalkerGreetsTheWalkingHero) {
    W->speed = 30.0f;
    pl_guest &g = W->guests[0];
    g.kind = PL_GUEST_KIN;
    g.rnd = 0;
    g.ph = 3.0f;
    g.life = 20.0f;
    // Starting 40 px behind, the walker catches up as the hero moves at its own speed each step.
    g.x = W->hero_x - 40.0;
    int steps = 0;
    while (g.gstate == 0 && steps < 300) {
        step_guests(W, 0.05f, fc());
        W->hero_x += 30.0 * 0.05;
        ++steps;
    }
    ASSERT_EQ(g.gstate, 1);
    // Reaching about 19 px behind the hero starts the greeting: gstate 1 and four hearts.
    EXPECT_EQ(live_particles(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(W->parts[i].kind, PK_HEART);
    EXPECT_NEAR(g.x - W->hero_x, -19.0, 4.0);
    // The hero takes off: the walker stops and is left behind.
    W->mode = PL_MODE_BALLOON;
    step_guests(W, 0.05f, fc());
    EXPECT_EQ(g.gstate, 2);
    step_guests(W, 0.05f, fc());
    EXPECT_EQ(g.vx, 0.0f);
    const f64 x = g.x;
    step_guests(W, 0.05f, fc());
    EXPECT_EQ(g.x, x);
    // Freed once it is more than 50 px off the left edge.
    step_guests(W, 0.05f, (i32)(int64_t)std::floor(g.x) + 50);
    EXPECT_EQ(g.kind, PL_GUEST_KIN);
    step_guests(W, 0.05f, (i32)(int64_t)std::floor(g.x) + 51);
    EXPECT_EQ(g.kind, 0);
}

TEST_F(GuestTest, WalkerGivesUpOnAFlyingHero) {
    W->speed = 30.0f;
    // A hero flying on wings is never greeted. The age cap stops the loop if the walker never
    // gives up.
    W->mode = PL_MODE_WINGS;
    pl_guest &g = W->guests[0];
    g.kind = PL_GUEST_ROBOT;
    g.ph = 3.0f;
    g.x = W->hero_x - 30.0;
    const f32 dt = 0.05f;
    while (g.gstate == 0 && g.age < 20.0f) {
        step_guests(W, dt, fc());
        W->hero_x += 30.0 * dt;
        W->cam_x += 30.0 * dt;
    }
    // The walker gives up in the step where its age passes 14 s. It then runs off at the hero's
    // speed plus 52 px/s, without hearts.
    EXPECT_EQ(g.gstate, 3);
    EXPECT_GT(g.age, 14.0f);
    EXPECT_LE(g.age, 14.0f + dt);
    step_guests(W, dt, fc());
    ASSERT_EQ(g.kind, PL_GUEST_ROBOT);
    EXPECT_EQ(g.vx, 30.0f + 52.0f);
    EXPECT_EQ(live_particles(), 0);
}

TEST_F(GuestTest, GreetingWalkerHopsAndLeavesWhenDone) {
    W->speed = 30.0f;
    pl_guest &g = W->guests[0];
    g.kind = PL_GUEST_SLIME;
    g.gstate = 1;
    // Life is just over two steps and the hop timer is due at once.
    g.life = 0.12f;
    g.ph = 0.01f;
    g.x = W->hero_x - 19.0;
    const f32 u = peek_draws(W->rng, 1)[0];
    step_guests(W, 0.05f, fc());
    // A due hop sets the hop timer to 0.45 s (less this step's dt) and redraws the next hop 2..6 s
    // away with one draw.
    EXPECT_EQ(g.t2, 0.45f - 0.05f);
    EXPECT_EQ(g.ph, 2.0f + 4.0f * u);
    EXPECT_EQ(g.gstate, 1);
    step_guests(W, 0.05f, fc());
    step_guests(W, 0.05f, fc());
    // When the life runs out, the greeting walker switches to leaving (gstate 3).
    EXPECT_EQ(g.gstate, 3);
}

TEST_F(GuestTest, WispHoversOnItsSideThenLeaves) {
    for (f32 side : {-1.0f, 1.0f}) {
        std::memset(W->guests, 0, sizeof(W->guests));
        std::memset(W->parts, 0, sizeof(W->parts));
        // A fixed seed keeps both side runs on the same draws.
        W->rng = 99u;
        pl_guest &g = W->guests[0];
        g.kind = PL_GUEST_WISP_AIR;
        g.ph = 0.6f * (f32)W->w;
        g.t2 = -60.0f;
        g.t3 = side;
        g.life = 40.0f;
        bool hearts_seen = false;
        for (int i = 0; i < 400; ++i) {  // 20 s
            step_guests(W, 0.05f, fc());
            for (const pl_particle &p : W->parts) hearts_seen |= p.kind == PK_HEART && p.life > 0.0f;
            for (pl_particle &p : W->parts) p.life = 0.0f;  // keep the pool free
        }
        ASSERT_EQ(g.gstate, 1);
        EXPECT_TRUE(hearts_seen);
        // After 20 s the wisp has settled (gstate 1) 19..33 px out on its chosen side. It follows
        // the hero exactly and gives off hearts while settled.
        EXPECT_GE(g.ph * side, 19.0f);
        EXPECT_LE(g.ph * side, 33.0f);
        EXPECT_EQ(g.x, W->hero_x + (f64)g.ph);
        EXPECT_EQ(g.y, W->hero_y - 8.0f + g.t2);
        // Leaving: up and away, freed once past the canvas's width.
        g.life = 0.01f;
        int steps = 0;
        while (g.kind != 0 && steps < 2000) {
            step_guests(W, 0.05f, fc());
            ++steps;
        }
        EXPECT_EQ(g.kind, 0);
        EXPECT_LT(steps, 2000);
    }
}

// The trail particle expected for one wisp kind: particle kind, colour, offset below the wisp,
// fall speed and life.
struct TrailCase {
    i32 kind, pkind;
    u32 col;
    f32 dy, vy;
    f32 life;
};

// Each wisp kind leaves one trail particle and then waits 0.09 s. After two 0.05 s steps, 0.04 s
// remain; the third step crosses zero and emits.
TEST_F(GuestTest, WispTrailsByKind) {
    const TrailCase cases[] = {{PL_GUEST_WISP_FIRE, PK_EMBER, 0xFFA030u, 4, -10, 0.5f},
                               {PL_GUEST_WISP_WATER, PK_DROP, 0xA8D8FFu, 5, 10, 0.7f},
                               {PL_GUEST_WISP_EARTH, PK_GLINT, 0xB4F08Eu, 4, 8, 0.8f},
                               {PL_GUEST_WISP_AIR, PK_GLINT, 0xFFFFFFu, 2, 0, 0.7f}};
    for (const TrailCase &c : cases) {
        std::memset(W->guests, 0, sizeof(W->guests));
        std::memset(W->parts, 0, sizeof(W->parts));
        pl_guest &g = W->guests[0];
        g.kind = c.kind;
        g.t3 = 1.0f;
        g.ph = 100.0f;
        g.life = 10.0f;
        step_guests(W, 0.05f, fc());
        ASSERT_EQ(live_particles(), 1) << c.kind;
        const pl_particle &p = W->parts[0];
        EXPECT_EQ(p.kind, c.pkind);
        EXPECT_EQ(p.col, c.col);
        EXPECT_EQ(p.y, g.y + c.dy);
        EXPECT_EQ(p.vy, c.vy);
        EXPECT_EQ(p.life, c.life);
        EXPECT_EQ(g.t1, 0.09f);
        // Next particle only after 0.09 s.
        step_guests(W, 0.05f, fc());
        EXPECT_EQ(live_particles(), 1);
        step_guests(W, 0.05f, fc());
        EXPECT_EQ(live_particles(), 2);
    }
}

TEST_F(GuestTest, SkyPassersCrossAndLeave) {
    W->speed = 30.0f;
    pl_guest &g = W->guests[0];
    g.kind = PL_GUEST_GHOST;
    g.dir = -1;
    g.vx = -20.0f;
    g.y = 40.0f;
    g.life = 60.0f;
    g.x = (f64)fc() + 100.0;
    step_guests(W, 0.1f, fc());
    // A passer's column moves by (hero speed + vx)·dt: 30 - 20 over 0.1 s is 1 px. Its drawn row
    // t1 bobs 7 px around y at 1.6 rad/s of age.
    EXPECT_EQ(g.x, (f64)fc() + 100.0 + (f64)((30.0f - 20.0f) * 0.1f));
    EXPECT_EQ(g.t1, 40.0f + 7.0f * std::sin(1.6f * 0.1f));
    // Freed after 45 s wherever it is.
    g.age = 44.95f;
    step_guests(W, 0.1f, fc());
    EXPECT_EQ(g.kind, 0);
    // Freed off screen on the side it heads to.
    g = pl_guest{};
    g.kind = PL_GUEST_UFO;
    g.dir = 1;
    // Heading right and 81 px past the right edge, the UFO is freed. Heading left from the same
    // spot it is kept, since it is still coming in.
    g.x = (f64)fc() + (f64)W->w + 81.0;
    step_guests(W, 0.1f, fc());
    EXPECT_EQ(g.kind, 0);
    g = pl_guest{};
    g.kind = PL_GUEST_UFO;
    g.dir = -1;
    g.x = (f64)fc() + (f64)W->w + 81.0;
    step_guests(W, 0.1f, fc());
    EXPECT_EQ(g.kind, PL_GUEST_UFO);
}

TEST_F(GuestTest, WizardSparklesOnScreenAndDragonBreathesMidScreen) {
    const struct {
        i32 kind, sx;
        bool emits;
    } cases[] = {{PL_GUEST_WIZARD, -10, false}, {PL_GUEST_WIZARD, -9, true},    {PL_GUEST_WIZARD, 329, true},
                 {PL_GUEST_WIZARD, 330, false}, {PL_GUEST_DRAGON, 112, false},  {PL_GUEST_DRAGON, 113, true},
                 {PL_GUEST_DRAGON, 197, true},  {PL_GUEST_DRAGON, 198, false}};
    // The screen-column edges in the cases assume a 320 px canvas.
    ASSERT_EQ(W->w, 320);
    for (const auto &c : cases) {
        std::memset(W->guests, 0, sizeof(W->guests));
        std::memset(W->parts, 0, sizeof(W->parts));
        pl_guest &g = W->guests[0];
        g.kind = c.kind;
        g.dir = 1;
        // The added half keeps the floor of x on the screen column being tested.
        g.x = (f64)fc() + (f64)c.sx + 0.5;
        g.y = 50.0f;
        step_guests(W, 0.01f, fc());
        // The wizard sparkles only on screen columns -9..329. The dragon breathes only on columns
        // 113..197, around the middle of the canvas.
        EXPECT_EQ(live_particles(), c.emits ? 1 : 0) << c.kind << " at " << c.sx;
        if (c.emits) {
            const pl_particle &p = W->parts[0];
            if (c.kind == PL_GUEST_WIZARD) {
                EXPECT_EQ(p.kind, PK_GLINT);
                EXPECT_EQ(p.vx, -6.0f);
                EXPECT_EQ(p.x, g.x - 10.0);
                // The wizard's sparkle starts 10 px behind it, drifts backward, and resets its
                // cooldown to 0.05 s. The dragon's ember starts 33 px ahead, flies forward at 40
                // px/s or more, and resets to 0.03 s.
                EXPECT_EQ(g.t2, 0.05f);
            } else {
                EXPECT_EQ(p.kind, PK_EMBER);
                EXPECT_EQ(p.x, g.x + 33.0);
                EXPECT_GE(p.vx, 40.0f);
                EXPECT_EQ(g.t2, 0.03f);
            }
        }
    }
}

TEST_F(GuestTest, BurrowersGreetAndGoWhenTheDigEnds) {
    W->mode = PL_MODE_DIG;
    pl_guest &g = W->guests[1];
    g.kind = PL_GUEST_HEDGEHOG;
    // At 40 px the burrower is still too far to greet the hero. At 33 px it greets once, setting a
    // 1.4 s greeting timer and four hearts.
    g.x = W->hero_x + 40.0;
    g.y = 150.0f;
    g.life = 90.0f;
    step_guests(W, 0.1f, fc());
    EXPECT_EQ(g.gstate, 0);
    g.x = W->hero_x + 33.0;
    step_guests(W, 0.1f, fc());
    EXPECT_EQ(g.gstate, 1);
    EXPECT_EQ(g.t2, 1.4f - 0.1f);
    EXPECT_EQ(live_particles(), 4);
    step_guests(W, 0.1f, fc());
    EXPECT_EQ(live_particles(), 4);  // greets once
    // Leaving dig mode frees the burrower at once.
    W->mode = PL_MODE_WALK;
    step_guests(W, 0.1f, fc());
    EXPECT_EQ(g.kind, 0);
}

TEST_F(GuestTest, SwimmersTurnAtTheShoresAndFollowTheBed) {
    deep_lake(150.0f);
    W->mode = PL_MODE_SUB;
    pl_guest &g = W->guests[0];
    g.kind = PL_GUEST_TURTLE;
    g.vx = 10.0f;
    g.life = 1000.0f;
    g.x = W->lake_x1 - 61.0;
    g.y = (f32)W->ground_y + 5.0f;  // above its least depth of 10
    // A half-second step at 10 px/s would carry the turtle 4 px past the 60 px far-shore margin.
    // It is clamped at the margin and its speed is reversed in the same step.
    step_guests(W, 0.5f, fc());
    EXPECT_EQ(g.x, W->lake_x1 - 60.0);
    EXPECT_EQ(g.vx, -10.0f);
    // Turns only at the next step's direction update.
    step_guests(W, 0.1f, fc());
    EXPECT_EQ(g.dir, -1);
    for (int i = 0; i < 40; ++i) step_guests(W, 0.1f, fc());
    // Over 4 s the turtle moves from 5 px below the surface down to its least depth of 10.
    EXPECT_NEAR(g.y - (f32)W->ground_y, 10.0f, 0.01f);
    // Freed when the lake goes away.
    W->lake_on = 0;
    step_guests(W, 0.1f, fc());
    EXPECT_EQ(g.kind, 0);
}

TEST_F(GuestTest, CrabWalksOnTheBed) {
    deep_lake(150.0f);
    W->mode = PL_MODE_SUB;
    pl_guest &g = W->guests[0];
    g.kind = PL_GUEST_CRAB;
    g.life = 1000.0f;
    g.x = (f64)fc() + 200.0;
    for (int i = 0; i < 100; ++i) {
        step_guests(W, 0.1f, fc());
        ASSERT_EQ(g.kind, PL_GUEST_CRAB);
        // Every step the crab sits on the bed at its own column, stays at 10 px/s or less, and
        // faces the way it walks.
        ASSERT_EQ(g.y, (f32)W->ground_y + (f32)lake_depth(W, (i32)(int64_t)std::floor(g.x)));
        ASSERT_LE(std::fabs(g.vx), 10.0f);
        ASSERT_EQ(g.dir, g.vx >= 0.0f ? 1 : -1);
    }
}

TEST_F(GuestTest, WhaleBlowsBubbles) {
    deep_lake(150.0f);
    pl_guest &g = W->guests[0];
    g.kind = PL_GUEST_WHALE;
    g.vx = -8.0f;
    g.life = 50.0f;
    g.x = (f64)fc() + 150.0;
    g.y = (f32)W->ground_y + 60.0f;
    step_guests(W, 0.1f, fc());
    ASSERT_EQ(live_particles(), 1);
    EXPECT_EQ(W->parts[0].kind, PK_BUBBLE);
    // The bubble rises from the whale's front (14 px ahead when heading left, 11 px up), and the
    // bubble timer is set to 0.5 s.
    EXPECT_EQ(W->parts[0].x, g.x - 14.0);
    EXPECT_EQ(W->parts[0].y, g.y - 11.0f);
    EXPECT_EQ(g.t3, 0.5f);
    // Off screen it keeps quiet.
    g.x = (f64)fc() - 90.0;
    g.t3 = 0.0f;
    step_guests(W, 0.1f, fc());
    EXPECT_EQ(live_particles(), 1);
}

TEST_F(GuestTest, DolphinLeapsSplashOnlyOverDeepWater) {
    for (int near_shore = 0; near_shore < 2; ++near_shore) {
        std::memset(W->guests, 0, sizeof(W->guests));
        std::memset(W->parts, 0, sizeof(W->parts));
        deep_lake(150.0f);
        pl_guest &g = W->guests[0];
        g.kind = PL_GUEST_DOLPHIN;
        g.gstate = -1;
        g.dir = 1;
        g.life = 30.0f;
        g.vx = 40.0f;
        // The near-shore run starts the dolphin 5 px from the shore. The other run starts it 300
        // px out, over deep water.
        g.x = near_shore ? W->lake_x0 + 5.0 : W->lake_x0 + 300.0;
        const u32 s0 = W->rng;
        step_guests(W, 0.1f, fc());
        EXPECT_EQ(g.gstate, 0);
        // The first step starts the leap (gstate 0). Over deep water it throws seven splash drops
        // at four draws each; near the shore it throws none and draws nothing.
        EXPECT_EQ(live_particles(), near_shore ? 0 : 7);
        EXPECT_EQ(W->rng, state_after(s0, near_shore ? 0 : 28));
        // The leap height follows 30·|sin(2.1·age)| from 5 px below the surface.
        EXPECT_EQ(g.y, (f32)W->ground_y + 5.0f - 30.0f * std::fabs(std::sin(2.1f * 0.1f)));
        // Same leap on the next step: no new splash.
        step_guests(W, 0.1f, fc());
        EXPECT_EQ(live_particles(), near_shore ? 0 : 7);
    }
}

TEST_F(GuestTest, DolphinFreedPastTheFarShore) {
    deep_lake(150.0f);
    pl_guest &g = W->guests[0];
    g.kind = PL_GUEST_DOLPHIN;
    g.life = 30.0f;
    // A dolphin past the far shore is freed in its next step.
    g.x = W->lake_x1 + 1.0;
    step_guests(W, 0.1f, fc());
    EXPECT_EQ(g.kind, 0);
}

TEST_F(GuestTest, NonGuestKindInASlotIsFreed) {
    // A kind that is not a guest kind is cleared from its slot by the step.
    W->guests[2].kind = 99;
    step_guests(W, 0.1f, fc());
    EXPECT_EQ(W->guests[2].kind, 0);
}

// ---- Random draws -----------------------------------------------------------------------
// Which random draw decides which value: the particles that guests throw,
// the lake creatures' speeds at the spawn and the crab's speed changes.
// Each case peeks the draws the simulation is about to make and checks the
// emitted or placed values and the number of draws spent.

struct Emitted {
    // The values a single emitted particle should have.
    f64 x;
    f32 y, vx, vy, life;
    i32 kind;
    u32 col;
};

// draws is how many draws the guest's step should spend on its one particle.
struct EmitCase {
    const char *name;
    int draws;
    // Puts one guest in slot 0 of the world.
    std::function<void(pl_world *, i32 fc)> setup;
    // The particle expected from the guest after its step and the draws u.
    std::function<Emitted(const pl_guest &, const pl_world *, const std::vector<f32> &)> want;
};

// The wizard's three sparkle colours, picked by the second draw.
const u32 WIZ[3] = {0xFFD23Fu, 0xD2B8FFu, 0xFFFFFFu};

// Each case is one guest and the particle it gives off in a 0.02 s step. The wizard's sparkle
// trails behind it at row t1 + 10 and drifts backward. The dragon's ember leaves from its front.
// The whale's bubble leaves from its front. The water and air wisps spend only one draw, since
// their particle has a fixed speed.
const EmitCase EMIT_CASES[] = {
    {"wizard heading left", 2,
     [](pl_world *W, i32 fc) {
         pl_guest &g = W->guests[0];
         g.kind = PL_GUEST_WIZARD;
         g.dir = -1;
         g.vx = -60.0f;
         g.x = (f64)fc + 100.5;
         g.y = 50.0f;
         g.life = 60.0f;
     },
     [](const pl_guest &g, const pl_world *, const std::vector<f32> &u) {
         return Emitted{g.x + 10.0, g.t1 + 10.0f, 6.0f, 6.0f + 6.0f * u[0], 0.8f, PK_GLINT,
                        WIZ[(i32)(3.0f * u[1]) % 3]};
     }},
    {"dragon heading left", 2,
     [](pl_world *W, i32 fc) {
         pl_guest &g = W->guests[0];
         g.kind = PL_GUEST_DRAGON;
         g.dir = -1;
         g.vx = -30.0f;
         g.x = (f64)fc + 150.5;
         g.y = 60.0f;
         g.life = 60.0f;
     },
     [](const pl_guest &g, const pl_world *, const std::vector<f32> &u) {
         return Emitted{g.x - 1.0, g.t1 + 7.0f, -(40.0f + 20.0f * u[0]), 14.0f * (u[1] - 0.5f), 0.55f, PK_EMBER,
                        0xFFA030u};
     }},
    {"dragon heading right", 2,
     [](pl_world *W, i32 fc) {
         pl_guest &g = W->guests[0];
         g.kind = PL_GUEST_DRAGON;
         g.dir = 1;
         g.vx = 30.0f;
         g.x = (f64)fc + 150.5;
         g.y = 60.0f;
         g.life = 60.0f;
     },
     [](const pl_guest &g, const pl_world *, const std::vector<f32> &u) {
         return Emitted{g.x + 33.0, g.t1 + 7.0f, 40.0f + 20.0f * u[0], 14.0f * (u[1] - 0.5f), 0.55f, PK_EMBER,
                        0xFFA030u};
     }},
    {"whale heading right", 2,
     [](pl_world *W, i32 fc) {
         pl_guest &g = W->guests[0];
         g.kind = PL_GUEST_WHALE;
         g.vx = 8.0f;
         g.life = 50.0f;
         g.x = (f64)fc + 150.0;
         g.y = (f32)W->ground_y + 60.0f;
     },
     [](const pl_guest &g, const pl_world *, const std::vector<f32> &u) {
         return Emitted{g.x + 14.0, g.y - 11.0f, 8.0f * (u[0] - 0.5f), -14.0f - 8.0f * u[1], 1.2f, PK_BUBBLE,
                        0xCFF3FFu};
     }},
    {"fire wisp", 2,
     [](pl_world *W, i32) {
         pl_guest &g = W->guests[0];
         g.kind = PL_GUEST_WISP_FIRE;
         g.t3 = 1.0f;
         g.ph = 100.0f;
         g.life = 10.0f;
     },
     [](const pl_guest &g, const pl_world *, const std::vector<f32> &u) {
         return Emitted{g.x + (f64)(4.0f * (u[0] - 0.5f)), g.y + 4.0f, 6.0f * (u[1] - 0.5f), -10.0f, 0.5f, PK_EMBER,
                        0xFFA030u};
     }},
    {"water wisp", 1,
     [](pl_world *W, i32) {
         pl_guest &g = W->guests[0];
         g.kind = PL_GUEST_WISP_WATER;
         g.t3 = -1.0f;
         g.ph = 100.0f;
         g.life = 10.0f;
     },
     [](const pl_guest &g, const pl_world *, const std::vector<f32> &u) {
         return Emitted{g.x + (f64)(4.0f * (u[0] - 0.5f)), g.y + 5.0f, 0.0f, 10.0f, 0.7f, PK_DROP, 0xA8D8FFu};
     }},
    {"earth wisp", 2,
     [](pl_world *W, i32) {
         pl_guest &g = W->guests[0];
         g.kind = PL_GUEST_WISP_EARTH;
         g.t3 = 1.0f;
         g.ph = 100.0f;
         g.life = 10.0f;
     },
     [](const pl_guest &g, const pl_world *, const std::vector<f32> &u) {
         return Emitted{g.x + (f64)(6.0f * (u[0] - 0.5f)), g.y + 4.0f, 8.0f * (u[1] - 0.5f), 8.0f, 0.8f, PK_GLINT,
                        0xB4F08Eu};
     }},
    {"air wisp", 1,
     [](pl_world *W, i32) {
         pl_guest &g = W->guests[0];
         g.kind = PL_GUEST_WISP_AIR;
         g.t3 = 1.0f;
         g.ph = 100.0f;
         g.life = 10.0f;
     },
     [](const pl_guest &g, const pl_world *, const std::vector<f32> &u) {
         return Emitted{g.x - 3.0 + (f64)(8.0f * (u[0] - 0.5f)), g.y + 2.0f, -8.0f, 0.0f, 0.7f, PK_GLINT, 0xFFFFFFu};
     }},
};

TEST_F(GuestTest, GuestParticlesTakeTheirValuesFromTheirDraws) {
    deep_lake();
    for (const EmitCase &c : EMIT_CASES) {
        for (u32 s = 1; s <= 8; ++s) {
            std::memset(W->guests, 0, sizeof(W->guests));
            std::memset(W->parts, 0, sizeof(W->parts));
            // Eight seeds per case vary the draws that the expected values are built from.
            W->rng = lowbias32(s * 977u) | 1u;
            c.setup(W, fc());
            const u32 s0 = W->rng;
            const std::vector<f32> u = peek_draws(s0, c.draws);
            step_guests(W, 0.02f, fc());
            const pl_guest &g = W->guests[0];
            ASSERT_NE(g.kind, 0) << c.name;
            ASSERT_EQ(live_particles(), 1) << c.name;
            // Exactly the listed number of draws is spent, so the following draws stay in step.
            EXPECT_EQ(W->rng, state_after(s0, c.draws)) << c.name;
            const Emitted e = c.want(g, W, u);
            const pl_particle &p = W->parts[0];
            EXPECT_EQ(p.x, e.x) << c.name << " " << s;
            EXPECT_EQ(p.y, e.y) << c.name << " " << s;
            EXPECT_EQ(p.vx, e.vx) << c.name << " " << s;
            EXPECT_EQ(p.vy, e.vy) << c.name << " " << s;
            EXPECT_EQ(p.life, e.life) << c.name;
            // life0 records the starting life, equal to life at emission.
            EXPECT_EQ(p.life0, e.life) << c.name;
            EXPECT_EQ(p.kind, e.kind) << c.name;
            EXPECT_EQ(p.col, e.col) << c.name << " " << s;
        }
    }
}

TEST_F(GuestTest, DolphinSplashDropsTakeFourDrawsEach) {
    deep_lake();
    pl_guest &g = W->guests[0];
    g.kind = PL_GUEST_DOLPHIN;
    g.gstate = -1;
    g.dir = 1;
    g.life = 30.0f;
    g.vx = 40.0f;
    g.x = W->lake_x0 + 300.0;
    const std::vector<f32> u = peek_draws(W->rng, 28);
    step_guests(W, 0.1f, fc());
    ASSERT_EQ(live_particles(), 7);
    for (int j = 0; j < 7; ++j) {
        const pl_particle &p = W->parts[j];
        // Drop j uses draws 4j..4j+3. They give an x jitter of ±4 px, a sideways speed of ±18, an
        // upward speed of 18..40 and a life of 0.5..0.8 s.
        const f32 *v = &u[4 * j];
        EXPECT_EQ(p.x, g.x + (f64)(8.0f * (v[0] - 0.5f))) << j;
        EXPECT_EQ(p.y, (f32)W->ground_y) << j;
        EXPECT_EQ(p.vx, 36.0f * (v[1] - 0.5f)) << j;
        EXPECT_EQ(p.vy, -18.0f - 22.0f * v[2]) << j;
        EXPECT_EQ(p.life, 0.5f + 0.3f * v[3]) << j;
        EXPECT_EQ(p.kind, PK_SPLASH);
        EXPECT_EQ(p.col, 0xFFFFFFu);
    }
}

// Lake creatures swim left at base + span·u px/s, where u is the fifth draw.
struct SwimSpeedCase {
    i32 kind;
    f32 base, span;
};

TEST_F(GuestTest, LakeCreatureSpeedsComeFromTheFifthDraw) {
    // r1, r2, the phase and the depth come first; the speed is the fifth.
    const SwimSpeedCase cases[] = {{PL_GUEST_JELLYFISH, 1.0f, 5.0f},
                                   {PL_GUEST_TURTLE, 7.0f, 6.0f},
                                   {PL_GUEST_OCTOPUS, 6.0f, 8.0f},
                                   {PL_GUEST_WHALE, 8.0f, 4.0f}};
    W->mode = PL_MODE_SUB;
    for (const SwimSpeedCase &c : cases) {
        for (u32 s = 1; s <= 10; ++s) {
            std::memset(W->guests, 0, sizeof(W->guests));
            deep_lake();
            W->rng = lowbias32(s * 31u + (u32)c.kind) | 1u;
            const u32 s0 = W->rng;
            const std::vector<f32> u = peek_draws(s0, 5);
            spawn_guest(W, c.kind);
            const pl_guest &g = W->guests[0];
            ASSERT_EQ(g.kind, c.kind);
            EXPECT_EQ(g.rnd, state_after(s0, 1));
            EXPECT_EQ(g.ph, 6.28f * u[2]) << c.kind;
            // For example, a turtle with a fifth draw of 0.5 swims at -(7 + 3) = -10 px/s. Five
            // draws are spent in all.
            EXPECT_EQ(g.vx, -(c.base + c.span * u[4])) << c.kind << " " << s;
            EXPECT_EQ(g.dir, -1);
            EXPECT_EQ(W->rng, state_after(s0, 5)) << c.kind;
        }
    }
    // The crab: the fifth draw picks the side, the sixth the speed.
    for (u32 s = 1; s <= 20; ++s) {
        std::memset(W->guests, 0, sizeof(W->guests));
        deep_lake();
        W->rng = lowbias32(s * 53u) | 1u;
        const u32 s0 = W->rng;
        const std::vector<f32> u = peek_draws(s0, 6);
        spawn_guest(W, PL_GUEST_CRAB);
        const pl_guest &g = W->guests[0];
        ASSERT_EQ(g.kind, PL_GUEST_CRAB);
        const f32 sp = 5.0f + 5.0f * u[5];
        // The crab needs a sixth draw, so its spawn spends one more draw than the others.
        EXPECT_EQ(g.vx, u[4] < 0.5f ? -sp : sp) << s;
        EXPECT_EQ(W->rng, state_after(s0, 6));
    }
}

TEST_F(GuestTest, CrabStopsWithoutASpeedDrawOrWalksOn) {
    deep_lake();
    W->mode = PL_MODE_SUB;
    int stops = 0, walks = 0;
    for (u32 s = 1; s <= 60; ++s) {
        std::memset(W->guests, 0, sizeof(W->guests));
        pl_guest &g = W->guests[0];
        g.kind = PL_GUEST_CRAB;
        g.life = 1000.0f;
        g.x = (f64)fc() + 200.0;
        // A speed timer this low runs out within the 0.05 s step.
        g.t2 = 0.01f;  // due for a new speed in this step
        W->rng = lowbias32(s * 19u) | 1u;
        const u32 s0 = W->rng;
        const std::vector<f32> u = peek_draws(s0, 4);
        step_guests(W, 0.05f, fc());
        // A new speed first redraws the timer to 1.2..3 s from the first draw. The second draw
        // picks the side and the third decides whether the crab stops.
        EXPECT_EQ(g.t2, 1.2f + 1.8f * u[0]) << s;
        // Below 0.3 the crab stops, and the fourth (speed) draw is never taken. Even so, the side
        // draw has already been spent.
        if (u[2] < 0.3f) {
            ++stops;
            EXPECT_EQ(g.vx, 0.0f) << s;
            EXPECT_EQ(W->rng, state_after(s0, 3)) << s;
        } else {
            ++walks;
            const f32 sp = 5.0f + 5.0f * u[3];
            EXPECT_EQ(g.vx, u[1] < 0.5f ? -sp : sp) << s;
            EXPECT_EQ(g.dir, u[1] < 0.5f ? -1 : 1) << s;
            EXPECT_EQ(W->rng, state_after(s0, 4)) << s;
        }
    }
    EXPECT_GT(stops, 0);
    EXPECT_GT(walks, 0);
}

// The octopus drifts at vx and adds a stroke of 2·vx·max(0, sin(2.6·age)), with age taken after
// the step's increase.
TEST_F(GuestTest, OctopusSwimsInStrokes) {
    deep_lake();
    pl_guest &g = W->guests[0];
    g.kind = PL_GUEST_OCTOPUS;
    g.vx = -10.0f;
    g.life = 1000.0f;
    g.x = (f64)fc() + 200.0;
    g.y = (f32)W->ground_y + 40.0f;
    // Age 1.0 after the step: sin(2.6) > 0, a stroke on top of the drift.
    g.age = 0.9f;
    const f64 x0 = g.x;
    step_guests(W, 0.1f, fc());
    const f32 age = 0.9f + 0.1f;
    const f64 drift = x0 + (f64)(-10.0f * 0.1f);
    // At age 1.0 the sine of 2.6 is about 0.52, so the stroke adds about 1.03 px to the 1 px
    // drift.
    EXPECT_EQ(g.x, drift + (f64)(2.0f * -10.0f * std::max(0.0f, std::sin(2.6f * age)) * 0.1f));
    // Age 1.5: sin(3.9) < 0, no stroke.
    g.age = 1.4f;
    const f64 x1 = g.x;
    step_guests(W, 0.1f, fc());
    // At age 1.5 the sine of 3.9 is negative, so only the 1 px drift is left.
    EXPECT_EQ(g.x, x1 + (f64)(-10.0f * 0.1f));
}

}  // namespace
