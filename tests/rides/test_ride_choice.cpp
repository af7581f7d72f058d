// Choosing the next ride from outside (tools and tests), and rendering every
// ride in a live world without allocating.
#include <gtest/gtest.h>

#include "common/alloc_counter.h"
#include "core/pl_core.h"
#include "core/pl_hero.h"
#include "pl_engine.h"

namespace {

struct World {
    pl_world *W;
    World(i32 w, i32 h, u32 seed) : W(pl_create(w, h, seed)) {}
    ~World() { pl_destroy(W); }
};

// The world's state right after a ride starts, as far as the choice reaches.
struct After {
    u32 rng;
    i32 veh, veh_last, boat, boat_last, pier;
    f64 road_x0, road_x1, lake_x0, lake_x1;
    f32 dur;
    bool operator==(const After &) const = default;
};

After start(u32 seed, i32 mode, i32 force) {
    World w(320, 180, seed);
    if (force >= 0) pl_set_next_ride(mode, force);
    start_mode(w.W, mode);
    return {w.W->rng, w.W->veh, w.W->veh_last, w.W->boat, w.W->boat_last, w.W->pier,
            w.W->road_x0, w.W->road_x1, w.W->lake_x0, w.W->lake_x1, w.W->dur};
}

}  // namespace

TEST(RideChoice, ForcingTheKindTheDrawPicksChangesNothing) {
    for (u32 seed : {5u, 89u, 1u, 2u, 77u}) {
        const After plain_v = start(seed, PL_MODE_VEHICLE, -1);
        EXPECT_EQ(start(seed, PL_MODE_VEHICLE, plain_v.veh), plain_v) << seed;
        const After plain_b = start(seed, PL_MODE_BOAT, -1);
        EXPECT_EQ(start(seed, PL_MODE_BOAT, plain_b.boat), plain_b) << seed;
    }
    // The examples the tool's help gives.
    EXPECT_EQ(start(89, PL_MODE_VEHICLE, -1).veh, PL_VEH_BUS);
    EXPECT_EQ(start(5, PL_MODE_BOAT, -1).boat, PL_BOAT_SHIP);
}

TEST(RideChoice, EveryKindCanBeForcedOnceAfterTheUsualDraw) {
    for (i32 k = 0; k <= PL_VEH_JEEP; k++) {
        World w(320, 180, 3);
        const u32 rng0 = w.W->rng;
        pl_set_next_ride(PL_MODE_VEHICLE, k);
        start_mode(w.W, PL_MODE_VEHICLE);
        EXPECT_EQ(w.W->veh, k);
        EXPECT_EQ(w.W->veh_last, k);
        EXPECT_NE(w.W->rng, rng0);  // the draw was still made
        EXPECT_EQ(w.W->wave_on, k == PL_VEH_JEEP ? 1 : 0);
        // Once: the next choice draws as usual and never repeats the last kind.
        end_mode(w.W);
        start_mode(w.W, PL_MODE_VEHICLE);
        EXPECT_NE(w.W->veh, k);
        end_mode(w.W);
    }
    for (i32 k = 0; k <= PL_BOAT_SHIP; k++) {
        World w(320, 180, 3);
        pl_set_next_ride(PL_MODE_BOAT, k);
        start_mode(w.W, PL_MODE_BOAT);
        EXPECT_EQ(w.W->boat, k);
        EXPECT_EQ(w.W->pier, BOATP[k].pier);
        end_mode(w.W);
        start_mode(w.W, PL_MODE_BOAT);
        EXPECT_NE(w.W->boat, k);
        end_mode(w.W);
    }
}

TEST(RideChoice, OutOfRangeClearsAndOtherModesAreIgnored) {
    const After plain = start(11, PL_MODE_VEHICLE, -1);
    pl_set_next_ride(PL_MODE_VEHICLE, 4);
    pl_set_next_ride(PL_MODE_VEHICLE, 11);  // clears
    EXPECT_EQ(start(11, PL_MODE_VEHICLE, -1), plain);
    pl_set_next_ride(PL_MODE_VEHICLE, 4);
    pl_set_next_ride(PL_MODE_VEHICLE, -1);
    EXPECT_EQ(start(11, PL_MODE_VEHICLE, -1), plain);
    // A boat choice waits for a boat; a vehicle start does not take it.
    pl_set_next_ride(PL_MODE_BOAT, 5);
    pl_set_next_ride(PL_MODE_SWIM, 2);
    EXPECT_EQ(start(11, PL_MODE_VEHICLE, -1), plain);
    EXPECT_EQ(start(11, PL_MODE_BOAT, -1).boat, PL_BOAT_SHIP);
    pl_set_next_ride(PL_MODE_BOAT, 6);
    const After b = start(11, PL_MODE_BOAT, -1);
    EXPECT_EQ(start(11, PL_MODE_BOAT, -1), b);
}

TEST(RideChoice, RidingRendersWithoutAllocating) {
    ASSERT_TRUE(alloc_counter_works());
    for (i32 mode : {PL_MODE_VEHICLE, PL_MODE_BOAT}) {
        const i32 kinds = mode == PL_MODE_VEHICLE ? 11 : 6;
        for (i32 k = 0; k < kinds; k++) {
            World w(200, 112, 21);
            pl_set_next_ride(mode, k);
            start_mode(w.W, mode);
            // Walk to the road or pier and get aboard.
            for (i32 s = 0; s < 30 * 40 && w.W->mstate == 0; s++) pl_step(w.W, 1.0 / 30.0);
            ASSERT_EQ(w.W->mode, mode) << k;
            ASSERT_NE(w.W->mstate, 0) << k;
            for (i32 s = 0; s < 45; s++) pl_step(w.W, 1.0 / 30.0);
            const long before = g_news.load();
            pl_render(w.W);
            pl_render(w.W);
            EXPECT_EQ(g_news.load(), before) << mode << " " << k;
        }
    }
}
