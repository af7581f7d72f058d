// Which random draw decides which value: the particles that guests throw,
// the lake creatures' speeds at the spawn and the crab's speed changes.
// Each case peeks the draws the simulation is about to make and checks the
// emitted or placed values and the number of draws spent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "world_fixture.h"

namespace {

// fc() is the camera position floored to an integer, passed as the column argument of
// pl_step_guests. deep_lake() lays a lake from 200 units left of it to 600 past the view's right
// edge, 150 deep with no pier, so guests placed in the view are over deep water.
struct ReviewDrawTest : CoreFixture {
    i32 fc() const { return (i32)(int64_t)std::floor(W->cam_x); }
    void deep_lake() {
        W->lake_on = 1;
        W->lake_x0 = (f64)fc() - 200.0;
        W->lake_x1 = (f64)fc() + (f64)W->w + 600.0;
        W->lake_max_depth = 150.0f;
        W->lake_seed = 0x51u;
        W->pier = 0;
    }
};

// The expected fields of one emitted particle, compared one by one with pl_particle; life also
// serves as the expected life0.
struct Emitted {
    f64 x;
    f32 y, vx, vy, life;
    i32 kind;
    u32 col;
};

struct EmitCase {
    const char *name;
    // How many random numbers the guest's step spends, and so how many are peeked for want.
    int draws;
    // Puts one guest in slot 0 of the world.
    std::function<void(pl_world *, i32 fc)> setup;
    // The particle expected from the guest after its step and the draws u.
    std::function<Emitted(const pl_guest &, const pl_world *, const std::vector<f32> &)> want;
};

// Glint colours picked by a draw u at index (i32)(3u) % 3. Example: u = 0.5 gives index 1.
const u32 WIZ[3] = {0xFFD23Fu, 0xD2B8FFu, 0xFFFFFFu};

// Each want reads the guest after its step, so positions include the guest's movement in that
// step.
const EmitCase EMIT_CASES[] = {
    {"wizard heading left", 2,
     [](pl_world *W, i32 fc) {
         pl_guest &g = W->guests[0];
         g.kind = PL_GUEST_WIZARD;
         g.dir = -1;
         g.vx = -60.0f;
         // Placed 100.5 units right of the floored camera position, inside the view.
         g.x = (f64)fc + 100.5;
         g.y = 50.0f;
         g.life = 60.0f;
     },
     [](const pl_guest &g, const pl_world *, const std::vector<f32> &u) {
         // The glint appears 10 units right of x and 10 below t1, falls at 6 plus up to 6 from the
         // first draw, and takes its colour from the second draw.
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
         // Heading left, the ember leaves 1 unit left of x and flies left. Heading right (next
         // case), it leaves 33 units right of x and flies right, at 40 plus up to 20 either way.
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
         // 60 units below the ground line, inside the lake that is 150 deep.
         g.y = (f32)W->ground_y + 60.0f;
     },
     [](const pl_guest &g, const pl_world *, const std::vector<f32> &u) {
         // The bubble rises from 14 units right of x and 11 above y. The first draw spreads vx
         // around 0 and the second adds to the upward speed.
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
         // Two draws: an x jitter of up to 2 either side, then vx.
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
         // Only one draw, for the x jitter; the drop has a fixed downward speed of 10.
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
         // One draw, for an x jitter centred 3 units left of the guest.
         return Emitted{g.x - 3.0 + (f64)(8.0f * (u[0] - 0.5f)), g.y + 2.0f, -8.0f, 0.0f, 0.7f, PK_GLINT, 0xFFFFFFu};
     }},
};

TEST_F(ReviewDrawTest, GuestParticlesTakeTheirValuesFromTheirDraws) {
    deep_lake();
    for (const EmitCase &c : EMIT_CASES) {
        // Eight generator seeds per case, so different draws reach each formula.
        for (u32 s = 1; s <= 8; ++s) {
            std::memset(W->guests, 0, sizeof(W->guests));
            std::memset(W->parts, 0, sizeof(W->parts));
            // lowbias32 spreads the small seed and | 1 makes it odd, so it is never zero.
            W->rng = lowbias32(s * 977u) | 1u;
            c.setup(W, fc());
            const u32 s0 = W->rng;
            const std::vector<f32> u = peek_draws(s0, c.draws);
            pl_step_guests(W, 0.02f, fc());
            const pl_guest &g = W->guests[0];
            // The guest must survive the step, and exactly one live particle means slot 0 holds
            // the particle compared below.
            ASSERT_NE(g.kind, 0) << c.name;
            ASSERT_EQ(live_particles(), 1) << c.name;
            EXPECT_EQ(W->rng, state_after(s0, c.draws)) << c.name;
            const Emitted e = c.want(g, W, u);
            const pl_particle &p = W->parts[0];
            EXPECT_EQ(p.x, e.x) << c.name << " " << s;
            EXPECT_EQ(p.y, e.y) << c.name << " " << s;
            EXPECT_EQ(p.vx, e.vx) << c.name << " " << s;
            EXPECT_EQ(p.vy, e.vy) << c.name << " " << s;
            EXPECT_EQ(p.life, e.life) << c.name;
            EXPECT_EQ(p.life0, e.life) << c.name;
            EXPECT_EQ(p.kind, e.kind) << c.name;
            EXPECT_EQ(p.col, e.col) << c.name << " " << s;
        }
    }
}

TEST_F(ReviewDrawTest, DolphinSplashDropsTakeFourDrawsEach) {
    deep_lake();
    pl_guest &g = W->guests[0];
    g.kind = PL_GUEST_DOLPHIN;
    g.gstate = -1;
    g.dir = 1;
    g.life = 30.0f;
    g.vx = 40.0f;
    // 300 units into the lake.
    g.x = W->lake_x0 + 300.0;
    // Seven drops at four draws each: 28 draws peeked.
    const std::vector<f32> u = peek_draws(W->rng, 28);
    pl_step_guests(W, 0.1f, fc());
    // This single step emits all seven drops.
    ASSERT_EQ(live_particles(), 7);
    for (int j = 0; j < 7; ++j) {
        const pl_particle &p = W->parts[j];
        // Drop j uses draws 4j to 4j+3 for x jitter, vx, vy and life. Example: v[2] = 0.5 gives vy
        // = -18 - 11 = -29.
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

struct SwimSpeedCase {
    i32 kind;
    // The expected spawn speed is base + span * u[4], heading left.
    f32 base, span;
};

TEST_F(ReviewDrawTest, LakeCreatureSpeedsComeFromTheFifthDraw) {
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
            // Mixing in the kind gives each creature its own ten seeds.
            W->rng = lowbias32(s * 31u + (u32)c.kind) | 1u;
            const u32 s0 = W->rng;
            const std::vector<f32> u = peek_draws(s0, 5);
            spawn_guest(W, c.kind);
            const pl_guest &g = W->guests[0];
            ASSERT_EQ(g.kind, c.kind);
            // The guest stores the generator state after the first draw.
            EXPECT_EQ(g.rnd, state_after(s0, 1));
            EXPECT_EQ(g.ph, 6.28f * u[2]) << c.kind;
            // Example for the turtle: u[4] = 0.5 gives vx = -(7 + 3) = -10.
            EXPECT_EQ(g.vx, -(c.base + c.span * u[4])) << c.kind << " " << s;
            EXPECT_EQ(g.dir, -1);
            // Spawning spends exactly five draws.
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
        // The speed is 5 plus up to 5 from the sixth draw; a fifth draw below 0.5 sends the crab
        // left.
        const f32 sp = 5.0f + 5.0f * u[5];
        EXPECT_EQ(g.vx, u[4] < 0.5f ? -sp : sp) << s;
        EXPECT_EQ(W->rng, state_after(s0, 6));
    }
}

TEST_F(ReviewDrawTest, CrabStopsWithoutASpeedDrawOrWalksOn) {
    deep_lake();
    W->mode = PL_MODE_SUB;
    int stops = 0, walks = 0;
    for (u32 s = 1; s <= 60; ++s) {
        std::memset(W->guests, 0, sizeof(W->guests));
        pl_guest &g = W->guests[0];
        g.kind = PL_GUEST_CRAB;
        g.life = 1000.0f;
        g.x = (f64)fc() + 200.0;
        g.t2 = 0.01f;  // due for a new speed in this step
        W->rng = lowbias32(s * 19u) | 1u;
        const u32 s0 = W->rng;
        const std::vector<f32> u = peek_draws(s0, 4);
        pl_step_guests(W, 0.05f, fc());
        // The next speed change comes due after 1.2 plus up to 1.8 s, from the first draw.
        EXPECT_EQ(g.t2, 1.2f + 1.8f * u[0]) << s;
        // A third draw below 0.3 stops the crab and the fourth draw is never made, so only three
        // are spent.
        if (u[2] < 0.3f) {
            ++stops;
            EXPECT_EQ(g.vx, 0.0f) << s;
            EXPECT_EQ(W->rng, state_after(s0, 3)) << s;
        } else {
            ++walks;
            const f32 sp = 5.0f + 5.0f * u[3];
            // The second draw picks the side for both vx and dir, and the fourth picks the speed.
            EXPECT_EQ(g.vx, u[1] < 0.5f ? -sp : sp) << s;
            EXPECT_EQ(g.dir, u[1] < 0.5f ? -1 : 1) << s;
            EXPECT_EQ(W->rng, state_after(s0, 4)) << s;
        }
    }
    // Both branches must occur among the 60 seeds, so neither goes unchecked.
    EXPECT_GT(stops, 0);
    EXPECT_GT(walks, 0);
}

TEST_F(ReviewDrawTest, OctopusSwimsInStrokes) {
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
    pl_step_guests(W, 0.1f, fc());
    const f32 age = 0.9f + 0.1f;
    const f64 drift = x0 + (f64)(-10.0f * 0.1f);
    // The stroke adds 2 * vx * max(0, sin(2.6 * age)) * dt on top of the drift, with age taken
    // after the step. sin(2.6) is about 0.52, so the stroke adds about -1.03.
    EXPECT_EQ(g.x, drift + (f64)(2.0f * -10.0f * std::max(0.0f, std::sin(2.6f * age)) * 0.1f));
    // Age 1.5: sin(3.9) < 0, no stroke.
    g.age = 1.4f;
    const f64 x1 = g.x;
    pl_step_guests(W, 0.1f, fc());
    // With the sine negative, only the drift of -1 remains.
    EXPECT_EQ(g.x, x1 + (f64)(-10.0f * 0.1f));
}

}  // namespace
