// The particle emitters (slot rule, draws, values) and the physics step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "core/pl_draw.h"
#include "world_fixture.h"

namespace {

using ParticleTest = CoreFixture;

// One emitter call and what it must leave. particles is how many slots it fills from slot 0, draws
// is how many random numbers it spends in all, and kind is the kind every emitted particle must
// have, or -1 to skip that check.
struct EmitterCase {
    const char *name;
    std::function<void(pl_world *)> emit;
    int particles;
    int draws;
    i32 kind;
};

// Draws per particle follow from the counts: dust 15/5 = 3, dirt_spray 12/3 = 4, splash 24/6 = 4,
// bubbles 8/2 = 4 and hearts 20/4 = 5. poof mixes two kinds, so its kind is not checked here.
const EmitterCase EMITTERS[] = {
    {"dust", [](pl_world *W) { dust(W, 5, 1000.0, 100.0f); }, 5, 15, PK_DUST},
    {"poof", [](pl_world *W) { poof(W, 1000.0, 100.0f); }, 22, 76, -1},
    {"dirt_spray", [](pl_world *W) { dirt_spray(W, 3, 1000.0, 100.0f, 40.0f); }, 3, 12, PK_DIRT},
    {"splash", [](pl_world *W) { splash(W, 6, 1000.0); }, 6, 24, PK_SPLASH},
    {"bubbles", [](pl_world *W) { bubbles(W, 2, 1000.0, 160.0f); }, 2, 8, PK_BUBBLE},
    {"hearts", [](pl_world *W) { hearts(W, 4, 1000.0, 100.0f); }, 4, 20, PK_HEART},
};

TEST_F(ParticleTest, EmittersFillFreeSlotsInOrder) {
    for (const EmitterCase &c : EMITTERS) {
        // Empties the pool so each emitter starts from slot 0 and the slot checks below see only
        // its own particles.
        std::memset(W->parts, 0, sizeof(W->parts));
        const u32 s0 = W->rng;
        c.emit(W);
        // state_after(s0, n) is compared with the generator after the call, so one draw too many
        // or too few fails here.
        EXPECT_EQ(W->rng, state_after(s0, c.draws)) << c.name;
        for (int i = 0; i < PL_NPARTS; ++i) {
            const pl_particle &p = W->parts[i];
            if (i < c.particles) {
                EXPECT_GT(p.life, 0.0f) << c.name << " " << i;
                // A new particle starts with its remaining life equal to its full life.
                EXPECT_EQ(p.life, p.life0) << c.name << " " << i;
                if (c.kind >= 0) {
                    EXPECT_EQ(p.kind, c.kind) << c.name;
                }
            } else {
                // Slots past the count stay empty, which shows the emitter takes free slots from
                // the lowest index up.
                EXPECT_EQ(p.life, 0.0f) << c.name << " " << i;
            }
        }
    }
}

TEST_F(ParticleTest, FullPoolDropsParticlesButStillDraws) {
    for (const EmitterCase &c : EMITTERS) {
        fill_pool();
        pl_particle before[PL_NPARTS];
        std::memcpy(before, W->parts, sizeof(before));
        const u32 s0 = W->rng;
        c.emit(W);
        // With no free slot nothing in the pool changes, yet the draw count still matches the
        // table, so the random sequence does not depend on how full the pool is.
        EXPECT_EQ(std::memcmp(before, W->parts, sizeof(before)), 0) << c.name;
        EXPECT_EQ(W->rng, state_after(s0, c.draws)) << c.name;
    }
}

TEST_F(ParticleTest, PoolOverflowsPartWay) {
    // Only three free slots, scattered: the first three particles take them
    // in slot order, the fourth is dropped.
    fill_pool();
    // Frees slots 7, 50 and 191. Slot 50 has negative life, and the checks below show it is taken
    // too, so a life of zero or below counts as free.
    W->parts[7].life = 0.0f;
    W->parts[50].life = -1.0f;
    W->parts[191].life = 0.0f;
    const u32 s0 = W->rng;
    hearts(W, 4, 500.0, 80.0f);
    // All 20 draws for four hearts are spent even though the fourth heart finds no slot.
    EXPECT_EQ(W->rng, state_after(s0, 20));
    for (int i : {7, 50, 191}) {
        EXPECT_EQ(W->parts[i].kind, PK_HEART) << i;
        EXPECT_EQ(W->parts[i].col, 0xFF8FB8u) << i;
    }
    // All three freed slots were filled, leaving every slot live again.
    EXPECT_EQ(live_particles(), PL_NPARTS);
}

TEST_F(ParticleTest, HeartsValuesFollowTheirDraws) {
    const std::vector<f32> u = peek_draws(W->rng, 10);
    hearts(W, 2, 500.0, 80.0f);
    for (int j = 0; j < 2; ++j) {
        const pl_particle &p = W->parts[j];
        // Each heart uses five consecutive draws, in the order x, y, vx, vy, life, so heart j
        // starts at draw 5j.
        const f32 *v = &u[5 * j];
        // The offset is computed in f32 and only then widened and added to the f64 position, so
        // exact equality holds only if the emitter does the same. Example: v[0] = 0.75 gives 500 +
        // 3.5.
        EXPECT_EQ(p.x, 500.0 + (f64)(14.0f * (v[0] - 0.5f)));
        // Example: v[1] = 0.5 gives 80 - 8 - 3 = 69.
        EXPECT_EQ(p.y, 80.0f - 8.0f - 6.0f * v[1]);
        EXPECT_EQ(p.vx, 10.0f * (v[2] - 0.5f));
        EXPECT_EQ(p.vy, -12.0f - 10.0f * v[3]);
        EXPECT_EQ(p.life, 1.0f + 0.6f * v[4]);
    }
}

TEST_F(ParticleTest, DustAlternatesSidesInTheLightenedSoilColour) {
    W->pal[PW_DIRT2] = 0xB27A43u;
    const std::vector<f32> u = peek_draws(W->rng, 12);
    dust(W, 4, 700.0, 120.0f);
    for (int j = 0; j < 4; ++j) {
        const pl_particle &p = W->parts[j];
        // Even-numbered particles go left (s = -1) and odd ones go right, each starting 3 units to
        // its side.
        const f32 s = (j % 2) ? 1.0f : -1.0f;
        EXPECT_EQ(p.x, 700.0 + 3.0 * s) << j;
        // Dust always starts one unit above the given height: 120 - 1 = 119.
        EXPECT_EQ(p.y, 119.0f);
        // Three draws per particle: horizontal speed, upward speed, then life.
        EXPECT_EQ(p.vx, s * (8.0f + 16.0f * u[3 * j]));
        EXPECT_EQ(p.vy, -(4.0f + 10.0f * u[3 * j + 1]));
        EXPECT_EQ(p.life, 0.35f + 0.25f * u[3 * j + 2]);
        EXPECT_EQ(p.col, 0xCDA985u);  // 35% of the way to white, rounded
    }
    W->pal[PW_DIRT2] = 0x000000u;
    std::memset(W->parts, 0, sizeof(W->parts));
    // Black soil: each channel gives 0 + 0.35 * 255 = 89.25, which rounds to 89, or 0x59.
    dust(W, 1, 0.0, 0.0f);
    EXPECT_EQ(W->parts[0].col, 0x595959u);
}

TEST_F(ParticleTest, DustIsTheSoilColourBlendedTowardWhiteInSinglePrecision) {
    // Every channel value: dust takes lerpc(soil, white, 0.35f). Channels 85
    // and 165 land on .5 exactly only in single precision (145 and 197; the
    // double-precision product gives 144 and 196).
    for (u32 v = 0; v < 256; ++v) {
        // Red runs through every value from 0 to 255 and green through every value in reverse, so
        // both channels see all 256 inputs; blue takes a scattered pattern.
        const u32 soil = (v << 16) | ((255u - v) << 8) | ((v * 7u) & 255u);
        W->pal[PW_DIRT2] = soil;
        std::memset(W->parts, 0, sizeof(W->parts));
        dust(W, 1, 0.0, 0.0f);
        // ASSERT stops at the first mismatching value instead of reporting up to 256 failures.
        ASSERT_EQ(W->parts[0].col, lerpc(soil, 0xFFFFFFu, 0.35f)) << v;
    }
    W->pal[PW_DIRT2] = 0x55A555u;
    std::memset(W->parts, 0, sizeof(W->parts));
    dust(W, 1, 0.0, 0.0f);
    EXPECT_EQ(W->parts[0].col, 0x91C591u);
}

TEST_F(ParticleTest, DirtSprayColoursAlternate) {
    W->pal[PW_DIRT0] = 0x112233u;
    W->pal[PW_DIRT2] = 0x445566u;
    dirt_spray(W, 4, 100.0, 50.0f, 30.0f);
    // Even slots take the PW_DIRT2 colour and odd slots take the PW_DIRT0 colour.
    EXPECT_EQ(W->parts[0].col, 0x445566u);
    EXPECT_EQ(W->parts[1].col, 0x112233u);
    EXPECT_EQ(W->parts[2].col, 0x445566u);
    EXPECT_EQ(W->parts[3].col, 0x112233u);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(W->parts[j].y, 50.0f);
        // The upward speed lies between 0.4 and 1.4 times the given 30: at most -12 and above -42.
        EXPECT_LE(W->parts[j].vy, -30.0f * 0.4f);
        EXPECT_GT(W->parts[j].vy, -30.0f * 1.4f);
        // Particles start within 4 units either side of the given x.
        EXPECT_LE(std::fabs(W->parts[j].x - 100.0), 4.0);
    }
}

TEST_F(ParticleTest, PoofIsSmokeThenConfetti) {
    poof(W, 300.0, 90.0f);
    // poof emits 22 particles: the first 12 are smoke and the last 10 are sparkles.
    for (int j = 0; j < 22; ++j) {
        const pl_particle &p = W->parts[j];
        EXPECT_EQ(p.x, 300.0);
        // Both kinds start 6 units above the given height: 90 - 6 = 84.
        EXPECT_EQ(p.y, 84.0f);
        if (j < 12) {
            EXPECT_EQ(p.kind, PK_SMOKE);
            EXPECT_EQ(p.col, 0xFFFFFFu);
            // Smoke velocity lies within 44 of an upward drift of 6; the extra 0.01 allows for
            // rounding.
            EXPECT_LE(std::hypot(p.vx, p.vy + 6.0f), 44.01f);
            EXPECT_GE(p.life, 0.5f);
            EXPECT_LT(p.life, 0.9f);
        } else {
            EXPECT_EQ(p.kind, PK_SPARKLE);
            EXPECT_TRUE(p.col == 0xFFD23Fu || p.col == 0xFFFFFFu || p.col == 0xFF9EB5u);
            // Sparkle velocity, measured from an upward bias of 18, has a magnitude between 20 and
            // 64, with each bound widened by 0.01.
            EXPECT_LE(std::hypot(p.vx, p.vy + 18.0f), 64.01f);
            EXPECT_GE(std::hypot(p.vx, p.vy + 18.0f), 19.99f);
        }
    }
}

TEST_F(ParticleTest, SplashAndBubblesRows) {
    // splash fills slots 0-2 first, so the bubbles land in slots 3-5.
    splash(W, 3, 400.0);
    bubbles(W, 3, 400.0, 170.0f);
    for (int j = 0; j < 3; ++j) {
        // splash takes no height argument, so its drops start at the world's ground_y.
        EXPECT_EQ(W->parts[j].y, (f32)W->ground_y);
        EXPECT_EQ(W->parts[j].col, 0xFFFFFFu);
        EXPECT_LE(W->parts[j].vy, -18.0f);
        const pl_particle &b = W->parts[3 + j];
        EXPECT_EQ(b.vx, 0.0f);
        EXPECT_LE(std::fabs(b.y - 170.0f), 2.0f);
        EXPECT_EQ(b.col, 0xCFF3FFu);
        EXPECT_GE(b.life, 1.2f);
        EXPECT_LT(b.life, 2.8f);
    }
}

// ---- Physics ----------------------------------------------------------------

struct GravityCase {
    i32 kind;
    f32 g;
};

TEST_F(ParticleTest, GravityPerKind) {
    // Vertical acceleration per kind. The negative values make smoke and embers rise, and kinds 42
    // and -3, outside the known set, get none.
    const GravityCase cases[] = {{PK_SPARKLE_HEAVY, 90}, {PK_DUST, 10},  {PK_SMOKE, -14}, {PK_EMBER, -25},
                                 {PK_SPARKLE, 40},       {PK_GLINT, 18}, {PK_DROP, 140},  {PK_DIRT, 120},
                                 {42, 0},                {-3, 0}};
    const f32 dt = 0.05f;
    for (const GravityCase &c : cases) {
        std::memset(W->parts, 0, sizeof(W->parts));
        pl_particle &p = W->parts[3];
        // The fields go in the order x, y, vx, vy, life, life0, kind, col, as the checks below
        // read them.
        p = pl_particle{1000.25, 50.0f, 7.0f, -11.0f, 1.0f, 1.0f, c.kind, 0x123456u};
        pl_step_particles(W, dt);
        EXPECT_EQ(p.x, 1000.25 + (f64)(7.0f * dt)) << c.kind;
        EXPECT_EQ(p.y, 50.0f + -11.0f * dt) << c.kind;  // moved with the old speed
        EXPECT_EQ(p.vx, 7.0f) << c.kind;
        // Velocity changes only after the move. Example for PK_DROP: vy = -11 + 140 * 0.05 = -4,
        // while y = 50 - 0.55 = 49.45 using the old -11.
        EXPECT_EQ(p.vy, -11.0f + c.g * dt) << c.kind;
        // Life drops by dt each step, and life0 is left alone.
        EXPECT_EQ(p.life, 1.0f - dt) << c.kind;
        EXPECT_EQ(p.life0, 1.0f) << c.kind;
    }
}

TEST_F(ParticleTest, HeartsWobbleSideways) {
    W->t = 2.5;
    pl_particle &p = W->parts[9];
    p = pl_particle{0.0, 80.0f, 1.0f, -12.0f, 1.0f, 1.0f, PK_HEART, 0};
    const f32 dt = 0.1f;
    pl_step_particles(W, dt);
    // Hearts get a sideways push of 20 * sin(5t + slot index) per second, here sin(12.5 + 9) for
    // slot 9. Their vertical acceleration is -6, so they drift upward.
    EXPECT_EQ(p.vx, 1.0f + 20.0f * std::sin(5.0f * 2.5f + 9.0f) * dt);
    EXPECT_EQ(p.vy, -12.0f + -6.0f * dt);
    // x moves with the old vx of 1, so it ends at 0.1.
    EXPECT_EQ(p.x, (f64)(1.0f * dt));
}

TEST_F(ParticleTest, BubbleRisesAndVanishesAboveTheSurface) {
    // Only pl_step_particles runs, so W->t stays 1.0 and the sideways speed checked below is the
    // same at every step.
    W->t = 1.0;
    const f32 gy = (f32)W->ground_y;
    // The bubble starts 20 units below the surface, since larger y lies deeper.
    bubbles(W, 1, 500.0, gy + 20.0f);
    pl_particle &p = W->parts[0];
    int steps = 0;
    while (p.life > 0.0f && steps < 200) {
        const f32 y0 = p.y;
        pl_step_particles(W, 0.05f);
        // The sideways speed is set, not accumulated: 5 * sin(4t + slot), with slot 0.
        EXPECT_EQ(p.vx, 5.0f * std::sin(4.0f * 1.0f + 0.0f));
        if (p.life > 0.0f) {
            // While it is alive, the bubble has not yet passed the surface.
            EXPECT_GE(p.y, gy);
        } else {
            // Its death is accepted above the surface, or once at least 1.1 s of steps have
            // passed.
            EXPECT_TRUE(p.y < gy || steps * 0.05f >= 1.1f) << y0;
        }
        ++steps;
    }
    EXPECT_LT(p.y, gy);
    EXPECT_LE(p.life, 0.0f);
}

TEST_F(ParticleTest, SplashDropRisesFallsAndVanishesBelowTheSurface) {
    const f32 gy = (f32)W->ground_y;
    pl_particle &p = W->parts[0];
    // Launched upward at 30 from the surface, with a life of 5.
    p = pl_particle{0.0, gy, 0.0f, -30.0f, 5.0f, 5.0f, PK_SPLASH, 0xFFFFFFu};
    bool rose = false;
    int steps = 0;
    while (p.life > 0.0f && steps < 500) {
        pl_step_particles(W, 0.02f);
        if (p.y < gy - 1.0f) rose = true;
        ++steps;
    }
    EXPECT_TRUE(rose);
    // When it vanishes, the drop is falling and lies between 1 and 3 units below the surface.
    EXPECT_GT(p.vy, 0.0f);
    EXPECT_GT(p.y, gy + 1.0f);
    EXPECT_LT(p.y, gy + 3.0f);

    // Still rising below the surface: it lives on.
    p = pl_particle{0.0, gy + 10.0f, 0.0f, -30.0f, 5.0f, 5.0f, PK_SPLASH, 0xFFFFFFu};
    pl_step_particles(W, 0.02f);
    // A drop below the surface that is still moving up is not removed.
    EXPECT_GT(p.life, 0.0f);
}

TEST_F(ParticleTest, ExpiringParticleMovesOnceMoreThenStops) {
    pl_particle &p = W->parts[0];
    p = pl_particle{10.0, 20.0f, 10.0f, 0.0f, 0.05f, 1.0f, PK_DUST, 0};
    // Life goes from 0.05 to -0.05, but the particle still moves this step: x = 10 + 10 * 0.1 =
    // 11.
    pl_step_particles(W, 0.1f);
    EXPECT_LE(p.life, 0.0f);
    EXPECT_EQ(p.x, 10.0 + (f64)(10.0f * 0.1f));
    const pl_particle after = p;
    pl_step_particles(W, 0.1f);
    // A second step leaves every byte unchanged, so dead particles are not stepped.
    EXPECT_EQ(std::memcmp(&after, &p, sizeof(p)), 0);
}

}  // namespace
