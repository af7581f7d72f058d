// The tools' guest request: it spawns the kind only while no slot holds it,
// and each kind's own rules still decide.
#include "world_fixture.h"

namespace {

class GuestRequest : public ::testing::Test {
  protected:
    ScopedClock clock;
    WorldPtr W = make_world();
    void SetUp() override {
        for (pl_guest &g : W->guests) g = pl_guest{};
    }
};

TEST_F(GuestRequest, SpawnsAWalkerWhileWalking) {
    const u32 rng = W->rng;
    EXPECT_EQ(pl_guest_request(W.get(), PL_GUEST_CORGI), 1);
    EXPECT_EQ(W->guests[0].kind, PL_GUEST_CORGI);
    EXPECT_NE(W->rng, rng);
}

TEST_F(GuestRequest, AHeldKindIsNotSpawnedAgain) {
    W->guests[2].kind = PL_GUEST_UFO;
    const u32 rng = W->rng;
    EXPECT_EQ(pl_guest_request(W.get(), PL_GUEST_UFO), 1);
    EXPECT_EQ(W->rng, rng);  // no draw spent
    EXPECT_EQ(W->guests[0].kind, PL_GUEST_NONE);
    EXPECT_EQ(W->guests[1].kind, PL_GUEST_NONE);
}

TEST_F(GuestRequest, KindRulesStillDecline) {
    // A burrower needs the digger deep, a lake creature a lake mode, the
    // dolphin the boat: walking, each is declined, its draws still spent.
    for (i32 kind : {PL_GUEST_MOLE, PL_GUEST_WHALE, PL_GUEST_DOLPHIN}) {
        const u32 rng = W->rng;
        EXPECT_EQ(pl_guest_request(W.get(), kind), 0) << kind;
        EXPECT_NE(W->rng, rng) << kind;
        for (const pl_guest &g : W->guests) EXPECT_EQ(g.kind, PL_GUEST_NONE) << kind;
    }
}

TEST_F(GuestRequest, FullSlotsOrUnknownKindsGiveNothing) {
    for (i32 kind : {0, -1, 28, 1000}) {
        const u32 rng = W->rng;
        EXPECT_EQ(pl_guest_request(W.get(), kind), 0) << kind;
        EXPECT_EQ(W->rng, rng) << kind;
    }
    for (pl_guest &g : W->guests) g.kind = PL_GUEST_FOX;
    EXPECT_EQ(pl_guest_request(W.get(), PL_GUEST_GHOST), 0);
    for (const pl_guest &g : W->guests) EXPECT_EQ(g.kind, PL_GUEST_FOX);
}

TEST_F(GuestRequest, ABurrowerComesOnceTheDiggerIsDeep) {
    // Asked before every step, as the frame tool does, the mole arrives
    // during a dig and the request then stops spawning.
    start_mode(W.get(), PL_MODE_DIG);
    bool held = false;
    i32 steps = 0;
    for (; steps < 30 * 40 && !held; ++steps) {
        held = pl_guest_request(W.get(), PL_GUEST_MOLE) == 1;
        if (held) {
            EXPECT_LT(W->alt, -20.0f);
        }
        pl_step(W.get(), 1.0 / 30.0);
    }
    EXPECT_TRUE(held);
}

}  // namespace
