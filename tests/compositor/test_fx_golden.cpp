// Golden pictures of the foreground layers for fixed scenes: any change of a
// placement rule, colour, rounding or draw order shows up as a new hash.
#include <cmath>

#include "compositor/pl_comp_b.h"
#include "frame_fixture.h"

namespace {

// Hashes the whole canvas with 32-bit FNV-1a, feeding each pixel's four bytes low byte first, so
// the top byte counts too.
u32 fnv(const pl_world *W) {
    u32 hv = 2166136261u;
    for (int64_t i = 0; i < (int64_t)W->w * W->h; i++)
        for (int k = 0; k < 4; k++) hv = (hv ^ ((W->px[i] >> (8 * k)) & 255u)) * 16777619u;
    return hv;
}

class Golden : public FrameTest {
  protected:
    // Resets every world field the foreground layers read, so the hash depends only on these
    // arguments; the palette is copied from the current theme.
    void scene(u32 seed, f64 cam, f64 t, const f32 seasons[4], i32 theme, i32 theme_next, f32 mix) {
        W->seed = seed;
        W->cam_x = cam;
        W->t = t;
        W->cam_dy = 0;
        W->cam_dyf = 0.0f;
        W->space_k = 0.0f;
        for (i32 k = 0; k < 4; k++) W->season_w[k] = seasons[k];
        W->theme = theme;
        W->theme_next = theme_next;
        W->theme_mix = mix;
        for (i32 k = 0; k < PL_PAL_WORDS; k++) W->pal[k] = PALS[theme][k];
        W->lake_on = 0;
        W->road_on = 0;
        W->wave_on = 0;
        W->pier = 0;
        for (i32 s = 0; s < PL_TUN_SLOTS; s++) W->tun_x[s] = 0x80000001u;
        for (auto &p : W->parts) p = pl_particle{};
        frame_test::fill(W, 0x3050A0u);
    }
    // Fixed layer order: later layers paint over earlier ones, so swapping two calls changes the
    // golden hashes.
    void run() {
        draw_tunnels(W);
        draw_headlamp(W);
        draw_ground_props(W);
        draw_season_flora(W);
        draw_particles(W);
        draw_water_tint(W);
        draw_ambient_layers(W);
    }
};

TEST_F(Golden, SpringMeadow) {
    const f32 s[4] = {0.9f, 0.1f, 0.0f, 0.0f};
    scene(7, 2400.0, 15.25, s, PL_THEME_DAY, PL_THEME_DESERT, 0.2f);
    run();
    EXPECT_EQ(fnv(W), 704250542u);
}

TEST_F(Golden, WinterLakeWithDiggerTunnelAndParticles) {
    const f32 s[4] = {0.0f, 0.0f, 0.3f, 0.7f};
    scene(12345, 5200.5, 42.0, s, PL_THEME_NIGHT, PL_THEME_FANTASY, 0.7f);
    frame_test::put_lake(W, 5290.0, 5500.0, PL_LAKE_DEEP, 24, 44.0f);
    // Fills one tunnel slot per world column (X & 2047) from 5190 to 5279; the depth steps down
    // one row every nine columns (110 at 5190, 119 at 5279), and the radius drops from 10 to 5 for
    // the last ten columns.
    for (i32 X = 5190; X < 5280; X++) {
        W->tun_x[X & 2047] = (u32)X;
        W->tun_y[X & 2047] = (i16)(110 + (X - 5190) / 9);
        W->tun_r[X & 2047] = (i16)(X < 5270 ? 10 : 5);
    }
    W->mode = PL_MODE_DIG;
    W->alt = -20.0f;
    W->hero_x = 5262.0;
    W->hero_y = 118.0f;
    W->dig_slope = 0.25f;
    // Kinds cycle through 0..10, and life fractions run from 0.05 to 0.95 in twentieths, so every
    // kind is drawn at several ages.
    for (i32 i = 0; i < PL_NPARTS; i++) {
        pl_particle &p = W->parts[i];
        p.kind = i % 11;
        p.x = 5200.0 + (i * 37) % 160;
        p.y = (f32)(20 + (i * 13) % 90);
        p.life0 = 1.0f;
        p.life = 0.05f + (f32)(i % 19) / 20.0f;
        p.col = 0x102030u * (u32)(i % 7 + 1);
    }
    run();
    EXPECT_EQ(fnv(W), 3993409928u);
}

}  // namespace
