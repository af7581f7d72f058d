// The Halloween sky overlay's ghosts: four translucent ghosts drifting
// across the sky, each drawn at alpha 120 at the place its key gives.
#include <cmath>

#include "compositor/pl_comp.h"
#include "hol_fixture.h"

using namespace hol_test;

namespace {

class GhostOverlay : public HolTest {
  protected:
    // The four sky ghosts alone, at alpha 120, on a plain canvas.
    void paint_ghosts(pl_world *V) const {
        const f32 t = (f32)V->t;
        const u32 mg = salt_key(V->seed, 0x6057u);
        const f32 span = (f32)(V->w + 60);
        for (i32 j = 0; j < 4; j++) {
            const u32 H = cell_hash(mg, j);
            f32 p = std::fmod(hash01(H, 0) * span + (3.0f + 2.0f * hash01(H, 1)) * t, span);
            if ((j & 1) == 0) p = span - p;
            const i32 ybot = (i32)((f32)V->ground_y * hash01(H, 2) * 0.38f) +
                             (i32)(6.0f * std::sin(1.7f * (f32)j + 0.9f * t)) + 22;
            hol_ghost(V, (i32)p - 30, ybot, 3 * j, 120, j & 1);
        }
    }
};

bool is_bat(u32 c) { return c == 0x07040Cu || c == 0xFF3030u; }

TEST_F(GhostOverlay, FourSkyGhostsDrawAtAlpha120) {
    // Above the will-o'-wisps (whose glow reaches at most 41 rows over the ground
    // row) only the ghosts and the bats draw; the bats are opaque and drawn
    // after the ghosts, so every other pixel there is a ghost's.
    // Start seed 202 on a 2012-row canvas (ground row 1529): ghost 1's
    // ground_y * u2 * 0.38 is 452.99997 and truncates to 452, where
    // 0.38 * ground_y first, then * u2, rounds up to 453 exactly.
    struct Case {
        u32 seed;
        i32 h;
        f64 t;
    };
    const Case cases[] = {{11, 180, 0.0},    {11, 180, 7.3},      {3, 180, 41.9},   {29, 180, 120.25},
                          {4, 180, 3600.5},  {77, 180, 86400.0},  {202, 2012, 2.5}, {202, 2012, 31.7}};
    for (const Case &c : cases) {
        make(320, c.h, c.seed);
        W->holiday = PL_HOL_HALLOWEEN;
        W->t = c.t;
        const i32 rows = W->ground_y - 42;
        hol_front(W);
        const std::vector<u32> got = snap(W);

        fill(W, BG);
        paint_ghosts(W);
        const std::vector<u32> want = snap(W);

        int64_t ghost = 0;
        for (i32 y = 0; y < rows; y++)
            for (i32 x = 0; x < W->w; x++) {
                const size_t i = (size_t)y * W->w + x;
                if (is_bat(got[i])) continue;
                EXPECT_EQ(got[i], want[i]) << "seed " << c.seed << " t " << c.t << " at " << x << "," << y;
                ghost += want[i] != BG;
            }
        EXPECT_GT(ghost, 150) << "seed " << c.seed << " t " << c.t;
        // Translucent: no glints and no body colour stored as it stands.
        for (u32 c0 : got) {
            EXPECT_NE(c0, 0x6A6AAAu);
            EXPECT_NE(c0, 0xF2F4FFu);
            EXPECT_NE(c0, 0xC4C8E4u);
            EXPECT_NE(c0, 0x20203Au);
        }
    }
}

TEST_F(GhostOverlay, BodyOverThePlainSkyIsTheBlendAt120) {
    // A ghost's light body cell over the plain sky: the sky moved 120/256 of
    // the way to 0xF2F4FF, and its face cells a further 190/256 to 0x20203A.
    make(320, 180, 11);
    W->holiday = PL_HOL_HALLOWEEN;
    W->t = 7.3;
    hol_front(W);
    const u32 body = mixc(BG, 0xF2F4FFu, 120), face = mixc(body, 0x20203Au, 190);
    EXPECT_GT(count(W, body), 40);
    EXPECT_GE(count(W, face), 10);
}

}  // namespace
